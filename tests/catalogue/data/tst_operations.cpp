/*
 * Qt Test cases for the catalogue operations, each run against a fresh store. Tests seed rows with
 * raw SQL through exec, call one catalogue function, then check the outcome with count. count
 * reads the first column of the first row of any query, so it also reads single values. Several
 * tests watch side channels: an SQLite commit hook and change counter, DataSet signals of an open
 * Table, or a second Database on the same directory acting as another writer.
 */
#include "catalogue/data/database.h"
#include "catalogue/data/operations.h"
#include "catalogue/data/query.h"
#include "catalogue/data/sqlite/sqlitestore.h"
#include "catalogue/data/table.h"

#include <QTemporaryDir>

#include <QtTest>
#include <sqlite3.h>

class TestOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void nextCassetteNumberIgnoresListOrder();
    void nextTrack();
    void findOrAddName_data();
    void findOrAddName();
    void lengthSum();
    void deleteCassetteIsAllOrNothing();
    void deleteRecordingRenumbersInTrackOrder();
    void freeTapeFollowsInTheSameCommit();
    void recordingOfMissingCassetteIsRefused();
    void freeTapeRereadsOnlyItsRow_data();
    void freeTapeRereadsOnlyItsRow();
    void changeOfRowOtherDeletedIsRefused_data();
    void changeOfRowOtherDeletedIsRefused();
    void renumberingKeepsOtherWritersEditOnItsRecording();

private:
    int count(const QString& sql);
    QTemporaryDir* tmp_ = nullptr;
    Database* db_ = nullptr;
};

// Runs before every test slot: it creates a new temporary directory and opens a Database in it, so
// no rows carry over between slots or data rows.
void TestOperations::init()
{
    tmp_ = new QTemporaryDir;
    db_ = new Database;
    db_->open(tmp_->path());
}

// The Database goes first, while its files still exist; then QTemporaryDir removes the directory.
void TestOperations::cleanup()
{
    delete db_;
    delete tmp_;
}

// Returns the first column of the first result row as an int, so it serves for values such as
// szabad as well as for count(*).
int TestOperations::count(const QString& sql)
{
    Query q(*db_, sql);
    q.open();
    return q.value(0).toInt();
}

void TestOperations::nextCassetteNumberIgnoresListOrder()
{
    // With no cassettes the next number is 1. After 12 and 3 are seeded, the answer is the highest
    // number plus one: 12 + 1 = 13.
    QCOMPARE(catalogue::NextCassetteNumber(*db_), 1);
    db_->exec(QStringLiteral(
        "INSERT INTO vk (vk, azonosito, hossz) VALUES (12,'00012',60), (3,'00003',300)"));
    // A table sorted by hossz and moved to its last row puts cassette 3 under the cursor. The
    // result must still be 13, so the number does not come from an open list's current row.
    Table vk(*db_, QStringLiteral("vk"));
    vk.setOrderBy(QStringLiteral("hossz"));
    vk.open();
    vk.last(); // cassette 3 is last in this order
    QCOMPARE(catalogue::NextCassetteNumber(*db_), 13);
}

void TestOperations::nextTrack()
{
    // On an empty cassette the next track is 1, starting at 00:00.
    QCOMPARE(catalogue::NextTrack(*db_, 1).track, 1);
    QCOMPARE(catalogue::NextTrack(*db_, 1).start, QTime(0, 0));
    db_->exec(QStringLiteral(
        "INSERT INTO felvetel (vk, felvetel, cim, szamlalo_ig) VALUES "
        "(1,3,'a','01:30:00'), (1,1,'z','00:20:00'), (1,2,'m',NULL), (2,7,'x','02:00:00')"));
    // Cassette 1 holds tracks 3, 1 and 2, inserted out of order, and track 2 has a NULL end. The
    // highest track is 3, so next is 4, and track 3's end, 01:30:00, becomes the start. Track 7 on
    // cassette 2 ends later, at 02:00:00, and must not count.
    const auto next = catalogue::NextTrack(*db_, 1);
    QCOMPARE(next.track, 4);
    QCOMPARE(next.start, QTime(1, 30));
}

void TestOperations::findOrAddName_data()
{
    // Each row gives the name looked up, the id expected back and the row count of tipus
    // afterwards. The seed makes VHS id 1 and élő id 2, so any name that is not matched is added
    // as id 3.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("exact") << "VHS" << 1 << 2;
    QTest::newRow("other case") << "vhs" << 1 << 2;
    QTest::newRow("accented letters ignore case") << "ÉLŐ" << 2 << 2;
    // Matching is on the whole name, so VH is added as a new row rather than matching VHS.
    QTest::newRow("leading part is not enough") << "VH" << 3 << 3;
    QTest::newRow("new name") << "DVD" << 3 << 3;
    QTest::newRow("empty name is a name too") << "" << 3 << 3;
}

