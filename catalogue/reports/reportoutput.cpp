#include "catalogue/reports/reportoutput.h"

#include "common/filedialogs.h"

#include "catalogue/data/dataset.h"
#include "catalogue/reports/bandreport.h"
#include "catalogue/ui/printers.h"
#include "common/application.h"
#include "common/errors.h"
#include "common/messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>

#include <memory>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

// The PDF engine cannot tell that its writes failed: this device sees every
// one, keeps the system's reason, and holds the file's end so that the
// document can be checked and completed before it takes the old file's place.
class PdfFile : public QIODevice
{
public:
    explicit PdfFile(const QString& path) : path_(path) {}
    ~PdfFile() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool create()
    {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                     0666);
        if (fd_ < 0) {
            failure_ = errno;
            return false;
        }
        return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    // Written after the engine is done with the device, whether or not it
    // closed it.
    bool append(const QByteArray& bytes)
    {
        return writeData(bytes.constData(), bytes.size()) == bytes.size();
    }
    int failure() const { return failure_; }
    qint64 written() const { return written_; }
    // The last bytes written: the document's trailer.
    const QByteArray& tail() const { return tail_; }

    // Everything on the disk and the file closed; false with the reason kept.
    bool finish()
    {
        if (!flushBuffer())
            return false;
        if (::fsync(fd_) != 0 && errno != EINVAL) {
            failure_ = errno;
            return false;
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            failure_ = errno;
            return false;
        }
        return true;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (failure_ != 0)
            return -1;
        buffer_.append(data, size);
        tail_.append(data, size);
        if (tail_.size() > TailSize)
            tail_.remove(0, tail_.size() - TailSize);
        written_ += size;
        if (buffer_.size() >= BufferSize && !flushBuffer())
            return -1;
        return size;
    }

private:
    static constexpr qsizetype BufferSize = 256 * 1024;
    static constexpr qsizetype TailSize = 2048;

    bool flushBuffer()
    {
        const char* at = buffer_.constData();
        qsizetype left = buffer_.size();
        while (left > 0 && failure_ == 0) {
            const ssize_t n = ::write(fd_, at, size_t(left));
            if (n < 0) {
                if (errno != EINTR)
                    failure_ = errno;
                continue;
            }
            if (n == 0) {
                failure_ = ENOSPC;
                break;
            }
            at += n;
            left -= n;
        }
        buffer_.clear();
        return failure_ == 0;
    }

    QString path_;
    int fd_ = -1;
    int failure_ = 0;
    qint64 written_ = 0;
    QByteArray buffer_;
    QByteArray tail_;
};

