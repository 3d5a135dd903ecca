/*
 * Tests a Table over a database seeded afresh for every test: its field layout, ordering and
 * record position, filtering, locate, edit/insert/cancel/delete with their signals, refused posts,
 * lookup and calculated fields, display text, and refreshes caused by other writers or
 * transactions. init builds a new temporary directory and Database and fills it with a few types,
 * qualities, one genre, five cassettes and three recordings, so each test starts from the same
 * known rows. Each test then opens Table objects on that shared database, usually setting the
 * order or filter before open, and checks values, recNo and QSignalSpy counts.
 */
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/table.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A small catalogue: five cassettes (one lent), recordings on two of them.
class TestTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test; it replaces tmp_ and db_, so no test sees another's changes.
    void init();
    void cleanup();
    void fieldsInPresentationOrder();
    void orderAndPosition();
    void orderByFieldWithoutIndexIsRefused();
    void filterRestrictsToOneCassette();
    void locate_data();
    void locate();
    void editPostCommitsAndKeepsRow();
    void insertPostsAndMovesToNewRow();
    void cancelRestoresValues();
    void deleteMovesToNextRow();
    void duplicateKeyIsRefusedInHungarian();
    void emptyKeyIsRefused();
    void alphaIsCutToItsSize();
    void lookupAndCalculatedFields();
    void displayFormats_data();
    void displayFormats();
    void otherWritersRefreshTheTable();
    void transactionTellsTheListsOnceAtItsEnd();
    void emptyTableOperations();

private:
    // Owned by the test, created in init and deleted in cleanup; the database files live in its
    // path.
    QTemporaryDir* tmp_ = nullptr;
    // Owned by the test and opened on tmp_'s path; every Table and Query in the tests shares this
    // connection.
    Database* db_ = nullptr;
};

void TestTable::init()
{
    tmp_ = new QTemporaryDir;
    db_ = new Database;
    db_->open(tmp_->path());
    // Each vk row's last value is tipus_nev, which the order and locate tests rely on: 'VHS' and
    // 'vhs' differ only in case, vk 10 has a name with no tipus row, and vk 12 has null szabad and
    // tipus_nev. The second recording's mufaj 9 matches no genre, so its name lookup comes back
    // empty.
    db_->exec(QStringLiteral(
        "INSERT INTO tipus (nev) VALUES ('VHS'), ('S-VHS');"
        "INSERT INTO minoseg (nev) VALUES ('jó'), ('gyenge');"
        "INSERT INTO mufaj (nev) VALUES ('dráma');"
        "INSERT INTO vk VALUES (1,'00001',180,75,'első',1,'N',NULL,NULL,'VHS');"
        "INSERT INTO vk VALUES (2,'00002',240,240,NULL,2,'I','2026-03-01','KOVÁCS','S-VHS');"
        "INSERT INTO vk VALUES (3,'00003',120,120,NULL,1,'N',NULL,NULL,'vhs');"
        "INSERT INTO vk VALUES (10,'00010',300,300,NULL,1,NULL,NULL,NULL,'Betamax');"
        "INSERT INTO vk VALUES (12,'00012',60,NULL,NULL,1,'N',NULL,NULL,NULL);"
        "INSERT INTO felvetel VALUES (1,1,'Álom',60,1,1,'Kovács "
        "Béla',NULL,'2026-01-02','00:00:00','00:59:00',NULL);"
        "INSERT INTO felvetel VALUES (1,2,'alma',45,2,9,NULL,NULL,NULL,'00:59:00','01:44:00',NULL);"
        "INSERT INTO felvetel VALUES (2,1,'Béka',30,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL);"));
}

void TestTable::cleanup()
{
    // The database is deleted first, so it is gone before QTemporaryDir removes the directory it
    // was opened in.
    delete db_;
    delete tmp_;
}

