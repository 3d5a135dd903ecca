// The auxiliary commands on the large catalogue (10,000 cassettes, 100,000
// recordings): the backup of its data folder into a ZIP, a series of 10,000
// SQL commands in the SQL window, and a SELECT of every recording shown in the
// SQL window's result grid. Medians.
//
//   zelmo_bench_extras [--runs N] [folder]   (folder: a store to reuse or create)

#include "bench/benchsupport.h"
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/export/frm_sql.h"
#include "catalogue/export/sqlseries.h"
#include "catalogue/export/sqlstatements.h"
#include "catalogue/extras/backup.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/messages.h"
#include "common/paths.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString seriesText(int count, int round)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("UPDATE vk SET megjegyzes='%1. kör; próba' WHERE vk=%2;\n")
                    .arg(round)
                    .arg(i);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const BenchOptions options = ParseBenchOptions(app.arguments(), 5);
    QTemporaryDir tmp;
    RunStartupStep(tmp.filePath(QStringLiteral("prog")), tmp.filePath(QStringLiteral("home")));
    SetMessageBoxHandler([](const MessageBoxRequest&) { return QMessageBox::Ok; });
    const QString folder =
        options.folder.isEmpty() ? tmp.filePath(QStringLiteral("Data")) : options.folder;
    Database db;
    OpenLargeCatalogue(db, folder);
    std::printf("Large catalogue in %s; medians of %d runs\n\n", qPrintable(folder), options.runs);

    // Backup.
    qint64 folderBytes = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        folderBytes += f.size();
    const QString zip = tmp.filePath(QStringLiteral("20261213.zip"));
    ReportFigure("Backup of the data folder into a ZIP (Deflate 6)",
                 MedianMs(
                     options.runs, [&](int) { WriteBackupArchive(db, zip); }, {}, 1),
                 2000);
    std::printf("%-62s %9.1f MB -> %.1f MB\n", "  the folder and its archive", folderBytes / 1e6,
                QFileInfo(zip).size() / 1e6);
    // The floor: zlib's Deflate at level 6 over the store file alone, in memory.
    QFile store(db.filePath());
    store.open(QIODevice::ReadOnly);
    const QByteArray storeBytes = store.readAll();
    ReportFigure("  zlib Deflate 6 of the store's bytes alone (the floor)",
                 MedianMs(
                     options.runs, [&](int) { qCompress(storeBytes, 6); }, {}, 1));
    std::printf("\n");

    const Settings settings;
    // A SELECT of every recording: the query opened and the grid's first
    // screen painted, as the user waits for it after F5.
    {
        Tfrm_SQL window(db, settings);
        window.resize(672, 549);
        window.show();
        window.SynEdit1->setText(QStringLiteral("SELECT * FROM felvetel"));
        ReportFigure("SELECT * FROM felvetel (100,000 rows): first screen shown",
                     MedianMs(
                         options.runs,
                         [&](int) {
                             window.aFuttat->trigger();
                             window.DBGrid1->viewport()->grab();
                         },
                         {}, 1),
                     300);
        Query all(db, QStringLiteral("SELECT * FROM felvetel"));
        ReportFigure("  every row read as well (scrolling to the end)",
                     MedianMs(
                         options.runs,
                         [&](int) {
                             window.aFuttat->trigger();
                             window.Qry->recordCount();
                             window.DBGrid1->scrollToBottom();
                             window.DBGrid1->viewport()->grab();
                         },
                         {}, 1));
        window.close();
    }

    // A series of 10,000 commands: each committed on its own, as the window
    // runs them, and the same inside the user's own BEGIN ... COMMIT.
    constexpr int Statements = 10000;
    const int seriesRuns = std::max(1, std::min(options.runs, 3));
    ReportFigure("Splitting a 10,000-statement text", MedianMs(options.runs, [&](int round) {
                     if (SplitSqlStatements(db.store(), seriesText(Statements, round)).size() !=
                         Statements)
                         std::puts("wrong statement count");
                 }));
    {
        Tfrm_SQL window(db, settings);
        window.show();
        const auto runSeries = [&](const QString& text) {
            window.SynEdit1->setText(text);
            window.aFuttat->trigger();
        };
        const double plain = MedianMs(
            seriesRuns, [&](int round) { runSeries(seriesText(Statements, round)); }, {}, 0);
        ReportFigure("10,000 UPDATEs in the SQL window, each committed", plain);
        std::printf("%-62s %9.0f statements/s\n", "", Statements / (plain / 1000));
        const double inOne = MedianMs(
            seriesRuns,
            [&](int round) {
                runSeries(QStringLiteral("BEGIN;\n") + seriesText(Statements, round + 10) +
                          QStringLiteral("COMMIT;"));
            },
            {}, 0);
        ReportFigure("the same between the user's BEGIN and COMMIT", inOne);
        std::printf("%-62s %9.0f statements/s\n\n", "", Statements / (inOne / 1000));
        window.close();
    }

    return 0;
}
