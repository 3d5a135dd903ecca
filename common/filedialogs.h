#pragma once

#include <QString>

#include <functional>

class QWidget;

// What a save dialog is asked: the proposed path (a file, or a folder to start
// in), the filter ("*.csv"), the suffix added to a name typed without one, the
// dialog's object name (tests find it by that) and whether it asks before
// replacing a file (the caller usually decides that itself).
struct SaveFileRequest
{
    QString caption;
    QString proposed;
    QString filter;
    QString defaultSuffix;
    QString dialogName = QStringLiteral("SaveDialog1");
    bool askBeforeReplacing = false;
};

// The save dialog of every window, Qt's own so that it speaks Hungarian like
// the rest of the program: the chosen path, or empty text when the user cancelled.
QString AskSaveFileName(const SaveFileRequest& request, QWidget* parent);

// Test seam: answers instead of the dialog; an empty function restores it.
using SaveFileHandler = std::function<QString(const SaveFileRequest&)>;
void SetSaveFileHandler(SaveFileHandler handler);
