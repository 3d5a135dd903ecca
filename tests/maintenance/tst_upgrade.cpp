/*
 * Tests the upgrade that turns a folder of old tables into a current store, and that brings an
 * older store up to the current structure. initTestCase builds two folders once. fresh_ is a store
 * opened on an empty folder and serves as the reference structure. upgraded_ is an old folder that
 * is checksummed and then upgraded with a recorder attached, and several tests only read these
 * results. The other tests each make their own folder under tmp_, shape it with the fixtures or
 * with direct SQL, call RunVersionUpgrade and check the resulting store, or the std::exception
 * text and the files left as they were.
 */
#include "fixtures.h"

#include "formats/paradoxwriter.h"
#include "maintenance/upgrade.h"

#include "catalogue/data/database.h"
#include "catalogue/data/schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

class TestUpgrade : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void upgradedStoreHasCurrentStructure();
    void upgradedValues_data();
    void upgradedValues();
    void oldFilesAreOnlyRead();
    void reportsProgressAndEnds();
    void secondRunChangesNothing();
    void currentStoreChangesNothing();
    void onlyMissingFieldsAreAdded();
    void fieldThatCannotBeAddedIsNoSuccess();
    void oldFolderWithoutProgramCatalogue();
    void emptyStoreBesideOldTablesTakesThem();
    void storeMissingATable_data();
    void storeMissingATable();
    void damagedOldFolderLeavesNoStore_data();
    void damagedOldFolderLeavesNoStore();
    void folderWithoutDataIsRefused();
    void dosCodePageIsRead();

private:
    // Makes a folder named name under the temporary directory, creating any missing parents, and
    // returns its path; everything made here goes away with tmp_.
    QString newFolder(const QString& name);

    // Root of every folder the tests make, removed when the test object is destroyed.
    QTemporaryDir tmp_;
    // Folder upgraded once in initTestCase and then read by upgradedStoreHasCurrentStructure,
    // upgradedValues, oldFilesAreOnlyRead and emptyStoreBesideOldTablesTakesThem.
    QString upgraded_;
    // Store opened on an empty folder, the reference for tables, columns and indexes.
    QString fresh_;
    // Checksums of upgraded_ taken before the upgrade ran, compared in oldFilesAreOnlyRead.
    QMap<QString, QByteArray> oldSums_;
    // Collects the statuses, progress range and position, infos and errors reported by the
    // initTestCase upgrade.
    fixture::Recorder recorded_;
};

QString TestUpgrade::newFolder(const QString& name)
{
    const QString path = tmp_.filePath(name);
    QDir().mkpath(path);
    return path;
}

void TestUpgrade::initTestCase()
{
    // Every later folder lives in tmp_, so nothing else can run if it was not created.
    QVERIFY(tmp_.isValid());
    fresh_ = newFolder(QStringLiteral("fresh"));
    // The store Database::open makes in an empty folder is the structure that upgraded stores must
    // match.
    Database db;
    db.open(fresh_);

    upgraded_ = newFolder(QStringLiteral("old"));
    fixture::writeOldFolder(upgraded_);
    // Checksums are taken between writing the old tables and running the upgrade, so
    // oldFilesAreOnlyRead sees the files exactly as the fixture wrote them.
    oldSums_ = fixture::checksums(upgraded_);
    // Runs once for the whole class; the tests that read upgraded_ or recorded_ rely on this call
    // having finished.
    RunVersionUpgrade(upgraded_, recorded_.feedback());
}

void TestUpgrade::upgradedStoreHasCurrentStructure()
{
    Database db;
    db.open(upgraded_);
    Database reference;
    reference.open(fresh_);
    // First the table list, then each schema table's columns and indexes, must equal those of the
    // fresh store, so by structure an upgraded store cannot be told apart from a new one.
    QCOMPARE(db.tableNames(), reference.tableNames());
    for (const schema::TableDef& t : schema::tables()) {
        QCOMPARE(fixture::columns(db, t.name), fixture::columns(reference, t.name));
        QCOMPARE(fixture::indexes(db, t.name), fixture::indexes(reference, t.name));
    }
}

