/*
 * Writes backup archives of a seeded store folder and reads them back with unzip and Python's
 * zipfile instead of the program's own code, checking member names, compression, Unix modes and
 * restored row counts. Each test starts from init, which points the program's folders into a fresh
 * temporary directory, opens a Database there, seeds two vk rows and two felvetel rows, and adds a
 * hidden file and a large text file beside the store. Message boxes are caught into boxes_ instead
 * of shown, and modal dialogs are answered through OnModal by object name before the call that
 * opens them. cleanup closes the store before its folder is deleted.
 */
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/table.h"
#include "catalogue/extras/backup.h"
#include "common/clock.h"
#include "common/errors.h"
#include "common/messages.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The backup archive read back by tools that share no code with the program.
class TestBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void archiveHoldsTheFolder();
    void sameDayArchiveIsReplaced();
    void failureLeavesNoArchive_data();
    void failureLeavesNoArchive();
    void staleLitterIsRemoved();
    void openTransactionIsRefused();
    void actionProposesTheDaysName();
    void actionShowsAFailure();
    void actionCancelledWritesNothing();

private:
    QString dataDir() const { return db_->folder(); }
    // Created empty by init, so any listing of it shows only what a backup left behind.
    QString archiveDir() const { return AppDataDir + QStringLiteral("/Archiv"); }
    // Names, compression methods and the test result of the archive, by Python's zipfile.
    QStringList pythonList(const QString& zip);
    // Returns the row count of table in the restored store, -1 when unzip fails and -2 when
    // SQLite's integrity check does not answer ok.
    int rowsInArchivedStore(const QString& zip, const QString& table);

    // Recreated per test; deleting it removes the store, the archives and every extraction at
    // once.
    QTemporaryDir* tmp_ = nullptr;
    Database* db_ = nullptr;
    QList<MessageBoxRequest> boxes_;
};

void TestBackup::initTestCase()
{
    // Both tools run as external processes; without either, the whole class is skipped rather than
    // failed.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("unzip and python3 read the archives back");
}

void TestBackup::init()
{
    tmp_ = new QTemporaryDir;
    // Boxes are recorded and answered Ok, so a failing backup is checked by caption and text
    // without blocking the run.
    boxes_.clear();
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_ << r;
        return QMessageBox::Ok;
    });
    // Runs before anything reads AppDataDir, so the store opened next and the archive folder sit
    // inside the temporary directory.
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")),
                   tmp_->filePath(QStringLiteral("common")));
    db_ = new Database;
    db_->open(AppDataDir + QStringLiteral("/Data"));
    db_->exec(QStringLiteral("INSERT INTO tipus (az, nev) VALUES (1,'VHS');"
                             "INSERT INTO vk (vk, azonosito, hossz, szabad, tipus) VALUES"
                             " (1,'00001',180,60,1), (2,'00002',240,200,1);"
                             "INSERT INTO felvetel (vk, felvetel, cim, hossz) VALUES "
                             "(1,1,'Ábel',60), (1,2,'Győző',60);"));
    // A dot-file checks that hidden files are archived; the 100000-byte file is the one
    // failureLeavesNoArchive deletes while writing.
    for (const auto& [name, bytes] : {std::pair{".rejtett", QByteArray("hidden")},
                                      std::pair{"jegyzet.txt", QByteArray(100000, 'x')}}) {
        QFile f(dataDir() + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QVERIFY(QDir().mkpath(archiveDir()));
}

void TestBackup::cleanup()
{
    // The store is closed before tmp_ removes its folder, and the handler and fixed day are reset
    // so no later test inherits them.
    delete db_;
    db_ = nullptr;
    SetMessageBoxHandler({});
    SetToday(QDate());
    delete tmp_;
}

QStringList TestBackup::pythonList(const QString& zip)
{
    QProcess p;
    // The first output line is 'bad:' with testzip's result, None when every member's CRC checks;
    // then one line per member with name, method, size and the Unix mode from the high 16 bits of
    // external_attr in octal, for example 0o100600 for a regular file readable and writable only
    // by its owner.
    p.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "print('bad:', z.testzip())\n"
                        "for i in z.infolist(): print(i.filename, i.compress_type, i.file_size,\n"
                        "                             oct(i.external_attr >> 16))\n"),
         zip});
    // Waits at most 30 seconds; whatever was printed by then is returned as non-empty lines.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int TestBackup::rowsInArchivedStore(const QString& zip, const QString& table)
{
    // Extracted by unzip, opened and checked through the program's own store
    // (which knows the Hungarian collation the indexes are built with).
    const QString out = tmp_->filePath(QStringLiteral("visszaallitva"));
    // Cleared first, so a second call in the same test extracts into an empty folder instead of
    // over the earlier files.
    QDir(out).removeRecursively();
    if (QProcess::execute(QStringLiteral("unzip"),
                          {QStringLiteral("-q"), zip, QStringLiteral("-d"), out}) != 0)
        return -1;
    Database restored;
    restored.open(out);
    // An intact file yields the single row ok; any list of problems makes the function return -2.
    Query check(restored, QStringLiteral("PRAGMA integrity_check"));
    check.open();
    if (check.value(0).toString() != QStringLiteral("ok"))
        return -2;
    Query count(restored, QStringLiteral("SELECT count(*) FROM ") + table);
    count.open();
    return count.value(0).toInt();
}

