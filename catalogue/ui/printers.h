#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The installed printers as the printing layer lists them.
QStringList InstalledPrinterNames();
// The printer currently selected as the system's default, or empty text when
// none is selected (also when no printer is installed).
QString CurrentPrinterName();

// What a test makes the printing layer report instead of the real printers;
// std::nullopt brings the real list back.
struct PrinterListOverride
{
    QStringList names;
    QString current;
};
void SetPrinterListOverride(std::optional<PrinterListOverride> list);
