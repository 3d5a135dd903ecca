/*
 * Runs every catalogue and maintenance writer against a disk that fills up or a folder it may not
 * write, and checks three things: the user gets a Hungarian reason, the old data survives, and
 * nothing half-written is left behind. Each data row of writerKeepsOldData prepares its own
 * folder, then starts the writer in a child process. The child works either under an RLIMIT_FSIZE
 * limit chosen for that writer, or as uid 65534 inside a chmod-protected folder. The child reports
 * "committed", "info ", "error " and "done" lines through a pipe; the parent restores permissions,
 * reads those lines, and compares checksums, store dumps or row counts against what it saved
 * before. realFullDisk repeats the main writers on a real tmpfs when root can mount one, and
 * fileSizeLimitIsAFullDisk checks that IgnoreFileSizeSignal turns SIGXFSZ into a failed write.
 */
#include "../maintenance/fixtures.h"
#include "../support/childprocess.h"

#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/store.h"
#include "catalogue/data/table.h"
#include "catalogue/editors/recordeditors_logic.h"
#include "catalogue/export/delimitedwriter.h"
#include "catalogue/export/htmlpage.h"
#include "catalogue/export/sqlfile.h"
#include "catalogue/export/xlsxwriter.h"
#include "catalogue/extras/backup.h"
#include "catalogue/ui/settings.h"
#include "common/application.h"
#include "common/errors.h"
#include "maintenance/paradoximport.h"
#include "maintenance/repair.h"
#include "maintenance/upgrade.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>

