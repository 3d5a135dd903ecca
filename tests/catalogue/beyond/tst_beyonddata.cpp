// The computations beyond the lists: tape map geometry, "Hová fér?", loans,
// the catalogue check with its repairs, and the statistics.
#include "catalogue/data/database.h"
#include "catalogue/data/loans.h"
#include "catalogue/data/operations.h"
#include "catalogue/data/query.h"
#include "catalogue/data/statistics.h"
#include "catalogue/data/table.h"
#include "catalogue/data/tapemap.h"
#include "catalogue/data/wherefits.h"
#include "common/clock.h"
#include "maintenance/cataloguecheck.h"

#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

using namespace catalogue;

// Registers the list type with Qt's meta-type system, so tapeMap_data can hold it in a column and
// tapeMap can read it back through QFETCH.
Q_DECLARE_METATYPE(QList<TapeRecording>)

namespace {

// Builds one recording for the table-driven map cases: the track number, a title "cím N", and the
// counter start and end as text. A null pointer gives a null QVariant, so a case can leave either
// counter unset.
TapeRecording rec(int track, const char* from, const char* to)
{
    return {track, QStringLiteral("cím %1").arg(track),
            from ? QVariant(QString::fromLatin1(from)) : QVariant(),
            to ? QVariant(QString::fromLatin1(to)) : QVariant()};
}

// "1:0-30 2:30-60" style summaries keep the table of cases readable.
QString blocksText(const TapeMap& m)
{
    // Writes each block as track:from-to in minutes. It adds "!" when the block overlaps another
    // and ">" when it runs past the tape's end, so "2:90-150>" is track 2 from 90 to 150, beyond a
    // 120-minute tape.
    QStringList parts;
    for (const TapeBlock& b : m.blocks)
        parts << QStringLiteral("%1:%2-%3%4%5")
                     .arg(b.track)
                     .arg(b.from)
                     .arg(b.to)
                     .arg(b.overlaps ? QStringLiteral("!") : QString())
                     .arg(b.pastEnd ? QStringLiteral(">") : QString());
    // With no blocks the join is empty, which matches the QString() that the cases expect.
    return parts.join(u' ');
}

// Writes each free stretch as from-to in minutes, for example "0-10 60-120 180-240". With no gaps
// the result is empty, as in the unknown-length case.
QString gapsText(const TapeMap& m)
{
    QStringList parts;
    for (const TapeGap& g : m.gaps)
        parts << QStringLiteral("%1-%2").arg(g.from).arg(g.to);
    return parts.join(u' ');
}

} // namespace

// Each test function gets a fresh, empty store in a temporary folder: init makes it and cleanup
// throws it away, so no test sees another test's rows.
class TestBeyondData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void counterMinutes_data();
    void counterMinutes();
    void tapeMap_data();
    void tapeMap();
    // Checks the same geometry fed from a filtered recording table instead of hand-made records.
    void tapeMapFromTable();

    void whereFits_data();
    void whereFits();

    // The loan tests fix the day through SetToday wherever a date is written or counted from
    // today.
    void loansOldestFirstWithDays();
    void takeBack();
    void lendKeepsHistory();
    void oldLoanGetsItsHistoryRow();
    void overdueFromTheDayAfter_data();
    void overdueFromTheDayAfter();
    void borrowerNamesAndHistory();

    // Each checker case starts from CleanStore, a store without findings, and adds one fault.
    void checkFindsEachFault_data();
    void checkFindsEachFault();
    void cleanStoreHasNoFindings();
    void repairsLeaveTheRestUnchanged();
    void repairIsOneTransaction();
    void checkCountsTapeMinutes();

    void statistics();

private:
    // Returns the first column of the first row, or a null QVariant when the query yields no row.
    QVariant one(const QString& sql);
    // Gives vk and felvetel as text, so a whole store can be compared before and after repairs.
    QString dump();
    // Gives the kolcsonzes rows as text, oldest entry first.
    QString history();
    // The temporary folder and the store, both owned by the fixture and remade for each test.
    QTemporaryDir* tmp_ = nullptr;
    Database* db_ = nullptr;
};

void TestBeyondData::init()
{
    // Qt calls init before every test function and before every data row, so each row starts on an
    // empty store.
    tmp_ = new QTemporaryDir;
    db_ = new Database;
    // The tests insert straight into vk, felvetel and the master tables right after this, so open
    // leaves those tables ready.
    db_->open(tmp_->path());
}

void TestBeyondData::cleanup()
{
    // The store is deleted before the folder that holds it.
    delete db_;
    delete tmp_;
    // Clears any day set by SetToday, so a fixed date does not carry into the next test.
    SetToday(QDate());
}

QVariant TestBeyondData::one(const QString& sql)
{
    Query q(*db_, sql);
    q.open();
    // An empty result gives a null QVariant rather than reading a row that is not there.
    return q.isEmpty() ? QVariant() : q.value(0);
}