void TestUpgrade::upgradedValues_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("expected");
    // Adds one data row: its name, the SQL to run against the upgraded store and the single value
    // it must return.
    const auto row = [](const char* name, const char* sql, const QVariant& v) {
        QTest::newRow(name) << QString::fromUtf8(sql) << v;
    };
    // The fixture's remark is longer than 255 characters, and the store keeps only its first 255.
    row("a remark longer than 255 characters is cut", "SELECT megjegyzes FROM vk WHERE vk=1",
        fixture::longRemark().left(255));
    row("a remark that filled the record", "SELECT megjegyzes FROM vk WHERE vk=2",
        QStringLiteral("Rövid megjegyzés ő ű"));
    // A remark of 255 'ő' characters held in a memo block of its own must come over whole.
    row("a recording's remark from a block of its own",
        "SELECT megjegyzes FROM felvetel WHERE vk=2", QString(255, QChar(u'ő')));
    row("empty values stay empty",
        "SELECT count(*) FROM vk WHERE vk=3 AND hossz IS NULL AND szabad IS NULL AND megjegyzes IS "
        "NULL",
        1);
    row("a negative number", "SELECT szabad FROM vk WHERE vk=2", -15);
    // group_concat with an empty separator joins kolcsonadva of all three cassettes, so "NNN"
    // means each one holds N.
    row("every cassette not lent", "SELECT group_concat(kolcsonadva, '') FROM vk",
        QStringLiteral("NNN"));
    row("the type's name", "SELECT tipus_nev FROM vk WHERE vk=1", QStringLiteral("VHS-C Ősz"));
    row("no name for an unknown type", "SELECT count(*) FROM vk WHERE vk=3 AND tipus_nev IS NULL",
        1);
    row("no loans", "SELECT count(*) FROM vk WHERE dat_kolcs IS NOT NULL OR kinek IS NOT NULL", 0);
    row("Windows-1250 text", "SELECT cim FROM felvetel WHERE vk=1 AND felvetel=1",
        QStringLiteral("Árvíztűrő tükörfúrógép"));
    row("a date", "SELECT datum FROM felvetel WHERE vk=1 AND felvetel=1",
        QStringLiteral("1998-12-24"));
    row("a counter at midnight", "SELECT szamlalo_tol FROM felvetel WHERE vk=1 AND felvetel=1",
        QStringLiteral("00:00:00"));
    row("a time with seconds", "SELECT szamlalo_tol FROM felvetel WHERE vk=2",
        QStringLiteral("01:02:03"));
    row("empty date and times",
        "SELECT count(*) FROM felvetel WHERE vk=1 AND felvetel=2 AND datum IS NULL AND "
        "szamlalo_tol IS NULL "
        "AND szamlalo_ig IS NULL AND megjegyzes IS NULL",
        1);
    row("master data in order",
        "SELECT group_concat(nev, '|') FROM (SELECT nev FROM szereplo ORDER BY az)",
        QStringLiteral("Kovács Éva|Nagy Ödön"));
    // sqlite_sequence holds the last autoincrement value used for tipus; it must be 5, so a type
    // added later is numbered after 5.
    row("new types are numbered after the old ones",
        "SELECT group_concat(seq) FROM sqlite_sequence WHERE name='tipus'", QStringLiteral("5"));
    row("a large picture", "SELECT kep FROM programok WHERE programok=1", fixture::jpeg(true));
    row("a small picture", "SELECT kep FROM programok WHERE programok=2", fixture::jpeg(false));
    row("no picture", "SELECT count(*) FROM programok WHERE programok=3 AND kep IS NULL", 1);
    // Each count is concatenated as text: vk 3, felvetel 3, tipus 2, mufaj 2, minoseg 1, szereplo
    // 2 and programok 3 give "3322123".
    row("every row",
        "SELECT (SELECT count(*) FROM vk)||(SELECT count(*) FROM felvetel)||(SELECT count(*) FROM "
        "tipus)||"
        "(SELECT count(*) FROM mufaj)||(SELECT count(*) FROM minoseg)||(SELECT count(*) FROM "
        "szereplo)||"
        "(SELECT count(*) FROM programok)",
        QStringLiteral("3322123"));
}

