/*
 * Tests how a recording's speed and flags are stored beside it and how they feed the tape
 * arithmetic: tape minutes per speed in C++ and in SQL, a cassette's free minutes and the recorded
 * total, reading and writing traits, what happens to traits when recordings are deleted and
 * renumbered, the search for room that may count overwritable recordings as free, and recreating
 * the table in an older store. init opens a fresh store in a new temporary folder before every
 * test function and every data row, and cleanup drops both, so no test sees another's rows. Traits
 * go in through WriteRecordingTraits and are checked through ReadRecordingTraits or directly in
 * felvetel_jellemzo and vk.szabad.
 */
#include "catalogue/data/database.h"
#include "catalogue/data/operations.h"
#include "catalogue/data/query.h"
#include "catalogue/data/recordingtraits.h"
#include "catalogue/data/schema.h"
#include "catalogue/data/statistics.h"
#include "catalogue/data/wherefits.h"

#include <QTemporaryDir>

#include <QtTest>

using catalogue::RecordingTraits;
using catalogue::Speed;

// Registers Speed as a metatype so it can be a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(catalogue::Speed)

// One recording of a test cassette: its length and speed.
struct Rec
{
    // A QVariant so a data row can give a recording with no length; the SP-only row passes
    // QVariant() and it counts as nothing there (240 − 60 − 45 = 135).
    QVariant length;
    Speed speed;
};
// Lets a whole list of recordings be one data column.
Q_DECLARE_METATYPE(QList<Rec>)

class TestRecordingTraits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void tapeMinutes_data();
    void tapeMinutes();
    void freeTape_data();
    void freeTape();
    void traitsRoundTrip();
    void deleteAndRenumberCarryTraits();
    void whereFitsCountsOverwritable_data();
    void whereFitsCountsOverwritable();
    void olderStoreGetsTheTable();

private:
    // Runs the query and returns the first column of its first row as an int; used both for
    // count(*) and for a single szabad value.
    int count(const QString& sql);
    QTemporaryDir* tmp_ = nullptr;
    // Held on the heap so init can make a new folder and store for every test, each data row
    // included.
    Database* db_ = nullptr;
};

void TestRecordingTraits::init()
{
    tmp_ = new QTemporaryDir;
    db_ = new Database;
    db_->open(tmp_->path());
}

void TestRecordingTraits::cleanup()
{
    // The store is deleted before its temporary folder, so it is closed before the folder and its
    // file are removed.
    delete db_;
    delete tmp_;
}

int TestRecordingTraits::count(const QString& sql)
{
    Query q(*db_, sql);
    q.open();
    return q.value(0).toInt();
}

// Tape minutes are the length at SP, half of it at LP and a third at EP, rounded up: 91 at LP
// gives 46 and 92 at EP gives 31 (30.67 up); -5 at LP gives -2, the ceiling of -2.5.
void TestRecordingTraits::tapeMinutes_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<Speed>("speed");
    QTest::addColumn<int>("tape");
    QTest::newRow("SP 0") << 0 << Speed::SP << 0;
    QTest::newRow("SP 95") << 95 << Speed::SP << 95;
    QTest::newRow("LP 1 rounds up") << 1 << Speed::LP << 1;
    QTest::newRow("LP 90") << 90 << Speed::LP << 45;
    QTest::newRow("LP 91 rounds up") << 91 << Speed::LP << 46;
    QTest::newRow("LP 360") << 360 << Speed::LP << 180;
    QTest::newRow("EP 90") << 90 << Speed::EP << 30;
    QTest::newRow("EP 91 rounds up") << 91 << Speed::EP << 31;
    QTest::newRow("EP 92 rounds up") << 92 << Speed::EP << 31;
    QTest::newRow("LP negative") << -5 << Speed::LP << -2;
}