QString TestBeyondData::dump()
{
    QStringList lines;
    // Both queries order by their keys, so two dumps of equal data give equal text.
    for (const char* sql :
         {"SELECT vk, azonosito, hossz, szabad, tipus, kolcsonadva, dat_kolcs, kinek FROM vk ORDER "
          "BY vk",
          "SELECT vk, felvetel, hossz, mufaj, minoseg, szamlalo_tol, szamlalo_ig FROM felvetel "
          "ORDER BY vk, felvetel"}) {
        Query q(*db_, QString::fromLatin1(sql));
        q.open();
        for (int r = 0; q.hasRow(r); ++r) {
            QStringList cells;
            for (const QVariant& v : q.rowAt(r))
                cells << (v.isNull() ? QStringLiteral("null") : v.toString());
            lines << cells.join(u'|');
        }
    }
    return lines.join(u'\n');
}

// A counter reads its first two fields as hours and minutes: "01:35:00" gives 60 + 35 = 95,
// "03:00" gives 180, and QTime(2,5) gives 125. Null, empty, non-numeric text and minutes above 59
// all give -1.
void TestBeyondData::counterMinutes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("minutes");
    QTest::newRow("store text") << QVariant(QStringLiteral("01:35:00")) << 95;
    QTest::newRow("hh:mm") << QVariant(QStringLiteral("03:00")) << 180;
    QTest::newRow("time") << QVariant(QTime(2, 5)) << 125;
    QTest::newRow("null") << QVariant() << -1;
    QTest::newRow("empty") << QVariant(QString()) << -1;
    QTest::newRow("garbage") << QVariant(QStringLiteral("ab:cd")) << -1;
    QTest::newRow("minutes over 59") << QVariant(QStringLiteral("01:75")) << -1;
}

void TestBeyondData::counterMinutes()
{
    QFETCH(QVariant, value);
    QFETCH(int, minutes);
    QCOMPARE(CounterMinutes(value), minutes);
}

// Lengths and positions are in minutes. Blocks and gaps are compared as the text made by
// blocksText and gapsText, and unplaced recordings as their track numbers in order.
void TestBeyondData::tapeMap_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<TapeRecording>>("recordings");
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<QString>("gaps");
    QTest::addColumn<QList<int>>("unplaced");

    // An empty tape is one gap from 0 to its length.
    QTest::newRow("empty tape") << 180 << QList<TapeRecording>{} << QString()
                                << QStringLiteral("0-180") << QList<int>{};
    // Track 2 starts exactly where track 1 ends. Touching ends do not count as an overlap, so
    // neither block gets "!".
    QTest::newRow("back to back, the editor's way")
        << 180 << QList<TapeRecording>{rec(1, "00:00", "01:30"), rec(2, "01:30", "02:00")}
        << QStringLiteral("1:0-90 2:90-120") << QStringLiteral("120-180") << QList<int>{};
    // The records are given out of order, but the blocks come out by start and the gaps fill 0-10,
    // 60-120 and 180-240 around them.
    QTest::newRow("gaps before, between, after")
        << 240 << QList<TapeRecording>{rec(2, "02:00", "03:00"), rec(1, "00:10", "01:00")}
        << QStringLiteral("1:10-60 2:120-180") << QStringLiteral("0-10 60-120 180-240")
        << QList<int>{};
    // Tracks 1 and 2 share minutes 50-60, so both are marked. Track 3 starts at 100, where track 2
    // ends, so it is not marked.
    QTest::newRow("overlap marks both")
        << 180
        << QList<TapeRecording>{rec(1, "00:00", "01:00"), rec(2, "00:50", "01:40"),
                                rec(3, "01:40", "02:00")}
        << QStringLiteral("1:0-60! 2:50-100! 3:100-120") << QStringLiteral("120-180")
        << QList<int>{};
    // Tracks 2 and 3 lie inside track 1, and each of the three is marked.
    QTest::newRow("one inside another")
        << 180
        << QList<TapeRecording>{rec(1, "00:00", "02:00"), rec(2, "00:30", "00:40"),
                                rec(3, "01:00", "01:10")}
        << QStringLiteral("1:0-120! 2:30-40! 3:60-70!") << QStringLiteral("120-180")
        << QList<int>{};
    // A recording without both counters is left off the map and listed apart, in input order. Gaps
    // are counted as if it were absent: 0-60 and 90-120 around track 3.
    QTest::newRow("no counters listed apart")
        << 120
        << QList<TapeRecording>{rec(1, nullptr, nullptr), rec(2, "00:30", nullptr),
                                rec(3, "01:00", "01:30")}
        << QStringLiteral("3:60-90") << QStringLiteral("0-60 90-120") << QList<int>{1, 2};
    // A start after the end places nothing, so the whole tape stays one gap.
    QTest::newRow("start after end is not placed")
        << 120 << QList<TapeRecording>{rec(1, "01:00", "00:30")} << QString()
        << QStringLiteral("0-120") << QList<int>{1};
    // Track 2 ends at 150 on a 120-minute tape, so it is marked ">". The only gap is 60-90,
    // because nothing is free past the end.
    QTest::newRow("past the tape's end")
        << 120 << QList<TapeRecording>{rec(1, "00:00", "01:00"), rec(2, "01:30", "02:30")}
        << QStringLiteral("1:0-60 2:90-150>") << QStringLiteral("60-90") << QList<int>{};
    // A block that starts after the tape's end is still drawn with ">". The tape's own 0-60 stays
    // free.
    QTest::newRow("wholly past the end")
        << 60 << QList<TapeRecording>{rec(1, "01:30", "02:00")} << QStringLiteral("1:90-120>")
        << QStringLiteral("0-60") << QList<int>{};
    // An unknown length of 0 puts every block past the end and gives no gaps at all.
    QTest::newRow("unknown length") << 0 << QList<TapeRecording>{rec(1, "00:00", "00:30")}
                                    << QStringLiteral("1:0-30>") << QString() << QList<int>{};
    // The zero-length block 10-10 lies inside 0-30 but marks neither block as overlapping.
    QTest::newRow("zero-length block overlaps nothing")
        << 60 << QList<TapeRecording>{rec(1, "00:00", "00:30"), rec(2, "00:10", "00:10")}
        << QStringLiteral("1:0-30 2:10-10") << QStringLiteral("30-60") << QList<int>{};
}