void TestTable::fieldsInPresentationOrder()
{
    // A name with the ".DB" suffix is accepted and gives the vk field list.
    Table vk(*db_, QStringLiteral("vk.DB"));
    vk.open();
    QStringList names;
    for (const Field& f : vk.fields())
        names << f.name;
    // The calculated osszesen and the tipus_nev lookup come last here, while felvetel below places
    // each lookup name right after its key field.
    QCOMPARE(names, QStringList({"vk", "azonosito", "hossz", "szabad", "megjegyzes", "tipus",
                                 "kolcsonadva", "dat_kolcs", "kinek", "osszesen", "tipus_nev"}));
    QCOMPARE(vk.fieldByName(QStringLiteral("azonosito")).size, 10);
    QCOMPARE(vk.fieldByName(QStringLiteral("kolcsonadva")).displayLabel,
             QStringLiteral("kölcsön?"));

    Table f(*db_, QStringLiteral("felvetel"));
    f.open();
    names.clear();
    for (const Field& fl : f.fields())
        names << fl.name;
    QCOMPARE(names, QStringList({"vk", "felvetel", "cim", "hossz", "minoseg", "minoseg_nev",
                                 "mufaj", "mufaj_nev", "szereplok", "rendezte", "datum",
                                 "szamlalo_tol", "szamlalo_ig", "megjegyzes"}));
    QCOMPARE(f.fieldByName(QStringLiteral("szamlalo_tol")).kind, FieldKind::Time);
}

void TestTable::orderAndPosition()
{
    Table vk(*db_, QStringLiteral("vk"));
    vk.setOrderBy(QStringLiteral("azonosito"));
    vk.open();
    // By azonosito the rows run 00001, 00002, 00003, 00010, 00012; recNo counts from 1 but moveTo
    // takes a zero-based index, so moveTo(2) lands on the third row, cassette 3.
    QCOMPARE(vk.recordCount(), 5);
    QCOMPARE(vk.recNo(), 1);
    vk.moveTo(2);
    QCOMPARE(vk.value(QStringLiteral("vk")).toInt(), 3);

    // The current row stays the same cassette when the order changes.
    vk.setOrderBy(QStringLiteral("tipus_nev"));
    QCOMPARE(vk.value(QStringLiteral("vk")).toInt(), 3);
    QStringList types;
    // The loop visits all five rows, so eof becomes true only when next moves past the last row.
    for (vk.first(); !vk.eof(); vk.next())
        types << vk.value(QStringLiteral("tipus_nev")).toString();
    // Null first, then the Hungarian order ignoring case; ties by cassette number.
    QCOMPARE(types, QStringList({"", "Betamax", "S-VHS", "VHS", "vhs"}));
    // last() sets eof while staying on the fifth row, which prior() then leaves again.
    vk.last();
    QCOMPARE(vk.recNo(), 5);
    QVERIFY(vk.eof());
    vk.prior();
    QCOMPARE(vk.recNo(), 4);
}

void TestTable::orderByFieldWithoutIndexIsRefused()
{
    Table vk(*db_, QStringLiteral("vk"));
    vk.setOrderBy(QStringLiteral("hossz"));
    vk.open();
    // megjegyzes has no index, so the order is refused with a DbError and both the order and the
    // current row stay as they were.
    QVERIFY_THROWS_EXCEPTION(DbError, vk.setOrderBy(QStringLiteral("megjegyzes")));
    QCOMPARE(vk.orderBy(), QStringLiteral("hossz"));
    // By hossz (180, 240, 120, 300, 60) the shortest cassette, vk 12, is the first row.
    QCOMPARE(vk.value(QStringLiteral("vk")).toInt(), 12);
}