void TestUpgrade::upgradedValues()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, expected);
    Database db;
    // Each data row opens its own connection to the already upgraded store; nothing here runs the
    // upgrade.
    db.open(upgraded_);
    QCOMPARE(fixture::value(db, sql), expected);
}

void TestUpgrade::oldFilesAreOnlyRead()
{
    // Only the store, its lock file and its journal may be new or changed. Once they are removed,
    // the remaining checksums must equal those taken before the upgrade.
    QMap<QString, QByteArray> after = fixture::checksums(upgraded_);
    after.remove(QLatin1String(Database::FileName));
    after.remove(QLatin1String(Database::LockFileName));
    after.remove(QLatin1String(Database::FileName) + QStringLiteral("-journal")); // the store's own
    QCOMPARE(after, oldSums_);
}

void TestUpgrade::reportsProgressAndEnds()
{
    // The statuses must include the step for felvetel.DB and the field check, and the last status
    // must be an empty string.
    QVERIFY(recorded_.statuses.contains(QStringLiteral("Régi tábla átvétele: felvetel.DB")));
    QVERIFY(recorded_.statuses.contains(QStringLiteral("Mezők ellenőrzése")));
    QCOMPARE(recorded_.statuses.last(), QString());
    // After the run the progress range is 7 and the position is back at 0, with exactly one info
    // and no error reported.
    QCOMPARE(recorded_.maximum, 7);
    QCOMPARE(recorded_.position, 0);
    QCOMPARE(recorded_.infos, QStringList{QStringLiteral("Verzióváltás kész")});
    QVERIFY(recorded_.errors.isEmpty());
}

void TestUpgrade::secondRunChangesNothing()
{
    const QString folder = newFolder(QStringLiteral("twice"));
    fixture::writeOldFolder(folder);
    // Upgrades the old tables into a store, then dumps the store's content as the baseline.
    RunVersionUpgrade(folder);
    const QString once = fixture::dump(QDir(folder).filePath(QLatin1String(Database::FileName)));
    // The path as a user may type it, with a separator at the end.
    RunVersionUpgrade(folder + QLatin1Char('/'));
    // The second run, given a path ending in a separator, must leave the dump identical.
    QCOMPARE(fixture::dump(QDir(folder).filePath(QLatin1String(Database::FileName))), once);
}

void TestUpgrade::currentStoreChangesNothing()
{
    const QString folder = newFolder(QStringLiteral("current"));
    {
        Database db;
        db.open(folder);
        // A store already at the current structure, holding one type and one cassette so the dump
        // has rows to compare.
        db.exec(QStringLiteral(
            "INSERT INTO tipus (nev) VALUES ('VHS'); "
            "INSERT INTO vk (vk, azonosito, megjegyzes, tipus, kolcsonadva, tipus_nev) "
            "VALUES (1, '00001', 'Saját', 1, 'I', 'VHS')"));
    }
    const QString file = QDir(folder).filePath(QLatin1String(Database::FileName));
    const QString before = fixture::dump(file);
    fixture::Recorder rec;
    RunVersionUpgrade(folder, rec.feedback());
    // Nothing in the store changes, yet the run still reports that it finished.
    QCOMPARE(fixture::dump(file), before);
    QCOMPARE(rec.infos, QStringList{QStringLiteral("Verzióváltás kész")});
}

void TestUpgrade::onlyMissingFieldsAreAdded()
{
    const QString folder = newFolder(QStringLiteral("no-kinek"));
    {
        Database db;
        db.open(folder);
        // kinek is dropped after the row is written, so the store lacks exactly that column while
        // kolcsonadva and tipus_nev hold values other than their defaults.
        db.exec(QStringLiteral("INSERT INTO tipus (nev) VALUES ('VHS'); "
                               "INSERT INTO vk (vk, megjegyzes, tipus, kolcsonadva, tipus_nev) "
                               "VALUES (1, 'x', 1, 'I', 'Saját'); "
                               "ALTER TABLE vk DROP COLUMN kinek"));
    }
    RunVersionUpgrade(folder);
    Database db;
    db.open(folder);
    Database reference;
    reference.open(fresh_);
    // The vk columns must match the reference again, which means kinek was added back.
    QCOMPARE(fixture::columns(db, QStringLiteral("vk")),
             fixture::columns(reference, QStringLiteral("vk")));
    // The statements of the fields that were there did not run again.
    QCOMPARE(fixture::value(db, QStringLiteral("SELECT kolcsonadva || tipus_nev FROM vk")),
             QStringLiteral("ISaját"));
}

