/*
 * Qt Test cases for Query, Table and DataSetModel over a seeded store. init opens a fresh Database
 * in a temporary directory and inserts rows whose numbers the expectations count on. Cases cover
 * named parameters, error messages, field kinds and lazy fetching of long results. They also check
 * that the model follows table edits, that field order and display settings survive reopening, and
 * how stored date and time text is read back.
 */
#include "catalogue/data/database.h"
#include "catalogue/data/datasetmodel.h"
#include "catalogue/data/query.h"
#include "catalogue/data/table.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestQueryModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void namedParameters();
    void sumOfNoRowsIsNull();
    void quotedStatementsRunAsTheyStand_data();
    void quotedStatementsRunAsTheyStand();
    void errorsAreClear();
    void longResultIsReadAsNeeded();
    void modelFollowsTheTable();
    void modelOverQueryFetchesMore();
    void rowsReadElsewhereReachTheModel();
    void fieldOrderAndLooksSurviveReopening();
    void storedDatesAndTimesRead_data();
    void storedDatesAndTimesRead();

private:
    QTemporaryDir* tmp_ = nullptr;
    Database* db_ = nullptr;
};

void TestQueryModel::init()
{
    tmp_ = new QTemporaryDir;
    db_ = new Database;
    db_->open(tmp_->path());
    // In the seed, cassette 2 has no recordings and recording 2's genre 2 has a NULL name.
    // Recording 1's director is written with a doubled quote, which is SQL's escape for a single
    // quote.
    db_->exec(QStringLiteral(
        "INSERT INTO tipus (nev) VALUES ('VHS');"
        "INSERT INTO mufaj (nev) VALUES ('Dráma'), (NULL);"
        "INSERT INTO vk (vk, azonosito, hossz, szabad, tipus, kolcsonadva) VALUES "
        "(1,'00001',180,180,1,'N'),"
        " (2,'00002',240,240,1,'N');"
        "INSERT INTO felvetel (vk, felvetel, cim, hossz, mufaj, szereplok, rendezte) VALUES"
        " (1,1,'Egy',60,1,'Kovács Béla, Nagy Éva','O''Neil'), (1,2,'Kettő',45,2,NULL,NULL);"));
}

void TestQueryModel::cleanup()
{
    delete db_;
    delete tmp_;
}

void TestQueryModel::namedParameters()
{
    Query q(*db_, QStringLiteral(
                      "SELECT\n  felvetel.vk,\n  SUM(felvetel.hossz) AS osszhossz\nFROM felvetel\n"
                      "WHERE vk=:pvk\nGROUP BY vk;"));
    // The name is given as PVK while the SQL says :pvk, so parameter names match regardless of
    // case. SUM over cassette 1 is 60 + 45 = 105, and both columns report the Integer kind.
    q.setParam(QStringLiteral("PVK"), 1);
    q.open();
    QCOMPARE(q.value(QStringLiteral("osszhossz")).toInt(), 105);
    QCOMPARE(q.fieldByName(QStringLiteral("osszhossz")).kind, FieldKind::Integer);
    QCOMPARE(q.fieldByName(QStringLiteral("vk")).kind, FieldKind::Integer);
}

void TestQueryModel::sumOfNoRowsIsNull()
{
    Query q(*db_,
            QStringLiteral("SELECT felvetel.vk, SUM(felvetel.hossz) AS osszhossz FROM felvetel "
                           "WHERE vk=:pvk GROUP BY vk;"));
    q.setParam(QStringLiteral("pvk"), 2);
    // Cassette 2 has no recordings, so GROUP BY yields no rows, and value on the empty result
    // reads as null rather than failing.
    q.open();
    QVERIFY(q.isEmpty());
    QVERIFY(q.value(QStringLiteral("osszhossz")).isNull());
}

void TestQueryModel::quotedStatementsRunAsTheyStand_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    // The NULL genre name is filtered out, leaving one row.
    QTest::newRow("genre list") << "SELECT az,nev FROM mufaj WHERE nev IS NOT NULL ORDER BY 2;"
                                << 1;
    // Only recording 1 has a director.
    QTest::newRow("director list")
        << "SELECT DISTINCT rendezte FROM felvetel WHERE rendezte IS NOT NULL ORDER BY 1;" << 1;
    // There is one row only if UPPER turns Kovács into KOVÁCS, accented letter included. Recording
    // 2's NULL performers never match.
    QTest::newRow("browser join")
        << "SELECT vk.vk,vk.azonosito,felvetel.felvetel,felvetel.szamlalo_tol,"
           "felvetel.szamlalo_ig,\n felvetel.cim,felvetel.hossz AS felvhossz,"
           "felvetel.datum,vk.hossz,\n vk.szabad,mufaj.nev AS mufaj_nev,tipus.nev AS "
           "tipus_nev,\n minoseg.nev AS minoseg_nev,felvetel.rendezte,felvetel.szereplok,"
           "\n vk.tipus,felvetel.minoseg,felvetel.mufaj,felvetel.megjegyzes\nFROM vk\n"
           " LEFT OUTER JOIN felvetel ON (vk.vk=felvetel.vk)\n LEFT OUTER JOIN tipus ON "
           "(vk.tipus=tipus.az)\n LEFT OUTER JOIN mufaj ON (felvetel.mufaj=mufaj.az)\n"
           " LEFT OUTER JOIN minoseg ON (felvetel.minoseg=minoseg.az)\nWHERE "
           "(UPPER(felvetel.szereplok) LIKE '%KOVÁCS%')\nORDER BY 1;"
        << 1;
    // The left join keeps cassette 2 as a single row with a NULL title.
    QTest::newRow("empty cassette joins as one row")
        << "SELECT vk.vk, felvetel.cim FROM vk LEFT OUTER JOIN felvetel ON (vk.vk=felvetel.vk) "
           "WHERE vk.vk=2;"
        << 1;
}