void TestTable::filterRestrictsToOneCassette()
{
    Table f(*db_, QStringLiteral("felvetel"));
    f.setOrderBy(QStringLiteral("felvetel"));
    f.setFilter({QStringLiteral("vk"), 1});
    f.open();
    QCOMPARE(f.recordCount(), 2);
    // The spy starts after open, so only the filter change below is counted.
    QSignalSpy scrolled(&f, &DataSet::afterScroll);
    f.setFilter({QStringLiteral("vk"), 2});
    QCOMPARE(f.recordCount(), 1);
    QCOMPARE(f.value(QStringLiteral("cim")).toString(), QStringLiteral("Béka"));
    // Changing the filter moves to the first matching row and signals afterScroll once.
    QCOMPARE(scrolled.count(), 1);
    f.setFilter({QStringLiteral("vk"), 0});
    QCOMPARE(f.recordCount(), 0);
    // A filter that matches nothing leaves no current row, so recNo is 0.
    QCOMPARE(f.recNo(), 0);
    // An empty filter drops the restriction and all three recordings come back.
    f.setFilter({});
    QCOMPARE(f.recordCount(), 3);

    // A text value is matched as it is: quotes, spaces and signs are part of it.
    db_->exec(QStringLiteral("INSERT INTO vk (vk, azonosito, megjegyzes) VALUES "
                             "(20,'00020','idézet'), (21,'00021',' ''idézet'' '),"
                             " (22,'00022','a = b')"));
    Table vk(*db_, QStringLiteral("vk"));
    vk.open();
    for (const auto& [value, key] :
         {std::pair{QStringLiteral(" 'idézet' "), 21}, std::pair{QStringLiteral("idézet"), 20},
          std::pair{QStringLiteral("a = b"), 22}}) {
        vk.setFilter({QStringLiteral("megjegyzes"), value});
        QCOMPARE(vk.recordCount(), 1);
        QCOMPARE(vk.value(QStringLiteral("vk")).toInt(), key);
    }
    // A null value: the rows without a remark.
    vk.setFilter({QStringLiteral("megjegyzes"), QVariant()});
    // Cassettes 2, 3, 10 and 12 have no remark; 1 and the three rows added above do.
    QCOMPARE(vk.recordCount(), 4);
}

void TestTable::locate_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("expectedVk"); // 0: not found

    // Options are carried as int in the data table and rebuilt as LocateOptions in locate().
    const int ci = int(LocateOption::CaseInsensitive);
    const int prefix = ci | int(LocateOption::PartialKey);
    // Each row gives the sort order, the searched field, the value, the options and the cassette
    // expected.
    QTest::newRow("number exact") << "vk"
                                  << "vk" << QVariant(10) << 0 << 10;
    QTest::newRow("number typed as text") << "vk"
                                          << "vk" << QVariant(QStringLiteral("12")) << prefix << 12;
    QTest::newRow("number missing") << "vk"
                                    << "vk" << QVariant(11) << 0 << 0;
    QTest::newRow("text that is no number") << "vk"
                                            << "vk" << QVariant(QStringLiteral("x")) << prefix << 0;
    // No azonosito starts with "12", since all of them are padded to five digits with zeros.
    QTest::newRow("azonosito needs leading zeros")
        << "azonosito"
        << "azonosito" << QVariant(QStringLiteral("12")) << prefix << 0;
    // "00001" does not start with "0001", but "00010" and "00012" do; in azonosito order 00010
    // comes first.
    QTest::newRow("azonosito leading part")
        << "azonosito"
        << "azonosito" << QVariant(QStringLiteral("0001")) << prefix << 10;
    // Ignoring case, both 'VHS' (vk 1) and 'vhs' (vk 3) match; in tipus_nev order the tie goes to
    // the lower cassette number.
    QTest::newRow("prefix ignoring case")
        << "tipus_nev"
        << "tipus_nev" << QVariant(QStringLiteral("vhs")) << prefix << 1;
    QTest::newRow("prefix of a field the list is not sorted by")
        << "vk"
        << "kinek" << QVariant(QStringLiteral("k")) << prefix << 2;
    QTest::newRow("prefix in order")
        << "tipus_nev"
        << "tipus_nev" << QVariant(QStringLiteral("s-")) << prefix << 2;
    // Without CaseInsensitive only the lowercase 'vhs' of cassette 3 matches.
    QTest::newRow("exact case-sensitive")
        << "vk"
        << "tipus_nev" << QVariant(QStringLiteral("vhs")) << 0 << 3;
    QTest::newRow("exact ignoring case")
        << "vk"
        << "tipus_nev" << QVariant(QStringLiteral("VHS")) << ci << 1;
    QTest::newRow("exact is whole value")
        << "vk"
        << "tipus_nev" << QVariant(QStringLiteral("VH")) << ci << 0;
    // Case is ignored but accents are not, so "kovacs" misses KOVÁCS while "ková" finds it.
    QTest::newRow("accent matters") << "vk"
                                    << "kinek" << QVariant(QStringLiteral("kovacs")) << prefix << 0;
    QTest::newRow("accented prefix ignoring case")
        << "vk"
        << "kinek" << QVariant(QStringLiteral("ková")) << prefix << 2;
    QTest::newRow("date") << "vk"
                          << "dat_kolcs" << QVariant(QDate(2026, 3, 1)) << 0 << 2;
    // The date is also found when typed as text in its display form, year.month.day with dots.
    QTest::newRow("date typed as shown")
        << "vk"
        << "dat_kolcs" << QVariant(QStringLiteral("2026.03.01")) << prefix << 2;
    // A string that names no real day finds nothing.
    QTest::newRow("impossible date")
        << "vk"
        << "dat_kolcs" << QVariant(QStringLiteral("2026.02.30")) << prefix << 0;
    // osszesen is calculated (hossz minus szabad), and cassette 1 gives 180 - 75 = 105.
    QTest::newRow("derived field") << "vk"
                                   << "osszesen" << QVariant(QStringLiteral("105")) << 0 << 1;
}