void TestBeyondData::tapeMap()
{
    QFETCH(int, length);
    QFETCH(QList<TapeRecording>, recordings);
    QFETCH(QString, blocks);
    QFETCH(QString, gaps);
    QFETCH(QList<int>, unplaced);
    // BuildTapeMap takes the tape length and the recordings, and returns blocks, gaps and unplaced
    // recordings at once.
    const TapeMap m = BuildTapeMap(length, recordings);
    QCOMPARE(blocksText(m), blocks);
    QCOMPARE(gapsText(m), gaps);
    QList<int> tracks;
    for (const TapeRecording& r : m.unplaced)
        tracks << r.track;
    QCOMPARE(tracks, unplaced);
}

void TestBeyondData::tapeMapFromTable()
{
    // What the main window reads: the filtered recording table, times as the store keeps them.
    db_->exec(QStringLiteral(
        "INSERT INTO vk (vk, azonosito, hossz, szabad) VALUES (1,'00001',180,90), "
        "(2,'00002',60,60);"
        "INSERT INTO felvetel (vk, felvetel, cim, hossz, szamlalo_tol, szamlalo_ig) VALUES "
        "(1,1,'Első',60,'00:00:00','01:00:00'), (1,2,'Második',30,'01:00:00','01:30:00'), "
        "(1,3,'Harmadik',1,NULL,NULL),"
        "(2,1,'Más',10,'00:00:00','00:10:00')"));
    // The filter on vk 1 keeps cassette 2's recording out of the map, as the main window shows one
    // cassette at a time.
    Table t(*db_, QStringLiteral("felvetel"));
    t.setFilter({QStringLiteral("vk"), 1});
    t.open();
    // TapeRecordingsOf reads the "hh:mm:ss" text the store keeps. The 180 is cassette 1's length
    // from its vk row.
    const TapeMap m = BuildTapeMap(180, TapeRecordingsOf(t));
    QCOMPARE(blocksText(m), QStringLiteral("1:0-60 2:60-90"));
    QCOMPARE(gapsText(m), QStringLiteral("90-180"));
    // Only "Harmadik", with NULL counters, is left unplaced.
    QCOMPARE(m.unplaced.size(), 1);
    QCOMPARE(m.unplaced.first().title, QStringLiteral("Harmadik"));
    // The cim field becomes the block's title.
    QCOMPARE(m.blocks.first().title, QStringLiteral("Első"));
}

void TestBeyondData::whereFits_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("gaps");
    QTest::addColumn<QString>("byFree");
    // The small catalogue below: 1 full but for 30 at the end, 2 with a 100-minute
    // hole in the middle, 3 empty, 4 with a recording without counters,
    // 5 fragmented (60 free in two pieces), 6 with no length.
    QTest::newRow("95 minutes") << 95 << QStringLiteral("2@60+100 3@0+240")
                                << QStringLiteral("4:150");
    // At 30 minutes, cassette 1's last 30 and the first of cassette 5's two 30-minute holes (0-30
    // and 60-90) also fit. Cassette 5 appears once, at its first hole.
    QTest::newRow("30 minutes") << 30 << QStringLiteral("1@150+30 2@60+100 3@0+240 5@0+30")
                                << QStringLiteral("4:150");
    // At 31 no hole of cassette 5 is large enough, but its stored free total of 60 is, so it moves
    // to the by-free list. Cassette 1, with 30 free, drops out.
    QTest::newRow("31 minutes takes the fragments by total")
        << 31 << QStringLiteral("2@60+100 3@0+240") << QStringLiteral("4:150 5:60");
    QTest::newRow("longer than any tape") << 500 << QString() << QString();
    // Zero minutes lists no cassette, though every gap would hold it.
    QTest::newRow("zero") << 0 << QString() << QString();
}

