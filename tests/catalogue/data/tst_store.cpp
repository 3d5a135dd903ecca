/*
 * Exercises the SQLite-backed store as Database opens it: building the full structure in a new
 * folder, keeping an existing store, refusing unusable folders and folders with old tables, giving
 * engine failures a Hungarian line, naming an older structure, adding and rebuilding indexes,
 * sharing the store with the sqlite3 shell through the Hungarian extension, locking the folder,
 * Hungarian ordering, Unicode text functions and rolling back a transaction. Every test makes its
 * own QTemporaryDir, so none depends on another's state. Where a condition can only come from
 * another program, the test opens the file with a raw sqlite3 handle or runs a child process or
 * the shell.
 */
#include "../../support/childprocess.h"
#include "catalogue/data/database.h"
#include "catalogue/data/hungarian.h"
#include "catalogue/data/query.h"
#include "catalogue/data/schema.h"
#include "catalogue/data/sqlite/folderlock.h"
#include "catalogue/data/sqlite/hungarian.h"
#include "catalogue/data/sqlite/sqlite.h"
#include "catalogue/data/sqlite/sqlitestore.h"
#include "catalogue/data/store.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

class TestStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshFolderGetsFullStructure();
    void existingStoreIsKept();
    void unusableFolderRaisesClearError_data();
    void unusableFolderRaisesClearError();
    void engineErrorsInHungarian_data();
    void engineErrorsInHungarian();
    void oldTablesGetNoStoreBesideThem();
    void olderStructureIsNamed();
    void earlierStoreGetsTheNewIndexes();
    void indexesOfAnotherCollatorAreRebuilt();
    void extensionOpensTheStoreInTheSqliteShell();
    void exclusiveLockExcludesOthers();
    void folderLockRules_data();
    void folderLockRules();
    void unusableLockFileRefuses_data();
    void unusableLockFileRefuses();
    void hungarianOrder();
    void unicodeUpperLowerLike_data();
    void unicodeUpperLowerLike();
    void transactionRollsBackAsOne();
};

void TestStore::freshFolderGetsFullStructure()
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("uj/Data"));
    Database db;
    db.open(folder);
    // Opening creates the nested folder uj/Data and the store file inside it.
    QVERIFY(QFile::exists(folder + QStringLiteral("/zelmo.sqlite")));
    QCOMPARE(db.tableNames(), QStringList({"felvetel", "felvetel_jellemzo", "minoseg", "mufaj",
                                           "programok", "szereplo", "tipus", "vk"}));

    // Looked up as vk.DB and resolved to the vk table; the columns must come in this order with
    // these declared types.
    const TableStructure vk = db.structure(QStringLiteral("vk.DB"));
    QCOMPARE(vk.primaryKey, QStringList{"vk"});
    QStringList decl;
    for (const ColumnInfo& c : vk.columns)
        decl << c.name + QLatin1Char(' ') + c.declType;
    QCOMPARE(decl,
             QStringList({"vk INTEGER", "azonosito CHAR(10)", "hossz INTEGER", "szabad INTEGER",
                          "megjegyzes CHAR(255)", "tipus INTEGER", "kolcsonadva CHAR(1)",
                          "dat_kolcs DATE", "kinek CHAR(50)", "tipus_nev CHAR(25)"}));

    const TableStructure f = db.structure(QStringLiteral("felvetel"));
    QCOMPARE(f.primaryKey, QStringList({"vk", "felvetel"}));
    QStringList idx;
    // Indexes the engine makes on its own start with sqlite_ and are left out; the rest are sorted
    // so the comparison does not depend on the listing order.
    for (const IndexInfo& i : f.indexes)
        if (!i.name.startsWith(QLatin1String("sqlite_")))
            idx << i.name + QLatin1Char(':') + i.columns.join(QLatin1Char(','));
    idx.sort();
    QCOMPARE(idx, QStringList({"felvetel_idx_cim:cim,vk,felvetel", "felvetel_idx_datum:datum",
                               "felvetel_idx_felvetel:felvetel,vk", "felvetel_idx_hossz:hossz",
                               "felvetel_idx_minoseg:minoseg,vk,felvetel",
                               "felvetel_idx_mufaj:mufaj,vk,felvetel",
                               "felvetel_idx_rendezte:rendezte,vk,felvetel",
                               "felvetel_idx_szamlalo_ig:szamlalo_ig,vk,felvetel",
                               "felvetel_idx_szamlalo_tol:szamlalo_tol,vk,felvetel"}));
    // Each lookup table has an autoincrement key, and its first index is the one on nev.
    for (const char* m : {"tipus", "mufaj", "minoseg", "szereplo"}) {
        const TableStructure s = db.structure(QLatin1String(m));
        QVERIFY(s.hasAutoIncrement);
        QCOMPARE(s.indexes.first().name, QLatin1String(m) + QStringLiteral("_idx_nev"));
    }
    QCOMPARE(db.structure(QStringLiteral("programok")).indexes.size(), 3);
}