void TestRecordingTraits::tapeMinutes()
{
    QFETCH(int, length);
    QFETCH(Speed, speed);
    QFETCH(int, tape);
    QCOMPARE(catalogue::TapeMinutes(length, speed), tape);
    // The store's sums use the same rule.
    Query q(*db_, QStringLiteral("SELECT %1")
                      .arg(catalogue::TapeMinutesSql(QStringLiteral(":plen"),
                                                     QStringLiteral(":pspeed"))));
    // Bound as :plen and :pspeed, the speed as the name SpeedName gives, which is how
    // felvetel_jellemzo.sebesseg holds it.
    q.setParam(QStringLiteral("plen"), length);
    q.setParam(QStringLiteral("pspeed"), catalogue::SpeedName(speed));
    q.open();
    QCOMPARE(q.value(0).toInt(), tape);
    // SpeedFromName must invert SpeedName for every speed in the table.
    QCOMPARE(catalogue::SpeedFromName(catalogue::SpeedName(speed)), speed);
}

// free is the cassette length less each recording's tape minutes, each rounded up on its own, and
// recorded is their sum: 61 at LP is 31, 61 at EP is 21 and 30 at SP is 30, so 82 recorded and 240
// − 82 = 158 free.
void TestRecordingTraits::freeTape_data()
{
    QTest::addColumn<int>("cassette");
    QTest::addColumn<QList<Rec>>("recordings");
    QTest::addColumn<int>("free");
    QTest::addColumn<int>("recorded");
    QTest::newRow("SP only: length less the lengths")
        << 240 << QList<Rec>{{60, Speed::SP}, {45, Speed::SP}, {QVariant(), Speed::SP}} << 135
        << 105;
    // A recording longer than the tape leaves szabad negative, not clipped to zero.
    QTest::newRow("SP over the end stays negative")
        << 180 << QList<Rec>{{200, Speed::SP}} << -20 << 200;
    QTest::newRow("360 minutes at LP on a 240 tape")
        << 240 << QList<Rec>{{360, Speed::LP}} << 60 << 180;
    QTest::newRow("mixed speeds round each recording up")
        << 240 << QList<Rec>{{61, Speed::LP}, {61, Speed::EP}, {30, Speed::SP}} << 158 << 82;
    QTest::newRow("EP fills a tape three times") << 120 << QList<Rec>{{360, Speed::EP}} << 0 << 120;
}

void TestRecordingTraits::freeTape()
{
    QFETCH(int, cassette);
    QFETCH(QList<Rec>, recordings);
    QFETCH(int, free);
    QFETCH(int, recorded);
    // Only the cassette's length is given; its szabad is left to FinishRecordingChange.
    Query vk(*db_, QStringLiteral("INSERT INTO vk (vk, azonosito, hossz) VALUES (1, '00001', :p)"));
    vk.setParam(QStringLiteral("p"), cassette);
    vk.execSql();
    {
        // Recordings and traits go in within one transaction, and FinishRecordingChange runs
        // before the commit so szabad is computed from all of them.
        Transaction tx(*db_);
        for (int i = 0; i < recordings.size(); ++i) {
            Query rec(*db_, QStringLiteral(
                                "INSERT INTO felvetel (vk, felvetel, hossz) VALUES (1, :t, :h)"));
            rec.setParam(QStringLiteral("t"), i + 1);
            rec.setParam(QStringLiteral("h"), recordings.at(i).length);
            rec.execSql();
            RecordingTraits t;
            t.speed = recordings.at(i).speed;
            // Every recording's speed is written, SP ones too; the count below shows that an SP
            // write with no flags leaves no row.
            catalogue::WriteRecordingTraits(*db_, 1, i + 1, t);
        }
        catalogue::FinishRecordingChange(*db_, 1);
        tx.commit();
    }
    QCOMPARE(count(QStringLiteral("SELECT szabad FROM vk WHERE vk=1")), free);
    // Recordings at SP need no row of their own.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM felvetel_jellemzo WHERE sebesseg='SP'")),
             0);
    // minutesRecorded sums tape minutes, not lengths: 360 at LP on the 240-minute tape counts as
    // 180.
    QCOMPARE(catalogue::CollectStatistics(*db_).minutesRecorded, qint64(recorded));
}