void TestTable::locate()
{
    QFETCH(QString, order);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, options);
    QFETCH(int, expectedVk);
    Table vk(*db_, QStringLiteral("vk"));
    vk.setOrderBy(order);
    vk.open();
    // Starting on the last row means a failed locate shows as the row not moving from before.
    vk.last();
    const int before = vk.value(QStringLiteral("vk")).toInt();
    const bool found = vk.locate(field, value, LocateOptions(options));
    QCOMPARE(found, expectedVk != 0);
    QCOMPARE(vk.value(QStringLiteral("vk")).toInt(), found ? expectedVk : before);
}

void TestTable::editPostCommitsAndKeepsRow()
{
    Table vk(*db_, QStringLiteral("vk"));
    vk.setOrderBy(QStringLiteral("azonosito"));
    vk.open();
    vk.moveTo(1);
    // The spy starts after moveTo, so only the post is counted.
    QSignalSpy posted(&vk, &DataSet::afterPost);
    vk.edit();
    QCOMPARE(vk.state(), DataSet::State::Edit);
    vk.setValue(QStringLiteral("hossz"), 200);
    vk.setValue(QStringLiteral("megjegyzes"), QStringLiteral("új megjegyzés"));
    // osszesen follows the edited hossz at once: 200 minus cassette 2's szabad of 240 gives -40.
    QCOMPARE(vk.value(QStringLiteral("osszesen")).toInt(), 200 - 240);
    vk.post();
    QCOMPARE(posted.count(), 1);
    QCOMPARE(vk.state(), DataSet::State::Browse);
    QCOMPARE(vk.value(QStringLiteral("vk")).toInt(), 2);

    // A second connection sees the change: it was committed.
    Database other;
    other.open(tmp_->path());
    Query q(other, QStringLiteral("SELECT hossz, megjegyzes FROM vk WHERE vk=2"));
    q.open();
    QCOMPARE(q.value(0).toInt(), 200);
    QCOMPARE(q.value(1).toString(), QStringLiteral("új megjegyzés"));

    // Changing the sort field moves the row to its new place and stays on it.
    vk.setOrderBy(QStringLiteral("hossz"));
    vk.edit();
    vk.setValue(QStringLiteral("hossz"), 1);
    vk.post();
    // With hossz 1 the cassette is now the shortest, so re-sorting puts it first while the table
    // stays on it.
    QCOMPARE(vk.recNo(), 1);
    QCOMPARE(vk.value(QStringLiteral("vk")).toInt(), 2);
}