void TestBackup::archiveHoldsTheFolder()
{
    const QString zip = archiveDir() + QStringLiteral("/20260305.zip");
    // A private store stays private once restored, whatever the umask.
    QVERIFY(QFile::setPermissions(db_->filePath(), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(dataDir() + QStringLiteral("/jegyzet.txt"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    WriteBackupArchive(*db_, zip);
    // unzip's own CRC test runs before Python reads the same file.
    QCOMPARE(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tq"), zip}), 0);
    const QStringList listed = pythonList(zip);
    QCOMPARE(listed.value(0), QStringLiteral("bad: None"));
    QStringList names;
    QMap<QString, QString> modes;
    for (const QString& line : listed.mid(1)) {
        names << line.section(QLatin1Char(' '), 0, 0);
        QCOMPARE(line.section(QLatin1Char(' '), 1, 1), QStringLiteral("8")); // Deflate
        modes.insert(names.last(), line.section(QLatin1Char(' '), 3, 3));
    }
    // Regular files with the live files' permissions.
    QCOMPARE(modes.value(QStringLiteral("zelmo.sqlite")), QStringLiteral("0o100600"));
    QCOMPARE(modes.value(QStringLiteral("jegyzet.txt")), QStringLiteral("0o100640"));
    names.sort();
    // Every file of the folder, the hidden one and the lock file too; the
    // store's journal (if any) belongs to the live file and stays out.
    QCOMPARE(names, (QStringList{".rejtett", "jegyzet.txt", "zelmo.lck", "zelmo.sqlite"}));
    QCOMPARE(rowsInArchivedStore(zip, QStringLiteral("felvetel")), 2);
    // User bits depend on who runs the test and are masked out; what remains must be exactly owner
    // read and write, with no group or other bits, as set on the live store.
    QCOMPARE(QFileInfo(tmp_->filePath(QStringLiteral("visszaallitva/zelmo.sqlite"))).permissions() &
                 ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    // A fresh extraction, so both counts come from the same archive.
    QCOMPARE(rowsInArchivedStore(zip, QStringLiteral("vk")), 2);
    // Nothing but the archive is left beside it.
    QCOMPARE(QDir(archiveDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"20260305.zip"});
}

void TestBackup::sameDayArchiveIsReplaced()
{
    const QString zip = archiveDir() + QStringLiteral("/20260305.zip");
    WriteBackupArchive(*db_, zip);
    db_->exec(QStringLiteral("INSERT INTO vk (vk, azonosito, hossz) VALUES (3,'00003',90)"));
    // The third vk row must appear, proving the second archive replaced the first at the same path
    // with nothing left beside it.
    WriteBackupArchive(*db_, zip);
    QCOMPARE(rowsInArchivedStore(zip, QStringLiteral("vk")), 3);
    QCOMPARE(QDir(archiveDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"20260305.zip"});
}

void TestBackup::failureLeavesNoArchive_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a file vanishes while the archive is written") << "vanish";
    QTest::newRow("a folder where the archive should go") << "folder";
}

void TestBackup::failureLeavesNoArchive()
{
    QFETCH(QString, how);
    const QString zip = archiveDir() + QStringLiteral("/20260305.zip");
    QByteArray earlier;
    if (how == QLatin1String("folder")) {
        // A directory already holds the archive's path, so the archive cannot take that name.
        QVERIFY(QDir().mkpath(zip));
    } else {
        // The day's earlier archive survives a failed one.
        WriteBackupArchive(*db_, zip);
        QFile f(zip);
        QVERIFY(f.open(QIODevice::ReadOnly));
        earlier = f.readAll();
    }
    // Taken after any earlier archive exists; the failed run must leave exactly these entries,
    // with no scratch folder or partial archive.
    const QStringList before =
        QDir(archiveDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    bool threw = false;
    try {
        // The progress callback deletes jegyzet.txt while the archive is being written; later
        // calls find it already gone.
        WriteBackupArchive(*db_, zip, [this](double) {
            QFile::remove(dataDir() + QStringLiteral("/jegyzet.txt"));
        });
    } catch (const ZelmoError& e) {
        threw = true;
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(threw);
    QCOMPARE(QDir(archiveDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
    // earlier is empty only in the folder row, where no earlier archive was written.
    if (!earlier.isEmpty()) {
        QFile f(zip);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), earlier);
    }
    // The store is still open and usable.
    db_->exec(QStringLiteral("UPDATE vk SET hossz=1 WHERE vk=1"));
}

void TestBackup::staleLitterIsRemoved()
{
    // What killed backups left: scratch folders and a partial archive of
    // libzip's naming; beside them files of other names, which stay.
    const QDir dir(archiveDir());
    for (const char* name : {".zelmo-mentes-Ab12Cd", ".zelmo-mentes-xY34zW"}) {
        QVERIFY(dir.mkpath(QLatin1String(name)));
        QFile f(dir.filePath(QLatin1String(name) + QStringLiteral("/zelmo.sqlite")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
    }
    // Names that merely contain .zip, which must stay; the suffixed partial archive added next is
    // not among them.
    const QStringList kept{"20260301.zip", "jegyzet.zip.txt", "regi.zip.1"};
    for (const QString& name : kept + QStringList{"20260301.zip.Qw3rTy"}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK");
    }
    // A backup of another catalogue still running into the same folder: its
    // scratch folder is held, and a partial archive may be its own.
    const QString running = dir.filePath(QStringLiteral(".zelmo-mentes-Fut123"));
    QVERIFY(dir.mkpath(running));
    // An exclusive flock on the folder's descriptor marks a backup still running; it is held until
    // the close below.
    const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);

    const auto entries = [&dir] {
        return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    // First run: the two unlocked scratch folders go, while the locked folder and the partial
    // archive stay.
    WriteBackupArchive(*db_, dir.filePath(QStringLiteral("20260305.zip")));
    QCOMPARE(entries(), (QStringList{".zelmo-mentes-Fut123", "20260301.zip", "20260301.zip.Qw3rTy",
                                     "20260305.zip", "jegyzet.zip.txt", "regi.zip.1"}));
    ::close(held);
    // With the lock released, the second run removes that scratch folder and the partial archive;
    // the other-named files survive both runs.
    WriteBackupArchive(*db_, dir.filePath(QStringLiteral("20260305.zip")));
    QCOMPARE(entries(),
             (QStringList{"20260301.zip", "20260305.zip", "jegyzet.zip.txt", "regi.zip.1"}));
}

void TestBackup::openTransactionIsRefused()
{
    db_->exec(QStringLiteral("BEGIN; UPDATE vk SET hossz=1;"));
    // A store mid-transaction is refused with the program's error instead of being archived.
    QVERIFY_THROWS_EXCEPTION(ZelmoError,
                             WriteBackupArchive(*db_, archiveDir() + QStringLiteral("/x.zip")));
    // Rolled back so cleanup closes a store with no transaction open.
    db_->exec(QStringLiteral("ROLLBACK"));
    QVERIFY(!QFile::exists(archiveDir() + QStringLiteral("/x.zip")));
}

void TestBackup::actionProposesTheDaysName()
{
    SetToday(QDate(2026, 3, 5));
    // With the folder gone, the archive can only exist afterwards if the action creates it.
    QDir(archiveDir()).removeRecursively();
    Table vk(*db_, QStringLiteral("vk"));
    vk.open();
    QString proposed, folder;
    // Records the proposed file and folder, checks title and filter, and accepts the proposal
    // unchanged.
    OnModal(QStringLiteral("sd1"), [&](QWidget* d) {
        auto* dialog = static_cast<QFileDialog*>(d);
        proposed = dialog->selectedFiles().value(0);
        folder = dialog->directory().absolutePath();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Adatbázis mentése"));
        QCOMPARE(dialog->nameFilters(), QStringList{"ZIP archívumok (*.zip)"});
        static_cast<QDialog*>(d)->accept();
    });
    QVERIFY(BackupDatabase(*db_, nullptr));
    QCOMPARE(proposed, archiveDir() + QStringLiteral("/20260305.zip"));
    QCOMPARE(folder, archiveDir());
    QVERIFY(QFile::exists(proposed));
    QVERIFY(boxes_.isEmpty());
    QVERIFY(vk.isActive());
    QCOMPARE(vk.recordCount(), 2);
}

void TestBackup::actionShowsAFailure()
{
    SetToday(QDate(2026, 3, 5));
    Table vk(*db_, QStringLiteral("vk"));
    vk.open();
    // An open transaction makes the write fail after the dialog was accepted, as in
    // openTransactionIsRefused.
    db_->exec(QStringLiteral("BEGIN"));
    OnModal(QStringLiteral("sd1"), [](QWidget* d) { static_cast<QDialog*>(d)->accept(); });
    QVERIFY(!BackupDatabase(*db_, nullptr));
    db_->exec(QStringLiteral("ROLLBACK"));
    QVERIFY(QDir(archiveDir()).isEmpty());
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_.first().caption, QStringLiteral("Hiba"));
    // Only the fixed first line, ended by CR LF, is checked; the rest of the text is not.
    QVERIFY(boxes_.first().text.startsWith(QStringLiteral("Hiba az archiválás közben\r\n")));
    QVERIFY(vk.isActive());
    QCOMPARE(vk.recordCount(), 2);
}

void TestBackup::actionCancelledWritesNothing()
{
    // A cancelled dialog returns false with no archive and no message box.
    OnModal(QStringLiteral("sd1"), [](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
    QVERIFY(!BackupDatabase(*db_, nullptr));
    QVERIFY(QDir(archiveDir()).isEmpty());
    QVERIFY(boxes_.isEmpty());
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