void TestOperations::findOrAddName()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    QFETCH(int, rowsAfter);
    db_->exec(QStringLiteral("INSERT INTO tipus (nev) VALUES ('VHS'), ('élő')"));
    // The first call passes the table as tipus.DB and the second as tipus; the same id and count
    // after both show they reach the same rows.
    QCOMPARE(catalogue::FindOrAddName(*db_, QStringLiteral("tipus.DB"), name), expected);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tipus")), rowsAfter);
    // A second call finds what the first one added.
    QCOMPARE(catalogue::FindOrAddName(*db_, QStringLiteral("tipus"), name), expected);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tipus")), rowsAfter);
}

void TestOperations::lengthSum()
{
    // No recordings sum to 0, not null. After seeding, 60 + 45 = 105, with the NULL length left
    // out.
    QCOMPARE(catalogue::RecordingLengthSum(*db_, 1), 0);
    db_->exec(QStringLiteral(
        "INSERT INTO felvetel (vk, felvetel, hossz) VALUES (1,1,60), (1,2,45), (1,3,NULL)"));
    QCOMPARE(catalogue::RecordingLengthSum(*db_, 1), 105);
}

void TestOperations::deleteCassetteIsAllOrNothing()
{
    db_->exec(QStringLiteral("INSERT INTO vk (vk, azonosito) VALUES (1,'00001'), (2,'00002');"
                             "INSERT INTO felvetel (vk, felvetel) VALUES (1,1), (1,2), (2,1);"));
    // Deleting cassette 1 removes it and both of its recordings, leaving only cassette 2 and its
    // one recording.
    catalogue::DeleteCassette(*db_, 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM vk")), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM felvetel")), 1);

    // A failure in the second step leaves the recordings too.
    db_->exec(QStringLiteral(
        "CREATE TRIGGER no_delete BEFORE DELETE ON vk BEGIN SELECT RAISE(ABORT, 'zárolva'); END"));
    // The trigger makes every delete from vk abort, so DeleteCassette(2) throws DbError. Cassette
    // 2's recording is still counted afterwards, so the recording delete was undone along with the
    // failed cassette delete.
    QVERIFY_THROWS_EXCEPTION(DbError, catalogue::DeleteCassette(*db_, 2));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM felvetel WHERE vk=2")), 1);
}

void TestOperations::deleteRecordingRenumbersInTrackOrder()
{
    db_->exec(QStringLiteral("INSERT INTO felvetel (vk, felvetel, cim) VALUES "
                             "(1,1,'d'), (1,2,'c'), (1,3,'b'), (1,4,'a'), (1,5,'e'), (2,3,'x')"));
    // The list shows them by title, which must not matter.
    Table f(*db_, QStringLiteral("felvetel"));
    f.setOrderBy(QStringLiteral("cim"));
    f.setFilter(QStringLiteral("vk=1"));
    f.open();
    // Deleting track 3 of cassette 1 shifts tracks 4 and 5 down by one: 1d 2c 3b 4a 5e becomes 1d
    // 2c 3a 4e. This follows track number even though the open list is sorted by title. The open,
    // filtered table already shows 4 rows.
    catalogue::DeleteRecording(*db_, 1, 3);
    QCOMPARE(f.recordCount(), 4);
    Query q(*db_,
            QStringLiteral("SELECT group_concat(felvetel || cim, ' ') FROM "
                           "(SELECT felvetel, cim FROM felvetel WHERE vk=1 ORDER BY felvetel)"));
    q.open();
    QCOMPARE(q.value(0).toString(), QStringLiteral("1d 2c 3a 4e"));
    // Cassette 2 keeps its track 3, because renumbering touches only the cassette the deletion was
    // on. Here count returns the track number 3 itself.
    QCOMPARE(count(QStringLiteral("SELECT felvetel FROM felvetel WHERE vk=2")), 3);
    catalogue::DeleteRecording(*db_, 1, 4); // the last one: nothing to renumber
    // Deleting track 4 (e) left 1d 2c 3a; deleting track 1 now shifts the rest to 1c 2a.
    catalogue::DeleteRecording(*db_, 1, 1);
    // The query is closed and reopened so that it reads the table afresh.
    q.close();
    q.open();
    QCOMPARE(q.value(0).toString(), QStringLiteral("1c 2a"));
}