void TestRecordingTraits::traitsRoundTrip()
{
    // A recording that has no trait row reads as a default-constructed RecordingTraits.
    QCOMPARE(catalogue::ReadRecordingTraits(*db_, 1, 1), RecordingTraits{});
    // u differs from t in every field, so reading u back shows that a second write replaces the
    // row rather than merging with it.
    const RecordingTraits t{Speed::EP, true, false, true};
    catalogue::WriteRecordingTraits(*db_, 1, 1, t);
    QCOMPARE(catalogue::ReadRecordingTraits(*db_, 1, 1), t);
    const RecordingTraits u{Speed::LP, false, true, false};
    catalogue::WriteRecordingTraits(*db_, 1, 1, u);
    QCOMPARE(catalogue::ReadRecordingTraits(*db_, 1, 1), u);
    // Writing the defaults removes the row instead of storing it, so the table ends empty.
    catalogue::WriteRecordingTraits(*db_, 1, 1, RecordingTraits{});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM felvetel_jellemzo")), 0);
    // The store refuses a speed it does not know.
    QVERIFY_THROWS_EXCEPTION(
        DbError, db_->exec(QStringLiteral("INSERT INTO felvetel_jellemzo (vk, felvetel, sebesseg) "
                                          "VALUES (1, 2, 'XP')")));
}

