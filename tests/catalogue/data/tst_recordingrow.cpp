#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/recordingrow.h"

#include <QTemporaryDir>
#include <QtTest>

// The recording row's description, held against a store: every column reads
// its table's field through the joins it needs, whatever else is chosen.
class TestRecordingRow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void eachColumnAlone_data();
    void eachColumnAlone();
    void wholeRowOnePerRecording();
    void looksOnAQuery();
    void unknownNameIsRefused();

private:
    QTemporaryDir tmp_;
    Database db_;
};

void TestRecordingRow::initTestCase()
{
    // Cassette 1 with two recordings, 2 with one of a genre that has no row,
    // 3 without recordings and of a type that has no row.
    db_.open(tmp_.path());
    db_.exec(QStringLiteral(
        "INSERT INTO tipus (az, nev) VALUES (1,'VHS');"
        "INSERT INTO mufaj (az, nev) VALUES (1,'Dráma');"
        "INSERT INTO minoseg (az, nev) VALUES (1,'jó');"
        "INSERT INTO vk (vk, azonosito, hossz, szabad, tipus) VALUES (1,'00001',180,60,1),"
        " (2,'00002',240,200,1), (3,'00003',120,120,7);"
        "INSERT INTO felvetel (vk, felvetel, cim, hossz, mufaj, minoseg, szamlalo_tol) VALUES"
        " (1,1,'Ábel',60,1,1,'00:00:00'), (1,2,'abc',60,1,NULL,'01:00:00'),"
        " (2,1,'Zebra',40,9,1,'00:00:00');"));
}

void TestRecordingRow::cleanupTestCase()
{
    db_.close();
}

void TestRecordingRow::eachColumnAlone_data()
{
    QTest::addColumn<QString>("name");
    for (const recordingrow::Column& c : recordingrow::Columns())
        QTest::newRow(QString(c.name).toLatin1().constData()) << QString(c.name);
}

void TestRecordingRow::eachColumnAlone()
{
    // A column of the cassette's alone reads one row per cassette, any other
    // one per recording and one per cassette without recordings; the field
    // keeps the kind and size its table declares, which the exports write by.
    QFETCH(QString, name);
    const recordingrow::Column& c = recordingrow::ColumnNamed(name);
    Query q(db_, recordingrow::SelectSql({name}, c.source()));
    q.open();
    QCOMPARE(q.fieldCount(), 1);
    QCOMPARE(q.field(0).name, name);
    QCOMPARE(q.recordCount(), recordingrow::OfCassette(c) ? 3 : 4);
    Query plain(db_, QStringLiteral("SELECT %1 FROM %2").arg(c.field, c.table));
    plain.open();
    QCOMPARE(q.field(0).kind, plain.field(0).kind);
    QCOMPARE(q.field(0).size, plain.field(0).size);
}

void TestRecordingRow::wholeRowOnePerRecording()
{
    Query q(db_, recordingrow::SelectSql(recordingrow::ColumnNames(),
                                         QStringLiteral("vk.vk, felvetel.felvetel")));
    q.open();
    QCOMPARE(q.fieldCount(), int(recordingrow::Columns().size()));
    QStringList rows;
    for (int r = 0; r < q.recordCount(); ++r)
        rows << QStringList{q.valueAt(r, q.indexOf(QStringLiteral("vk"))).toString(),
                            q.valueAt(r, q.indexOf(QStringLiteral("felvetel"))).toString(),
                            q.valueAt(r, q.indexOf(QStringLiteral("tipus_nev"))).toString(),
                            q.valueAt(r, q.indexOf(QStringLiteral("mufaj_nev"))).toString(),
                            q.valueAt(r, q.indexOf(QStringLiteral("minoseg_nev"))).toString()}
                    .join(QLatin1Char('/'));
    // Names that have no row are empty, and so is every recording field of a
    // cassette without recordings.
    QCOMPARE(rows,
             (QStringList{QStringLiteral("1/1/VHS/Dráma/jó"), QStringLiteral("1/2/VHS/Dráma/"),
                          QStringLiteral("2/1/VHS//jó"), QStringLiteral("3////")}));
}

void TestRecordingRow::looksOnAQuery()
{
    const QStringList names{QStringLiteral("szamlalo_tol"), QStringLiteral("vk"),
                            QStringLiteral("mufaj_nev")};
    Query q(db_, recordingrow::SelectSql(names, QStringLiteral("vk.vk")));
    recordingrow::SetLooks(q, {names.at(1), names.at(2), names.at(0)});
    q.open();
    QCOMPARE(q.field(0).name, QStringLiteral("vk"));
    QCOMPARE(q.field(0).displayLabel, QStringLiteral("kazetta"));
    QCOMPARE(q.displayTextAt(0, 0), QStringLiteral("00001"));
    QCOMPARE(q.field(1).displayLabel, QStringLiteral("műfaj"));
    QCOMPARE(q.displayTextAt(1, 2), QStringLiteral("01:00"));
    q.close();
    recordingrow::SetLooks(q, names, recordingrow::Titles::Names);
    q.open();
    QCOMPARE(q.field(0).name, QStringLiteral("szamlalo_tol"));
    QCOMPARE(q.field(0).displayLabel, QStringLiteral("szamlalo_tol"));
    QCOMPARE(q.field(0).displayFormat, QStringLiteral("hh:mm"));
}

void TestRecordingRow::unknownNameIsRefused()
{
    QVERIFY(!recordingrow::FindColumn(QStringLiteral("kinek")));
    QVERIFY_THROWS_EXCEPTION(DbError, recordingrow::SelectList({QStringLiteral("kinek")}));
    Query q(db_);
    QVERIFY_THROWS_EXCEPTION(DbError, recordingrow::SetLooks(q, {QStringLiteral("x")}));
}

QTEST_GUILESS_MAIN(TestRecordingRow)
#include "tst_recordingrow.moc"