void TestQueryModel::quotedStatementsRunAsTheyStand()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    Query q(*db_, sql);
    q.open();
    QCOMPARE(q.recordCount(), rows);
}

void TestQueryModel::errorsAreClear()
{
    Query q(*db_, QStringLiteral("SELECT nincs FROM vk"));
    try {
        q.open();
        QFAIL("must fail");
    } catch (const DbError& e) {
        // The message must name the unknown column, and the query must not stay active after the
        // failed open.
        QVERIFY2(e.message().contains(QStringLiteral("nincs")), qPrintable(e.message()));
    }
    QVERIFY(!q.isActive());
    // A double-quoted name that is no column is an error, not a text constant.
    Query quoted(*db_, QStringLiteral("SELECT \"nincs\" FROM vk"));
    QVERIFY_THROWS_EXCEPTION(DbError, quoted.open());
    // Cassette 1 already exists from init, so inserting it again breaks the key, and the message
    // must open with the fixed text checked below.
    Query ins(*db_, QStringLiteral("INSERT INTO vk (vk) VALUES (1)"));
    try {
        ins.execSql();
        QFAIL("must fail");
    } catch (const DbError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Kulcs megsértése")),
                 qPrintable(e.message()));
    }
}

void TestQueryModel::longResultIsReadAsNeeded()
{
    {
        Transaction tx(*db_);
        Query ins(*db_, QStringLiteral("INSERT INTO szereplo (nev) VALUES (:n)"));
        for (int i = 0; i < 1000; ++i) {
            // The same Query is run again with a new n each time, giving Név 0 to Név 999, all
            // inside one transaction.
            ins.setParam(QStringLiteral("n"), QStringLiteral("Név %1").arg(i));
            ins.execSql();
        }
        tx.commit();
    }
    Query q(*db_, QStringLiteral("SELECT nev FROM szereplo ORDER BY az"));
    q.open();
    // Opening reads only part of the result, and moving to row 600 fetches as far as needed. Names
    // start at Név 0, so row 600 holds Név 600. After recordCount gives 1000, nothing is left to
    // fetch.
    QVERIFY(q.availableRows() < 1000);
    QVERIFY(q.canFetchMore());
    q.moveTo(600);
    QCOMPARE(q.value(0).toString(), QStringLiteral("Név 600"));
    QCOMPARE(q.recordCount(), 1000);
    QVERIFY(!q.canFetchMore());
}

void TestQueryModel::modelFollowsTheTable()
{
    Table vk(*db_, QStringLiteral("vk"));
    vk.setOrderBy(QStringLiteral("azonosito"));
    vk.open();
    DataSetModel model(&vk);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Model columns are chosen by field name, in the order given. Column 4 shows tipus_nev under
    // the label típus.
    model.setColumns({QStringLiteral("kolcsonadva"), QStringLiteral("vk"), QStringLiteral("hossz"),
                      QStringLiteral("szabad"), QStringLiteral("tipus_nev")});
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("típus"));
    // Row 1 is cassette 2, the second by azonosito, and column 1, the vk field, shows as 00002.
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("00002"));

    // One post of one changed row must give exactly one dataChanged, after which column 3 (szabad)
    // shows 10.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    vk.moveTo(1);
    vk.edit();
    vk.setValue(QStringLiteral("szabad"), 10);
    vk.post();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.data(model.index(1, 3)).toString(), QStringLiteral("10"));

    // Inserting and deleting through the table change the model's row count. After the first row
    // is deleted, cassette 2 moves to row 0.
    vk.insert();
    vk.setValue(QStringLiteral("vk"), 3);
    vk.setValue(QStringLiteral("azonosito"), QStringLiteral("00003"));
    vk.post();
    QCOMPARE(model.rowCount(), 3);
    vk.first();
    vk.deleteRow();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("00002"));
    // A DELETE run straight through the database, not through the table, still empties the model,
    // and closing the table keeps it at 0 rows.
    db_->exec(QStringLiteral("DELETE FROM vk"));
    QCOMPARE(model.rowCount(), 0);
    vk.close();
    QCOMPARE(model.rowCount(), 0);
}

