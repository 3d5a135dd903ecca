/*
 * Tests the browser's SQL layer without widgets: the statement text and its bound names, the rows
 * for each filter and sort, and the search for a typed value. One database, filled with the
 * fixture in initTestCase, serves most tests. windowsAgreeWithTheWholeSelect and
 * longResultInWindows build their own databases in temporary directories. The core check compares
 * a WindowedQuery opened by OpenBrowserQuery, which reads rows block by block or looks them up by
 * key, against a plain Query running the whole select from BuildBrowserSql. FindBrowserRow returns
 * a row number, or -1 when nothing matches.
 */
#include "browserfixture.h"

#include "catalogue/browse/browsersql.h"
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/store.h"
#include "catalogue/data/windowedquery.h"

#include <QTemporaryDir>
#include <QtTest>

// The browser's rows for each filter and order, and the search in them.
class TestBrowserSql : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sqlText();
    void windowsAgreeWithTheWholeSelect_data();
    void windowsAgreeWithTheWholeSelect();
    void rows_data();
    void rows();
    void fieldsTakeTitlesAndFormats();
    void search_data();
    void search();
    void longResultInWindows();

private:
    // Lists every row as "cassette/track". The empty cassette gives "3/" because its track number
    // is null and converts to an empty string.
    QStringList rowsOf(const BrowserFilters& f, const QString& sort);

    QTemporaryDir tmp_;
    Database db_;
};

void TestBrowserSql::initTestCase()
{
    // The database lives in the member temporary directory, which outlives it; cleanupTestCase
    // closes it first.
    db_.open(tmp_.path());
    FillBrowserFixture(db_);
}

void TestBrowserSql::cleanupTestCase()
{
    db_.close();
}

QStringList TestBrowserSql::rowsOf(const BrowserFilters& f, const QString& sort)
{
    WindowedQuery q(db_);
    OpenBrowserQuery(q, f, sort);
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r)
        out << QStringLiteral("%1/%2").arg(
            q.valueAt(r, q.indexOf(QStringLiteral("vk"))).toString(),
            q.valueAt(r, q.indexOf(QStringLiteral("felvetel"))).toString());
    return out;
}

void TestBrowserSql::sqlText()
{
    BrowserFilters f;
    f.genre = QStringLiteral("Dráma");
    // Lower case, to match the fixture's Kovács, as in the performer rows below.
    f.performer = QStringLiteral("kovács");
    const BrowserSql built = BuildBrowserSql(f, QStringLiteral("cim"));
    const QStringList lines = built.sql.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.at(1), QStringLiteral("FROM vk"));
    // The names travel as parameters, not inside the SQL text.
    QCOMPARE(lines.at(6),
             QStringLiteral(
                 "WHERE (mufaj.nev=:mufaj) AND (zelmo_contains(felvetel.szereplok,:szereplo))"));
    QCOMPARE(lines.at(7), QStringLiteral("ORDER BY felvetel.cim;"));
    QCOMPARE(built.params.value(QStringLiteral("mufaj")).toString(), QStringLiteral("Dráma"));
    QCOMPARE(built.params.value(QStringLiteral("szereplo")).toString(), QStringLiteral("kovács"));

    // No filter: no WHERE line; the cassette number is named by its table.
    const QStringList plain =
        BuildBrowserSql({}, QStringLiteral("vk")).sql.split(QLatin1Char('\n'));
    // Without filters the WHERE line is gone, which leaves one line fewer.
    QCOMPARE(plain.size(), 7);
    QCOMPARE(plain.last(), QStringLiteral("ORDER BY vk.vk;"));
    QVERIFY(BuildBrowserSql({}, QStringLiteral("vk")).params.isEmpty());

    // The keys: the names as parameters too, and no statement sorts a whole
    // result where an index gives the order.
    const BrowserKeys keys = BuildBrowserKeys(db_, f, QStringLiteral("mufaj_nev"));
    QCOMPARE(keys.statements.size(), 3); // no genre, a genre without a name, the names
    QVERIFY(!keys.statements.join(QLatin1Char(' ')).contains(QStringLiteral("Dráma")));
    QCOMPARE(keys.params.value(QStringLiteral("mufaj")).toString(), QStringLiteral("Dráma"));
    // Genre 3 has no name: it sorts with the recordings without a genre.
    QCOMPARE(keys.params.value(QStringLiteral("nevtelen")).toString(), QStringLiteral("[]"));
    // Every sort the browser offers is checked. The plan of each key and row statement, with all
    // parameters bound, must never show a temporary B-tree, which is how SQLite reports a sort it
    // has to do itself.
    for (const char* sort : {"vk", "cim", "felvetel", "szamlalo_tol", "szamlalo_ig", "rendezte",
                             "mufaj_nev", "minoseg_nev", "tipus_nev"}) {
        const BrowserKeys k = BuildBrowserKeys(db_, {}, QLatin1String(sort));
        for (const QString& statement : k.statements + k.rowStatements) {
            Statement plan(db_.store(), QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
            for (auto it = k.params.constBegin(); it != k.params.constEnd(); ++it)
                plan.bind(it.key(), it.value());
            while (plan.step())
                QVERIFY2(!plan.value(3).toString().contains(QStringLiteral("TEMP B-TREE")),
                         qPrintable(QLatin1String(sort) + QStringLiteral(": ") +
                                    plan.value(3).toString() + QStringLiteral("\n") + statement));
        }
    }
}

