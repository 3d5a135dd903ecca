// The reports on the large catalogue: the detailed list of every recording
// laid out and written as PDF (pages per second, peak memory), the grid print
// of every cassette to PDF, and the preview of the detailed list until its
// first page is shown. Medians in ms.
//
//   zelmo_bench_reports [--runs N] [folder]   (folder: a store to reuse or create)

#include "bench/benchsupport.h"
#include "catalogue/data/database.h"
#include "catalogue/data/datasetmodel.h"
#include "catalogue/data/table.h"
#include "catalogue/reports/bandreport.h"
#include "catalogue/reports/gridprint.h"
#include "catalogue/reports/listreports.h"
#include "catalogue/reports/reportoutput.h"
#include "catalogue/ui/printers.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    RegisterPlatformFonts();
    // The preview works the same with or without printers; without, it needs none.
    SetPrinterListOverride(PrinterListOverride{});
    const BenchOptions options = ParseBenchOptions(app.arguments(), 3);
    QTemporaryDir tmp;
    const QString folder =
        options.folder.isEmpty() ? tmp.filePath(QStringLiteral("Data")) : options.folder;
    Database db;
    OpenLargeCatalogue(db, folder);
    const QString pdf = tmp.filePath(QStringLiteral("report.pdf"));
    std::printf("Reports on the large catalogue; medians of %d runs\n\n", options.runs);

    // The detailed list of every recording, laid out and written as PDF.
    int pages = 0;
    int rows = 0;
    std::vector<qint64> cpuNs;
    const double detailedMs = MedianMs(
        options.runs,
        [&](int) {
            const std::clock_t cpu = std::clock();
            TqrLista2 report(db);
            report.setCassette(-1);
            report.open();
            report::WritePdf(report.layout(), pdf);
            pages = report.layout().pageCount();
            rows = report.Qry.recordCount();
            report.close();
            cpuNs.push_back(qint64(double(std::clock() - cpu) / CLOCKS_PER_SEC * 1e9));
        },
        {}, 0);
    const long detailedPeak = PeakMemoryKb();
    std::printf("detailed list: %d rows, %d pages, %.1f MB of PDF\n", rows, pages,
                double(QFileInfo(pdf).size()) / 1e6);
    ReportFigure("detailed list of every recording to PDF", detailedMs);
    std::printf("%-62s %9.1f pages/s   >= 200  %s\n", "  pages per second",
                pages / (detailedMs / 1000.0),
                pages / (detailedMs / 1000.0) >= 200 ? "PASS" : "FAIL");
    // The machine is shared: the processor time tells what the report costs.
    const double cpuMs = MedianMs(cpuNs);
    std::printf("%-62s %9.3f ms\n", "  processor time of the same", cpuMs);
    std::printf("%-62s %9.1f pages/s\n", "  pages per processor second", pages / (cpuMs / 1000.0));
    std::printf("%-62s %9.1f MB       < 300  %s\n", "  peak memory of the process so far",
                detailedPeak / 1024.0, detailedPeak / 1024.0 < 300 ? "PASS" : "FAIL");

    // The same laid out only, to tell the layout from the painting.
    ReportFigure("  of which laying out alone", MedianMs(
                                                    options.runs,
                                                    [&](int) {
                                                        TqrLista2 report(db);
                                                        report.open();
                                                        report.layout().layOutAll();
                                                        report.close();
                                                    },
                                                    {}, 0));

    // The grid print of every cassette, as the main window's cassette list.
    {
        Table vk(db, QStringLiteral("vk"));
        vk.open();
        TThemeDBGrid grid;
        DataSetModel model(&vk);
        model.setColumns({QStringLiteral("vk"), QStringLiteral("azonosito"),
                          QStringLiteral("hossz"), QStringLiteral("szabad"),
                          QStringLiteral("tipus_nev"), QStringLiteral("kolcsonadva"),
                          QStringLiteral("kinek"), QStringLiteral("megjegyzes")});
        grid.setModel(&model);
        grid.resize(1000, 600);
        for (int c = 0; c < model.columnCount(); ++c)
            grid.setColumnWidth(c, 110);
        int gridPages = 0;
        const double gridMs = MedianMs(
            options.runs,
            [&](int) {
                TqrGridPrint report(GridDataSet(&grid), GridPrintColumns(&grid), grid.width(),
                                    false, QStringLiteral("Kazetták"), 9, QString());
                report::WritePdf(report.layout(), pdf);
                gridPages = report.layout().pageCount();
            },
            {}, 0);
        std::printf("\ngrid print: %d cassettes, %d pages\n", vk.recordCount(), gridPages);
        ReportFigure("grid print of every cassette to PDF", gridMs);
        std::printf("%-62s %9.1f pages/s\n", "  pages per second", gridPages / (gridMs / 1000.0));
    }

    // The preview of the detailed list: from the call until the dialog shows
    // its first page, and until every page is in it.
    std::vector<qint64> firstNs, allNs;
    for (int run = 0; run < options.runs; ++run) {
        TqrLista2 report(db);
        report.open();
        QElapsedTimer t;
        QTimer poll;
        poll.setInterval(0);
        qint64 first = -1, all = -1;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            auto* preview = w ? w->findChild<QPrintPreviewWidget*>() : nullptr;
            if (!preview)
                return;
            if (first < 0 && preview->pageCount() > 0)
                first = t.nsecsElapsed();
            if (report.layout().done() && preview->pageCount() == report.layout().pageCount()) {
                all = t.nsecsElapsed();
                poll.stop();
                w->close();
            }
        });
        poll.start();
        t.start();
        report::PreviewReport(report.layout(), QString(), nullptr);
        report.close();
        firstNs.push_back(first);
        allNs.push_back(all);
    }
    std::printf("\n");
    ReportFigure("preview of the detailed list until its first page is shown", MedianMs(firstNs),
                 1000);
    ReportFigure("  until every page is in the preview", MedianMs(allNs));
    std::printf("%-62s %9.1f MB\n", "peak memory of the process at the end",
                PeakMemoryKb() / 1024.0);
    return 0;
}
