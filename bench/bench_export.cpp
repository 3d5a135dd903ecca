// The exports of the browser's whole unfiltered result on the large catalogue
// (every recording of every cassette): the delimited text file with all
// nineteen fields, and the HTML page of the nine columns the grid shows,
// beside the sqlite3 shell writing the same query as CSV. Medians in ms.
//
//   zelmo_bench_export [--runs N] [folder]   (folder: a store to reuse or create)

#include "bench/benchsupport.h"
#include "catalogue/browse/browsersql.h"
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/windowedquery.h"
#include "catalogue/export/delimitedwriter.h"
#include "catalogue/export/htmlpage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The nine columns of the browser's grid, sharing its width as a user would
// leave them.
QList<HtmlColumn> GridColumnsOf(const DataSet& rows)
{
    // One HtmlColumn per grid column, for fields 0 to BrowserGridColumns - 1, with the caption and
    // alignment taken from rows' fields.
    QList<HtmlColumn> columns;
    for (int i = 0; i < BrowserGridColumns; ++i) {
        HtmlColumn c;
        c.field = i;
        c.caption = rows.field(i).displayLabel;
        // 11 percent each, so the nine columns fill 99 percent.
        c.widthPercent = 11;
        c.alignment = rows.field(i).alignment();
        columns << c;
    }
    return columns;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = ParseBenchOptions(app.arguments(), 5);
    const int runs = options.runs;
    QTemporaryDir tmp;
    const QString folder =
        options.folder.isEmpty() ? tmp.filePath(QStringLiteral("Data")) : options.folder;
    Database db;
    OpenLargeCatalogue(db, folder);
    const QString csvPath = tmp.filePath(QStringLiteral("videokazetták.csv"));
    const QString htmlPath = tmp.filePath(QStringLiteral("html/b_ng_sz_.htm"));
    const auto median = [runs](const std::function<void(int)>& once) {
        return MedianMs(runs, once, {}, 1);
    };

    // rows is opened and read through once, outside any timing. It supplies the count and serves
    // the figures that write from rows already read.
    WindowedQuery rows(db);
    OpenBrowserQuery(rows, {}, QStringLiteral("vk"));
    const int count = rows.recordCount();
    DelimitedOptions csv;
    // Every field of the query goes into the delimited file, in field order.
    for (int i = 0; i < rows.fieldCount(); ++i)
        csv.fields << i;
    HtmlPageOptions page;
    page.title = QStringLiteral("Böngésző");
    page.groupField = BrowserGroupField(QStringLiteral("vk")); // none: sorted by cassette
    // The page is stamped once, with the same time in every run.
    page.written = QDateTime::currentDateTime();
    std::printf("Exports of the browser's %d rows; medians of %d runs\n\n", count, runs);

    // The floor: the sqlite3 shell writing the same query as CSV into a file.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    double shellMs = 0;
    // Without a sqlite3 program on the search path, the floor is not measured. shellMs stays 0,
    // and that 0 is passed to the CSV figure for comparison.
    if (shell.isEmpty()) {
        std::printf("%-62s (no sqlite3 program here)\n",
                    "sqlite3 -csv, the same query into a file");
    } else {
        const QString sql = WholeRowSql(QStringLiteral("vk"));
        const QString store = db.filePath();
        const QString shellOut = tmp.filePath(QStringLiteral("shell.csv"));
        shellMs = median([&](int) {
            QProcess p;
            p.setStandardOutputFile(shellOut);
            // With -csv and -header the shell writes comma-separated rows under a header line. Its
            // standard output goes to shellOut, and the store path and the SQL are its arguments.
            p.start(shell, {QStringLiteral("-csv"), QStringLiteral("-header"), store, sql});
            // A timeout of -1 waits without limit. A non-zero exit prints the shell's error
            // output, but the run is still counted.
            p.waitForFinished(-1);
            if (p.exitCode() != 0)
                std::printf("sqlite3 failed: %s\n", p.readAllStandardError().constData());
        });
        ReportFigure("sqlite3 -csv, the same query into a file (the floor)", shellMs);
    }

    ReportFigure("  the rows opened and every row read in windows, as stored", median([&](int) {
                     WindowedQuery q(db);
                     OpenBrowserQuery(q, {}, QStringLiteral("vk"));
                     // rawRowAt fills cells with the values as stored, reusing the vector across
                     // rows. The next figure reads the same rows through rowAt for comparison.
                     std::vector<RawCell> cells;
                     for (int r = 0; q.hasRow(r); ++r)
                         q.rawRowAt(r, cells);
                 }));
    ReportFigure("  the rows opened and every row read in windows", median([&](int) {
                     WindowedQuery q(db);
                     OpenBrowserQuery(q, {}, QStringLiteral("vk"));
                     for (int r = 0; q.hasRow(r); ++r)
                         q.rowAt(r);
                 }));

    // The CSV figure is set against the shell's time, shellMs.
    ReportFigure("CSV export, 19 fields: rows opened, read and written", median([&](int) {
                     WindowedQuery q(db);
                     OpenBrowserQuery(q, {}, QStringLiteral("vk"));
                     WriteDelimitedFile(q, csv, csvPath);
                 }),
                 shellMs);
    ReportFigure("  the file alone, the rows opened beforehand",
                 median([&](int) { WriteDelimitedFile(rows, csv, csvPath); }));
    // The callback processes events at most once every 10 ms and returns true every time.
    ReportFigure("  the same with the dialog's input processing (every 10 ms)", median([&](int) {
                     QElapsedTimer sinceInput;
                     sinceInput.start();
                     WriteDelimitedFile(rows, csv, csvPath, [&](int) {
                         if (sinceInput.elapsed() >= 10) {
                             QCoreApplication::processEvents();
                             sinceInput.restart();
                         }
                         return true;
                     });
                 }));
    std::printf("%-62s %9.1f MB\n", "  size of the CSV file", QFileInfo(csvPath).size() / 1e6);

    // The columns are derived from rows once and shared by both HTML figures.
    const QList<HtmlColumn> columns = GridColumnsOf(rows);
    ReportFigure("HTML page, 9 columns, the rows opened beforehand", median([&](int) {
                     // Here events are processed on every callback, without the 10 ms spacing used
                     // for the CSV.
                     WriteHtmlFile(htmlPath, rows, columns, page,
                                   [](int) { QCoreApplication::processEvents(); });
                 }),
                 count < 200000 ? 2000 : 0);
    // recordCount reads every row before the page is written, and this call passes no callback.
    ReportFigure("  the same with the query opened and read first", median([&](int) {
                     WindowedQuery q(db);
                     OpenBrowserQuery(q, {}, QStringLiteral("vk"));
                     q.recordCount();
                     WriteHtmlFile(htmlPath, q, columns, page);
                 }));
    std::printf("%-62s %9.1f MB\n", "  size of the page", QFileInfo(htmlPath).size() / 1e6);
    return 0;
}
