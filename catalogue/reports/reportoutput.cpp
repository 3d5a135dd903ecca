#include "catalogue/reports/reportoutput.h"

#include "common/filedialogs.h"

#include "catalogue/data/dataset.h"
#include "catalogue/reports/bandreport.h"
#include "catalogue/ui/printers.h"
#include "common/errors.h"
#include "common/messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace report {

namespace {

PdfFileNameHandler& pdfFileNameHandler()
{
    static PdfFileNameHandler handler;
    return handler;
}

// Rows laid out per step: small enough to keep the window answering.
constexpr int RowsPerStep = 200;

// A progress window that appears only when the work takes a while, and lets
// the program answer the user between steps.
class ProgressWindow
{
public:
    explicit ProgressWindow(QWidget* parent)
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        dialog_ = std::make_unique<QProgressDialog>(parent);
        dialog_->setObjectName(QStringLiteral("ReportProgress"));
        dialog_->setWindowTitle(QStringLiteral("Nyomtatás"));
        dialog_->setLabelText(QStringLiteral("Az oldalak előkészítése..."));
        dialog_->setCancelButtonText(QStringLiteral("Mégsem"));
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(400);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        sinceEvents_.start();
    }

    Progress progress()
    {
        return [this](int done, int total) {
            if (!dialog_)
                return true;
            if (sinceEvents_.elapsed() < 40 && done < total)
                return !dialog_->wasCanceled();
            sinceEvents_.restart();
            if (dialog_->maximum() != total)
                dialog_->setMaximum(total);
            dialog_->setValue(done);
            // Until the modal window shows, the user's input waits: nothing
            // may change the rows while they are being printed.
            QCoreApplication::processEvents(
                dialog_->isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
            return !dialog_->wasCanceled();
        };
    }

private:
    std::unique_ptr<QProgressDialog> dialog_;
    QElapsedTimer sinceEvents_;
};

bool layOutRest(Layout& layout, const Progress& progress)
{
    if (layout.done())
        return true;
    const int total = layout.rows().recordCount();
    while (!layout.layOutMore(RowsPerStep))
        if (progress && !progress(layout.rowsLaidOut(), total * 2))
            return false;
    return true;
}

bool isPreviewPainting(QPrinter* printer)
{
    // The preview widget records pages through a picture engine.
    return printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Picture;
}

// The installed printer a report goes to: the one named when it is installed,
// else the system's default, else the first one listed.
QString chosenPrinter(const QStringList& printers, const QString& name)
{
    if (!name.isEmpty() && printers.contains(name))
        return name;
    const QString current = CurrentPrinterName();
    return printers.contains(current) ? current : printers.value(0);
}

} // namespace

void SetupPrinter(QPrinter& printer, const Layout& layout)
{
    const Definition& d = layout.definition();
    printer.setDocName(d.title);
    printer.setCreator(QStringLiteral("Zelmo"));
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), d.orientation,
                                      QMarginsF(d.margin, d.margin, d.margin, d.margin),
                                      QPageLayout::Millimeter));
    printer.setFullPage(false);
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPaperSource(QPrinter::Auto);
}

bool PaintReport(Layout& layout, QPrinter& printer, const Progress& progress)
{
    const bool preview = isPreviewPainting(&printer);
    if (!preview && !layOutRest(layout, progress))
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        throw ZelmoError(
            printer.outputFileName().isEmpty()
                ? QStringLiteral("A nyomtató nem érhető el: %1").arg(printer.printerName())
                : QStringLiteral("A fájl nem írható: %1")
                      .arg(QDir::toNativeSeparators(printer.outputFileName())));
    Painter pages(layout);
    const int count = layout.pageCount();
    const int total = preview ? 0 : layout.rows().recordCount();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            printer.newPage();
        pages.paintPage(painter, i);
        if (preview) {
            // The preview's pages are counted alone; it cannot stop halfway.
            if (progress)
                progress(i + 1, count);
            continue;
        }
        // The bar's second half is the painting.
        if (progress && !progress(total + int(qint64(total) * (i + 1) / count), total * 2)) {
            printer.abort();
            painter.end();
            return false;
        }
    }
    if (!painter.end())
        throw ZelmoError(QStringLiteral("A nyomtatás nem sikerült."));
    return true;
}

bool WritePdf(Layout& layout, const QString& path, const Progress& progress)
{
    const QString part = path + QStringLiteral(".part");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part);
    SetupPrinter(printer, layout);
    bool written = false;
    try {
        written = PaintReport(layout, printer, progress);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (!written) {
        QFile::remove(part);
        return false;
    }
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(part);
        throw ZelmoError(
            QStringLiteral("A fájl nem írható: %1").arg(QDir::toNativeSeparators(path)));
    }
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw ZelmoError(
            QStringLiteral("A fájl nem írható: %1").arg(QDir::toNativeSeparators(path)));
    }
    return true;
}