void TestStore::existingStoreIsKept()
{
    QTemporaryDir tmp;
    {
        Database db;
        db.open(tmp.path());
        db.exec(QStringLiteral("INSERT INTO tipus (nev) VALUES ('VHS')"));
    }
    Database db;
    db.open(tmp.path());
    Query q(db, QStringLiteral("SELECT nev FROM tipus"));
    q.open();
    QCOMPARE(q.value(QStringLiteral("nev")).toString(), QStringLiteral("VHS"));
}

void TestStore::unusableFolderRaisesClearError_data()
{
    QTest::addColumn<QString>("kind");
    // file: a plain file named adat stands where the folder goes; garbage: the store file holds
    // 4096 bytes of x; empty: no folder path at all.
    QTest::newRow("a file stands where the folder should be") << "file";
    QTest::newRow("the store file is not a database") << "garbage";
    QTest::newRow("no folder given") << "empty";
}

void TestStore::unusableFolderRaisesClearError()
{
    QFETCH(QString, kind);
    QTemporaryDir tmp;
    QString folder = tmp.filePath(QStringLiteral("adat"));
    if (kind == QLatin1String("file")) {
        QFile f(folder);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("garbage")) {
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/zelmo.sqlite"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    } else {
        folder.clear();
    }
    Database db;
    try {
        db.open(folder);
        QFAIL("open should fail");
    } catch (const DbError& e) {
        // The message must say something, and name the folder when there is one.
        QVERIFY2(!e.message().isEmpty(), qPrintable(e.message()));
        if (!folder.isEmpty())
            QVERIFY2(e.message().contains(QStringLiteral("adat")), qPrintable(e.message()));
    }
    // A failed open leaves the Database closed, and the garbage file keeps its 4096 bytes, so the
    // open did not overwrite it.
    QVERIFY(!db.isOpen());
    if (kind == QLatin1String("garbage"))
        QCOMPARE(QFileInfo(folder + QStringLiteral("/zelmo.sqlite")).size(), 4096);
}

void TestStore::engineErrorsInHungarian_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("hungarian"); // the first line
    QTest::addColumn<QString>("engine");    // the second line
    // Each row gives how the failure is brought about, the Hungarian line expected and the
    // engine's line that must follow it.
    QTest::newRow("no such table") << "drop"
                                   << "Az adatbázisból hiányzik a(z) vk tábla."
                                   << "no such table: vk";
    QTest::newRow("locked") << "lock"
                            << "Az adatbázist egy másik program használja."
                            << "database is locked";
    QTest::newRow("not a database") << "garbage"
                                    << "A fájl nem adatbázis, vagy sérült."
                                    << "file is not a database";
    QTest::newRow("cannot open") << "directory"
                                 << "Az adatbázis fájl nem nyitható meg: a mappa nem létezik, vagy "
                                    "nincs hozzá jogosultság."
                                 << "unable to open database file";
    QTest::newRow("read-only") << "readonly"
                               << "Az adatbázis csak olvasható: a fájl vagy a mappája nem írható."
                               << "attempt to write a readonly database";
}