void TestOperations::freeTapeFollowsInTheSameCommit()
{
    db_->exec(QStringLiteral(
        "INSERT INTO vk (vk, azonosito, hossz, szabad) VALUES (1,'00001',120,120);"
        "INSERT INTO felvetel (vk, felvetel, hossz) VALUES (1,1,10), (1,2,20), (1,3,30)"));
    // Commits and changed rows as the engine counts them.
    sqlite3* engine = static_cast<SqliteStore&>(db_->store()).handle();
    int commits = 0;
    // The hook adds one for each commit on the engine, and returning 0 lets the commit go ahead.
    // It is removed right after the call so that later statements are not counted.
    sqlite3_commit_hook(
        engine, [](void* n) { return ++*static_cast<int*>(n), 0; }, &commits);
    catalogue::DeleteRecording(*db_, 1, 2);
    sqlite3_commit_hook(engine, nullptr, nullptr);
    // Deletion, renumbering and the free tape figure all land in one commit, with free tape 120 -
    // (10 + 30) = 80.
    QCOMPARE(commits, 1);
    QCOMPARE(count(QStringLiteral("SELECT szabad FROM vk WHERE vk=1")), 80);

    // An already right figure is not written again.
    const int changes = sqlite3_total_changes(engine);
    catalogue::UpdateFreeTape(*db_, 1);
    QCOMPARE(sqlite3_total_changes(engine), changes);
}

void TestOperations::recordingOfMissingCassetteIsRefused()
{
    db_->exec(QStringLiteral("INSERT INTO vk (vk, azonosito, hossz) VALUES (1,'00001',60)"));
    {
        Transaction tx(*db_);
        db_->exec(QStringLiteral("INSERT INTO felvetel (vk, felvetel, hossz) VALUES (7,1,10)"));
        // Cassette 7 does not exist, so FinishRecordingChange throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, catalogue::FinishRecordingChange(*db_, 7));
    } // not committed: rolled back
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM felvetel")), 0);
    Transaction tx(*db_);
    // With cassette 1 present, the same steps succeed, and once committed free tape is 60 - 25 =
    // 35.
    db_->exec(QStringLiteral("INSERT INTO felvetel (vk, felvetel, hossz) VALUES (1,1,25)"));
    catalogue::FinishRecordingChange(*db_, 1);
    tx.commit();
    QCOMPARE(count(QStringLiteral("SELECT szabad FROM vk WHERE vk=1")), 35);
}

void TestOperations::freeTapeRereadsOnlyItsRow_data()
{
    // order is the sort field of the open list. wholeList says whether updating free tape must
    // reset the whole list rather than re-read one row.
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("wholeList");
    QTest::newRow("by number: the row alone") << "vk" << false;
    QTest::newRow("by type: the row alone") << "tipus_nev" << false;
    // Sorting by szabad means the changed figure may move the row, so only a full reset keeps the
    // order right.
    QTest::newRow("by free tape: the order may change") << "szabad" << true;
}

void TestOperations::freeTapeRereadsOnlyItsRow()
{
    QFETCH(QString, order);
    QFETCH(bool, wholeList);
    db_->exec(QStringLiteral(
        "INSERT INTO vk (vk, azonosito, hossz, szabad, tipus_nev) VALUES "
        "(1,'00001',120,120,'VHS'), (2,'00002',180,180,'VHS'), (3,'00003',60,60,'VHS');"
        "INSERT INTO felvetel (vk, felvetel, hossz) VALUES (2,1,100)"));
    Table vk(*db_, QStringLiteral("vk"));
    vk.setOrderBy(order);
    vk.open();
    // Cassette 2 has length 180 and one 100-minute recording, so its stored szabad of 180 is stale
    // until UpdateFreeTape sets it to 180 - 100 = 80.
    QVERIFY(vk.locate(QStringLiteral("vk"), 2));
    QCOMPARE(vk.value(QStringLiteral("szabad")).toInt(), 180);
    int resets = 0;
    QList<int> rows;
    // Resets are counted and rowChanged rows are collected. The test then expects either one
    // reset, or exactly one rowChanged for the row that was current.
    connect(&vk, &DataSet::reset, this, [&] { ++resets; });
    connect(&vk, &DataSet::rowChanged, this, [&](int row) { rows << row; });
    const int at = vk.currentRow();
    Transaction tx(*db_);
    catalogue::UpdateFreeTape(*db_, 2);
    tx.commit();
    QCOMPARE(resets, wholeList ? 1 : 0);
    if (!wholeList)
        QCOMPARE(rows, QList<int>{at});
    // Either way the list shows the new figure on the same cassette.
    QCOMPARE(vk.value(QStringLiteral("vk")).toInt(), 2);
    QCOMPARE(vk.value(QStringLiteral("szabad")).toInt(), 80);
    // osszesen is read from the open vk table and equals the recordings' total length, 100 here;
    // it is refreshed together with szabad.
    QCOMPARE(vk.value(QStringLiteral("osszesen")).toInt(), 100);

    // Any other change of the table in the same commit re-reads the whole list.
    resets = 0;
    Transaction both(*db_);
    db_->exec(QStringLiteral("UPDATE vk SET hossz=200 WHERE vk=3"));
    db_->exec(QStringLiteral("INSERT INTO felvetel (vk, felvetel, hossz) VALUES (3,1,10)"));
    // Cassette 3's length is raised to 200 and it gets one 10-minute recording, so szabad becomes
    // 200 - 10 = 190.
    catalogue::UpdateFreeTape(*db_, 3);
    both.commit();
    QCOMPARE(resets, 1);
    QVERIFY(vk.locate(QStringLiteral("vk"), 3));
    QCOMPARE(vk.value(QStringLiteral("szabad")).toInt(), 190);
}