// Every writer of the two programs on a full disk (files may not grow past a
// limit, as a child process's RLIMIT_FSIZE makes them) and in a folder it may
// not write: a Hungarian message that says why, the old data as it was, and
// no half-written file left behind.
namespace {

// Any open failure is silently ignored; the bytes written here are the old target content that
// later comparisons must find unchanged.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Everything in the folder but the lock file, with checksums.
QMap<QString, QByteArray> contents(const QString& folder)
{
    // The lock file is dropped, so only data files and folders are compared.
    QMap<QString, QByteArray> all = fixture::checksums(folder);
    all.remove(QLatin1String(Database::LockFileName));
    // Subfolders, hidden ones included, are listed with a trailing slash and an empty checksum, so
    // any folder a writer creates makes the before and after maps differ.
    for (const QString& dir :
         QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        all.insert(dir + QLatin1Char('/'), QByteArray());
    return all;
}

QString storeOf(const QString& folder)
{
    return QDir(folder).filePath(QLatin1String(Database::FileName));
}

// A store whose cassettes outgrow a small limit once exported.
void fillStore(const QString& folder, int cassettes)
{
    // All inserts share one transaction and commit together. For i = 7 the row is (7, '00007',
    // 180, 180, 'Őszi felvételek, 7. kazetta', 'N'); both %1 take i. Free tape equals length
    // because no recordings exist, which keeps soundnessOf satisfied.
    Database db;
    db.open(folder);
    Transaction tx(db);
    for (int i = 1; i <= cassettes; ++i)
        db.exec(
            QStringLiteral("INSERT INTO vk (vk, azonosito, hossz, szabad, megjegyzes, kolcsonadva) "
                           "VALUES (%1, '%2', 180, 180, 'Őszi felvételek, %1. kazetta', 'N')")
                .arg(i)
                .arg(i, 5, 10, QLatin1Char('0')));
    tx.commit();
}

QString soundnessOf(const QString& folder)
{
    Database db;
    // Returns an empty string when sound; otherwise returns the first integrity_check result that
    // is not "ok".
    db.open(folder, Database::LockMode::Catalogue); // not held up by the child
    Statement check(db.store(), QStringLiteral("PRAGMA integrity_check"));
    check.step();
    if (check.value(0).toString() != QLatin1String("ok"))
        return check.value(0).toString();
    // Each cassette's szabad must equal its hossz minus the summed hossz of its recordings, with 0
    // when it has none. A 180 cassette holding two 1-length recordings needs 178. IS NOT also
    // catches NULLs, and the first offending vk is named.
    Statement free(db.store(),
                   QStringLiteral("SELECT vk FROM vk WHERE szabad IS NOT hossz - coalesce((SELECT "
                                  "sum(hossz) FROM felvetel WHERE felvetel.vk = vk.vk), 0)"));
    return free.step() ? QStringLiteral("free tape wrong on %1").arg(free.value(0).toInt())
                       : QString();
}

// The words a user needs: what could not be written, and why.
bool saysWhyInHungarian(const QString& message)
{
    // Compiled once; any single phrase is enough to pass.
    static const QRegularExpression why(QStringLiteral(
        "Betelt a lemez|Írási vagy olvasási hiba|nem írható|csak olvasható|nem hozható létre|"
        "nem nyitható meg|nem másolható|Az írás nem sikerült"));
    return why.match(message).hasMatch();
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void writerKeepsOldData_data();
    void writerKeepsOldData();
    void realFullDisk();
    void fileSizeLimitIsAFullDisk();

private:
    // Holds every case folder across all rows and is deleted with the test object.
    QTemporaryDir tmp_;
    QString oldTables_;
    // A store made by importing old tables, kept only as the source the upgrade row copies.
    QString oldStore_;
};

void TestFullDisk::initTestCase()
{
    QVERIFY(tmp_.isValid());
    // Tests may run as root, which no permission stops: the read-only cases
    // then run the writer as nobody, who must be able to reach the folders.
    ::chmod(QFile::encodeName(tmp_.path()).constData(), 0755);
    oldTables_ = tmp_.filePath(QStringLiteral("paradox"));
    QDir().mkpath(oldTables_);
    fixture::writeOldFolder(oldTables_);
    oldStore_ = tmp_.filePath(QStringLiteral("oldstore"));
    QDir().mkpath(oldStore_);
    fixture::writeOldFolder(oldStore_);
    // The import leaves the store in the same folder; the .DB and .MB tables are then removed, so
    // a copied folder holds just the store.
    ImportParadoxFolder(oldStore_);
    for (const QString& name :
         QDir(oldStore_).entryList({QStringLiteral("*.DB"), QStringLiteral("*.MB")}))
        QFile::remove(QDir(oldStore_).filePath(name));
}

void TestFullDisk::writerKeepsOldData_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("readOnly");
    for (const char* writer :
         {"store commits", "settings", "csv export", "html export", "xlsx export", "backup",
          "sql file", "import of old tables", "upgrade", "repair"}) {
        // Each writer gets a full-disk row and a read-only row, twenty rows in total.
        QTest::addRow("%s, full disk", writer) << QString::fromLatin1(writer) << false;
        QTest::addRow("%s, read-only folder", writer) << QString::fromLatin1(writer) << true;
    }
}

void TestFullDisk::writerKeepsOldData()
{
    QFETCH(QString, writer);
    QFETCH(bool, readOnly);
    // Rows share tmp_, so the static counter gives each row fresh folders, case1/data1,
    // case2/data2 and so on.
    static int count = 0;
    const QString folder = tmp_.filePath(QStringLiteral("case%1").arg(++count));
    const QString data = tmp_.filePath(QStringLiteral("data%1").arg(count)); // what an export reads
    QDir().mkpath(folder);
    // Rows without an output file of their own fall through to régi.csv, which they never touch.
    const QString target =
        QDir(folder).filePath(writer == QLatin1String("html export")   ? QStringLiteral("régi.htm")
                              : writer == QLatin1String("xlsx export") ? QStringLiteral("régi.xlsx")
                              : writer == QLatin1String("backup")      ? QStringLiteral("régi.zip")
                              : writer == QLatin1String("sql file")    ? QStringLiteral("régi.sql")
                                                                    : QStringLiteral("régi.csv"));
    const QString ini = QDir(folder).filePath(QStringLiteral("Zelmo.ini"));

    // The size in bytes a child's file may grow to, picked per writer so the write runs into it
    // before finishing.
    qint64 limit = 0;
    if (writer == QLatin1String("store commits")) {
        fillStore(folder, 3);
        // The limit is the store's present size, so the first commit that grows it fails.
        limit = QFileInfo(storeOf(folder)).size();
    } else if (writer == QLatin1String("settings")) {
        TBeallRecord s;
        s.DataDir = QStringLiteral("/home/felhasználó/saját katalógus/Data");
        s.HtmlDir = QStringLiteral("/home/felhasználó/Html");
        s.FontSize = 11;
        WriteSettings(ini, s, {10, 10, 790, 500});
        // The rewritten settings carry longer paths than this file was written with, and cannot
        // grow past 64 bytes.
        limit = 64;
    } else if (writer.endsWith(QLatin1String("export")) || writer == QLatin1String("backup")) {
        fillStore(data, 300);
        writeBytes(target, "régi tartalom\r\n");
        // Three hundred cassettes export to far more than 4096 bytes.
        limit = 4096;
    } else if (writer == QLatin1String("sql file")) {
        writeBytes(target, "SELECT * FROM vk;\r\n");
        limit = 1024; // less than what a write buffer would hold back
    } else if (writer == QLatin1String("import of old tables")) {
        for (const QString& name : QDir(oldTables_).entryList(QDir::Files))
            QFile::copy(QDir(oldTables_).filePath(name), QDir(folder).filePath(name));
        limit = 32 * 1024;
    } else if (writer == QLatin1String("upgrade")) {
        QFile::copy(storeOf(oldStore_), storeOf(folder));
        // Half the store size stops a writer that copies or rebuilds the store part way through.
        limit = QFileInfo(storeOf(folder)).size() / 2;
    } else {
        fillStore(folder, 2000);
        limit = QFileInfo(storeOf(folder)).size() / 2;
    }
    // Snapshots are taken before permissions change or the child runs. dumpBefore stays empty when
    // the folder has no store yet.
    const QMap<QString, QByteArray> before = contents(folder);
    const QString dumpBefore =
        QFile::exists(storeOf(folder)) ? fixture::dump(storeOf(folder)) : QString();
    if (readOnly) {
        // The folder and its files, as on a write-protected medium.
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QCOMPARE(::chmod(QFile::encodeName(QDir(folder).filePath(name)).constData(), 0444), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    }

    child::Process p = child::start([&](int fd) {
        // Root ignores file permissions, so it becomes uid and gid 65534; the group is set first
        // because after setuid it may no longer be changed.
        if (readOnly && ::geteuid() == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                child::report(fd, QByteArrayLiteral("error cannot become nobody"));
        }
        // Read-only rows run without a size limit, so only the permissions can stop them.
        if (!readOnly)
            child::limitFileSize(rlim_t(limit));
        MaintenanceFeedback feedback;
        // Maintenance messages reach the parent as prefixed lines, in the order they were raised.
        feedback.error = [fd](const QString& text) {
            child::report(fd, QStringLiteral("error ") + text);
        };
        feedback.info = [fd](const QString& text) {
            child::report(fd, QStringLiteral("info ") + text);
        };
        // Any std::exception becomes an "error " line; "done" is sent only when the writer
        // returned normally.
        try {
            if (writer == QLatin1String("store commits")) {
                Database db;
                db.open(folder, Database::LockMode::Catalogue);
                Table tblFelvetel(db, QStringLiteral("felvetel.DB"));
                tblFelvetel.open();
                // Recordings go to cassettes 1, 2, 3, 1, … (i = 4 gives 2). Each carries 500
                // characters of text so the store soon outgrows the limit, and "committed" follows
                // each post so the parent knows how many should remain.
                for (int i = 0; i < 400; ++i) {
                    catalogue::StartNewRecording(tblFelvetel, 1 + i % 3);
                    catalogue::RecordingInput in;
                    in.cim = QStringLiteral("Felvétel %1").arg(i);
                    in.hossz = 1;
                    in.start = QTime(0, 0);
                    in.end = QTime(0, 1);
                    in.szereplok = QString(250, QChar(u'ő'));
                    in.megjegyzes = QString(250, QChar(u'x'));
                    catalogue::PostRecording(tblFelvetel, in);
                    child::report(fd, QByteArrayLiteral("committed"));
                }
            } else if (writer == QLatin1String("settings")) {
                TBeallRecord s;
                s.DataDir =
                    QStringLiteral("/media/usb/egy sokkal hosszabb mappanév/katalógus/Data");
                s.HtmlDir = QStringLiteral("/media/usb/Html");
                WriteSettings(ini, s, {0, 0, 1024, 768});
            } else if (writer.endsWith(QLatin1String("export"))) {
                Database db;
                db.open(data);
                Table vk(db, QStringLiteral("vk.DB"));
                vk.open();
                if (writer == QLatin1String("xlsx export")) {
                    WriteXlsxFile(vk, target);
                } else if (writer == QLatin1String("csv export")) {
                    DelimitedOptions options;
                    for (int f = 0; f < vk.fieldCount(); ++f)
                        options.fields << f;
                    WriteDelimitedFile(vk, options, target);
                } else {
                    QList<HtmlColumn> columns;
                    // The first five fields, each 20 wide and left-aligned.
                    for (int f = 0; f < 5; ++f)
                        columns.append({f, vk.field(f).name, 20, Qt::AlignLeft});
                    WriteHtmlFile(target, vk, columns, {QStringLiteral("Kazetták"), {}, {}, {}});
                }
            } else if (writer == QLatin1String("backup")) {
                Database db;
                db.open(data);
                WriteBackupArchive(db, target);
            } else if (writer == QLatin1String("sql file")) {
                QStringList lines;
                for (int i = 0; i < 60; ++i)
                    lines << QStringLiteral("UPDATE vk SET megjegyzes='Őszi felvétel' WHERE vk=%1;")
                                 .arg(i);
                WriteSqlFile(target, {lines.join(QLatin1Char('\n')), QStringLiteral("\r\n")});
            } else if (writer == QLatin1String("repair")) {
                RunTableRepair(folder, feedback);
            } else {
                // Reached by both the upgrade row and the import of old tables.
                RunVersionUpgrade(folder, feedback);
            }
            child::report(fd, QByteArrayLiteral("done"));
        } catch (const std::exception& e) {
            child::report(fd, QStringLiteral("error ") + QString::fromUtf8(e.what()));
        }
    });
    // Reads until the child closes its end; permissions are then restored before any check can
    // abort the row, so the folder stays readable and removable.
    const QString said = QString::fromUtf8(child::readAll(p));
    child::wait(p);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        ::chmod(QFile::encodeName(QDir(folder).filePath(name)).constData(), 0644);

    // Everything after each "\nerror ". For "committed\ncommitted\nerror Betelt a lemez." this
    // gives ["Betelt a lemez."].
    const QStringList errors = said.split(QStringLiteral("\nerror ")).mid(1);
    QVERIFY2(!said.startsWith(QLatin1String("error cannot")), qPrintable(said));
    // When the first line is already an error, its text and all that follows is the message;
    // otherwise the later error lines are joined.
    const QString message =
        said.startsWith(QLatin1String("error ")) ? said.mid(6) : errors.join(QLatin1Char('\n'));
    QVERIFY2(!message.isEmpty(), qPrintable(QStringLiteral("no failure reported:\n") + said));
    QVERIFY2(saysWhyInHungarian(message), qPrintable(message));
    // The engine's English words ("Write error: No space left on device") never stand alone.
    if (!readOnly &&
        (writer.endsWith(QLatin1String("export")) || writer == QLatin1String("backup")))
        QVERIFY2(message.contains(QLatin1String("Betelt a lemez.")), qPrintable(message));
    // The SQL file must name the full disk itself, not only a general write failure.
    if (writer == QLatin1String("sql file") && !readOnly)
        QVERIFY2(message.contains(QStringLiteral("Betelt a lemez")), qPrintable(message));
    // The first two message lines are logged so each row's wording can be read in the test output.
    qInfo("%s", qPrintable(message.section(QLatin1Char('\n'), 0, 1)));
    // A failed upgrade must not also announce that the version change finished.
    QVERIFY2(!said.contains(QLatin1String("info Verzióváltás kész")), qPrintable(said));

    if (writer == QLatin1String("store commits")) {
        // What was committed is there and sound; nothing more.
        const int committed = int(said.count(QLatin1String("committed")));
        QCOMPARE(soundnessOf(folder), QString());
        Database db;
        db.open(folder);
        Statement n(db.store(), QStringLiteral("SELECT count(*) FROM felvetel"));
        n.step();
        QCOMPARE(n.value(0).toInt(), committed);
        QVERIFY(committed < 400);
    } else if (writer == QLatin1String("repair")) {
        QCOMPARE(soundnessOf(folder), QString());
        // Repair is judged by the store's logical content and soundness, not by file bytes.
        QCOMPARE(fixture::dump(storeOf(folder)), dumpBefore);
    } else {
        // Every other writer must leave the folder byte-for-byte as it was, with no extra file or
        // folder.
        QCOMPARE(contents(folder), before);
    }
}

// The same on a disk that is really full, where the system can make one (a
// small memory disk needs root): the engine's "database or disk is full" and
// the system's ENOSPC rather than a size limit.
void TestFullDisk::realFullDisk()
{
    const QString disk = tmp_.filePath(QStringLiteral("disk"));
    QDir().mkpath(disk);
    // Only root can mount the 512 KiB tmpfs; the guard detaches it on every exit, including a
    // failed check.
    if (::geteuid() != 0 ||
        ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=512k") != 0)
        QSKIP("no memory disk can be mounted here; the file-size limit stands in");
    const auto unmount =
        qScopeGuard([&disk] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });

    const QString ini = QDir(disk).filePath(QStringLiteral("Zelmo.ini"));
    TBeallRecord settings;
    settings.DataDir = QStringLiteral("/home/felhasználó/saját katalógus/Data");
    WriteSettings(ini, settings, {10, 10, 790, 500});
    const QByteArray iniBefore = fixture::checksums(disk).value(QStringLiteral("Zelmo.ini"));
    const QString csv = QDir(disk).filePath(QStringLiteral("régi.csv"));
    writeBytes(csv, "régi tartalom\r\n");
    const QString sql = QDir(disk).filePath(QStringLiteral("régi.sql"));
    writeBytes(sql, "SELECT * FROM vk;\r\n");
    fillStore(disk, 3);
    {
        // Whatever room is left is taken.
        QFile filler(QDir(disk).filePath(QStringLiteral("filler")));
        // Unbuffered, so each block reaches the disk and the loop stops at the first short or
        // failed write, leaving no room.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    // Taken after filling, so later writers must leave even the filler untouched.
    const QMap<QString, QByteArray> files = contents(disk);

    QString storeMessage;
    int committed = 0;
    {
        Database db;
        db.open(disk, Database::LockMode::Catalogue);
        Table tblFelvetel(db, QStringLiteral("felvetel.DB"));
        tblFelvetel.open();
        try {
            // committed counts posts that succeeded; the first failure throws DbError, and the
            // pending record is cancelled before the table closes.
            for (; committed < 400; ++committed) {
                catalogue::StartNewRecording(tblFelvetel, 1);
                catalogue::RecordingInput in;
                in.cim = QStringLiteral("Felvétel %1").arg(committed);
                in.hossz = 1;
                in.start = QTime(0, 0);
                in.end = QTime(0, 1);
                in.megjegyzes = QString(250, QChar(u'x'));
                catalogue::PostRecording(tblFelvetel, in);
            }
        } catch (const DbError& e) {
            storeMessage = e.message();
            tblFelvetel.cancel();
        }
    }
    QVERIFY2(storeMessage.startsWith(QStringLiteral("Betelt a lemez")) ||
                 storeMessage.startsWith(QStringLiteral("Írási vagy olvasási hiba")),
             qPrintable(storeMessage));
    // The commits that did succeed must leave a store whose free tape still adds up.
    QCOMPARE(soundnessOf(disk), QString());

    QString iniMessage;
    try {
        // A 300-character DataDir makes the settings longer than the file already on the disk.
        WriteSettings(ini, TBeallRecord{QString(300, QChar(u'a')), {}, 9, false}, {0, 0, 1, 1});
    } catch (const ZelmoError& e) {
        iniMessage = e.message();
    }
    QVERIFY2(iniMessage.contains(QStringLiteral("Betelt a lemez.")), qPrintable(iniMessage));
    QCOMPARE(fixture::checksums(disk).value(QStringLiteral("Zelmo.ini")), iniBefore);

    QString csvMessage;
    try {
        Database db;
        // The source store lives on tmp_, not on the full disk, so only the export runs short of
        // room.
        db.open(tmp_.filePath(QStringLiteral("export-source")));
        // zeroblob(50000) gives 100000 hex zeros; each "00" pair becomes "xy", so the single row
        // holds 100000 characters.
        Query rows(db, QStringLiteral("SELECT replace(hex(zeroblob(50000)), '00', 'xy') AS sok"));
        rows.open();
        DelimitedOptions options;
        options.fields << 0;
        WriteDelimitedFile(rows, options, csv);
    } catch (const ZelmoError& e) {
        csvMessage = e.message();
    }
    QVERIFY2(csvMessage.contains(QStringLiteral("Betelt a lemez.")), qPrintable(csvMessage));

    QString sqlMessage;
    try {
        // 8000 'ő' are 16000 bytes in UTF-8, more than the disk has left.
        WriteSqlFile(sql, {QString(8000, QChar(u'ő')), QStringLiteral("\r\n")});
    } catch (const ZelmoError& e) {
        sqlMessage = e.message();
    }
    QVERIFY2(sqlMessage.contains(QStringLiteral("Betelt a lemez.")), qPrintable(sqlMessage));
    QMap<QString, QByteArray> after = contents(disk);
    // The store is left out here; its soundness was checked above instead.
    after.remove(QLatin1String(Database::FileName));
    QMap<QString, QByteArray> expected = files;
    expected.remove(QLatin1String(Database::FileName));
    QCOMPARE(after, expected); // the old export, the settings, no half file
}

// Past the process's file-size limit the system sends SIGXFSZ, which ends a
// program that keeps its default; with the programs' start-up setting the
// write fails instead and the export says the disk is full.
void TestFullDisk::fileSizeLimitIsAFullDisk()
{
    const QString data = tmp_.filePath(QStringLiteral("limit-data"));
    fillStore(data, 300);
    const QString target = tmp_.filePath(QStringLiteral("limit.csv"));
    writeBytes(target, "régi tartalom\r\n");
    child::Process p = child::start([&](int fd) {
        ::signal(SIGXFSZ, SIG_DFL);
        IgnoreFileSizeSignal();
        // Soft and hard limits are both 4096, which three hundred exported cassettes exceed.
        struct rlimit limit = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            Database db;
            db.open(data);
            Table vk(db, QStringLiteral("vk.DB"));
            vk.open();
            DelimitedOptions options;
            for (int f = 0; f < vk.fieldCount(); ++f)
                options.fields << f;
            WriteDelimitedFile(vk, options, target);
            child::report(fd, QByteArrayLiteral("done"));
        } catch (const std::exception& e) {
            child::report(fd, QStringLiteral("error ") + QString::fromUtf8(e.what()));
        }
    });
    const QString said = QString::fromUtf8(child::readAll(p));
    child::wait(p);
    // If the signal had killed the child, no line would arrive and this fails.
    QVERIFY2(said.startsWith(QLatin1String("error ")) &&
                 said.contains(QLatin1String("Betelt a lemez.")),
             qPrintable(said));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The failed export must leave the old target exactly as written.
    QCOMPARE(f.readAll(), QByteArray("régi tartalom\r\n"));
}

// Runs without creating an application object.
QTEST_APPLESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