void TestUpgrade::fieldThatCannotBeAddedIsNoSuccess()
{
    const QString folder = newFolder(QStringLiteral("cannot-add"));
    {
        Database db;
        db.open(folder);
        // Leaves a current store with kinek missing, so the upgrade has to run an ALTER on vk.
        db.exec(QStringLiteral("ALTER TABLE vk DROP COLUMN kinek"));
    }
    // Another program writing the store file: the ALTER cannot run.
    sqlite3* other = nullptr;
    QCOMPARE(
        sqlite3_open_v2(
            QFile::encodeName(QDir(folder).filePath(QLatin1String(Database::FileName))).constData(),
            &other, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock on the other connection and keeps it until
    // sqlite3_close_v2 below, so the upgrade's ALTER cannot get the lock.
    sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    fixture::Recorder rec;
    QString message;
    try {
        RunVersionUpgrade(folder, rec.feedback());
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    // Closed after the try block, so the lock is released whether or not the upgrade threw.
    sqlite3_close_v2(other);
    // The error must name the column that could not be added, and the completion info must not
    // have been reported.
    QVERIFY2(message.contains(QStringLiteral("kinek")), qPrintable(message));
    QVERIFY(rec.infos.isEmpty());
}

void TestUpgrade::oldFolderWithoutProgramCatalogue()
{
    const QString folder = newFolder(QStringLiteral("no-programok"));
    fixture::writeOldFolder(folder);
    // Both the table and its memo file are removed, so the folder holds no programok data at all.
    QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("programok.DB"))));
    QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("programok.MB"))));
    RunVersionUpgrade(folder);
    Database db;
    db.open(folder);
    Database reference;
    reference.open(fresh_);
    // The upgrade still makes programok with the reference columns and indexes, and leaves it
    // empty.
    QCOMPARE(fixture::columns(db, QStringLiteral("programok")),
             fixture::columns(reference, QStringLiteral("programok")));
    QCOMPARE(fixture::indexes(db, QStringLiteral("programok")),
             fixture::indexes(reference, QStringLiteral("programok")));
    QCOMPARE(fixture::value(db, QStringLiteral("SELECT count(*) FROM programok")), QVariant(0));
}

// A store that an earlier version made beside the old tables, before they
// were brought over, holds nothing: the old tables come in after all.
void TestUpgrade::emptyStoreBesideOldTablesTakesThem()
{
    const QString folder = newFolder(QStringLiteral("empty-beside-old"));
    {
        Database db;
        db.open(folder);
    }
    // The old tables are written after the empty store was made, so the folder holds both.
    fixture::writeOldFolder(folder);
    fixture::Recorder rec;
    RunVersionUpgrade(folder, rec.feedback());
    QCOMPARE(rec.infos, QStringList{QStringLiteral("Verzióváltás kész")});
    Database db;
    db.open(folder);
    Database upgraded;
    upgraded.open(upgraded_);
    const QString count = QStringLiteral("SELECT count(*) FROM vk");
    // Guards the comparison below, which would also pass if both stores held zero rows.
    QVERIFY(fixture::value(upgraded, count).toInt() > 0);
    QCOMPARE(fixture::value(db, count), fixture::value(upgraded, count));
    QCOMPARE(fixture::value(db, QStringLiteral("SELECT count(*) FROM felvetel")),
             fixture::value(upgraded, QStringLiteral("SELECT count(*) FROM felvetel")));
    // The store must also pass the structure check.
    db.checkStructure();

    // Once it holds the catalogue, a second run keeps what the store holds.
    db.exec(QStringLiteral("DELETE FROM felvetel"));
    // db is closed before the second run and opened again afterwards to read the result.
    db.close();
    RunVersionUpgrade(folder);
    db.open(folder);
    // Zero rows shows that the old felvetel.DB was not imported a second time over the deleted
    // rows.
    QCOMPARE(fixture::value(db, QStringLiteral("SELECT count(*) FROM felvetel")), QVariant(0));
}

