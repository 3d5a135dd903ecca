#pragma once

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

// Where a laid-out report goes: the modal preview, a printer, a PDF file.

namespace report {

class Layout;

// The last entry of the printer list: writing the report into a PDF file.
inline const QString PdfPrinterName = QStringLiteral("PDF fájl");

// Told how far the work is; returns false when the user cancelled.
using Progress = std::function<bool(int done, int total)>;

// A4 with the definition's orientation and margins, one copy, no duplex.
void SetupPrinter(QPrinter& printer, const Layout& layout);

// Lays out what is left and paints every page on the printer or PDF writer
// that the printer stands for. False when cancelled through `progress`.
bool PaintReport(Layout& layout, QPrinter& printer, const Progress& progress = {});

// Writes the report as a PDF file; the file takes the place of an existing
// one only when written whole. False when cancelled. Throws ZelmoError when
// the file cannot be written.
bool WritePdf(Layout& layout, const QString& path, const Progress& progress = {});

// The save dialog for the PDF file, proposing the report's title + ".pdf" in
// the home folder. Empty text when cancelled.
QString AskPdfFileName(const QString& title, QWidget* parent);
// Test seam: answers the save dialog instead of a window (gets the proposed
// path); an empty function brings the dialog back.
using PdfFileNameHandler = std::function<QString(const QString& proposedPath)>;
void SetPdfFileNameHandler(PdfFileNameHandler handler);

// The modal print preview; the first pages show while the rest is laid out.
// On `printerName` when it is an installed printer, else on the default one;
// without any printer the preview's printing writes a PDF file.
void PreviewReport(Layout& layout, const QString& printerName, QWidget* parent);

// Prints on the named printer without a further dialog (the default printer
// when the name is not an installed printer's). "PDF fájl" writes a PDF file
// chosen in the save dialog. With no printer installed it says so and offers
// the PDF file instead.
void PrintReport(Layout& layout, const QString& printerName, QWidget* parent);

// Asks for a file name and writes the PDF file there, with progress.
void SaveReportAsPdf(Layout& layout, QWidget* parent);

} // namespace report