// The engine's common failures, brought about for real, reach the user with a
// Hungarian line first and the engine's own words after it.
void TestStore::engineErrorsInHungarian()
{
    QFETCH(QString, how);
    QFETCH(QString, hungarian);
    QFETCH(QString, engine);
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("adat"));
    const QString file = folder + QStringLiteral("/zelmo.sqlite");
    QString message;
    try {
        if (how == QLatin1String("garbage") || how == QLatin1String("directory")) {
            // For directory, the store file's own path is made a folder, so the engine cannot open
            // it as a file.
            QDir().mkpath(how == QLatin1String("directory") ? file : folder);
            if (how == QLatin1String("garbage")) {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(4096, 'x'));
            }
            Database db;
            db.open(folder);
        } else if (how == QLatin1String("readonly")) {
            {
                // The store is made and closed first so that the read-only connection below opens
                // an existing file.
                Database db;
                db.open(folder);
            }
            sqlite3* ro = nullptr;
            sqlite3_open_v2(QFile::encodeName(file).constData(), &ro, SQLITE_OPEN_READONLY,
                            nullptr);
            const auto closer = qScopeGuard([ro] { sqlite3_close_v2(ro); });
            // The raw read-only handle gets the same Hungarian registration the store uses before
            // the insert is tried.
            hungarian::registerOn(ro);
            // The write must fail and produce the read-only message.
            sqlite::exec(ro, QStringLiteral("INSERT INTO tipus (nev) VALUES ('VHS')"));
        } else {
            Database db;
            db.open(folder);
            if (how == QLatin1String("drop"))
                db.exec(QStringLiteral("DROP TABLE vk"));
            // A second connection to the same file; only the lock case uses it, to hold an
            // exclusive transaction.
            sqlite3* other = nullptr;
            sqlite3_open_v2(QFile::encodeName(file).constData(), &other, SQLITE_OPEN_READWRITE,
                            nullptr);
            // The guard closes the raw handle on every way out, a thrown DbError included.
            const auto closer = qScopeGuard([other] { sqlite3_close_v2(other); });
            if (how == QLatin1String("lock")) {
                sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
                // The store's busy timeout is cut to 10 ms, so the UPDATE gives up with database
                // is locked instead of waiting for the other connection.
                sqlite3_busy_timeout(static_cast<SqliteStore&>(db.store()).handle(), 10);
            }
            Query q(db, QStringLiteral("UPDATE vk SET hossz = 1"));
            q.execSql();
        }
    } catch (const DbError& e) {
        message = e.message();
    }
    // If nothing was thrown, message stays empty and lines holds one empty string, so the checks
    // below fail.
    const QStringList lines = message.split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(hungarian), qPrintable(message));
    // The engine's line must come right after the Hungarian one.
    QVERIFY2(lines.indexOf(engine) == lines.indexOf(hungarian) + 1, qPrintable(message));
}

void TestStore::oldTablesGetNoStoreBesideThem()
{
    QTemporaryDir tmp;
    const QString folder = tmp.path();
    // An empty VK.DB in the folder is enough to count as old tables.
    QFile old(folder + QStringLiteral("/VK.DB"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    Database db;
    try {
        db.open(folder);
        QFAIL("a store was made beside old tables");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("VK.DB")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("Zelmo_Upd")) &&
                     e.message().contains(QStringLiteral("Verzióváltás")),
                 qPrintable(e.message()));
    }
    // The refusal comes before any store file is made.
    QVERIFY(!QFile::exists(folder + QStringLiteral("/zelmo.sqlite")));
    QVERIFY(!db.isOpen());
    // A store that is already there opens as always, old tables or not.
    QVERIFY(old.remove());
    // With VK.DB gone a store is made; once it exists, putting VK.DB back no longer stops open or
    // the structure check.
    db.open(folder);
    db.close();
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    db.open(folder);
    db.checkStructure();
}

void TestStore::olderStructureIsNamed()
{
    QTemporaryDir tmp;
    Database db;
    db.open(tmp.path());
    QCOMPARE(schema::checkStructure(db.store()).missingFields, QStringList());
    // Each index is dropped before its column, since SQLite will not drop a column that an index
    // uses.
    db.exec(QStringLiteral(
        "DROP INDEX vk_idx_kolcsonadva; ALTER TABLE vk DROP COLUMN kolcsonadva; "
        "DROP INDEX felvetel_idx_rendezte; ALTER TABLE felvetel DROP COLUMN rendezte; "
        "DROP TABLE programok"));
    const schema::StructureCheck check = schema::checkStructure(db.store());
    // Missing fields are named as table.field, and a dropped table is listed among missing tables,
    // not as missing fields.
    QCOMPARE(check.missingFields,
             (QStringList{QStringLiteral("vk.kolcsonadva"), QStringLiteral("felvetel.rendezte")}));
    QCOMPARE(check.missingTables, QStringList{QStringLiteral("programok")});
    try {
        db.checkStructure();
        QFAIL("an older structure passed");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("vk.kolcsonadva")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("Zelmo_Upd")), qPrintable(e.message()));
    }
}

