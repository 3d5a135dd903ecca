// Likely copies of a recording: the hints while a title is typed in the
// recording editor, and grouping every title of the catalogue. Medians in
// milliseconds.
//
//   zelmo_bench_duplicates [--runs N] [--cassettes N --recordings M] [folder]

#include "bench/benchsupport.h"
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/titlematch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    // QCoreApplication is enough here, because no window is shown.
    QCoreApplication app(argc, argv);
    const BenchOptions options = ParseBenchOptions(app.arguments(), 50);
    QTemporaryDir tmp;
    const QString folder =
        options.folder.isEmpty() ? tmp.filePath(QStringLiteral("Data")) : options.folder;
    Database db;
    OpenLargeCatalogue(db, folder);

    // ids and titles are filled in step, so position i in one belongs to position i in the other
    // when both go to build.
    std::vector<qint64> ids;
    QStringList titles;
    QElapsedTimer read;
    read.start();
    // rowid is read under the alias id, so fieldIndex finds it by that name.
    Query q(db, QStringLiteral("SELECT rowid AS id, cim FROM felvetel"));
    q.open();
    const int idField = q.fieldIndex(QStringLiteral("id"));
    const int titleField = q.fieldIndex(QStringLiteral("cim"));
    // Rows are read until hasRow fails, so no row count is needed first.
    for (int row = 0; q.hasRow(row); ++row) {
        ids.push_back(q.valueAt(row, idField).toLongLong());
        titles << q.valueAt(row, titleField).toString();
    }
    // The reading and the index build are each timed once, not as medians.
    const double readMs = double(read.nsecsElapsed()) / 1e6;
    titlematch::Index index;
    QElapsedTimer built;
    built.start();
    index.build(ids, titles);
    const double buildMs = double(built.nsecsElapsed()) / 1e6;
    std::printf("Titles of %d recordings; medians of %d runs\n\n", index.size(), options.runs);
    ReportFigure("read every title", readMs);
    ReportFigure("fold them into the index", buildMs);

    // A title typed letter by letter: each keystroke asks again.
    const QString typed = QStringLiteral("A hűtlen háború");
    ReportFigure("hints for one keystroke (the whole title typed)",
                 MedianMs(options.runs,
                          [&](int i) {
                              // Each run types one letter more and wraps after the whole title.
                              // Run 0 asks with "A", run 14 with all 15 characters, and run 15
                              // starts again from "A".
                              const QString part = typed.left(1 + i % typed.size());
                              // The hints are dropped; only the lookup's time is kept.
                              Q_UNUSED(index.similar(part));
                          }),
                 30);
    ReportFigure("group every title (the \"Duplikátumok\" window's list)",
                 MedianMs(std::max(3, options.runs / 10),
                          [&](int) {
                              const auto groups = index.groups();
                              Q_UNUSED(groups);
                          }),
                 1000);
    // The groups are built once more, untimed, for the count.
    std::printf("\n%zu groups of likely copies\n", index.groups().size());
    return 0;
}