void TestQueryModel::modelOverQueryFetchesMore()
{
    // A recursive CTE seeds 3000 performer names, Szereplő 1 to Szereplő 3000, in one statement.
    db_->exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                       "INSERT INTO szereplo (nev) SELECT 'Szereplő ' || i FROM n"));
    Query q(*db_, QStringLiteral("SELECT az, nev FROM szereplo ORDER BY az"));
    q.open();
    DataSetModel model(&q);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The model starts with only the rows fetched so far and grows through canFetchMore and
    // fetchMore until all 3000 are there; row 2999 holds Szereplő 3000.
    QVERIFY(model.rowCount() < 3000);
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    QCOMPARE(model.rowCount(), 3000);
    QCOMPARE(model.data(model.index(2999, 1)).toString(), QStringLiteral("Szereplő 3000"));
}

void TestQueryModel::rowsReadElsewhereReachTheModel()
{
    db_->exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                       "INSERT INTO szereplo (nev) SELECT 'Szereplő ' || i FROM n"));
    Query q(*db_, QStringLiteral("SELECT az, nev FROM szereplo ORDER BY az"));
    q.open();
    DataSetModel model(&q);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A search or an export reads to the end; the grid must be able to show row 2999 at once.
    q.moveTo(2999);
    // Moving the query's cursor fetched every row, so the model must already report all 3000
    // without fetchMore. The later fetch loop must add none.
    QCOMPARE(model.rowCount(), 3000);
    QCOMPARE(model.data(model.index(2999, 1)).toString(), QStringLiteral("Szereplő 3000"));
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    QCOMPARE(model.rowCount(), 3000);
}

void TestQueryModel::fieldOrderAndLooksSurviveReopening()
{
    Query q(
        *db_,
        QStringLiteral(
            "SELECT cim, felvetel, vk, upper(cim) AS nagy, datum FROM felvetel ORDER BY felvetel"));
    // The listed fields go first, in the given order, and the rest keep their SELECT order: vk,
    // felvetel, cim, nagy, datum.
    q.setFieldOrder({QStringLiteral("vk"), QStringLiteral("felvetel")});
    // felvetel gets the label track and the display format 00, so track 2 shows as 02.
    q.setFieldLook(QStringLiteral("felvetel"), QStringLiteral("track"), QStringLiteral("00"));
    // Two rounds of close and open check that the order and looks hold after every reopening, not
    // just the first.
    for (int round = 0; round < 2; ++round) {
        q.close();
        q.open();
        QStringList names;
        for (const Field& f : q.fields())
            names << f.name;
        QCOMPARE(names, (QStringList{"vk", "felvetel", "cim", "nagy", "datum"}));
        QCOMPARE(q.field(1).displayLabel, QStringLiteral("track"));
        QCOMPARE(q.displayTextAt(1, 1), QStringLiteral("02"));
        // Row 1 is track 2 under ORDER BY felvetel. Column 2 is cim, Kettő, and column 3, nagy, is
        // its uppercase form.
        QCOMPARE(q.valueAt(1, 2).toString(), QStringLiteral("Kettő"));
        // Computed text is text (exports write it), not a large object.
        QCOMPARE(q.field(3).kind, FieldKind::Alpha);
        QCOMPARE(q.valueAt(1, 3).toString(), QStringLiteral("KETTŐ"));
    }
}

void TestQueryModel::storedDatesAndTimesRead_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("read");
    // Each row writes text into a date or time column and gives what reading it back yields. A
    // valid date or time becomes a QDate or QTime, and a date with a time part reads as the date
    // alone. Text that is not a valid day or time comes back unchanged as a string.
    QTest::newRow("date") << "datum"
                          << "2026-01-05" << QVariant(QDate(2026, 1, 5));
    QTest::newRow("date with time") << "datum"
                                    << "2026-01-05 10:00" << QVariant(QDate(2026, 1, 5));
    QTest::newRow("no such day") << "datum"
                                 << "2026-02-30" << QVariant(QStringLiteral("2026-02-30"));
    QTest::newRow("not a date") << "datum"
                                << "tegnap" << QVariant(QStringLiteral("tegnap"));
    QTest::newRow("time") << "szamlalo_tol"
                          << "01:02:03" << QVariant(QTime(1, 2, 3));
    // Milliseconds are kept: .500 reads back as 500 ms.
    QTest::newRow("time with ms") << "szamlalo_tol"
                                  << "01:02:03.500" << QVariant(QTime(1, 2, 3, 500));
    QTest::newRow("no such time") << "szamlalo_tol"
                                  << "25:00:00" << QVariant(QStringLiteral("25:00:00"));
}

void TestQueryModel::storedDatesAndTimesRead()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QVariant, read);
    // The column name is an identifier, so it goes into the text with arg, while the stored value
    // is bound as a parameter.
    Query update(*db_, QStringLiteral("UPDATE felvetel SET %1=:v WHERE felvetel=1").arg(column));
    update.setParam(QStringLiteral("v"), stored);
    update.execSql();
    Query q(*db_, QStringLiteral("SELECT %1 FROM felvetel WHERE felvetel=1").arg(column));
    q.open();
    QCOMPARE(q.value(column), read);
}

QTEST_GUILESS_MAIN(TestQueryModel)
#include "tst_query_model.moc"