void TestBeyondData::whereFits()
{
    QFETCH(int, minutes);
    QFETCH(QString, gaps);
    QFETCH(QString, byFree);
    // Cassette 5's tracks are inserted with track 2 first. Cassette 6, with NULL length and free,
    // never appears in any case.
    db_->exec(QStringLiteral(
        "INSERT INTO vk (vk, azonosito, hossz, szabad) VALUES (1,'00001',180,30), "
        "(2,'00002',240,100),"
        "(3,'00003',240,240), (4,'00004',180,150), (5,'00005',120,60), (6,'00006',NULL,NULL);"
        "INSERT INTO felvetel (vk, felvetel, hossz, szamlalo_tol, szamlalo_ig) VALUES "
        "(1,1,150,'00:00:00','02:30:00'),"
        "(2,1,60,'00:00:00','01:00:00'), (2,2,80,'02:40:00','04:00:00'),"
        "(4,1,30,NULL,NULL),"
        "(5,2,30,'00:30:00','01:00:00'), (5,1,30,'01:30:00','02:00:00')"));
    const WhereFits fits = FindWhereFits(*db_, minutes);
    QStringList g;
    // One entry per fitting cassette, as cassette@start+gap length.
    for (const GapFit& f : fits.gaps)
        g << QStringLiteral("%1@%2+%3").arg(f.cassette).arg(f.start).arg(f.gap);
    QStringList f;
    // Cassettes offered by their stored szabad, as cassette:free.
    for (const FreeFit& x : fits.byFreeTape)
        f << QStringLiteral("%1:%2").arg(x.cassette).arg(x.free);
    QCOMPARE(g.join(u' '), gaps);
    QCOMPARE(f.join(u' '), byFree);
}

void TestBeyondData::loansOldestFirstWithDays()
{
    // Only the flag 'I' counts as lent: cassettes 2 ('N') and 6 (NULL) are not loans. The empty
    // borrower of cassette 5 still is one.
    db_->exec(QStringLiteral("INSERT INTO vk (vk, azonosito, kolcsonadva, dat_kolcs, kinek) VALUES "
                             "(1,'00001','I','2026-12-01','KISS ÉVA'), (2,'00002','N',NULL,NULL), "
                             "(3,'00003','I','2025-03-15','NAGY ŐRS'),"
                             "(4,'00004','I',NULL,'DÁTUM NÉLKÜL'), "
                             "(5,'00005','I','2026-12-13',''), (6,'00006',NULL,NULL,NULL)"));
    // Days run from dat_kolcs to the given day. From 2025-03-15 to 2026-12-13 that is 365 + 273 =
    // 638.
    const QList<Loan> loans = Loans(*db_, QDate(2026, 12, 13));
    QCOMPARE(loans.size(), 4);
    QCOMPARE(loans.at(0).cassette, 3);
    QCOMPARE(loans.at(0).borrower, QStringLiteral("NAGY ŐRS"));
    QCOMPARE(loans.at(0).since, QDate(2025, 3, 15));
    QCOMPARE(loans.at(0).days, 638);
    // Cassette 1 comes after cassette 3 because its date is later: 2026-12-01 is 12 days before
    // 2026-12-13.
    QCOMPARE(loans.at(1).cassette, 1);
    QCOMPARE(loans.at(1).days, 12);
    // A loan dated the given day counts 0 days.
    QCOMPARE(loans.at(2).cassette, 5);
    QCOMPARE(loans.at(2).days, 0);
    QCOMPARE(loans.at(3).cassette, 4); // no day: last, without a count
    QCOMPARE(loans.at(3).days, -1);
    // LentCount agrees with Loans on the four 'I' rows, the undated one included.
    QCOMPARE(LentCount(*db_), 4);
}

void TestBeyondData::takeBack()
{
    db_->exec(QStringLiteral("INSERT INTO vk (vk, azonosito, kolcsonadva, dat_kolcs, kinek) VALUES "
                             "(1,'00001','I','2026-12-01','KISS ÉVA'), (2,'00002','N',NULL,NULL)"));
    // Taking back sets the flag to 'N' and leaves both kinek and dat_kolcs NULL, which the
    // coalesce turns into "-".
    QVERIFY(TakeBack(*db_, 1));
    QCOMPARE(one(QStringLiteral(
                     "SELECT kolcsonadva || coalesce(kinek,'-') || coalesce(dat_kolcs,'-') FROM vk "
                     "WHERE vk=1"))
                 .toString(),
             QStringLiteral("N--"));
    // TakeBack returns false both for a cassette not lent and for a number with no cassette.
    QVERIFY(!TakeBack(*db_, 2));
    QVERIFY(!TakeBack(*db_, 99));
    QCOMPARE(LentCount(*db_), 0);
}

QString TestBeyondData::history()
{
    QStringList rows;
    Query q(*db_, QStringLiteral("SELECT vk, kinek, tol, hatarido, vissza FROM kolcsonzes "
                                 "ORDER BY az"));
    q.open();
    for (int row = 0; q.hasRow(row); ++row) {
        QStringList cells;
        for (const QVariant& v : q.rowAt(row))
            cells << (v.isNull() ? QStringLiteral("-") : v.toString().left(10));
        rows << cells.join(u' ');
    }
    return rows.join(u'|');
}