void SetPdfFileNameHandler(PdfFileNameHandler handler)
{
    pdfFileNameHandler() = std::move(handler);
}

QString AskPdfFileName(const QString& title, QWidget* parent)
{
    QString name = title;
    name.replace(u'/', u'_');
    const QString proposed = QDir::home().filePath(name + QStringLiteral(".pdf"));
    if (pdfFileNameHandler())
        return pdfFileNameHandler()(proposed);
    SaveFileRequest request{QStringLiteral("Mentés PDF fájlba"), proposed,
                            QStringLiteral("PDF fájl (*.pdf)"), QStringLiteral("pdf")};
    request.dialogName = QStringLiteral("PdfSaveDialog");
    request.askBeforeReplacing = true;
    return AskSaveFileName(request, parent);
}

void SaveReportAsPdf(Layout& layout, QWidget* parent)
{
    const QString path = AskPdfFileName(layout.definition().title, parent);
    if (path.isEmpty())
        return;
    ProgressWindow window(parent);
    WritePdf(layout, path, window.progress());
}

void PrintReport(Layout& layout, const QString& printerName, QWidget* parent)
{
    if (printerName == PdfPrinterName) {
        SaveReportAsPdf(layout, parent);
        return;
    }
    const QStringList printers = InstalledPrinterNames();
    if (printers.isEmpty()) {
        // Printing into nothing would lose the report without a word.
        if (AskYesNo(QStringLiteral("Nincs telepített nyomtató, ezért a lista nem nyomtatható ki.\n"
                                    "Menti a listát PDF fájlba?"),
                     QStringLiteral("Nyomtatás"), parent))
            SaveReportAsPdf(layout, parent);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(chosenPrinter(printers, printerName));
    SetupPrinter(printer, layout);
    ProgressWindow window(parent);
    PaintReport(layout, printer, window.progress());
}

void PreviewReport(Layout& layout, const QString& printerName, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    const QStringList printers = InstalledPrinterNames();
    if (printers.isEmpty())
        printer.setOutputFormat(QPrinter::PdfFormat);
    else
        printer.setPrinterName(chosenPrinter(printers, printerName));
    SetupPrinter(printer, layout);

    // Enough pages for the first look; the rest follows while the preview is open.
    QElapsedTimer started;
    started.start();
    while (!layout.done() && layout.pageCount() < 3 && started.elapsed() < 300)
        layout.layOutMore(50);

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PreviewDialog"));
    dialog.setWindowTitle(QStringLiteral("Nyomtatási kép - %1").arg(layout.definition().title));
    dialog.resize(1000, 760);
    auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    QLabel* status = nullptr;
    QProgressBar* bar = nullptr;
    bool painting = false;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* p) {
        painting = true;
        const auto done = qScopeGuard([&] { painting = false; });
        if (!isPreviewPainting(p)) {
            ProgressWindow window(&dialog);
            PaintReport(layout, *p, window.progress());
            return;
        }
        // Thousands of pages take a while to show: the window keeps painting
        // and tells how far it is, but takes no input until they are in.
        QElapsedTimer tick;
        tick.start();
        PaintReport(layout, *p, [&](int page, int pages) {
            if (tick.elapsed() < 100)
                return true;
            tick.restart();
            if (status)
                status->setText(QStringLiteral("Oldalak: %1 / %2").arg(page).arg(pages));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
    });

    QTimer more;
    if (!layout.done()) {
        if (auto* toolBar = dialog.findChild<QToolBar*>()) {
            toolBar->addSeparator();
            status = new QLabel(toolBar);
            status->setObjectName(QStringLiteral("PreviewStatus"));
            bar = new QProgressBar(toolBar);
            bar->setRange(0, 0);
            bar->setMaximumWidth(120);
            bar->setAccessibleName(QStringLiteral("Előkészítés"));
            toolBar->addWidget(status);
            toolBar->addWidget(bar);
        }
        more.setInterval(0);
        QObject::connect(&more, &QTimer::timeout, &dialog, [&] {
            // Printing from the preview lays the rest out itself.
            if (painting)
                return;
            QElapsedTimer slice;
            slice.start();
            while (!layout.done() && slice.elapsed() < 30)
                layout.layOutMore(50);
            if (status)
                status->setText(QStringLiteral("Előkészítés: %1 oldal...").arg(layout.pageCount()));
            if (!layout.done())
                return;
            more.stop();
            if (bar)
                bar->hide();
            if (preview) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                preview->updatePreview();
                QApplication::restoreOverrideCursor();
            }
            if (status)
                status->setText(QStringLiteral("%1 oldal").arg(layout.pageCount()));
        });
        more.start();
    }
    dialog.exec();
}

} // namespace report