void TestTable::insertPostsAndMovesToNewRow()
{
    Table vk(*db_, QStringLiteral("vk"));
    vk.setOrderBy(QStringLiteral("azonosito"));
    vk.open();
    QSignalSpy scrolled(&vk, &DataSet::afterScroll);
    vk.insert();
    // insert itself signals afterScroll once, and the new row starts with null values.
    QCOMPARE(scrolled.count(), 1);
    QVERIFY(vk.value(QStringLiteral("vk")).isNull());
    vk.setValue(QStringLiteral("vk"), 13);
    vk.setValue(QStringLiteral("azonosito"), QStringLiteral("00013"));
    // hossz is given as text and reads back as the number 90.
    vk.setValue(QStringLiteral("hossz"), QStringLiteral("90"));
    vk.post();
    QCOMPARE(vk.recordCount(), 6);
    // azonosito 00013 sorts after 00012, so the new row is the sixth and last.
    QCOMPARE(vk.recNo(), 6);
    QCOMPARE(vk.value(QStringLiteral("hossz")).toInt(), 90);

    // An autoincrement key is given by the store on post.
    Table tipus(*db_, QStringLiteral("tipus"));
    tipus.setOrderBy(QStringLiteral("nev"));
    tipus.open();
    tipus.insert();
    tipus.setValue(QStringLiteral("nev"), QStringLiteral("DVD"));
    tipus.post();
    // Two types were seeded, so the store gives the new row key 3.
    QCOMPARE(tipus.value(QStringLiteral("az")).toInt(), 3);
    QCOMPARE(tipus.field(0).kind, FieldKind::AutoInc);
}

void TestTable::cancelRestoresValues()
{
    Table vk(*db_, QStringLiteral("vk"));
    vk.open();
    vk.edit();
    vk.setValue(QStringLiteral("hossz"), 1);
    QCOMPARE(vk.value(QStringLiteral("hossz")).toInt(), 1);
    vk.cancel();
    // cancel brings back the 180 from before edit, and no post took place.
    QCOMPARE(vk.value(QStringLiteral("hossz")).toInt(), 180);
    vk.insert();
    vk.cancel();
    // Cancelling an insert adds no row and returns to the row that was current, cassette 1.
    QCOMPARE(vk.recordCount(), 5);
    QCOMPARE(vk.value(QStringLiteral("vk")).toInt(), 1);
}

void TestTable::deleteMovesToNextRow()
{
    Table vk(*db_, QStringLiteral("vk"));
    vk.setOrderBy(QStringLiteral("azonosito"));
    vk.open();
    vk.moveTo(1);
    QSignalSpy scrolled(&vk, &DataSet::afterScroll);
    // Deleting cassette 2 moves to the row after it, cassette 3, with one afterScroll.
    vk.deleteRow();
    QCOMPARE(vk.recordCount(), 4);
    QCOMPARE(vk.value(QStringLiteral("vk")).toInt(), 3);
    QCOMPARE(scrolled.count(), 1);
    vk.last();
    // When the deleted row is the last one there is no next, so cassette 10 before it becomes
    // current.
    vk.deleteRow();
    QCOMPARE(vk.value(QStringLiteral("vk")).toInt(), 10);
}

void TestTable::duplicateKeyIsRefusedInHungarian()
{
    Table vk(*db_, QStringLiteral("vk"));
    vk.open();
    vk.insert();
    vk.setValue(QStringLiteral("vk"), 3);
    try {
        vk.post();
        QFAIL("a duplicate key must be refused");
    } catch (const DbError& e) {
        // The refusal is checked by its message, which must contain "Kulcs".
        QVERIFY2(e.message().contains(QStringLiteral("Kulcs")), qPrintable(e.message()));
    }
    // The row stays in insert state so the caller can fix or cancel it.
    QCOMPARE(vk.state(), DataSet::State::Insert);
    vk.cancel();
    QCOMPARE(vk.recordCount(), 5);
}

void TestTable::emptyKeyIsRefused()
{
    Table f(*db_, QStringLiteral("felvetel"));
    f.open();
    f.insert();
    f.setValue(QStringLiteral("vk"), 1);
    // Only vk is set and the felvetel key is left empty, so the post is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, f.post());
    f.cancel();
    QCOMPARE(f.recordCount(), 3);
}

