#pragma once

#include <QList>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

// The tool bar of a list window ("ToolBar1"): flat buttons with 16-pixel
// pictures and their captions below, each named for screen readers. A null
// entry is a separator. When `menu` is given, it gets the same entries.
QToolBar* NewWindowToolBar(QWidget* parent, const QList<QAction*>& entries, QMenu* menu = nullptr);