void TestStore::earlierStoreGetsTheNewIndexes()
{
    // A store of an earlier version had no index for the browser's orders by
    // genre or type; a missing field gets none.
    QTemporaryDir tmp;
    Database db;
    db.open(tmp.path());
    // Makes the store look earlier: felvetel_idx_cim on cim alone, no felvetel_idx_mufaj or
    // vk_idx_tipus, and no rendezte column.
    db.exec(QStringLiteral("DROP INDEX felvetel_idx_cim; CREATE INDEX felvetel_idx_cim ON "
                           "felvetel (cim);"
                           "DROP INDEX felvetel_idx_mufaj; DROP INDEX vk_idx_tipus;"
                           "DROP INDEX felvetel_idx_rendezte; ALTER TABLE felvetel DROP COLUMN "
                           "rendezte"));
    schema::createMissingIndexes(db.store());
    const auto has = [&](const char* name) {
        // True when sqlite_master has an object by that name.
        Statement st(db.store(), QStringLiteral("SELECT 1 FROM sqlite_master WHERE name=?1"));
        st.bind(1, QLatin1String(name));
        return st.step();
    };
    QVERIFY(has("felvetel_idx_mufaj"));
    Statement cim(db.store(), QStringLiteral("SELECT group_concat(name) FROM "
                                             "pragma_index_info('felvetel_idx_cim')"));
    QVERIFY(cim.step());
    // The old single-column index is replaced by one on cim, vk, felvetel.
    QCOMPARE(cim.value(0).toString(), QStringLiteral("cim,vk,felvetel"));
    QVERIFY(has("vk_idx_tipus"));
    // No index is made for a column the store does not have.
    QVERIFY(!has("felvetel_idx_rendezte"));
}

namespace {

// Another ICU's order, as far as an index can tell: backwards.
int backwards(void*, int lenA, const void* a, int lenB, const void* b)
{
    // Bytes up to the shorter length are compared and the result negated; when they agree, the
    // longer string sorts first. 'ab' against 'abc' gives 3 − 2 = 1, so 'abc' comes before 'ab',
    // the reverse of byte order.
    const int n = std::min(lenA, lenB);
    const int c = std::memcmp(a, b, size_t(n));
    return c != 0 ? -c : lenB - lenA;
}

QString integrityOf(Database& db)
{
    // The first row of integrity_check is ok when tables and indexes agree.
    Statement st(db.store(), QStringLiteral("PRAGMA integrity_check"));
    st.step();
    return st.value(0).toString();
}

} // namespace