void TestBrowserSql::windowsAgreeWithTheWholeSelect_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("performer");
    QTest::addColumn<QString>("director");
    // Ten sorts times five filter sets give fifty data rows. Each filter set is written in the
    // order genre, type, performer, director.
    for (const char* sort : {"vk", "felvetel", "szamlalo_tol", "szamlalo_ig", "cim", "mufaj_nev",
                             "tipus_nev", "minoseg_nev", "rendezte", "datum"}) {
        const QString s = QString::fromLatin1(sort);
        const QByteArray name(sort);
        QTest::newRow(name + " unfiltered") << s << ""
                                            << ""
                                            << ""
                                            << "";
        QTest::newRow(name + " type") << s << ""
                                      << "VHS"
                                      << ""
                                      << "";
        QTest::newRow(name + " genre") << s << "Dráma"
                                       << ""
                                       << ""
                                       << "";
        QTest::newRow(name + " type and performer") << s << ""
                                                    << "VHS"
                                                    << "nagy"
                                                    << "";
        QTest::newRow(name + " director") << s << ""
                                          << ""
                                          << ""
                                          << "fábri";
    }
}

void TestBrowserSql::windowsAgreeWithTheWholeSelect()
{
    QFETCH(QString, sort);
    QFETCH(QString, genre);
    QFETCH(QString, type);
    QFETCH(QString, performer);
    QFETCH(QString, director);
    // Ties, missing titles, times and names, a genre and a type without a
    // name or a row, ids of the wrong type, and a recording of a cassette
    // that is gone.
    QTemporaryDir tmp;
    Database db;
    db.open(tmp.path());
    FillBrowserFixture(db);
    // Cassette 7 is inserted after its recording, with a text type. Recording 9/1 has no cassette
    // at all.
    db.exec(QStringLiteral(
        "INSERT INTO vk (vk, hossz, tipus) VALUES (4, 60, NULL), (5, 90, 2), (6, 30, 8);"
        "INSERT INTO felvetel (vk, felvetel, cim, mufaj, minoseg, szereplok, rendezte,"
        " szamlalo_tol) VALUES"
        " (2,2,'abc',1,1,'nagy','Fábri','00:00:00'), (2,3,NULL,NULL,NULL,NULL,NULL,NULL),"
        " (5,1,'Ábel',2,7,'Nagy Éva',NULL,'01:00:00'), (9,1,'árva',1,1,'Nagy','Fábri',NULL),"
        " (6,1,'abc',3,NULL,'Nagy',NULL,'00:00:00'), (6,2,'Zebra',9,1,NULL,'fábri',NULL),"
        // Ids that are no numbers at all, or fractions: they name nothing.
        " (6,3,'Kő','dráma',2.5,NULL,NULL,NULL), (7,1,'Kő',2.5,'jó',NULL,NULL,NULL);"
        "INSERT INTO vk (vk, hossz, tipus) VALUES (7, 60, 'VHS');"
        // A cassette number below zero beside a recording of rowid 4.
        "INSERT INTO vk (vk, hossz, tipus) VALUES (-5, 30, 1);"));
    // The braced order matches BrowserFilters' members: genre, type, performer, director.
    const BrowserFilters f{genre, type, performer, director};
    // Joins every field of row r with '|', so whole rows can be compared as strings.
    const auto line = [](DataSet& q, int r) {
        QStringList values;
        for (int c = 0; c < q.fieldCount(); ++c)
            values << q.valueAt(r, c).toString();
        return values.join(QLatin1Char('|'));
    };
    Query whole(db);
    const BrowserSql built = BuildBrowserSql(f, sort);
    whole.setSql(built.sql);
    for (auto it = built.params.constBegin(); it != built.params.constEnd(); ++it)
        whole.setParam(it.key(), it.value());
    QStringList order;
    // The whole select's fields are put in BrowserFields' order, so the joined lines line up field
    // by field with the windowed query.
    for (const BrowserField& field : BrowserFields())
        order << QLatin1String(field.name);
    whole.setFieldOrder(order);
    whole.open();
    WindowedQuery windowed(db);
    OpenBrowserQuery(windowed, f, sort);
    QCOMPARE(windowed.recordCount(), whole.recordCount());
    // The same rows looked up by their keys instead of read in order.
    WindowedQuery byKey(db);
    OpenBrowserQuery(byKey, f, sort);
    // Reopening with its own key statements makes the query look rows up by key, rather than
    // reading them in order.
    byKey.setKeySql(byKey.keySql());
    byKey.open();
    // Every filter set here matches at least one row, so an empty result cannot pass unnoticed.
    QVERIFY(whole.recordCount() > 0);
    QStringList expected, got;
    QList<QVariant> expectedValues, gotValues;
    // The same field is found by name in each query, since its position could differ.
    const int wholeField = whole.indexOf(sort), windowField = windowed.indexOf(sort);
    for (int r = 0; r < whole.recordCount(); ++r) {
        expected << line(whole, r);
        got << line(windowed, r);
        // The key lookup must give exactly the row the in-order read gave at the same position.
        QCOMPARE(line(byKey, r), got.last());
        expectedValues << whole.valueAt(r, wholeField);
        gotValues << windowed.valueAt(r, windowField);
    }
    // Rows of equal value may come in another order; the values may not.
    QCOMPARE(gotValues, expectedValues);
    // Sorted copies compare the rows as sets, so ties may differ in order.
    expected.sort();
    got.sort();
    QCOMPARE(got, expected);
}