void TestUpgrade::storeMissingATable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("succeeds");
    // tipus and felvetel must not be missing, while programok is rebuilt, so only that row expects
    // success.
    QTest::newRow("the cassette types") << "tipus" << false;
    QTest::newRow("the recordings") << "felvetel" << false;
    QTest::newRow("the program catalogue, made anew") << "programok" << true;
}

// "Verzióváltás kész" only for a store with the whole structure; a store that
// lacks a table of the catalogue's own is named and left as it was.
void TestUpgrade::storeMissingATable()
{
    QFETCH(QString, table);
    QFETCH(bool, succeeds);
    const QString folder = newFolder(QStringLiteral("missing-") + table);
    {
        Database db;
        db.open(folder);
        // The vk row is written first so that kolcsonadva, when added back, has a row to fill. The
        // index is dropped before its column because SQLite refuses to drop an indexed column. The
        // table named by the data row is dropped last.
        db.exec(QStringLiteral("INSERT INTO vk (vk, azonosito) VALUES (1, '00001'); DROP INDEX "
                               "vk_idx_kolcsonadva; "
                               "ALTER TABLE vk DROP COLUMN kolcsonadva; DROP TABLE ") +
                table);
    }
    const QString file = QDir(folder).filePath(QLatin1String(Database::FileName));
    // This dump is compared after the run in the rows where the upgrade must refuse.
    const QString before = fixture::dump(file);
    fixture::Recorder rec;
    QString message;
    try {
        RunVersionUpgrade(folder, rec.feedback());
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    if (succeeds) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(rec.infos, QStringList{QStringLiteral("Verzióváltás kész")});
        Database db;
        db.open(folder);
        Database reference;
        reference.open(fresh_);
        QCOMPARE(fixture::columns(db, table), fixture::columns(reference, table));
        QCOMPARE(fixture::indexes(db, table), fixture::indexes(reference, table));
        // The existing vk row gets N in the kolcsonadva column that was added back.
        QCOMPARE(fixture::value(db, QStringLiteral("SELECT kolcsonadva FROM vk")),
                 QVariant(QStringLiteral("N")));
    } else {
        QVERIFY(rec.infos.isEmpty());
        // The error must name the missing table in the form "a(z) <table> tábla", and the store's
        // dump must match the one taken before the run.
        QVERIFY2(message.contains(QStringLiteral("a(z) %1 tábla").arg(table)), qPrintable(message));
        QCOMPARE(fixture::dump(file), before);
    }
}

void TestUpgrade::damagedOldFolderLeavesNoStore_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("named");
    // Each damage string is parsed by damagedOldFolderLeavesNoStore, and named is the file the
    // error must mention; the missing memo file is reported under vk.DB.
    QTest::newRow("a table cut short") << "cut felvetel.DB"
                                       << "felvetel.DB";
    QTest::newRow("not a table at all") << "garble vk.DB"
                                        << "vk.DB";
    QTest::newRow("the memo file missing") << "remove vk.MB"
                                           << "vk.DB";
    QTest::newRow("a memo pointing past its file") << "cut vk.MB"
                                                   << "vk.MB";
    QTest::newRow("a table missing") << "remove szereplo.DB"
                                     << "szereplo.DB";
    // Damage that once crashed or hung the import instead of refusing the file.
    QTest::newRow("header size past the file") << "poke vk.DB 2 ffff"
                                               << "vk.DB";
    QTest::newRow("first block past the file") << "poke vk.DB e ffff"
                                               << "vk.DB";
    QTest::newRow("a table cut to 100 bytes") << "cut vk.DB 100"
                                              << "vk.DB";
    QTest::newRow("a block pointing to itself") << "poke vk.DB 800 0100"
                                                << "vk.DB";
    // A count that disagrees with the blocks would import too few or too many rows.
    QTest::newRow("no records by the header") << "poke felvetel.DB 6 00000000"
                                              << "felvetel.DB";
    QTest::newRow("more records by the header") << "poke vk.DB 6 28000000"
                                                << "vk.DB";
}