void TestRecordingTraits::deleteAndRenumberCarryTraits()
{
    // Cassette 1 is 240 minutes long and holds recordings of 60, 120, 90 and 30; cassette 2 shows
    // that deletions on cassette 1 leave its traits alone.
    db_->exec(QStringLiteral(
        "INSERT INTO vk (vk, azonosito, hossz) VALUES (1,'00001',240), (2,'00002',240);"
        "INSERT INTO felvetel (vk, felvetel, hossz) VALUES (1,1,60), (1,2,120), (1,3,90), "
        "(1,4,30), (2,1,60);"));
    // Recording 1 is the only one with the first flag set, so that flag turning up after the
    // delete would mean the deleted recording's traits were carried along.
    catalogue::WriteRecordingTraits(*db_, 1, 1, {Speed::LP, true, false, false});
    catalogue::WriteRecordingTraits(*db_, 1, 2, {Speed::LP, false, false, false});
    catalogue::WriteRecordingTraits(*db_, 1, 4, {Speed::EP, false, true, true});
    catalogue::WriteRecordingTraits(*db_, 2, 1, {Speed::SP, false, false, true});

    catalogue::DeleteRecording(*db_, 1, 1);
    // 2 → 1 (LP), 3 → 2 (no row), 4 → 3 (EP, flags): nothing of the deleted one is left.
    QCOMPARE(catalogue::ReadRecordingTraits(*db_, 1, 1),
             (RecordingTraits{Speed::LP, false, false, false}));
    QCOMPARE(catalogue::ReadRecordingTraits(*db_, 1, 2), RecordingTraits{});
    QCOMPARE(catalogue::ReadRecordingTraits(*db_, 1, 3),
             (RecordingTraits{Speed::EP, false, true, true}));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM felvetel_jellemzo WHERE vk=1")), 2);
    // The delete recomputes szabad from the renumbered rows: 120 at LP is 60, 90 at SP stays 90
    // and 30 at EP is 10, so 240 − 60 − 90 − 10 = 80.
    QCOMPARE(count(QStringLiteral("SELECT szabad FROM vk WHERE vk=1")), 240 - 60 - 90 - 10);

    // Deleting the cassette takes its trait rows with it and leaves cassette 2's in place.
    catalogue::DeleteCassette(*db_, 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM felvetel_jellemzo WHERE vk=1")), 0);
    QCOMPARE(catalogue::ReadRecordingTraits(*db_, 2, 1),
             (RecordingTraits{Speed::SP, false, false, true}));

    // A renumbering that fails leaves the traits where they were.
    db_->exec(QStringLiteral("INSERT INTO felvetel (vk, felvetel, hossz) VALUES (2,2,10), (2,3,10);"
                             "CREATE TRIGGER no_renumber BEFORE UPDATE OF felvetel ON felvetel "
                             "BEGIN SELECT RAISE(ABORT, 'zárolva'); END"));
    // The trigger refuses any change of a recording number, so deleting 2,1, which must renumber 2
    // and 3, fails. 2,1 still reads as watched and 2,3 as LP, so removing 2,1's trait row was
    // undone along with the rest.
    catalogue::WriteRecordingTraits(*db_, 2, 3, {Speed::LP, false, false, false});
    QVERIFY_THROWS_EXCEPTION(DbError, catalogue::DeleteRecording(*db_, 2, 1));
    QCOMPARE(catalogue::ReadRecordingTraits(*db_, 2, 1).watched, true);
    QCOMPARE(catalogue::ReadRecordingTraits(*db_, 2, 3).speed, Speed::LP);
}

void TestRecordingTraits::whereFitsCountsOverwritable_data()
{
    // gaps lists stretches between counter positions that hold the asked minutes, and byFree lists
    // cassette 3, which has no positions, by its free tape. Cassette 3 has 130 − 30 − 30 = 70
    // free, or 100 when its overwritable 30 count. Cassette 1's gap at 0 appears only when
    // overwritable counts, and 100 minutes fits only cassette 3, at exactly 100.
    QTest::addColumn<bool>("overwritableIsFree");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("gaps");   // cassette:start:gap …
    QTest::addColumn<QString>("byFree"); // cassette:free …
    QTest::newRow("without, 60") << false << 60 << "2:120:60"
                                 << "3:70";
    QTest::newRow("with, 60") << true << 60 << "1:0:60 2:120:60"
                              << "3:100";
    QTest::newRow("without, 100") << false << 100 << ""
                                  << "";
    QTest::newRow("with, 100") << true << 100 << ""
                               << "3:100";
}

void TestRecordingTraits::whereFitsCountsOverwritable()
{
    QFETCH(bool, overwritableIsFree);
    QFETCH(int, minutes);
    QFETCH(QString, gaps);
    QFETCH(QString, byFree);
    // 1: 0-60 overwritable at LP (120 minutes of picture), 60-120 and 120-180 kept.
    // 2: 0-120 protected, 120-180 free.
    // 3 (130): no counter positions; 90 minutes at EP (30 of tape) overwritable, 30 kept.
    db_->exec(QStringLiteral(
        "INSERT INTO vk (vk, azonosito, hossz) VALUES (1,'00001',180), (2,'00002',180), "
        "(3,'00003',130);"
        "INSERT INTO felvetel (vk, felvetel, hossz, szamlalo_tol, szamlalo_ig) VALUES "
        "(1,1,120,'00:00:00','01:00:00'), (1,2,60,'01:00:00','02:00:00'), "
        "(1,3,60,'02:00:00','03:00:00'), (2,1,120,'00:00:00','02:00:00'), "
        "(3,1,90,NULL,NULL), (3,2,30,NULL,NULL);"));
    catalogue::WriteRecordingTraits(*db_, 1, 1, {Speed::LP, false, true, false});
    catalogue::WriteRecordingTraits(*db_, 3, 1, {Speed::EP, false, true, false});
    catalogue::WriteRecordingTraits(*db_, 2, 1, {Speed::SP, true, false, false});
    // Stored free minutes are recomputed after the traits are written, one transaction per
    // cassette, so they reflect the LP and EP speeds before the search.
    for (int c : {1, 2, 3}) {
        Transaction tx(*db_);
        catalogue::UpdateFreeTape(*db_, c);
        tx.commit();
    }
    const catalogue::WhereFits fits = catalogue::FindWhereFits(*db_, minutes, overwritableIsFree);
    // Each result is flattened to text so a whole data row compares in one line; no results give
    // an empty string.
    QStringList g;
    for (const auto& f : fits.gaps)
        g << QStringLiteral("%1:%2:%3").arg(f.cassette).arg(f.start).arg(f.gap);
    QStringList b;
    for (const auto& f : fits.byFreeTape)
        b << QStringLiteral("%1:%2").arg(f.cassette).arg(f.free);
    QCOMPARE(g.join(QLatin1Char(' ')), gaps);
    QCOMPARE(b.join(QLatin1Char(' ')), byFree);
}

void TestRecordingTraits::olderStoreGetsTheTable()
{
    // Dropping the table makes the store look like one from before traits; createMissingIndexes
    // must make it again, and reads then work on the empty table.
    db_->exec(QStringLiteral("DROP TABLE felvetel_jellemzo"));
    QVERIFY(!db_->hasTable(QStringLiteral("felvetel_jellemzo")));
    schema::createMissingIndexes(db_->store());
    QVERIFY(db_->hasTable(QStringLiteral("felvetel_jellemzo")));
    QCOMPARE(catalogue::ReadRecordingTraits(*db_, 1, 1), RecordingTraits{});
}

QTEST_GUILESS_MAIN(TestRecordingTraits)
#include "tst_recordingtraits.moc"