void TestBrowserSql::rows_data()
{
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("performer");
    QTest::addColumn<QString>("director");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("expected");

    // A cassette without recordings gives one row with empty recording fields.
    QTest::newRow("no filter") << ""
                               << ""
                               << ""
                               << ""
                               << "vk" << QStringList{"1/1", "1/2", "2/1", "3/"};
    // The empty cassette has no title, and null sorts first. Then come abc and Ábel, ignoring case
    // and accents, then Zebra.
    QTest::newRow("by title") << ""
                              << ""
                              << ""
                              << ""
                              << "cim" << QStringList{"3/", "1/2", "1/1", "2/1"};
    QTest::newRow("genre drops empty cassettes") << "Dráma"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "vk" << QStringList{"1/1", "2/1"};
    // VHS is type 1, the type of cassettes 1 and 3, so the empty cassette 3 stays; a filter on a
    // recording field drops it.
    QTest::newRow("type keeps them") << ""
                                     << "VHS"
                                     << ""
                                     << ""
                                     << "vk" << QStringList{"1/1", "1/2", "3/"};
    QTest::newRow("performer, any case") << ""
                                         << ""
                                         << "kovács"
                                         << ""
                                         << "vk" << QStringList{"1/1"};
    QTest::newRow("performer with apostrophe") << ""
                                               << ""
                                               << "O'Neil"
                                               << ""
                                               << "vk" << QStringList{"2/1"};
    QTest::newRow("director part") << ""
                                   << ""
                                   << ""
                                   << "fábri"
                                   << "vk" << QStringList{"1/1", "2/1"};
    QTest::newRow("genre and performer") << "Dráma"
                                         << ""
                                         << "nagy"
                                         << ""
                                         << "vk" << QStringList{"1/1"};
    QTest::newRow("nothing matches") << "Vígjáték"
                                     << "S-VHS"
                                     << ""
                                     << ""
                                     << "vk" << QStringList{};
    // The text is bound as a parameter, so it is compared as a genre name and matches nothing.
    QTest::newRow("quote in a name is no SQL") << "x') OR (1=1"
                                               << ""
                                               << ""
                                               << ""
                                               << "vk" << QStringList{};
}

