#pragma once

#include <QString>

#include <functional>

class QWidget;

// What a save dialog is asked: the proposed path, the filter ("*.csv") and the
// suffix added to a name typed without one.
struct SaveFileRequest
{
    QString caption;
    QString proposed;
    QString filter;
    QString defaultSuffix;
};

// The save dialog of every window: the chosen path, or empty text when the user
// cancelled. It does not ask before replacing a file: the caller decides that.
QString AskSaveFileName(const SaveFileRequest& request, QWidget* parent);

// Test seam: answers instead of the dialog; an empty function restores it.
using SaveFileHandler = std::function<QString(const SaveFileRequest&)>;
void SetSaveFileHandler(SaveFileHandler handler);