void TestBeyondData::lendKeepsHistory()
{
    // The history table is made before any lending.
    CreateLoanTable(*db_);
    db_->exec(QStringLiteral("INSERT INTO vk (vk, azonosito, kolcsonadva) VALUES "
                             "(1,'00001','N'), (2,'00002','I')"));
    // Lend writes today's date into dat_kolcs, not the due date it is given.
    SetToday(QDate(2026, 12, 1));
    QVERIFY(Lend(*db_, 1, QStringLiteral("KISS ÉVA"), QDate(2026, 12, 31)));
    // After lending, the flag, the borrower and the day are concatenated: 'I', "KISS ÉVA" and
    // 2026-12-01.
    QCOMPARE(one(QStringLiteral("SELECT kolcsonadva || kinek || dat_kolcs FROM vk WHERE vk=1"))
                 .toString(),
             QStringLiteral("IKISS ÉVA2026-12-01"));
    // Lending a cassette that is already lent fails and changes nothing.
    QVERIFY(!Lend(*db_, 1, QStringLiteral("MÁS"), QDate()));  // lent already
    QVERIFY(!Lend(*db_, 99, QStringLiteral("MÁS"), QDate())); // no such cassette
    // The due date is not in vk. Loans returns it from the history row.
    QCOMPARE(Loans(*db_, QDate(2026, 12, 2)).first().due, QDate(2026, 12, 31));

    SetToday(QDate(2026, 12, 20));
    QVERIFY(TakeBack(*db_, 1));
    SetToday(QDate(2026, 12, 21));
    QVERIFY(Lend(*db_, 1, QStringLiteral("NAGY ŐRS"), QDate())); // no due date
    // Taking back closes the first row with 2026-12-20. The second loan has neither a due date nor
    // a return date.
    QCOMPARE(history(), QStringLiteral("1 KISS ÉVA 2026-12-01 2026-12-31 2026-12-20|"
                                       "1 NAGY ŐRS 2026-12-21 - -"));
    // The cassette stays in the history after it is deleted, under its number;
    // a loan still open ends with the deleting.
    SetToday(QDate(2026, 12, 22));
    // Deleting the cassette closes its open history row with today's date, 2026-12-22.
    DeleteCassette(*db_, 1);
    QCOMPARE(history(), QStringLiteral("1 KISS ÉVA 2026-12-01 2026-12-31 2026-12-20|"
                                       "1 NAGY ŐRS 2026-12-21 - 2026-12-22"));
}

void TestBeyondData::oldLoanGetsItsHistoryRow()
{
    // Lent before the history existed: the start makes its open row, and
    // the taking back closes it.
    db_->exec(QStringLiteral("INSERT INTO vk (vk, azonosito, kolcsonadva, dat_kolcs, kinek) VALUES "
                             "(1,'00001','I','2025-03-15','NAGY ŐRS'), (2,'00002','N',NULL,NULL),"
                             "(3,'00003','i','2025-03-15','KIS BETŰ')"));
    // Only cassette 1 gets an open row: cassette 3's lower-case 'i' is not counted as lent.
    CreateLoanTable(*db_);
    CreateLoanTable(*db_); // a second start adds nothing
    // The open row takes its start and borrower from dat_kolcs and kinek.
    QCOMPARE(history(), QStringLiteral("1 NAGY ŐRS 2025-03-15 - -"));
    SetToday(QDate(2026, 1, 2));
    // Taking back closes that row with the day set by SetToday.
    QVERIFY(TakeBack(*db_, 1));
    QCOMPARE(history(), QStringLiteral("1 NAGY ŐRS 2025-03-15 - 2026-01-02"));

    // A store without the history at all (opened by a tool): taking back makes it.
    db_->exec(QStringLiteral("DROP TABLE kolcsonzes; UPDATE vk SET kolcsonadva='I', "
                             "kinek='KISS', dat_kolcs='2025-12-01' WHERE vk=2"));
    // With no history table there is no due date, so nothing is overdue. Loans still finds
    // cassette 2 from vk alone.
    QVERIFY(OverdueLoans(*db_, QDate(2026, 1, 2)).isEmpty());
    QCOMPARE(Loans(*db_, QDate(2026, 1, 2)).size(), 1);
    QVERIFY(TakeBack(*db_, 2));
    // The history made by TakeBack holds only cassette 2, opened with its dat_kolcs and closed
    // today.
    QCOMPARE(history(), QStringLiteral("2 KISS 2025-12-01 - 2026-01-02"));
}

void TestBeyondData::overdueFromTheDayAfter_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<QVariant>("late");
    // With the due date 2026-12-31, the loan is late only from the next day. "keses" is the count
    // of days past the due date: 1 on January 1 and 10 on January 10.
    QTest::newRow("before") << QDate(2026, 12, 30) << false << QVariant();
    QTest::newRow("on the day") << QDate(2026, 12, 31) << false << QVariant();
    QTest::newRow("day after") << QDate(2027, 1, 1) << true << QVariant(1);
    QTest::newRow("ten days") << QDate(2027, 1, 10) << true << QVariant(10);
}