void TestUpgrade::damagedOldFolderLeavesNoStore()
{
    QFETCH(QString, damage);
    QFETCH(QString, named);
    // Shared by all data rows of this test, so each row gets its own folder: damaged1, damaged2
    // and so on.
    static int count = 0;
    const QString folder = newFolder(QStringLiteral("damaged%1").arg(++count));
    fixture::writeOldFolder(folder);
    // "action file [where] [bytes]": a cut without a size keeps 4096 bytes of
    // a .MB file and 2100 of a table; a poke writes hex bytes at a hex offset.
    const QStringList words = damage.split(QLatin1Char(' '));
    const QString action = words.at(0);
    QFile file(QDir(folder).filePath(words.at(1)));
    // For example "cut vk.DB 100" truncates vk.DB to 100 bytes, while "cut felvetel.DB" truncates
    // it to 2100.
    if (action == QLatin1String("cut") && words.size() > 2)
        QVERIFY(file.resize(words.at(2).toInt()));
    else if (action == QLatin1String("cut"))
        QVERIFY(file.resize(file.fileName().endsWith(QLatin1String(".MB")) ? 4096 : 2100));
    else if (action == QLatin1String("poke")) {
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The offset is read as hex: "poke vk.DB e ffff" seeks to byte 14 and writes the two bytes
        // ff ff there.
        QVERIFY(file.seek(words.at(2).toInt(nullptr, 16)));
        file.write(QByteArray::fromHex(words.at(3).toLatin1()));
        file.close();
    } else if (action == QLatin1String("remove"))
        QVERIFY(file.remove());
    else if (action == QLatin1String("garble")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        // garble replaces the whole file with 3000 bytes of the same value.
        file.write(QByteArray(3000, '\x5a'));
        file.close();
    }
    // Checksums taken after the damage and before the upgrade are the baseline.
    const QMap<QString, QByteArray> before = fixture::checksums(folder);

    QString message;
    try {
        RunVersionUpgrade(folder);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    QVERIFY2(message.contains(named), qPrintable(message));
    QMap<QString, QByteArray> after = fixture::checksums(folder);
    // The lock file is the one file the failed run may leave behind.
    after.remove(QLatin1String(Database::LockFileName));
    QCOMPARE(after, before); // no store, no half-built file, old files as they were
}

void TestUpgrade::folderWithoutDataIsRefused()
{
    const QString folder = newFolder(QStringLiteral("empty"));
    QString message;
    try {
        // An empty folder holds neither old tables nor a store.
        RunVersionUpgrade(folder);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    QVERIFY2(message.contains(QStringLiteral("nincs adatbázis")), qPrintable(message));
    // Refusing the folder must not leave a store file behind.
    QVERIFY(!QFile::exists(QDir(folder).filePath(QLatin1String(Database::FileName))));
}

void TestUpgrade::dosCodePageIsRead()
{
    const QString folder = newFolder(QStringLiteral("dos"));
    fixture::writeOldFolder(folder);
    {
        // Replaces the fixture's tipus.DB with a one-row table written with 852 as the writer's
        // last argument. The accented name must come through unchanged, both into tipus and into
        // vk's tipus_nev for cassette 1.
        paradox::TableWriter t(QDir(folder).filePath(QStringLiteral("tipus.DB")),
                               {{QStringLiteral("az"), paradox::AutoInc, 4},
                                {QStringLiteral("nev"), paradox::Alpha, 25}},
                               1, 852);
        t.append({1, QStringLiteral("Őszi ünnepek")});
    }
    RunVersionUpgrade(folder);
    Database db;
    db.open(folder);
    QCOMPARE(fixture::value(db, QStringLiteral("SELECT nev FROM tipus")),
             QVariant(QStringLiteral("Őszi ünnepek")));
    QCOMPARE(fixture::value(db, QStringLiteral("SELECT tipus_nev FROM vk WHERE vk=1")),
             QVariant(QStringLiteral("Őszi ünnepek")));
}

QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