void TestStore::indexesOfAnotherCollatorAreRebuilt()
{
    QTemporaryDir tmp;
    {
        Database db;
        db.open(tmp.path());
        // A fresh store records the running collator's version, in a table that tableNames does
        // not list.
        QCOMPARE(schema::recordedCollationVersion(db.store()), hungarian::collatorVersion());
        QVERIFY(!db.tableNames().contains(QLatin1String(schema::CollationTable)));
    }
    // Rows written by a program whose ICU ordered differently, and said so.
    sqlite3* raw = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(tmp.filePath(QLatin1String(Database::FileName))), &raw),
             SQLITE_OK);
    // The raw connection defines HU as the backwards order, so the rows below enter the collated
    // indexes in that order.
    sqlite3_create_collation(raw, "HU", SQLITE_UTF8, nullptr, backwards);
    // The recorded version is changed to one that is not the running collator's, which the next
    // open must notice.
    QCOMPARE(sqlite3_exec(raw,
                          "INSERT INTO felvetel (vk, felvetel, cim) VALUES (1, 1, 'Cecil'), "
                          "(1, 2, 'ács'), (1, 3, 'Béla'), (1, 4, 'Ábel');"
                          "INSERT INTO mufaj (nev) VALUES ('dráma'), ('Akció');"
                          "UPDATE zelmo_collation SET version = '58.0.0.6'",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(raw);

    Database db;
    db.open(tmp.path());
    // Under the real collation the index order no longer matches the rows, so integrity_check
    // reports a problem.
    QVERIFY(integrityOf(db) != QLatin1String("ok"));
    QStringList reported;
    // The callback gets each table being rebuilt, a count done and the total; felvetel must appear
    // with 0 of 7 done.
    schema::createMissingIndexes(db.store(), [&](const QString& table, int done, int total) {
        reported << QStringLiteral("%1 %2/%3").arg(table).arg(done).arg(total);
    });
    QVERIFY2(reported.contains(QStringLiteral("felvetel 0/7")), qPrintable(reported.join(u',')));
    QCOMPARE(reported.size(), 7); // every table with a collated index, none built besides
    QCOMPARE(integrityOf(db), QStringLiteral("ok"));
    // After the rebuild the running collator's version is recorded.
    QCOMPARE(schema::recordedCollationVersion(db.store()), hungarian::collatorVersion());
    // Searches through the indexes find the rows again, in the Hungarian order.
    Query q(db, QStringLiteral("SELECT group_concat(cim, '|') FROM (SELECT cim FROM felvetel "
                               "WHERE cim >= 'a' ORDER BY cim)"));
    // cim >= 'a' keeps all four names, and the order they come back in is the Hungarian one; the
    // equality below finds 'Béla' for 'béla' without regard to case.
    q.open();
    QCOMPARE(q.value(0).toString(), QStringLiteral("Ábel|ács|Béla|Cecil"));
    Query one(db, QStringLiteral("SELECT count(*) FROM felvetel WHERE cim = 'béla'"));
    one.open();
    QCOMPARE(one.value(0).toInt(), 1);
    // Once recorded, a later start has nothing to do.
    reported.clear();
    // With the version recorded, no table is reported.
    schema::createMissingIndexes(db.store(),
                                 [&](const QString& table, int, int) { reported << table; });
    QVERIFY(reported.isEmpty());
}

void TestStore::extensionOpensTheStoreInTheSqliteShell()
{
    // Skipped where no sqlite3 shell is on the PATH.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        QSKIP("the sqlite3 shell is not installed");
    QTemporaryDir tmp;
    const QString store = tmp.filePath(QStringLiteral("Data/zelmo.sqlite"));
    {
        Database db;
        db.open(tmp.filePath(QStringLiteral("Data")));
        db.exec(QStringLiteral("INSERT INTO vk (vk, azonosito) VALUES (1, '00001'), (2, '00002');"
                               "INSERT INTO felvetel (vk, felvetel, cim) VALUES (1, 1, 'Cecil'), "
                               "(1, 2, 'ács'), (1, 3, 'Béla'), (2, 1, 'Ábel'), (2, 2, 'Ödön'), "
                               "(2, 3, 'Ottó');"));
    }
    // The extension's name without ".so", as a user types it.
    const QString extension = QStringLiteral(ZELMO_HU_EXTENSION).chopped(3);
    // -batch and -bail stop the shell at its first error, -cmd loads the extension before anything
    // else, and standard output and error are joined so an error shows up in the compared text.
    const auto run = [&](const QString& file, const QString& sql, const QByteArray& input = {}) {
        QProcess p;
        QStringList args{QStringLiteral("-batch"), QStringLiteral("-bail"), QStringLiteral("-cmd"),
                         QStringLiteral(".load '%1'").arg(extension), file};
        if (!sql.isEmpty())
            args << sql; // else the statements come on the standard input
        p.start(shell, args);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    };
    // integrity_check passes only if the shell has the HU collation the indexes were built with.
    QCOMPARE(run(store, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(run(store, QStringLiteral("SELECT group_concat(cim, '|') FROM "
                                       "(SELECT cim FROM felvetel ORDER BY cim);")),
             QStringLiteral("Ábel|ács|Béla|Cecil|Ottó|Ödön"));
    // Both counts are 1: the key compares exactly, and 'BÉLA' finds 'Béla' without regard to case.
    QCOMPARE(run(store, QStringLiteral("SELECT count(*) FROM vk WHERE azonosito = '00001';"
                                       "SELECT count(*) FROM felvetel WHERE cim = 'BÉLA';")),
             QStringLiteral("1\n1"));
    // VACUUM rebuilds every index under the extension's collation, which must still agree with the
    // program's.
    QCOMPARE(run(store, QStringLiteral("UPDATE felvetel SET cim = 'Ágnes' WHERE cim = 'ács';"
                                       "VACUUM; PRAGMA integrity_check;")),
             QStringLiteral("ok"));
    // A dump loads back into a new store that the program opens as its own.
    const QString dump = run(store, QStringLiteral(".dump"));
    // The dumped schema keeps COLLATE HU, so loading it needs the extension too.
    QVERIFY(dump.contains(QLatin1String("COLLATE HU")));
    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("Masolat"))));
    // The dump goes in on standard input; no output means every statement ran.
    QCOMPARE(run(tmp.filePath(QStringLiteral("Masolat/zelmo.sqlite")), QString(), dump.toUtf8()),
             QString());
    Database copy;
    copy.open(tmp.filePath(QStringLiteral("Masolat")));
    QCOMPARE(integrityOf(copy), QStringLiteral("ok"));
    Query q(copy, QStringLiteral("SELECT group_concat(cim, '|') FROM (SELECT cim FROM felvetel "
                                 "ORDER BY cim)"));
    q.open();
    // Ágnes, written by the shell, sorts in the program's order in the copy.
    QCOMPARE(q.value(0).toString(), QStringLiteral("Ábel|Ágnes|Béla|Cecil|Ottó|Ödön"));
}