void TestBrowserSql::rows()
{
    QFETCH(QString, genre);
    QFETCH(QString, type);
    QFETCH(QString, performer);
    QFETCH(QString, director);
    QFETCH(QString, sort);
    QFETCH(QStringList, expected);
    QCOMPARE(rowsOf({genre, type, performer, director}, sort), expected);
}

void TestBrowserSql::fieldsTakeTitlesAndFormats()
{
    WindowedQuery q(db_);
    OpenBrowserQuery(q, {}, QStringLiteral("vk"));
    // The indices follow BrowserFields() one for one.
    QCOMPARE(q.fieldCount(), 19);
    for (int i = 0; i < 19; ++i)
        QCOMPARE(q.field(i).name, QString::fromLatin1(BrowserFields().at(i).name));
    QCOMPARE(q.field(0).displayLabel, QStringLiteral("kazetta"));
    // The cassette number is shown in five digits with leading zeros, and the track number in two.
    QCOMPARE(q.displayTextAt(0, 0), QStringLiteral("00001"));
    QCOMPARE(q.displayTextAt(0, 1), QStringLiteral("01"));
    // Row 1 is recording 1/2. Its counter start of 01:00:00 is shown without the seconds.
    QCOMPARE(q.displayTextAt(1, 2), QStringLiteral("01:00"));
    QCOMPARE(q.field(q.indexOf(QStringLiteral("mufaj_nev"))).displayLabel, QStringLiteral("műfaj"));
    // Reopened with another order, the looks stay.
    OpenBrowserQuery(q, {}, QStringLiteral("cim"));
    QCOMPARE(q.field(3).displayLabel, QStringLiteral("vége"));
}

void TestBrowserSql::search_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row"); // -1: nothing found

    // By title in the alphabet's order: (null), abc, Ábel, Zebra.
    QTest::newRow("prefix ignoring case") << "cim"
                                          << "AB" << 1;
    QTest::newRow("accented prefix") << "cim"
                                     << "áb" << 2;
    QTest::newRow("whole value") << "cim"
                                 << "ábel" << 2;
    QTest::newRow("last") << "cim"
                          << "z" << 3;
    QTest::newRow("no title") << "cim"
                              << "q" << -1;
    // Sorted by cassette, the rows are 1/1, 1/2, 2/1, 3/, so cassette 2 first appears at row 2.
    QTest::newRow("number") << "vk"
                            << "2" << 2;
    // Leading zeros are read as the number, as the grid shows it.
    QTest::newRow("number with zeros") << "vk"
                                       << "00003" << 3;
    QTest::newRow("not a number") << "vk"
                                  << "x" << -1;
    // A valid number with no matching cassette still gives -1.
    QTest::newRow("missing number") << "vk"
                                    << "7" << -1;
    // Sorted by counter start, the rows are cassette 3 (null), 1/1, 2/1 and 1/2. So 01:00 is found
    // at row 3.
    QTest::newRow("time as shown") << "szamlalo_tol"
                                   << "01:00" << 3;
    QTest::newRow("not a time") << "szamlalo_tol"
                                << "1:7x" << -1;
    QTest::newRow("empty text") << "cim"
                                << "" << -1;
}