QTEST_GUILESS_MAIN(TestOperations)
#include "tst_operations.moc"

void TestOperations::changeOfRowOtherDeletedIsRefused_data()
{
    // Four ways the first connection tries to change rows that the second connection has already
    // deleted.
    QTest::addColumn<QString>("change");
    QTest::newRow("edit of a recording") << "edit";
    QTest::newRow("delete of a list row") << "deleteRow";
    QTest::newRow("delete of a recording") << "deleteRecording";
    QTest::newRow("delete of a cassette") << "deleteCassette";
}

// Two connections on one store, as a second window or the maintenance tool
// would be: the second one removes what the first one still shows.
void TestOperations::changeOfRowOtherDeletedIsRefused()
{
    QFETCH(QString, change);
    db_->exec(
        QStringLiteral("INSERT INTO vk (vk, azonosito, hossz, szabad) VALUES (1,'00001',90,60);"
                       "INSERT INTO felvetel (vk, felvetel, cim, hossz) VALUES "
                       "(1,1,'a',10), (1,2,'b',20)"));
    Database other;
    other.open(tmp_->path());
    Table f(*db_, QStringLiteral("felvetel"));
    f.setOrderBy(QStringLiteral("felvetel"));
    f.open();
    f.last();
    // In the edit case, editing starts before the deletion, so the row is already being edited
    // when it disappears.
    if (change == QLatin1String("edit"))
        f.edit();
    // The other connection removes cassette 1 with both recordings while f still holds them, and f
    // is on track 2.
    catalogue::DeleteCassette(other, 1);

    const auto act = [&] {
        if (change == QLatin1String("edit")) {
            f.setValue(QStringLiteral("cim"), QStringLiteral("új cím"));
            catalogue::PostOrCancel(f);
        } else if (change == QLatin1String("deleteRow")) {
            f.deleteRow();
        } else if (change == QLatin1String("deleteRecording")) {
            catalogue::DeleteRecording(*db_, 1, 2);
        } else {
            catalogue::DeleteCassette(*db_, 1);
        }
    };
    // Each change must throw DbError with the fixed message. If the change returns normally, QFAIL
    // fails the test.
    try {
        act();
        QFAIL("the change of a deleted row passed for done");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QStringLiteral("A rekordot időközben törölték."));
    }
    // Both tables stay empty, so the refused change neither put the edited recording back nor left
    // any other row behind.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM felvetel")), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM vk")), 0);
}

void TestOperations::renumberingKeepsOtherWritersEditOnItsRecording()
{
    db_->exec(
        QStringLiteral("INSERT INTO vk (vk, azonosito, hossz, szabad) VALUES (1,'00001',90,30);"
                       "INSERT INTO felvetel (vk, felvetel, cim, hossz) VALUES "
                       "(1,1,'a',10), (1,2,'b',20), (1,3,'c',30)"));
    Database other;
    other.open(tmp_->path());
    // The first window edits track 3 while the other deletes track 1.
    Table f(*db_, QStringLiteral("felvetel"));
    f.setOrderBy(QStringLiteral("felvetel"));
    f.open();
    f.last();
    QCOMPARE(f.value(QStringLiteral("cim")).toString(), QStringLiteral("c"));
    f.edit();
    // The other connection deletes track 1, so c becomes track 2 while f still shows it as track
    // 3. Posting the edit must land on recording c under its new number.
    catalogue::DeleteRecording(other, 1, 1);
    f.setValue(QStringLiteral("megjegyzes"), QStringLiteral("javítva"));
    catalogue::PostOrCancel(f);

    Query q(other,
            QStringLiteral("SELECT group_concat(felvetel || cim || coalesce(megjegyzes, ''), ' ') "
                           "FROM (SELECT * FROM felvetel WHERE vk=1 ORDER BY felvetel)"));
    q.open();
    // b and c are renumbered, and only c carries the note.
    QCOMPARE(q.value(0).toString(), QStringLiteral("1b 2cjavítva"));
    // After the deletion, free tape is 90 - (20 + 30) = 40, replacing the stale 30.
    QCOMPARE(count(QStringLiteral("SELECT szabad FROM vk WHERE vk=1")), 40);
}
