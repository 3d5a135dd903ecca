/*
 * Drives the cassette editor Tfrm_Kazetta through EditCassette on a Table over vk.DB, typing and
 * clicking as a user would. Every test starts from a new temporary directory and database, with
 * four tipus rows, two of them with blank or NULL names. Message boxes are captured by a handler
 * that always answers Ok. The edit helper registers the window hook before EditCassette blocks.
 * snapshot and dump render both tables as text, so a whole catalogue can be compared before and
 * after an editor session. cleanup tears down in reverse order: the table, then the database, then
 * the directory.
 */
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/table.h"
#include "catalogue/editors/frm_kazetta.h"
#include "catalogue/editors/recordeditors.h"
#include "catalogue/ui/formhelpers.h"
#include "catalogue/ui/settings.h"
#include "common/formpos.h"
#include "common/messages.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The cassette editor, driven through its window as a user would, on the
// main window's cassette table.
class TestKazetta : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Builds a fresh directory, database, tipus rows and message-box capture for each test.
    void init();
    void cleanup();
    void newCassetteNumber_data();
    void newCassetteNumber();
    void typeByName_data();
    void typeByName();
    void editByKeyboardKeepsFreeTape();
    void lengthTakesIntegersOnly_data();
    void lengthTakesIntegersOnly();
    void cancelLeavesTheCatalogue_data();
    void cancelLeavesTheCatalogue();
    void failedPostIsShownAndCancelled_data();
    void failedPostIsShownAndCancelled();
    void placeIsStoredUnderItsSection();
    void numberClaimedAtOk_data();
    void numberClaimedAtOk();

private:
    // Handed to every EditCassette call. init empties it so no earlier values leak in.
    Settings settings_;
    // Adds cassettes 1 to count straight through SQL.
    void addCassettes(int count);
    // Builds vk_ with the given sort order and opens it. The tests seed rows before calling it.
    void openVK(const QString& order = QStringLiteral("azonosito"));
    // Runs a query and renders its rows as text for exact comparison.
    QString dump(const QString& sql);
    // Covers tipus as well as the cassette table, so a type added by a cancelled or failed edit
    // also shows up as a difference.
    QString snapshot()
    {
        return dump(QStringLiteral("SELECT * FROM vk ORDER BY vk")) + QStringLiteral("\n--\n") +
               dump(QStringLiteral("SELECT * FROM tipus ORDER BY az"));
    }
    // Registers drive for the editor window, then blocks in EditCassette. Returns EditCassette's
    // result, which is true only when the edit was posted.
    bool edit(bool isNew, std::function<void(Tfrm_Kazetta*)> drive);

    // Held by unique_ptr so init can replace it with a new, empty directory for every test. The
    // first window position in placeIsStoredUnderItsSection relies on that.
    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<Table> vk_;
    // Every message box the code under test raised during the current test, in order.
    QList<MessageBoxRequest> boxes_;
};

void TestKazetta::init()
{
    tmp_ = std::make_unique<QTemporaryDir>();
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")), tmp_->filePath(QStringLiteral("home")));
    settings_.setValues({});
    db_ = std::make_unique<Database>();
    db_->open(tmp_->filePath(QStringLiteral("data")));
    // Keys 1 to 4 are taken. A newly named type therefore gets key 5. Rows 3 and 4, with a blank
    // and a NULL name, are expected to stay out of the type list.
    db_->exec(QStringLiteral(
        "INSERT INTO tipus (az, nev) VALUES (1,'VHS'), (2,'S-VHS'), (3,'   '), (4,NULL);"));
    boxes_.clear();
    // The handler answers Ok at once, so an error box cannot block the test. Its text is kept for
    // later checks.
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_.append(r);
        return QMessageBox::Ok;
    });
}

// Clears the handler so the next test starts without one. The table is reset first because it was
// built on *db_, and the database goes before the directory that holds its files.
void TestKazetta::cleanup()
{
    SetMessageBoxHandler({});
    vk_.reset();
    db_.reset();
    tmp_.reset();
}