void TestBeyondData::overdueFromTheDayAfter()
{
    QFETCH(QDate, today);
    QFETCH(bool, overdue);
    QFETCH(QVariant, late);
    CreateLoanTable(*db_);
    db_->exec(QStringLiteral("INSERT INTO vk (vk, azonosito, kolcsonadva) VALUES "
                             "(1,'00001','N'), (2,'00002','N'), (3,'00003','N')"));
    SetToday(QDate(2026, 12, 1));
    QVERIFY(Lend(*db_, 1, QStringLiteral("KISS ÉVA"), QDate(2026, 12, 31)));
    // Cassette 2 has no due date and so can never be overdue. Cassette 3 is returned before any
    // test day.
    QVERIFY(Lend(*db_, 2, QStringLiteral("NINCS HATÁRIDŐ"), QDate()));
    QVERIFY(Lend(*db_, 3, QStringLiteral("VISSZAHOZTA"), QDate(2026, 12, 2)));
    QVERIFY(TakeBack(*db_, 3));

    const QList<Loan> list = OverdueLoans(*db_, today);
    // Only cassette 1 can be overdue, and only on the rows past its due date.
    QCOMPARE(list.size(), overdue ? 1 : 0);
    if (overdue) {
        QCOMPARE(list.first().cassette, 1);
        QCOMPARE(list.first().borrower, QStringLiteral("KISS ÉVA"));
        QCOMPARE(list.first().due, QDate(2026, 12, 31));
    }
    // The loans window's rows carry the days past the due date.
    Query q(*db_);
    PrepareLoansQuery(q, today);
    q.open();
    // The loans window lists the two open loans. The returned cassette 3 is not among them.
    QCOMPARE(q.recordCount(), 2);
    const int keses = q.indexOf(QStringLiteral("keses"));
    QCOMPARE(q.valueAt(0, q.indexOf(QStringLiteral("vk"))).toInt(), 1);
    QCOMPARE(q.valueAt(0, keses).isNull(), late.isNull());
    if (!late.isNull())
        QCOMPARE(q.valueAt(0, keses).toInt(), late.toInt());
    // The loan without a due date has a NULL "keses" on every day.
    QVERIFY(q.valueAt(1, keses).isNull());
}

void TestBeyondData::borrowerNamesAndHistory()
{
    CreateLoanTable(*db_);
    db_->exec(QStringLiteral("INSERT INTO vk (vk, azonosito, kolcsonadva) VALUES "
                             "(1,'00001','N'), (2,'00002','N')"));
    SetToday(QDate(2026, 3, 1));
    QVERIFY(Lend(*db_, 2, QStringLiteral("ÖRDÖG ÁDÁM"), QDate()));
    // Lending and taking back on the same day gives a row whose return equals its start.
    QVERIFY(TakeBack(*db_, 2));
    QVERIFY(Lend(*db_, 1, QStringLiteral("ZOLI"), QDate()));
    SetToday(QDate(2026, 4, 1));
    QVERIFY(Lend(*db_, 2, QStringLiteral("ÖRDÖG ÁDÁM"), QDate(2026, 5, 1)));
    // Each name once, in Hungarian order (Ö after O, not after Z).
    QCOMPARE(BorrowerNames(*db_),
             (QStringList{QStringLiteral("ÖRDÖG ÁDÁM"), QStringLiteral("ZOLI")}));
    // Both loans of that borrower, earliest first. The first is closed, the second still open.
    const QList<PastLoan> h = BorrowerHistory(*db_, QStringLiteral("ÖRDÖG ÁDÁM"));
    QCOMPARE(h.size(), 2);
    QCOMPARE(h.at(0).cassette, 2);
    QCOMPARE(h.at(0).from, QDate(2026, 3, 1));
    QCOMPARE(h.at(0).back, QDate(2026, 3, 1));
    QCOMPARE(h.at(1).from, QDate(2026, 4, 1));
    QCOMPARE(h.at(1).due, QDate(2026, 5, 1));
    QVERIFY(!h.at(1).back.isValid());
}

namespace {

// A store that agrees with itself: two cassettes, their recordings, master data.
const char* CleanStore =
    "INSERT INTO tipus (az, nev) VALUES (1, 'VHS');"
    "INSERT INTO mufaj (az, nev) VALUES (1, 'Dráma');"
    "INSERT INTO minoseg (az, nev) VALUES (1, 'Jó');"
    "INSERT INTO vk (vk, azonosito, hossz, szabad, tipus, kolcsonadva, dat_kolcs, kinek) VALUES "
    "(1,'00001',180,90,1,'N',NULL,NULL), (2,'00002',240,240,1,'I','2026-01-02','TÓTH');"
    "INSERT INTO felvetel (vk, felvetel, hossz, mufaj, minoseg, szamlalo_tol, szamlalo_ig) VALUES "
    "(1,1,60,1,1,'00:00:00','01:00:00'), (1,2,30,1,1,'01:00:00','01:30:00');";

} // namespace

