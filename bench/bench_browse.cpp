// The recording browser on the large catalogue: how long a user waits for its
// first screen, for a filter or order change and for a search keystroke,
// beside the floor of SQLite stepping the whole result as one query, and the
// memory the process holds with the browser scrolled to its end.
//
//   zelmo_bench_browse [--runs N] [--cassettes N] [--recordings M] [folder]

#include "bench/benchsupport.h"
#include "catalogue/browse/browsersql.h"
#include "catalogue/browse/frm_bongeszo.h"
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/sqlite/sqlitestore.h"
#include "catalogue/data/store.h"
#include "catalogue/data/windowedquery.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/paths.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <sqlite3.h>

namespace {

// Steps through the query with the C API on a connection of its own; the
// collation is registered the way the store registers it.
double rawStepMs(const QString& folder, const BrowserSql& built, int runs)
{
    // A second Database on the same folder gives the raw figures their own SQLite connection and
    // page cache, apart from the one the browser uses.
    Database db;
    db.open(folder);
    // The static_cast requires the store behind db to be a SqliteStore; its handle opens the way
    // to the C API.
    sqlite3* h = static_cast<SqliteStore&>(db.store()).handle();
    return MedianMs(
        runs,
        [&](int) {
            sqlite3_stmt* st = nullptr;
            // The SQL is prepared anew in each run, so preparing is part of the figure.
            sqlite3_prepare_v2(h, built.sql.toUtf8().constData(), -1, &st, nullptr);
            // Each parameter is bound as text under the name ":" plus its key. SQLITE_TRANSIENT
            // makes SQLite copy v, which ends with each loop pass.
            for (auto it = built.params.constBegin(); it != built.params.constEnd(); ++it) {
                const QByteArray v = it.value().toString().toUtf8();
                sqlite3_bind_text(
                    st, sqlite3_bind_parameter_index(st, (":" + it.key()).toUtf8().constData()),
                    v.constData(), int(v.size()), SQLITE_TRANSIENT);
            }
            // Asking for every column's byte count makes SQLite produce each value of each row.
            // The sum is then read by the test after the loop.
            long long sum = 0;
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    sum += sqlite3_column_bytes(st, c);
            sqlite3_finalize(st);
            if (sum < 0)
                std::puts("");
        },
        {}, 1);
}

void readAll(Tfrm_Bongeszo& b)
{
    // The return value is dropped; only the reading of the remaining rows that recordCount causes
    // matters.
    b.Qry->recordCount();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // QApplication is created after the platform variable is set, because it reads that variable
    // when it starts.
    QApplication app(argc, argv);
    const BenchOptions options = ParseBenchOptions(app.arguments(), 10);
    const int runs = options.runs;
    QTemporaryDir tmp;
    const QString folder =
        options.folder.isEmpty() ? tmp.filePath(QStringLiteral("Data")) : options.folder;
    // The start-up step gets a home inside tmp.
    RunStartupStep(tmp.filePath(QStringLiteral("prog")), tmp.filePath(QStringLiteral("home")));
    Database db;
    OpenLargeCatalogue(db, folder);
    // The peak before any browser exists, for comparison with the peak printed after scrolling to
    // the end.
    std::printf("before the browser: peak %ld MB\n", PeakMemoryKb() / 1024);
    // The targets are those of the catalogue's size: a million recordings or about 100,000.
    const bool huge = [&] {
        Statement st(db.store(), QStringLiteral("SELECT count(*) FROM felvetel"));
        return st.step() && st.int64(0) > 200000;
    }();

    ReportFigure("open the browser until its first screen is painted",
                 MedianMs(runs,
                          [&](int) {
                              // Each run builds a new browser, runs its FormCreate and repaints
                              // the grid's viewport synchronously, so the figure ends at the first
                              // screen.
                              Tfrm_Bongeszo b(db);
                              b.resize(1000, 700);
                              b.FormCreate();
                              b.show();
                              b.DBGrid1->viewport()->repaint();
                          }),
                 huge ? 300 : 100);

    // This browser stays until the end of main, and every later figure acts on it.
    Tfrm_Bongeszo b(db);
    b.resize(1000, 700);
    b.FormCreate();
    b.show();
    QElapsedTimer t;
    t.start();
    // Timed once, not as a median.
    readAll(b);
    ReportFigure("read the remaining rows' keys (done while the first screen is shown)",
                 double(t.nsecsElapsed()) / 1e6);
    std::printf("rows: %d\n", b.Qry->recordCount());

    const double target = huge ? 300 : 100;
    // Each change is followed by a forced repaint, so the figure includes the grid drawn again,
    // and all of them share one target.
    const auto rebuild = [&](const char* what, const std::function<void()>& change) {
        ReportFigure(what,
                     MedianMs(runs,
                              [&](int) {
                                  change();
                                  b.DBGrid1->viewport()->repaint();
                              }),
                     target);
    };
    // Captions by grid column index. Column 0 is timed separately below, so the loop starts at 1
    // and indexes this array up to BrowserGridColumns - 1.
    const char* columns[] = {"cassette", "track", "start",   "end",     "title",
                             "genre",    "type",  "quality", "director"};
    for (int c = 1; c < BrowserGridColumns; ++c) {
        const QByteArray what = QByteArray("order by ") + columns[c] + " (title click), painted";
        // The signal is emitted as a title click on column c would emit it. The lambda captures c
        // by reference but is called only inside rebuild, within the same loop pass.
        rebuild(what.constData(), [&] { Q_EMIT b.DBGrid1->titleClick(c); });
    }
    // This returns the order to cassette (column 0) before the filters are timed.
    rebuild("order by cassette, first screen painted", [&] { Q_EMIT b.DBGrid1->titleClick(0); });
    rebuild("genre filter on and off, each painted", [&] {
        // Item 1 turns the filter on and item 0 turns it off, with a repaint between, so each run
        // measures two rebuilds.
        b.ComboBox1->setCurrentIndex(1);
        b.DBGrid1->viewport()->repaint();
        b.ComboBox1->setCurrentIndex(0);
    });
    rebuild("type filter on and off, each painted", [&] {
        b.ComboBox2->setCurrentIndex(1);
        b.DBGrid1->viewport()->repaint();
        b.ComboBox2->setCurrentIndex(0);
    });
    rebuild("performer filter (part of the performers, any case)",
            [&] { b.ComboBox3->setCurrentIndex(b.ComboBox3->currentIndex() == 1 ? 2 : 1); });
    // Back to item 0, so the next figures run without this filter.
    b.ComboBox3->setCurrentIndex(0);
    rebuild("director filter (part of the name, any case)",
            [&] { b.ComboBox4->setCurrentIndex(b.ComboBox4->currentIndex() == 1 ? 2 : 1); });
    b.ComboBox4->setCurrentIndex(0);

    // Prefixes of titles from all over the result, and one that matches none.
    Q_EMIT b.DBGrid1->titleClick(4);
    // After ordering by column 4, every row is read so that valueAt can reach any row.
    readAll(b);
    const int rows = b.Qry->recordCount();
    const int title = b.Qry->indexOf(QStringLiteral("cim"));
    QStringList prefixes{QStringLiteral("qx")};
    // The first three characters of the title at each tenth of the order. With 100,000 rows, tenth
    // 1 gives row 9,999 and tenth 10 gives the last row, 99,999.
    for (const int tenth : {1, 3, 5, 7, 9, 10})
        prefixes << b.Qry->valueAt(rows * tenth / 10 - 1, title).toString().left(3);
    ReportFigure("search keystroke by title, all keys read, grid painted",
                 MedianMs(runs * 10,
                          [&](int i) {
                              // Ten times runs samples cycle through the seven prefixes; 10 runs
                              // give 100 keystrokes, about 14 for each prefix.
                              b.Edit1->setText(prefixes.at(i % prefixes.size()));
                              b.DBGrid1->viewport()->repaint();
                          }),
                 5);
    // The search is cleared first, so setting the last prefix is a change even if it was the last
    // one typed.
    b.Edit1->clear();
    // The prefix comes from the last row, but the row found may be an earlier title with the same
    // start; currentRow shows where the search landed.
    b.Edit1->setText(prefixes.last());
    std::printf("  (%s found at row %d of %d)\n", qPrintable(prefixes.last()), b.Qry->currentRow(),
                rows);
    ReportFigure("  the last title's prefix before any key beyond the first screen's is read",
                 MedianMs(
                     runs,
                     [&](int) {
                         // Before each timed run, the second lambda clears the search and orders
                         // by title again. Each search therefore starts on a freshly opened
                         // result.
                         b.Edit1->setText(prefixes.last());
                         b.DBGrid1->viewport()->repaint();
                     },
                     [&](int) {
                         b.Edit1->clear();
                         Q_EMIT b.DBGrid1->titleClick(4);
                     },
                     1));
    // Scrolling to the bottom and then touching every thousandth row walks the whole result before
    // blocks and memory are reported.
    b.DBGrid1->scrollToBottom();
    b.DBGrid1->viewport()->repaint();
    for (int r = 0; b.Qry->hasRow(r); r += 1000)
        b.Qry->rowAt(r);
    // cachedBlocks tells how many blocks are still held after that walk.
    std::printf("blocks of rows held: %d of %d rows each\n", b.Qry->cachedBlocks(),
                WindowedQuery::BlockRows);
    std::printf("peak memory of the process with the browser open and scrolled to the end: "
                "%ld MB (target < %d)\n",
                PeakMemoryKb() / 1024, huge ? 200 : 100);
    // Last, so that their connections' page caches are not in the peak above.
    ReportFigure("raw: the whole result as one query stepped through, by cassette",
                 rawStepMs(folder, BuildBrowserSql({}, QStringLiteral("vk")), runs));
    // The same builder with the title order, and then with the genre order, each on a fresh
    // connection.
    ReportFigure("raw: the same by title",
                 rawStepMs(folder, BuildBrowserSql({}, QStringLiteral("cim")), runs));
    ReportFigure("raw: the same by genre",
                 rawStepMs(folder, BuildBrowserSql({}, QStringLiteral("mufaj_nev")), runs));
    return 0;
}