// Cassettes 1..count, all 60 minutes but cassette 3 of 300, so that sorting
// by length puts cassette 3 last.
void TestKazetta::addCassettes(int count)
{
    // azonosito is the number zero-padded to five digits: 7 becomes "00007". Cassette 3 gets hossz
    // 300 and szabad 75, which is how editByKeyboardKeepsFreeTape sees "00003/75".
    for (int i = 1; i <= count; ++i)
        db_->exec(
            QStringLiteral(
                "INSERT INTO vk (vk, azonosito, hossz, szabad, megjegyzes, tipus, kolcsonadva, "
                "tipus_nev) VALUES (%1, '%2', %3, %4, 'régi', 1, 'N', 'VHS')")
                .arg(i)
                .arg(i, 5, 10, QLatin1Char('0'))
                .arg(i == 3 ? 300 : 60)
                .arg(i == 3 ? 75 : 60));
}

void TestKazetta::openVK(const QString& order)
{
    vk_ = std::make_unique<Table>(*db_, QStringLiteral("vk.DB"));
    vk_->setOrderBy(order);
    vk_->open();
}

// NULL values become "<null>", fields are joined with '|' and rows with newlines. An empty result
// is an empty string.
QString TestKazetta::dump(const QString& sql)
{
    Query q(*db_, sql);
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList values;
        for (int i = 0; i < q.fieldCount(); ++i)
            values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

bool TestKazetta::edit(bool isNew, std::function<void(Tfrm_Kazetta*)> drive)
{
    // The hook receives whatever the cast gives, so drive must be written for a Tfrm_Kazetta.
    OnModal(QStringLiteral("frm_Kazetta"),
            [drive](QWidget* w) { drive(qobject_cast<Tfrm_Kazetta*>(w)); });
    return EditCassette(*vk_, isNew, settings_);
}

// number is the expected key of the posted cassette, and azonosito is the padded number the editor
// shows when it opens.
void TestKazetta::newCassetteNumber_data()
{
    QTest::addColumn<int>("cassettes");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("azonosito");
    QTest::newRow("first cassette") << 0 << "azonosito" << true << 1 << "00001";
    QTest::newRow("after 1 to 12") << 12 << "azonosito" << true << 13 << "00013";
    // The last row shown is cassette 3: its number plus one would be taken.
    QTest::newRow("list sorted by length") << 12 << "hossz" << true << 13 << "00013";
    // Even with isNew false, an empty table yields a new cassette numbered 1.
    QTest::newRow("editing an empty list starts a new one")
        << 0 << "azonosito" << false << 1 << "00001";
}

void TestKazetta::newCassetteNumber()
{
    QFETCH(int, cassettes);
    QFETCH(QString, order);
    QFETCH(bool, isNew);
    QFETCH(int, number);
    QFETCH(QString, azonosito);
    addCassettes(cassettes);
    openVK(order);
    QString shownNumber, shownLength;
    // A new cassette opens with focus on the length and "0" in it. selectAll makes the typed "180"
    // replace that zero.
    const bool posted = edit(isNew, [&](Tfrm_Kazetta* f) {
        shownNumber = f->DBEdit1->text();
        shownLength = f->DBEdit3->text();
        QVERIFY(f->DBEdit3->hasFocus());
        f->DBEdit3->selectAll();
        QTest::keyClicks(f->DBEdit3, QStringLiteral("180"));
        QTest::keyClicks(f->ComboBox1, QStringLiteral("VHS"));
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    });
    QVERIFY(posted);
    QCOMPARE(shownNumber, azonosito);
    // The zero shown before typing is checked here, after the window has closed.
    QCOMPARE(shownLength, QStringLiteral("0"));
    QCOMPARE(vk_->state(), DataSet::State::Browse);
    QCOMPARE(vk_->recordCount(), cassettes + 1);
    QCOMPARE(vk_->value(QStringLiteral("vk")).toInt(), number);
    // A new cassette's szabad equals its hossz (180|180) and kolcsonadva is 'N'. Typing "VHS"
    // links tipus 1. megjegyzes stays NULL.
    QCOMPARE(dump(QStringLiteral("SELECT azonosito, hossz, szabad, kolcsonadva, tipus, tipus_nev, "
                                 "megjegyzes FROM vk "
                                 "WHERE vk=%1")
                      .arg(number)),
             azonosito + QStringLiteral("|180|180|N|1|VHS|<null>"));
}

// listedNextTime is the type list expected on the second opening, after the first edit has run.
void TestKazetta::typeByName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tipusNev");
    QTest::addColumn<int>("tipus");
    QTest::addColumn<QStringList>("listedNextTime");
    const QStringList known{QStringLiteral("S-VHS"), QStringLiteral("VHS")};
    // "vhs" links to the stored key 1, yet tipus_nev keeps the letters as typed.
    QTest::newRow("other letter case links the stored type") << "vhs"
                                                             << "vhs" << 1 << known;
    QTest::newRow("new type is added once")
        << "Betamax"
        << "Betamax" << 5 << QStringList{"Betamax", "S-VHS", "VHS"};
    // The typed name is 29 characters long. Both the new tipus row and tipus_nev keep only its
    // first 25.
    QTest::newRow("long name is cut to 25")
        << "Hosszú kazettatípus ékezettel"
        << "Hosszú kazettatípus ékeze" << 5
        << QStringList{"Hosszú kazettatípus ékeze", "S-VHS", "VHS"};
}