// A PDF text string that holds any letter: UTF-16 with its byte-order mark.
QByteArray pdfText(const QString& text)
{
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// Completes a whole document with the information the PDF engine does not
// write (author and subject) as an update at its end, which every reader
// applies over the engine's own. False when the document is not whole.
bool appendDocumentInfo(PdfFile& file, const Definition& d)
{
    static const QRegularExpression trailer(
        QStringLiteral("trailer\\s*<<(.*)>>\\s*startxref\\s*(\\d+)\\s*%%EOF\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString tail = QString::fromLatin1(file.tail());
    const qsizetype last = tail.lastIndexOf(QLatin1String("trailer"));
    if (last < 0)
        return false;
    const QRegularExpressionMatch m = trailer.match(tail.mid(last));
    if (!m.hasMatch())
        return false;
    const QString dict = m.captured(1);
    const auto entry = [&dict](const QString& pattern) {
        return QRegularExpression(pattern).match(dict).captured(1);
    };
    const int size = entry(QStringLiteral("/Size\\s+(\\d+)")).toInt();
    const QString root = entry(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    const QString id = entry(QStringLiteral("(/ID\\s*\\[[^\\]]*\\])"));
    if (size <= 0 || root.isEmpty())
        return false;

    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc() / 60;
    const QByteArray created =
        now.toString(QStringLiteral("'D:'yyyyMMddHHmmss")).toLatin1() + (offset < 0 ? '-' : '+') +
        QByteArray::number(std::abs(offset) / 60).rightJustified(2, '0') + '\'' +
        QByteArray::number(std::abs(offset) % 60).rightJustified(2, '0') + '\'';
    const qint64 at = file.written();
    QByteArray update = QByteArray::number(size) + " 0 obj\n<<\n/Title " + pdfText(d.title) +
                        "\n/Subject " + pdfText(d.title) + "\n/Author " +
                        pdfText(QStringLiteral("Zelmo")) + "\n/Creator " +
                        pdfText(QStringLiteral("Zelmo")) + "\n/Producer " +
                        pdfText(QStringLiteral("Qt " QT_VERSION_STR)) + "\n/CreationDate (" +
                        created + ")\n>>\nendobj\n";
    const qint64 xref = at + update.size();
    update += "xref\n" + QByteArray::number(size) + " 1\n" +
              QByteArray::number(at).rightJustified(10, '0') + " 00000 n \ntrailer\n<<\n/Size " +
              QByteArray::number(size + 1) + "\n/Info " + QByteArray::number(size) +
              " 0 R\n/Root " + root.toLatin1() + "\n/Prev " + m.captured(2).toLatin1() + "\n" +
              id.toLatin1() + (id.isEmpty() ? "" : "\n") + ">>\nstartxref\n" +
              QByteArray::number(xref) + "\n%%EOF\n";
    return file.append(update);
}

// Our own unfinished PDF files carry the writer's process number: those of
// a process that no longer runs were left by a kill or a crash.
const QString PartPrefix = QStringLiteral(".zelmo-pdf-");
const QString PartSuffix = QStringLiteral(".part");

QString partFileName(const QString& path)
{
    const QFileInfo target(path);
    return target.dir().filePath(PartPrefix + QString::number(::getpid()) + QLatin1Char('-') +
                                 target.fileName() + PartSuffix);
}

void removeStaleParts(const QString& folder)
{
    const QDir dir(folder);
    const QStringList parts = dir.entryList({PartPrefix + QLatin1Char('*') + PartSuffix},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : parts) {
        bool number = false;
        const pid_t pid =
            pid_t(name.mid(PartPrefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&number));
        if (!number || pid <= 0)
            continue;
        if (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH))
            QFile::remove(dir.filePath(name));
    }
}

[[noreturn]] void throwWriteFailure(const QString& path, int error)
{
    QString why = WriteFailureText(error, QString());
    if (why.isEmpty())
        why =
            error != 0
                ? QStringLiteral("Írási hiba (%1).").arg(QString::fromLocal8Bit(::strerror(error)))
                : QStringLiteral("A PDF fájl nem készült el teljesen.");
    throw ZelmoError(
        QStringLiteral("A PDF fájl nem írható: %1\n%2").arg(QDir::toNativeSeparators(path), why));
}

// Paints every laid-out page on a device the painter has begun on; false
// when cancelled through `progress`.
bool paintPages(Layout& layout, QPainter& painter, QPagedPaintDevice& device, bool preview,
                const Progress& progress)
{
    Painter pages(layout);
    const int count = layout.pageCount();
    const int total = preview ? 0 : layout.rows().recordCount();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            device.newPage();
        pages.paintPage(painter, i);
        if (preview) {
            // The preview's pages are counted alone; it cannot stop halfway.
            if (progress)
                progress(i + 1, count);
            continue;
        }
        // The bar's second half is the painting.
        if (progress && !progress(total + int(qint64(total) * (i + 1) / count), total * 2))
            return false;
    }
    return true;
}

QPageLayout pageLayoutOf(const Definition& d)
{
    return QPageLayout(QPageSize(QPageSize::A4), d.orientation,
                       QMarginsF(d.margin, d.margin, d.margin, d.margin), QPageLayout::Millimeter);
}

} // namespace

void SetupPrinter(QPrinter& printer, const Layout& layout)
{
    const Definition& d = layout.definition();
    printer.setDocName(d.title);
    printer.setCreator(QStringLiteral("Zelmo"));
    printer.setPageLayout(pageLayoutOf(d));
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
    if (!paintPages(layout, painter, printer, preview, progress)) {
        printer.abort();
        painter.end();
        return false;
    }
    if (!painter.end())
        throw ZelmoError(QStringLiteral("A nyomtatás nem sikerült."));
    return true;
}

bool WritePdf(Layout& layout, const QString& path, const Progress& progress)
{
    const QString folder = QFileInfo(path).absolutePath();
    removeStaleParts(folder);
    if (!layOutRest(layout, progress))
        return false;

    // The old file stays until the new one is whole on the disk.
    const QString part = partFileName(path);
    PdfFile file(part);
    auto removePart = qScopeGuard([&part] { QFile::remove(part); });
    if (!file.create())
        throwWriteFailure(path, file.failure());
    const Definition& d = layout.definition();
    bool written = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setPageLayout(pageLayoutOf(d));
        writer.setTitle(d.title);
        writer.setCreator(QStringLiteral("Zelmo"));
        QPainter painter;
        if (!painter.begin(&writer))
            throwWriteFailure(path, file.failure());
        try {
            written = paintPages(layout, painter, writer, false, progress);
        } catch (...) {
            painter.end();
            throw;
        }
        painter.end();
    }
    if (!written)
        return false;
    if (file.failure() != 0 || !appendDocumentInfo(file, d) || !file.finish())
        throwWriteFailure(path, file.failure());
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        throwWriteFailure(path, errno);
    removePart.dismiss();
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
            // What goes wrong is said here: an exception must not cross the
            // preview's own code.
            RunGuarded(&dialog, [&] {
                ProgressWindow window(&dialog);
                // A PDF file chosen in the preview is written as the menu's
                // is: the old file stays until the new one is whole.
                if (p->outputFormat() == QPrinter::PdfFormat && !p->outputFileName().isEmpty())
                    WritePdf(layout, p->outputFileName(), window.progress());
                else
                    PaintReport(layout, *p, window.progress());
            });
            return;
        }
        // Thousands of pages take a while to show: the window keeps painting
        // and tells how far it is, but takes no input until they are in.
        // The pages shown are out of sight meanwhile: a new round has
        // already freed the pictures they are painted from, and repainting
        // one of them ended the program. Hidden, they are not painted.
        auto* pagesView = preview ? preview->findChild<QGraphicsView*>() : nullptr;
        const bool hide = pagesView && !pagesView->isHidden();
        const bool focused = hide && pagesView->hasFocus();
        if (hide)
            pagesView->hide();
        const auto showAgain = qScopeGuard([pagesView, hide, focused] {
            if (!hide)
                return;
            pagesView->show();
            if (focused)
                pagesView->setFocus();
        });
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