void TestTable::alphaIsCutToItsSize()
{
    Table tipus(*db_, QStringLiteral("tipus"));
    tipus.open();
    tipus.insert();
    tipus.setValue(QStringLiteral("nev"), QStringLiteral("Árvíztűrő tükörfúrógép nagyon hosszú"));
    tipus.post();
    QCOMPARE(tipus.value(QStringLiteral("nev")).toString(),
             QStringLiteral("Árvíztűrő tükörfúrógép na"));
    // The nev column holds 25 characters; the longer text is cut to its first 25.
    QCOMPARE(tipus.value(QStringLiteral("nev")).toString().size(), 25);
}

void TestTable::lookupAndCalculatedFields()
{
    Table f(*db_, QStringLiteral("felvetel"));
    f.setOrderBy(QStringLiteral("felvetel"));
    f.setFilter({QStringLiteral("vk"), 1});
    f.open();
    QCOMPARE(f.value(QStringLiteral("minoseg_nev")).toString(), QStringLiteral("jó"));
    QCOMPARE(f.value(QStringLiteral("mufaj_nev")).toString(), QStringLiteral("dráma"));
    // The second recording's mufaj is 9, which matches no genre row.
    f.next();
    // A key that matches no row gives an empty name.
    QCOMPARE(f.displayText(QStringLiteral("mufaj_nev")), QString());
    QVERIFY(f.value(QStringLiteral("mufaj_nev")).isNull());
    // The name follows a changed key at once, before the post.
    f.edit();
    f.setValue(QStringLiteral("mufaj"), 1);
    QCOMPARE(f.value(QStringLiteral("mufaj_nev")).toString(), QStringLiteral("dráma"));
    f.cancel();

    Table vk(*db_, QStringLiteral("vk"));
    vk.setOrderBy(QStringLiteral("azonosito"));
    vk.open();
    QCOMPARE(vk.value(QStringLiteral("osszesen")).toInt(), 105);
    // The last row in azonosito order is cassette 12, whose 60 minus empty szabad (0) gives 60.
    vk.last(); // szabad is empty: counts as 0
    QCOMPARE(vk.value(QStringLiteral("osszesen")).toInt(), 60);

    // The first text has 67 characters; the second is a space, 66 'b's, a space and 'c', 69 in
    // all.
    db_->exec(
        QStringLiteral("INSERT INTO programok (programok, ingyenes, leiras) VALUES (1, 'I', '%1'), "
                       "(2, 'N', ' %2 c'), (3, NULL, NULL)")
            .arg(QString(67, QLatin1Char('a')), QString(66, QLatin1Char('b'))));
    Table p(*db_, QStringLiteral("programok"));
    p.open();
    // ingyenesstr is "igen" for 'I' and "nem" for 'N' and for null.
    QCOMPARE(p.value(QStringLiteral("ingyenesstr")).toString(), QStringLiteral("igen"));
    // The 67-character text is shown whole, while the 69-character one comes back as its 66 'b's
    // followed by "...".
    QCOMPARE(p.value(QStringLiteral("rovid")).toString(), QString(67, QLatin1Char('a')));
    p.next();
    QCOMPARE(p.value(QStringLiteral("ingyenesstr")).toString(), QStringLiteral("nem"));
    QCOMPARE(p.value(QStringLiteral("rovid")).toString(),
             QString(66, QLatin1Char('b')) + QStringLiteral("..."));
    p.next();
    QCOMPARE(p.value(QStringLiteral("ingyenesstr")).toString(), QStringLiteral("nem"));
    // A null description gives an empty short text.
    QCOMPARE(p.value(QStringLiteral("rovid")).toString(), QString());
}

void TestTable::displayFormats_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // Cassette numbers are shown zero-padded to five digits, track numbers to two, counter
    // positions as hours and minutes without seconds, and nulls as empty text.
    QTest::newRow("cassette number") << "vk"
                                     << "vk"
                                     << "00001";
    QTest::newRow("track number") << "felvetel"
                                  << "felvetel"
                                  << "01";
    QTest::newRow("date") << "felvetel"
                          << "datum"
                          << "2026.01.02";
    QTest::newRow("counter position") << "felvetel"
                                      << "szamlalo_ig"
                                      << "00:59";
    QTest::newRow("plain text") << "felvetel"
                                << "cim"
                                << "Álom";
    QTest::newRow("null") << "felvetel"
                          << "rendezte"
                          << "";
}