void TestKazetta::typeByName()
{
    QFETCH(QString, typed);
    QFETCH(QString, tipusNev);
    QFETCH(int, tipus);
    QFETCH(QStringList, listedNextTime);
    openVK();
    QStringList listed;
    QVERIFY(edit(true, [&](Tfrm_Kazetta* f) {
        for (int i = 0; i < f->ComboBox1->count(); ++i)
            listed << f->ComboBox1->itemText(i);
        QCOMPARE(f->ComboBox1->currentText(), QString());
        TypeText(f->ComboBox1, typed);
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    QCOMPARE(listed, (QStringList{"S-VHS", "VHS"})); // blank names are left out
    QCOMPARE(dump(QStringLiteral("SELECT tipus, tipus_nev FROM vk")),
             QStringLiteral("%1|%2").arg(tipus).arg(tipusNev));
    // A new type adds a fifth tipus row. Linking an existing one leaves the count at 4.
    QCOMPARE(dump(QStringLiteral("SELECT count(*) FROM tipus")),
             QString::number(tipus == 5 ? 5 : 4));

    QString shownAgain;
    listed.clear();
    // Reopens the posted cassette and cancels, so edit must return false. The list must now hold
    // the new type in sorted place, and the combo must show the stored tipus_nev.
    QVERIFY(!edit(false, [&](Tfrm_Kazetta* f) {
        for (int i = 0; i < f->ComboBox1->count(); ++i)
            listed << f->ComboBox1->itemText(i);
        shownAgain = f->ComboBox1->currentText();
        QTest::mouseClick(f->Button2, Qt::LeftButton);
    }));
    QCOMPARE(listed, listedNextTime);
    QCOMPARE(shownAgain, tipusNev);
}

// Covers the keyboard path. Return leaves the length for the type combo, Enter leaves the combo
// for the memo, and Return inside the memo adds a line instead of moving on. Tab goes to the OK
// button, and Return on it posts.
void TestKazetta::editByKeyboardKeepsFreeTape()
{
    addCassettes(5);
    openVK();
    QVERIFY(vk_->locate(QStringLiteral("vk"), 3));
    QString shown;
    bool comboColoured = false;
    QVERIFY(edit(false, [&](Tfrm_Kazetta* f) {
        shown = f->DBEdit1->text() + QLatin1Char('/') + f->DBEdit4->text();
        QVERIFY(f->DBEdit3->hasFocus());
        f->DBEdit3->selectAll();
        QTest::keyClicks(f->DBEdit3, QStringLiteral("240"));
        QTest::keyClick(f->DBEdit3, Qt::Key_Return);
        QVERIFY(f->ComboBox1->hasFocus());
        comboColoured = f->ComboBox1->palette().color(QPalette::Base) == FocusColour;
        f->ComboBox1->lineEdit()->selectAll();
        QTest::keyClicks(f->ComboBox1, QStringLiteral("S-VHS"));
        // Enter here is the keypad key, unlike the Return used on the length edit.
        QTest::keyClick(f->ComboBox1, Qt::Key_Enter);
        QVERIFY(f->DBMemo1->hasFocus());
        f->DBMemo1->moveCursor(QTextCursor::End);
        QTest::keyClick(f->DBMemo1, Qt::Key_Return);
        TypeText(f->DBMemo1, QStringLiteral("új sor"));
        QTest::keyClick(f->DBMemo1, Qt::Key_Tab);
        QVERIFY(f->Button1->hasFocus());
        QTest::keyClick(f->Button1, Qt::Key_Return);
    }));
    // Cassette 3 as seeded: number 00003 and 75 minutes free of its 300.
    QCOMPARE(shown, QStringLiteral("00003/75"));
    QVERIFY(comboColoured);
    // The length edit and its free tape are one commit (the cassette has no recordings).
    QCOMPARE(dump(QStringLiteral(
                 "SELECT vk, azonosito, hossz, szabad, tipus, tipus_nev, megjegyzes FROM vk WHERE "
                 "vk=3")),
             QStringLiteral("3|00003|240|240|2|S-VHS|régi\núj sor"));
    // After posting, the table stays on the edited cassette.
    QCOMPARE(vk_->value(QStringLiteral("vk")).toInt(), 3);
}

// Each row types into an emptied length edit and checks what is stored as hossz|szabad. Letters
// and a sign inside the digits are dropped, so "1a8b0" becomes 180 and "1-5" becomes 15. An empty
// edit or a lone "-" stores NULL. Eleven nines are stored as 999999999.
void TestKazetta::lengthTakesIntegersOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // hossz|szabad of the new cassette
    QTest::newRow("letters are refused") << "1a8b0"
                                         << "180|180";
    QTest::newRow("a sign and digits") << "-15"
                                       << "-15|-15";
    QTest::newRow("a sign inside is refused") << "1-5"
                                              << "15|15";
    QTest::newRow("empty length") << ""
                                  << "<null>|<null>";
    QTest::newRow("a sign alone") << "-"
                                  << "<null>|<null>";
    QTest::newRow("too large for the field") << "99999999999"
                                             << "999999999|999999999";
}

void TestKazetta::lengthTakesIntegersOnly()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    openVK();
    QVERIFY(edit(true, [&](Tfrm_Kazetta* f) {
        f->DBEdit3->selectAll();
        // Clears the "0" a new cassette opens with, so the empty row really posts an empty edit.
        QTest::keyClick(f->DBEdit3, Qt::Key_Delete);
        QTest::keyClicks(f->DBEdit3, typed);
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    QCOMPARE(dump(QStringLiteral("SELECT hossz, szabad FROM vk")), stored);
}

void TestKazetta::cancelLeavesTheCatalogue_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<bool>("escape");
    QTest::newRow("new, Mégsem") << true << false;
    QTest::newRow("new, Esc") << true << true;
    QTest::newRow("edit, Mégsem") << false << false;
    QTest::newRow("edit, Esc") << false << true;
}

// Length, a new type name and memo text are all changed before cancelling. Both tables must match
// the snapshot afterwards, the type must not be added, and no box may appear.
void TestKazetta::cancelLeavesTheCatalogue()
{
    QFETCH(bool, isNew);
    QFETCH(bool, escape);
    addCassettes(3);
    openVK();
    // Cassette 2 is made current so that the edit rows change an existing record.
    QVERIFY(vk_->locate(QStringLiteral("vk"), 2));
    const QString before = snapshot();
    QVERIFY(!edit(isNew, [&](Tfrm_Kazetta* f) {
        f->DBEdit3->selectAll();
        QTest::keyClicks(f->DBEdit3, QStringLiteral("999"));
        TypeText(f->ComboBox1, QStringLiteral("Új típus"));
        TypeText(f->DBMemo1, QStringLiteral("más"));
        if (escape)
            QTest::keyClick(f->DBMemo1, Qt::Key_Escape);
        else
            QTest::mouseClick(f->Button2, Qt::LeftButton);
    }));
    QCOMPARE(snapshot(), before);
    QCOMPARE(vk_->state(), DataSet::State::Browse);
    QCOMPARE(vk_->recordCount(), 3);
    QCOMPARE(vk_->value(QStringLiteral("hossz")).toInt(), 60); // the table's own view is undone too
    QVERIFY(boxes_.isEmpty());
}

void TestKazetta::failedPostIsShownAndCancelled_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::newRow("new cassette") << true;
    QTest::newRow("edited cassette") << false;
}

void TestKazetta::failedPostIsShownAndCancelled()
{
    QFETCH(bool, isNew);
    addCassettes(3);
    openVK();
    QVERIFY(vk_->locate(QStringLiteral("vk"), 2));
    // The trigger refuses an INSERT for the new-cassette row and an UPDATE for the edit row.
    // Either way the post fails with the trigger's message.
    db_->exec(QStringLiteral(
                  "CREATE TRIGGER refuse_vk BEFORE %1 ON vk BEGIN SELECT RAISE(ABORT, 'A tábla "
                  "zárolva van'); END;")
                  .arg(isNew ? QStringLiteral("INSERT") : QStringLiteral("UPDATE")));
    const QString before = snapshot();
    QVERIFY(!edit(isNew, [&](Tfrm_Kazetta* f) {
        f->DBEdit3->selectAll();
        QTest::keyClicks(f->DBEdit3, QStringLiteral("999"));
        TypeText(f->ComboBox1, QStringLiteral("Új típus"));
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    // Exactly one box is expected, captioned "Hiba" and carrying the database's text. The editor
    // then closes as cancelled.
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_.first().caption, QStringLiteral("Hiba"));
    QVERIFY2(boxes_.first().text.contains(QStringLiteral("A tábla zárolva van")),
             qPrintable(boxes_.first().text));
    // Neither the cassette nor the new type it named stays behind.
    QCOMPARE(snapshot(), before);
    QCOMPARE(vk_->state(), DataSet::State::Browse);
    QCOMPARE(vk_->recordCount(), 3);
    // The table shows cassette 2's stored length again, not the typed 999.
    QCOMPARE(vk_->value(QStringLiteral("hossz")).toInt(), 60);
}

// The editor opens at (10,10) when nothing is stored. A window moved and then cancelled still
// saves its place under "frm_Kazetta".
void TestKazetta::placeIsStoredUnderItsSection()
{
    openVK();
    QPoint first;
    QVERIFY(!edit(true, [&](Tfrm_Kazetta* f) {
        first = f->pos();
        f->move(120, 80);
        QTest::mouseClick(f->Button2, Qt::LeftButton);
    }));
    QCOMPARE(first, QPoint(10, 10));
    int left = 0, top = 0;
    LoadFormPos(QStringLiteral("frm_Kazetta"), left, top);
    QCOMPARE(QPoint(left, top), QPoint(120, 80));
}

QTEST_MAIN(TestKazetta)
#include "tst_kazetta.moc"

void TestKazetta::numberClaimedAtOk_data()
{
    QTest::addColumn<bool>("otherSaves");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("notice");
    // Two cassettes exist, so the editor proposes 00003 when it opens. If another connection posts
    // a cassette before OK, that one takes 00003, this one gets 00004, and the notice text below
    // is shown once.
    QTest::newRow("nobody else") << false << "00003"
                                 << "";
    QTest::newRow("another window saved 00003 meanwhile")
        << true << "00004"
        << "A kazetta a(z) 00004 számot kapta, mert a(z) 00003 közben "
           "foglalt lett.";
}

// A second connection on the same store saves a new cassette while this
// editor is open: the number is claimed at OK, not at opening.
void TestKazetta::numberClaimedAtOk()
{
    QFETCH(bool, otherSaves);
    QFETCH(QString, number);
    QFETCH(QString, notice);
    addCassettes(2);
    openVK();
    // A second connection on the same data folder stands in for another window of the program.
    Database other;
    other.open(tmp_->filePath(QStringLiteral("data")));
    Table otherVK(other, QStringLiteral("vk"));
    otherVK.open();
    QVERIFY(edit(true, [&](Tfrm_Kazetta* f) {
        // The proposed number is read when the editor opens. It must not yet be reserved at that
        // point.
        QCOMPARE(f->DBEdit1->text(), QStringLiteral("00003"));
        if (otherSaves) {
            // Posts on the other connection while this editor is still open, between opening and
            // OK.
            catalogue::StartNewCassette(otherVK);
            catalogue::PostCassette(otherVK, {60, QStringLiteral("másik"), QStringLiteral("VHS")});
        }
        f->DBEdit3->selectAll();
        QTest::keyClicks(f->DBEdit3, QStringLiteral("180"));
        QTest::keyClicks(f->ComboBox1, QStringLiteral("VHS"));
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    // The 180-minute cassette's azonosito and vk must agree: "00004" goes with 4.
    QCOMPARE(dump(QStringLiteral("SELECT azonosito, vk, hossz, szabad FROM vk WHERE hossz=180")),
             QStringLiteral("%1|%2|180|180").arg(number).arg(number.toInt()));
    QCOMPARE(dump(QStringLiteral("SELECT count(*) FROM vk")), QString::number(otherSaves ? 4 : 3));
    QStringList infos;
    for (const MessageBoxRequest& b : std::as_const(boxes_))
        infos << b.text;
    // The notice is the only box expected, and only in the row where the number was taken.
    QCOMPARE(infos, notice.isEmpty() ? QStringList() : QStringList{notice});
    // vk_ ends on the cassette just posted, carrying the number it finally got.
    QCOMPARE(vk_->value(QStringLiteral("azonosito")).toString(), number);
}