void TestStore::exclusiveLockExcludesOthers()
{
    QTemporaryDir tmp;
    Database catalogue;
    // Shared opens coexist; an exclusive open is refused while a shared holder remains and, once
    // held, refuses shared opens.
    catalogue.open(tmp.path(), Database::LockMode::Shared);
    Database second;
    second.open(tmp.path(), Database::LockMode::Shared); // readers share
    second.close();

    Database maintenance;
    QVERIFY_THROWS_EXCEPTION(DbError, maintenance.open(tmp.path(), Database::LockMode::Exclusive));
    catalogue.close();
    maintenance.open(tmp.path(), Database::LockMode::Exclusive);
    QVERIFY_THROWS_EXCEPTION(DbError, catalogue.open(tmp.path(), Database::LockMode::Shared));
}

void TestStore::folderLockRules_data()
{
    // Each row pairs the mode already held with the one asked for; says is a piece the refusal
    // message must contain, and an empty one checks only that it is refused.
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("says");
    using M = FolderLock::Mode;
    QTest::newRow("a second catalogue is refused")
        << int(M::Catalogue) << int(M::Catalogue) << false << "másik Zelmo";
    QTest::newRow("a reader beside the catalogue")
        << int(M::Catalogue) << int(M::Shared) << true << "";
    QTest::newRow("the catalogue beside a reader")
        << int(M::Shared) << int(M::Catalogue) << true << "";
    QTest::newRow("maintenance while the catalogue runs")
        << int(M::Catalogue) << int(M::Exclusive) << false << "Zelmo";
    QTest::newRow("the catalogue while maintenance runs")
        << int(M::Exclusive) << int(M::Catalogue) << false << "karbantartó";
    QTest::newRow("maintenance twice") << int(M::Exclusive) << int(M::Exclusive) << false << "";
}

void TestStore::folderLockRules()
{
    QFETCH(int, held);
    QFETCH(int, wanted);
    QFETCH(bool, granted);
    QFETCH(QString, says);
    QTemporaryDir tmp;
    FolderLock first(tmp.path(), FolderLock::Mode(held));
    try {
        // second is released at the end of the try block, so only first stands in the way of
        // after.
        FolderLock second(tmp.path(), FolderLock::Mode(wanted));
        QVERIFY(granted);
    } catch (const DbError& e) {
        QVERIFY2(!granted, qPrintable(e.message()));
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
    }
    // Whoever held it, the folder is free again once the holder lets go.
    first.release();
    // Asked in the row's wanted mode once first is released.
    FolderLock after(tmp.path(), FolderLock::Mode(wanted));
    QVERIFY(after.isHeld());
}

void TestStore::unusableLockFileRefuses_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("says"); // empty: the lock is taken
    using M = FolderLock::Mode;
    // Both writing modes get the same three cases; the parts of says are separated by |, and each
    // must be in the message.
    for (const auto& [name, mode] :
         {std::pair{"catalogue", M::Catalogue}, std::pair{"maintenance", M::Exclusive}}) {
        QTest::addRow("another user's 0644 file, %s", name)
            << "other" << int(mode) << "nem írható|root|másik felhasználóé|0644";
        QTest::addRow("own read-only 0444 file, %s", name)
            << "readonly" << int(mode) << "nem írható|0444";
        QTest::addRow("a directory by that name, %s", name)
            << "directory" << int(mode) << "mappa áll";
    }
    // A reader's read lock needs no write access.
    QTest::newRow("another user's 0644 file, reader") << "other" << int(M::Shared) << "";
    // A directory under the lock file's name stops a reader too.
    QTest::newRow("a directory by that name, reader")
        << "directory" << int(M::Shared) << "mappa áll";
}