// Each row applies one fault to CleanStore. A track of 0 marks a finding about the cassette as a
// whole; "repairable" tells whether RepairFindings may change the fault.
void TestBeyondData::checkFindsEachFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("cassette");
    QTest::addColumn<int>("track");
    QTest::addColumn<bool>("repairable");
    // Cassette 2 takes cassette 1's azonosito, and the first finding names cassette 1.
    QTest::newRow("duplicate azonosito")
        << QStringLiteral("UPDATE vk SET azonosito='00001' WHERE vk=2")
        << int(FindingKind::DuplicateId) << 1 << 0 << false;
    // Track 2 now starts at 45 inside track 1's 0-60, so the finding sits on track 1 and names
    // track 2 as the other track.
    QTest::newRow("overlap") << QStringLiteral(
                                    "UPDATE felvetel SET szamlalo_tol='00:45:00' WHERE felvetel=2")
                             << int(FindingKind::Overlap) << 1 << 1 << false;
    QTest::newRow("recording of a missing cassette")
        << QStringLiteral("INSERT INTO felvetel (vk, felvetel, hossz) VALUES (7, 1, 10)")
        << int(FindingKind::OrphanRecording) << 7 << 1 << false;
    QTest::newRow("missing type") << QStringLiteral("UPDATE vk SET tipus=9 WHERE vk=2")
                                  << int(FindingKind::MissingType) << 2 << 0 << false;
    QTest::newRow("missing genre") << QStringLiteral("UPDATE felvetel SET mufaj=9 WHERE felvetel=2")
                                   << int(FindingKind::MissingGenre) << 1 << 2 << false;
    QTest::newRow("missing quality")
        << QStringLiteral("UPDATE felvetel SET minoseg=9 WHERE felvetel=1")
        << int(FindingKind::MissingQuality) << 1 << 1 << false;
    // Cassette 1's free tape is 180 - 60 - 30 = 90, so a stored 100 is stale and can be
    // recomputed.
    QTest::newRow("stale szabad") << QStringLiteral("UPDATE vk SET szabad=100 WHERE vk=1")
                                  << int(FindingKind::StaleFree) << 1 << 0 << true;
    // A NULL szabad counts as stale as well.
    QTest::newRow("empty szabad") << QStringLiteral("UPDATE vk SET szabad=NULL WHERE vk=2")
                                  << int(FindingKind::StaleFree) << 2 << 0 << true;
    // A speed row for recording 1 changes how much tape it uses, so the stored 90 stops matching.
    QTest::newRow("szabad of a recording now at LP")
        << QStringLiteral(
               "INSERT INTO felvetel_jellemzo (vk, felvetel, sebesseg) VALUES (1, 1, 'LP')")
        << int(FindingKind::StaleFree) << 1 << 0 << true;
    // The lending flag cannot stay NULL or lower case; the repair sets it again.
    QTest::newRow("empty lending flag")
        << QStringLiteral("UPDATE vk SET kolcsonadva=NULL WHERE vk=1")
        << int(FindingKind::BadLendingFlag) << 1 << 0 << true;
    QTest::newRow("lower-case flag") << QStringLiteral("UPDATE vk SET kolcsonadva='i' WHERE vk=2")
                                     << int(FindingKind::BadLendingFlag) << 2 << 0 << true;
}

void TestBeyondData::checkFindsEachFault()
{
    QFETCH(QString, fault);
    QFETCH(int, kind);
    QFETCH(int, cassette);
    QFETCH(int, track);
    QFETCH(bool, repairable);
    db_->exec(QString::fromUtf8(CleanStore));
    db_->exec(fault);
    const QList<Finding> found = CheckCatalogue(*db_);
    QVERIFY2(!found.isEmpty(), "nothing found");
    // A duplicate names both cassettes; everything else is one finding.
    const qsizetype expected = kind == int(FindingKind::DuplicateId) ? 2 : 1;
    QCOMPARE(found.size(), expected);
    const Finding& f = found.first();
    QCOMPARE(int(f.kind), kind);
    QCOMPARE(f.cassette, cassette);
    QCOMPARE(f.track, track);
    // repairable() tells whether RepairFindings may change this finding.
    QCOMPARE(f.repairable(), repairable);
    QVERIFY(!f.text.isEmpty());
    if (kind == int(FindingKind::Overlap))
        QCOMPARE(f.otherTrack, 2);
}

void TestBeyondData::cleanStoreHasNoFindings()
{
    db_->exec(QString::fromUtf8(CleanStore));
    // Every fault row depends on this baseline having no findings of its own.
    QVERIFY(CheckCatalogue(*db_).isEmpty());
}

void TestBeyondData::repairsLeaveTheRestUnchanged()
{
    db_->exec(QString::fromUtf8(CleanStore));
    const QString clean = dump();
    // Two repairable faults, and two that must stay as they are.
    db_->exec(QStringLiteral(
        "UPDATE vk SET szabad=5 WHERE vk=1; UPDATE vk SET kolcsonadva='x' WHERE vk=2;"
        "UPDATE vk SET kolcsonadva=NULL WHERE vk=1;"
        "UPDATE felvetel SET mufaj=9 WHERE felvetel=2;"
        "INSERT INTO felvetel (vk, felvetel, hossz) VALUES (7, 1, 10)"));
    const QList<Finding> found = CheckCatalogue(*db_);
    // Stale szabad, the two flags, the unknown genre and the orphan recording give five findings.
    QCOMPARE(found.size(), 5);
    // RepairFindings returns how many findings it changed: the free tape and both flags.
    QCOMPARE(RepairFindings(*db_, found), 3);
    const QList<Finding> left = CheckCatalogue(*db_);
    QCOMPARE(left.size(), 2);
    for (const Finding& f : left)
        QVERIFY(!f.repairable());
    // Cassette 2 kept its loan ("I" from its borrower), cassette 1 is "N";
    // mending the two unrepaired faults by hand gives the clean store back.
    db_->exec(QStringLiteral(
        "UPDATE felvetel SET mufaj=1 WHERE felvetel=2; DELETE FROM felvetel WHERE vk=7"));
    // After the hand repairs the dump equals the clean one, so szabad is back at 90 and the
    // repairs touched nothing else.
    QCOMPARE(dump(), clean);
    // A second repair finds nothing left to do.
    QCOMPARE(RepairFindings(*db_, found), 0);
}