void TestTable::displayFormats()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    Table t(*db_, table);
    t.open();
    QCOMPARE(t.displayText(field), expected);
    // displayTextAt on row 0 must agree with displayText, since opening leaves the first row
    // current.
    QCOMPARE(t.displayTextAt(0, t.indexOf(field)), expected);
}

void TestTable::otherWritersRefreshTheTable()
{
    Table f(*db_, QStringLiteral("felvetel"));
    f.setFilter({QStringLiteral("vk"), 1});
    f.open();
    Query del(*db_, QStringLiteral("DELETE FROM felvetel WHERE vk=:pvk"));
    del.setParam(QStringLiteral(":pvk"), 1);
    // execSql returns the number of deleted rows, here cassette 1's two recordings; f sees the
    // change without being reopened.
    QCOMPARE(del.execSql(), 2);
    QCOMPARE(f.recordCount(), 0);

    Table minoseg(*db_, QStringLiteral("minoseg"));
    minoseg.open();
    Table f2(*db_, QStringLiteral("felvetel"));
    f2.setFilter({QStringLiteral("vk"), 2});
    f2.open();
    f2.edit();
    f2.setValue(QStringLiteral("minoseg"), 2);
    // After the post the lookup reads quality 2, whose name is 'gyenge'.
    f2.post();
    QCOMPARE(f2.value(QStringLiteral("minoseg_nev")).toString(), QStringLiteral("gyenge"));
    // Renaming a quality shows in the recordings at once.
    minoseg.moveTo(1);
    minoseg.edit();
    minoseg.setValue(QStringLiteral("nev"), QStringLiteral("rossz"));
    minoseg.post();
    QCOMPARE(f2.value(QStringLiteral("minoseg_nev")).toString(), QStringLiteral("rossz"));
}

void TestTable::transactionTellsTheListsOnceAtItsEnd()
{
    Table f(*db_, QStringLiteral("felvetel"));
    f.setFilter({QStringLiteral("vk"), 1});
    f.open();
    QSignalSpy resets(&f, &DataSet::reset);
    {
        Transaction tx(*db_);
        db_->exec(QStringLiteral("INSERT INTO felvetel (vk, felvetel) VALUES (1, 3)"));
        db_->exec(QStringLiteral("INSERT INTO felvetel (vk, felvetel) VALUES (1, 4)"));
        // Inside the transaction the inserts do not yet reset f.
        QCOMPARE(resets.count(), 0);
        tx.commit();
    }
    // The commit resets f exactly once for both inserts, and it now holds the two old and two new
    // recordings.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(f.recordCount(), 4);
    {
        Transaction tx(*db_);
        db_->exec(QStringLiteral("DELETE FROM felvetel WHERE vk=1"));
    } // rolled back: the list re-reads and still shows the four
    QCOMPARE(f.recordCount(), 4);
}

void TestTable::emptyTableOperations()
{
    // szereplo is emptied first, so the table opens with no rows at all.
    db_->exec(QStringLiteral("DELETE FROM szereplo"));
    Table t(*db_, QStringLiteral("szereplo"));
    QSignalSpy scrolled(&t, &DataSet::afterScroll);
    t.open();
    QCOMPARE(scrolled.count(), 0); // opening an empty table moves nowhere
    QVERIFY(t.isEmpty());
    QVERIFY(t.eof() && t.bof());
    QCOMPARE(t.recNo(), 0);
    QVERIFY(t.value(QStringLiteral("nev")).isNull());
    QVERIFY(!t.locate(QStringLiteral("nev"), QStringLiteral("a"), LocateOption::PartialKey));
    // deleteRow and edit need a current row, so on an empty table both throw a DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, t.deleteRow());
    QVERIFY_THROWS_EXCEPTION(DbError, t.edit());
    t.first();
    t.next();
    // Moving around an empty table leaves recNo at 0.
    QCOMPARE(t.recNo(), 0);
}

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