// Permissions stop no one running as root: the lock is then taken by a child
// that has become nobody, whom they do stop.
void TestStore::unusableLockFileRefuses()
{
    QFETCH(QString, state);
    QFETCH(int, mode);
    QFETCH(QString, says);
    // The other-user case needs root because the child becomes nobody and the file stays root's;
    // as a plain user those rows are skipped.
    const bool root = ::geteuid() == 0;
    if (state == QLatin1String("other") && !root)
        QSKIP("a file of another user can only be made by root");
    QTemporaryDir tmp;
    // The temporary folder is opened to everyone so the child can still reach and create files in
    // it after becoming nobody.
    QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 0777) == 0);
    const QString lockFile = tmp.filePath(QLatin1String(FolderLock::FileName));
    const QByteArray lockName = QFile::encodeName(lockFile);
    if (state == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(lockFile));
    } else {
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // 0644 is writable only by its owner, root here; 0444 by no one.
        QVERIFY(::chmod(lockName.constData(), state == QLatin1String("other") ? 0644 : 0444) == 0);
        // Under root the read-only file is given to nobody, so it is the child's own file that
        // refuses writing, as in the plain-user case.
        if (root && state == QLatin1String("readonly"))
            QVERIFY(::chown(lockName.constData(), 65534, 65534) == 0);
    }
    // The child takes the lock and reports one line through fd: granted, no lock, or refused
    // followed by the message.
    child::Process p = child::start([&](int fd) {
        // The group is dropped before the user, since after setuid the process can no longer
        // change its group.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            child::report(fd, QByteArrayLiteral("cannot become nobody"));
            return;
        }
        try {
            FolderLock lock(tmp.path(), FolderLock::Mode(mode));
            child::report(fd, lock.isHeld() ? QByteArrayLiteral("granted")
                                            : QByteArrayLiteral("no lock"));
        } catch (const DbError& e) {
            child::report(fd, QStringLiteral("refused ") + e.message());
        }
    });
    const QString said = QString::fromUtf8(child::readAll(p)).trimmed();
    child::wait(p);
    // An empty says expects the lock to be taken.
    if (says.isEmpty()) {
        QCOMPARE(said, QStringLiteral("granted"));
        return;
    }
    QVERIFY2(said.startsWith(QLatin1String("refused ")), qPrintable(said));
    for (const QString& part : says.split(QLatin1Char('|')))
        QVERIFY2(said.contains(part), qPrintable(said));
    // The file is left as it was: it may be another user's.
    QVERIFY(QFileInfo::exists(lockFile));
}

void TestStore::hungarianOrder()
{
    QTemporaryDir tmp;
    Database db;
    db.open(tmp.path());
    const QStringList names{"zebra", "Őz", "öt", "ÉVA", "Béla", "alma", "Ágnes"};
    for (const QString& n : names) {
        Query ins(db, QStringLiteral("INSERT INTO tipus (nev) VALUES (:n)"));
        ins.setParam(QStringLiteral("n"), n);
        ins.execSql();
    }
    Query q(db, QStringLiteral("SELECT nev FROM tipus ORDER BY 1"));
    q.open();
    QStringList got;
    for (q.first(); !q.eof(); q.next())
        got << q.value(0).toString();
    // Ágnes before alma shows that Á does not sort after all of a, and ÉVA between Béla and öt
    // shows capitals sort among lower-case names.
    QCOMPARE(got, QStringList({"Ágnes", "alma", "Béla", "ÉVA", "öt", "Őz", "zebra"}));

    // Letter case alone does not make two names differ.
    Query eq(db, QStringLiteral("SELECT count(*) FROM tipus WHERE nev='ZEBRA'"));
    eq.open();
    QCOMPARE(eq.value(0).toInt(), 1);
    // cukor sorts before csiga because cs is its own letter after c, not c followed by s.
    QVERIFY(hungarian::compare(QStringLiteral("cukor"), QStringLiteral("csiga")) < 0);

    // Every word beginning with a letter sorts below the bound a prefix search uses.
    const QStringList words{"Csoda", "cukor", "Dzsungel", "Ödön",     "őz",    "Ostor",
                            "Óra",   "Üst",   "Űr",       "uborka",   "Gyula", "Nyúl",
                            "Szél",  "Tyúk",  "Ábel",     "9 és fél", "Zsuzsa"};
    for (const QString& w : words) {
        // An empty bound means none is needed; every word must also sort at or above its first
        // letter alone. Csoda and Dzsungel start with C and D, yet they must still stay below
        // those letters' bounds.
        const QString bound = hungarian::prefixUpperBound(w.left(1));
        if (!bound.isEmpty())
            QVERIFY2(hungarian::compare(w, bound) < 0,
                     qPrintable(w + QStringLiteral(" < ") + bound));
        QVERIFY(hungarian::compare(w, w.left(1)) >= 0);
    }
    // ó sorts as o, so its bound is the next letter, ö; z and - get no bound.
    QCOMPARE(hungarian::prefixUpperBound(QStringLiteral("ó")), QStringLiteral("ö"));
    QCOMPARE(hungarian::prefixUpperBound(QStringLiteral("z")), QString());
    QCOMPARE(hungarian::prefixUpperBound(QStringLiteral("-")), QString());
}