void TestBeyondData::repairIsOneTransaction()
{
    db_->exec(QString::fromUtf8(CleanStore));
    db_->exec(QStringLiteral(
        "UPDATE vk SET szabad=5 WHERE vk=1; UPDATE vk SET kolcsonadva='x' WHERE vk=2"));
    const QList<Finding> found = CheckCatalogue(*db_);
    // One stale szabad and one bad flag.
    QCOMPARE(found.size(), 2);
    // The flag's update fails half-way (a trigger stands in for a locked or
    // failing store): the free tape repaired before it is rolled back too.
    db_->exec(QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE OF kolcsonadva ON vk "
                             "BEGIN SELECT RAISE(ABORT, 'nem írható'); END"));
    // The failure comes out of RepairFindings as a DbError, not as a count.
    QVERIFY_THROWS_EXCEPTION(DbError, RepairFindings(*db_, found));
    QCOMPARE(one(QStringLiteral("SELECT szabad FROM vk WHERE vk=1")).toInt(), 5);
}

void TestBeyondData::checkCountsTapeMinutes()
{
    db_->exec(QString::fromUtf8(CleanStore));
    // 60 minutes at EP take 20 of the tape: 180 - 20 - 30.
    db_->exec(
        QStringLiteral("INSERT INTO felvetel_jellemzo (vk, felvetel, sebesseg) VALUES (1, 1, 'EP');"
                       "UPDATE vk SET szabad = 130 WHERE vk = 1"));
    // With cassette 1's recording at EP the stored 130 matches, so the checker counts speeds.
    QVERIFY(CheckCatalogue(*db_).isEmpty());

    // A store the catalogue has not opened since speeds came: all at SP, and
    // the repair works on it.
    db_->exec(QStringLiteral("DROP TABLE felvetel_jellemzo"));
    // Without the speed table recording 1 counts at its full 60, so the expected free tape is 90
    // and the stored 130 is stale.
    const QList<Finding> found = CheckCatalogue(*db_);
    QCOMPARE(found.size(), 1);
    QCOMPARE(int(found.first().kind), int(FindingKind::StaleFree));
    QCOMPARE(RepairFindings(*db_, found), 1);
    // The repair writes 180 - 60 - 30 = 90.
    QCOMPARE(one(QStringLiteral("SELECT szabad FROM vk WHERE vk=1")).toInt(), 90);
    QVERIFY(CheckCatalogue(*db_).isEmpty());
}

void TestBeyondData::statistics()
{
    db_->exec(QString::fromUtf8(CleanStore));
    db_->exec(QStringLiteral(
        "INSERT INTO mufaj (az, nev) VALUES (2, 'Vígjáték');"
        "INSERT INTO felvetel (vk, felvetel, hossz, mufaj, datum) VALUES "
        "(2,1,100,2,'1999-05-01'), (2,2,20,2,'2001-01-01'), (2,3,5,NULL,'2001-02-02');"
        "UPDATE felvetel SET datum='1999-01-01' WHERE vk=1"));
    const CollectionStatistics s = CollectStatistics(*db_);
    // Two cassettes and 2 + 3 recordings. The minutes recorded are 60 + 30 + 100 + 20 + 5 = 215.
    QCOMPARE(s.cassettes, 2);
    QCOMPARE(s.recordings, 5);
    QCOMPARE(s.minutesRecorded, 215);
    QCOMPARE(s.minutesFree, 330); // the stored free tape: 90 + 240
    // Only cassette 2 is lent in CleanStore.
    QCOMPARE(s.lent, 1);
    QCOMPARE(s.byGenre.size(), 3);
    QCOMPARE(s.byGenre.at(0).name, QStringLiteral("Dráma"));
    // "Dráma" counts cassette 1's two recordings. "Vígjáték" also has two, and the recording with
    // NULL mufaj forms a group with an empty name.
    QCOMPARE(s.byGenre.at(0).count, 2);
    QCOMPARE(s.byGenre.at(1).name, QStringLiteral("Vígjáték"));
    QCOMPARE(s.byGenre.at(2).name, QString()); // no genre
    QCOMPARE(s.byType.size(), 1);
    QCOMPARE(s.byType.at(0).count, 0 + 5 - 0); // every recording is on a cassette without tipus_nev
    QCOMPARE(s.byYear.size(), 2);
    // Years come from datum: 1999 holds cassette 1's two recordings and cassette 2's first, so 3.
    // 2001 holds the other two.
    QCOMPARE(s.byYear.at(0).year, 1999);
    QCOMPARE(s.byYear.at(0).count, 3);
    QCOMPARE(s.byYear.at(1).year, 2001);
    QCOMPARE(s.byYear.at(1).count, 2);
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestBeyondData)
#include "tst_beyonddata.moc"
