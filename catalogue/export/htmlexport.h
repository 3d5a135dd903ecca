#pragma once

#include <QString>

class Settings;
class TThemeDBGrid;
class QWidget;

// "HTML export": writes what the grid shows as a page, optionally grouped by
// the display text of one field.
void ExportHtml(TThemeDBGrid* grid, const QString& title, const QString& subtitle,
                const QString& groupField, const Settings& settings, QWidget* parent = nullptr);