void TestStore::unicodeUpperLowerLike_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("expected");
    // zelmo_contains finds a piece of text regardless of letter case and takes % and _ literally;
    // 'őrsz' is not found because the text has Ű before RSZ, and ő and ű differ. NULL text gives
    // 0, while upper(NULL) stays null.
    QTest::newRow("upper folds accents")
        << "SELECT upper('Kovács Őrs')" << QVariant(QStringLiteral("KOVÁCS ŐRS"));
    QTest::newRow("lower folds accents")
        << "SELECT lower('ÁRVÍZTŰRŐ')" << QVariant(QStringLiteral("árvíztűrő"));
    QTest::newRow("like ignores case of accents")
        << "SELECT 'Kovács Béla' LIKE '%KOVÁCS%'" << QVariant(1);
    QTest::newRow("like underscore") << "SELECT 'Éva' LIKE '_va'" << QVariant(1);
    QTest::newRow("like no match") << "SELECT 'Nagy Éva' LIKE '%kovács%'" << QVariant(0);
    QTest::newRow("like escape") << "SELECT '100%' LIKE '100!%' ESCAPE '!'" << QVariant(1);
    QTest::newRow("contains ignores case of accents")
        << "SELECT zelmo_contains('KOVÁCS BÉLA, Nagy Éva', 'kovács b')" << QVariant(1);
    QTest::newRow("contains: long accents and beyond the basic plane")
        << "SELECT zelmo_contains('Ő 😀 ŰRSZONDA', 'őrsz')" << QVariant(0);
    QTest::newRow("contains: emoji and double acute")
        << "SELECT zelmo_contains('Ő 😀 ŰRSZONDA', '😀 űr')" << QVariant(1);
    QTest::newRow("contains takes % and _ literally")
        << "SELECT zelmo_contains('Nagy Éva', 'N_gy')" << QVariant(0);
    QTest::newRow("contains: null value") << "SELECT zelmo_contains(NULL, 'a')" << QVariant(0);
    QTest::newRow("upper of null") << "SELECT upper(NULL)" << QVariant();
}

void TestStore::unicodeUpperLowerLike()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, expected);
    QTemporaryDir tmp;
    Database db;
    db.open(tmp.path());
    // Each row opens its own store in a new folder.
    Query q(db, sql);
    q.open();
    QCOMPARE(q.value(0), expected);
}

void TestStore::transactionRollsBackAsOne()
{
    QTemporaryDir tmp;
    Database db;
    db.open(tmp.path());
    {
        // Leaving this block without commit undoes both inserts together, so the count is 0, not 1
        // or 2.
        Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO vk (vk, azonosito) VALUES (1, '00001')"));
        db.exec(QStringLiteral("INSERT INTO felvetel (vk, felvetel) VALUES (1, 1)"));
        // leaving the scope without commit
    }
    Query q(db,
            QStringLiteral("SELECT (SELECT count(*) FROM vk) + (SELECT count(*) FROM felvetel)"));
    q.open();
    QCOMPARE(q.value(0).toInt(), 0);
    {
        Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO vk (vk, azonosito) VALUES (1, '00001')"));
        tx.commit();
    }
    // The query is closed and opened again so it runs afresh after the commit.
    q.close();
    q.open();
    QCOMPARE(q.value(0).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
