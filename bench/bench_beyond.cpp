// The additions beyond the lists on the large catalogue: the tape map painted
// on moving to another cassette, "Hová fér?" for 95 minutes, the loans
// overview opened, the overdue loans of the start-up notice, the XLSX of the browser's whole
// result, the catalogue check and the statistics window opened. Medians in milliseconds; the
// windows run on QT_QPA_PLATFORM=offscreen unless told otherwise.
//
//   zelmo_bench_beyond [--runs N] [folder]   (folder: a store to reuse or create;
//                                              nothing here writes to it)

#include "bench/benchsupport.h"
#include "catalogue/beyond/frm_hovafer.h"
#include "catalogue/beyond/frm_kolcsonzesek.h"
#include "catalogue/beyond/frm_statisztika.h"
#include "catalogue/beyond/tapemapstrip.h"
#include "catalogue/browse/browsersql.h"
#include "catalogue/data/database.h"
#include "catalogue/data/loans.h"
#include "catalogue/data/query.h"
#include "catalogue/data/statistics.h"
#include "catalogue/data/table.h"
#include "catalogue/data/tapemap.h"
#include "catalogue/data/wherefits.h"
#include "catalogue/data/windowedquery.h"
#include "catalogue/export/xlsxwriter.h"
#include "catalogue/ui/settings.h"
#include "common/clock.h"
#include "common/paths.h"
#include "maintenance/cataloguecheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // One QApplication serves every section; the windows below need it, and its arguments are what
    // ParseBenchOptions reads.
    const BenchOptions options = ParseBenchOptions(app.arguments(), 20);
    const int runs = options.runs;
    // The temporary folder holds the start-up step's two folders, the store when no folder is
    // given, and the XLSX file. It is removed when tmp goes out of scope at the end of main.
    QTemporaryDir tmp;
    const QString folder =
        options.folder.isEmpty() ? tmp.filePath(QStringLiteral("Data")) : options.folder;
    RunStartupStep(tmp.filePath(QStringLiteral("prog")), tmp.filePath(QStringLiteral("common")));
    Database db;
    OpenLargeCatalogue(db, folder);
    // ZELMO_BENCH_ONLY=tapemap|wherefits|loans|overdue|xlsx|check|statistics runs one section.
    const QByteArray only = qgetenv("ZELMO_BENCH_ONLY");
    // An empty ZELMO_BENCH_ONLY runs every section; otherwise only the section whose name matches
    // exactly.
    const auto want = [&](const char* section) { return only.isEmpty() || only == section; };
    // The sections timed the plain way share this helper: runs calls of once, with no per-run
    // preparation and 1 as MedianMs's last argument.
    const auto median = [runs](const std::function<void(int)>& once) {
        return MedianMs(runs, once, {}, 1);
    };

    // Tape map: the main window's two tables, the recordings following the
    // cassette by their filter, and the strip rebuilt and painted at once.
    if (want("tapemap")) {
        // The two tables are opened once, vk ordered by azonosito and felvetel by felvetel; only
        // the moves and filters are timed.
        Table vk(db, QStringLiteral("vk"));
        vk.setOrderBy(QStringLiteral("azonosito"));
        vk.open();
        Table felvetel(db, QStringLiteral("felvetel"));
        felvetel.setOrderBy(QStringLiteral("felvetel"));
        felvetel.open();
        TTapeMapStrip strip;
        // The strip is fixed at 560 pixels wide and its own preferred height. It is shown and
        // given a round of events first, so the first timed repaint does not also pay for showing
        // it.
        strip.resize(560, strip.sizeHint().height());
        strip.show();
        QApplication::processEvents();
        const int cassettes = vk.recordCount();
        std::vector<qint64> ns;
        QElapsedTimer t;
        // At least 50 samples, however small runs is.
        for (int i = 0; i < std::max(runs, 50); ++i) {
            t.start();
            // Stepping by 97 modulo the count spreads the moves over the table instead of visiting
            // neighbours. With 10,000 cassettes the rows are 0, 97, 194 and so on; i=103 gives
            // 9,991 and i=104 wraps to 88.
            vk.moveTo((i * 97) % cassettes);
            // Only the felvetel rows whose vk equals the current cassette's vk remain.
            felvetel.setFilter({QStringLiteral("vk"), vk.value(QStringLiteral("vk")).toInt()});
            // The map is built from the cassette's hossz and the filtered recordings. repaint
            // paints synchronously, so the sample includes the paint itself, not merely a
            // scheduled update.
            strip.setMap(catalogue::BuildTapeMap(vk.value(QStringLiteral("hossz")).toInt(),
                                                 catalogue::TapeRecordingsOf(felvetel)));
            strip.repaint();
            ns.push_back(t.nsecsElapsed());
        }
        // The third argument of ReportFigure is the figure the median is set against, here 5 ms.
        ReportFigure("Tape map: move to another cassette, filter, build, paint", MedianMs(ns), 5);
        // Repainting with the map unchanged separates the paint's cost from the move, filter and
        // build timed above.
        std::vector<qint64> paint;
        for (int i = 0; i < std::max(runs, 50); ++i) {
            t.start();
            strip.repaint();
            paint.push_back(t.nsecsElapsed());
        }
        ReportFigure("  of which the paint alone", MedianMs(paint));
    }

    // One Settings object is shared by every dialog below.
    const Settings settings;
    if (want("wherefits")) {
        // The search alone, without any window, for a 95-minute recording.
        ReportFigure("Hová fér? 95 minutes: query and scan",
                     median([&](int) { catalogue::FindWhereFits(db, 95); }), 200);
        {
            // The dialog is created, shown and given its minutes once, outside the timing. Only
            // the button's click handler and the events it leaves are measured.
            Tfrm_HovaFer dialog(db, {}, settings);
            dialog.show();
            dialog.minutes()->setValue(95);
            ReportFigure("Hová fér? 95 minutes: the dialog's search and list", median([&](int) {
                             dialog.Button1Click();
                             QApplication::processEvents();
                         }),
                         200);
            // This is run once more, untimed, only to print how many cassettes each of the two
            // result lists holds.
            const catalogue::WhereFits fits = catalogue::FindWhereFits(db, 95);
            std::printf("    (%lld cassettes by a gap, %lld by free tape in total)\n",
                        (long long)fits.gaps.size(), (long long)fits.byFreeTape.size());
        }
    }

    if (want("loans")) {
        ReportFigure("Loans overview opened and shown", median([&](int) {
                         // Each run builds, shows and destroys a fresh dialog, so the figure
                         // includes its construction and the first paint during processEvents.
                         Tfrm_Kolcsonzesek dialog(db, settings);
                         dialog.show();
                         QApplication::processEvents();
                     }),
                     100);
        std::printf("    (%d cassettes lent)\n", catalogue::LentCount(db));
    }

    if (want("overdue")) {
        // The loans' history is made and given due dates inside a transaction
        // that is rolled back, so the store stays as it was.
        Transaction tx(db);
        // CreateLoanTable must come before the UPDATE, which sets every loan's hatarido to 30 days
        // after its tol.
        catalogue::CreateLoanTable(db);
        db.exec(QStringLiteral("UPDATE kolcsonzes SET hatarido = date(tol, '+30 days')"));
        // A fixed day instead of the current date, so the number of overdue loans is the same on
        // every run of the benchmark.
        const QDate today(2026, 12, 13);
        // The last timed run writes this count, and it is printed after the figure.
        int overdue = 0;
        ReportFigure("Overdue loans for the start-up notice",
                     median([&](int) { overdue = int(catalogue::OverdueLoans(db, today).size()); }),
                     50);
        std::printf("    (%d of %d lent cassettes overdue)\n", overdue, catalogue::LentCount(db));
    }

    if (want("xlsx")) {
        // rows is opened and fully read once, outside the timings. The second figure then measures
        // the file writing alone.
        WindowedQuery rows(db);
        OpenBrowserQuery(rows, {}, QStringLiteral("vk"));
        const int count = rows.recordCount();
        // Every run overwrites the file; its size after the last run is printed.
        const QString path = tmp.filePath(QStringLiteral("videokazetták.xlsx"));
        // A quarter of runs, but at least 3: 20 runs give 5 and 8 runs give 3.
        const int few = std::max(3, runs / 4);
        ReportFigure("XLSX of the browser's rows: query opened, read and written",
                     MedianMs(
                         few,
                         [&](int) {
                             // A fresh query in each run, so the first figure covers opening and
                             // reading as well as writing.
                             WindowedQuery q(db);
                             OpenBrowserQuery(q, {}, QStringLiteral("vk"));
                             WriteXlsxFile(q, path);
                         },
                         {}, 1),
                     3000);
        ReportFigure("  the file alone, from rows already read",
                     MedianMs(
                         few, [&](int) { WriteXlsxFile(rows, path); }, {}, 1));
        ReportFigure("  the query opened and every row read",
                     MedianMs(
                         few,
                         [&](int) {
                             WindowedQuery q(db);
                             OpenBrowserQuery(q, {}, QStringLiteral("vk"));
                             q.recordCount();
                         },
                         {}, 1));
        std::printf("    (%d rows, %lld bytes)\n", count, (long long)QFileInfo(path).size());
    }

    if (want("check")) {
        // The same count as the XLSX section: a quarter of runs, at least 3.
        ReportFigure("Catalogue check",
                     MedianMs(
                         std::max(3, runs / 4), [&](int) { catalogue::CheckCatalogue(db); }, {}, 1),
                     2000);
        // One more untimed check, only for the number of findings.
        std::printf("    (%lld findings)\n", (long long)catalogue::CheckCatalogue(db).size());
    }

    if (want("statistics")) {
        // The collection alone, without the window, so it can be set beside the window's figure
        // below.
        ReportFigure("  statistics collected",
                     median([&](int) { catalogue::CollectStatistics(db); }));
        ReportFigure("Statistics window opened and shown", median([&](int) {
                         // Each run builds and shows a fresh window, so its own collecting and
                         // painting are inside the figure.
                         Tfrm_Statisztika dialog(db, settings);
                         dialog.show();
                         QApplication::processEvents();
                     }),
                     300);
    }
    return 0;
}