void TestBrowserSql::search()
{
    QFETCH(QString, sort);
    QFETCH(QString, text);
    QFETCH(int, row);
    WindowedQuery q(db_);
    const BrowserKeys keys = OpenBrowserQuery(q, {}, sort);
    // Empty text is passed as a null QString, which must find nothing.
    QCOMPARE(FindBrowserRow(q, keys, text.isEmpty() ? QString() : text), row);
}

void TestBrowserSql::longResultInWindows()
{
    // More rows than the cache keeps: 20,000 recordings on 2,000 cassettes.
    QTemporaryDir tmp;
    Database db;
    db.open(tmp.path());
    // Recording i goes on cassette (i-1)/10+1 as track (i-1)%10+1, and its title number is
    // 20001-i. So title order is the reverse of insertion order, and no cassette is without
    // recordings.
    db.exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20000)"
                       " INSERT INTO felvetel (vk, felvetel, cim) SELECT (i-1)/10+1, (i-1)%10+1,"
                       " printf('Cím %05d', 20001-i) FROM n;"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000)"
                       " INSERT INTO vk (vk, hossz) SELECT i, 240 FROM n;"));
    WindowedQuery q(db);
    BrowserKeys keys = OpenBrowserQuery(q, {}, QStringLiteral("vk"));
    // Right after opening, only the first block has been read.
    QCOMPARE(q.availableRows(), WindowedQuery::BlockRows);
    // A value far beyond the rows read so far is found by the index.
    QCOMPARE(FindBrowserRow(q, keys, QStringLiteral("1995")), 19940);
    QCOMPARE(q.valueAt(19940, q.indexOf(QStringLiteral("vk"))).toInt(), 1995);
    QCOMPARE(q.valueAt(19940, q.indexOf(QStringLiteral("felvetel"))).toInt(), 1);

    keys = OpenBrowserQuery(q, {}, QStringLiteral("cim"));
    // In title order, row r holds "Cím" followed by r+1 in five digits. The first title beginning
    // with "cím 1999" is Cím 19990, at row 19989, with case ignored.
    QCOMPARE(FindBrowserRow(q, keys, QStringLiteral("cím 1999")), 19989);
    QCOMPARE(q.valueAt(19989, q.indexOf(QStringLiteral("cim"))).toString(),
             QStringLiteral("Cím 19990"));
    // Every row read once, in order, then backwards, so that the rows come
    // both from the statements read in order and by their keys; the cache
    // stays a few blocks.
    const int cim = q.indexOf(QStringLiteral("cim"));
    keys = OpenBrowserQuery(q, {}, QStringLiteral("cim"));
    // hasRow is used instead of recordCount, so the loop itself reads block after block, and the
    // total count is checked only once the loop has ended.
    for (int r = 0; q.hasRow(r); ++r)
        QCOMPARE(q.valueAt(r, cim).toString(),
                 QStringLiteral("Cím %1").arg(r + 1, 5, 10, QLatin1Char('0')));
    QCOMPARE(q.recordCount(), 20000);
    QVERIFY(q.cachedBlocks() <= WindowedQuery::MaxBlocks);
    // Stepping back by seven touches rows across every block, so the cache must drop and reload
    // blocks while staying within MaxBlocks.
    for (int r = 19999; r >= 0; r -= 7)
        QCOMPARE(q.valueAt(r, cim).toString(),
                 QStringLiteral("Cím %1").arg(r + 1, 5, 10, QLatin1Char('0')));
    QVERIFY(q.cachedBlocks() <= WindowedQuery::MaxBlocks);
}

QTEST_GUILESS_MAIN(TestBrowserSql)
#include "tst_browsersql.moc"
