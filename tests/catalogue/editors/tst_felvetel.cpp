/*
 * Drives the recording editor dialog end to end. Each test opens a fresh database in a temporary
 * directory, seeds cassettes, qualities, genres and recordings, and opens the cassette and
 * recording tables linked as the main window links them. It then calls EditRecording while a modal
 * hook scripts the dialog with typed text, keys and clicks. After the dialog closes, the tests
 * read the tables back as text and compare the rows, the table state and any message boxes
 * captured by the handler set in init. Today's date is pinned so default dates are predictable,
 * and cleanup removes both hooks and tears everything down.
 */
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/table.h"
#include "catalogue/editors/frm_felvetel.h"
#include "catalogue/editors/recordeditors.h"
#include "catalogue/ui/settings.h"
#include "common/clock.h"
#include "common/messages.h"
#include "common/paths.h"
#include "common/values.h"
#include "tests/support/modaldriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The recording editor, driven through its window as a user would, on the
// main window's two tables: the recordings follow the current cassette.
class TestFelvetel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void newRecordingDefaults_data();
    void newRecordingDefaults();
    void lengthButton_data();
    void lengthButton();
    void keyboardPath_data();
    void keyboardPath();
    void enterDrawsTheFocus_data();
    void enterDrawsTheFocus();
    void remarkPageTakesTabAndSpace();
    void performers_data();
    void performers();
    void performerButtonPicksFromTheList();
    void qualityGenreAndDirectorByName();
    void emptyCounterPositionsAndDate_data();
    void emptyCounterPositionsAndDate();
    void cancelLeavesTheCatalogue_data();
    void cancelLeavesTheCatalogue();
    void failedPostIsShownAndCancelled_data();
    void failedPostIsShownAndCancelled();
    void noCassetteNoEditor();
    void speedAndFlags();
    void trackClaimedAtOk_data();
    void trackClaimedAtOk();

private:
    // Passed to every EditRecording call; init empties its values before each test.
    Settings settings_;
    void openAt(int cassette, const QString& order = QStringLiteral("felvetel"));
    QString dump(const QString& sql);
    QString snapshot();
    bool edit(bool isNew, std::function<void(Tfrm_Felvetel*)> drive);

    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<Table> vk_;
    std::unique_ptr<Table> felv_;
    // Every message box raised during a test, in order; the handler answers each one with Ok.
    QList<MessageBoxRequest> boxes_;
    // Pinned as the current date in init; new recordings default to it.
    const QDate today_{2024, 3, 15};
};

void TestFelvetel::init()
{
    tmp_ = std::make_unique<QTemporaryDir>();
    // Program and home folders are created inside the temporary directory, so each test starts
    // from its own folders.
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")), tmp_->filePath(QStringLiteral("home")));
    // Empty settings, so no stored preference from an earlier test carries over.
    settings_.setValues({});
    // Fixes the clock at 2024-03-15, which the default date checks rely on.
    SetToday(today_);
    db_ = std::make_unique<Database>();
    db_->open(tmp_->filePath(QStringLiteral("data")));
    // Cassette 1 holds tracks 1 to 3, the last ending at 01:30; cassette 2 is empty.
    db_->exec(QStringLiteral(
        "INSERT INTO vk (vk, azonosito, hossz, szabad, kolcsonadva) VALUES (1,'00001',180,90,'N'), "
        "(2,'00002',120,120,'N'), (3,'00003',60,60,'N');"
        "INSERT INTO minoseg (az, nev) VALUES (1,'VHS HQ'), (2,'  '), (3,NULL);"
        "INSERT INTO mufaj (az, nev) VALUES (1,'Vígjáték'), (2,'Dráma');"
        "INSERT INTO felvetel (vk, felvetel, cim, hossz, szamlalo_tol, szamlalo_ig, minoseg, "
        "mufaj, rendezte, "
        "datum) VALUES "
        "(1,1,'Zorró',45,'00:00:00','00:45:00',1,1,'Kovács','2020-01-02'),"
        "(1,2,'Alfa',15,'00:45:00','01:00:00',1,2,'','2020-01-03'),"
        "(1,3,'Béta',30,'01:00:00','01:30:00',NULL,NULL,'Kovács','2020-01-04'),"
        "(3,1,'Más',10,'00:00:00','00:09:00',1,1,'Alföldi',NULL),"
        "(3,2,'Más',10,'00:09:00','00:18:00',1,1,NULL,NULL);"));
    // Boxes are recorded rather than shown, so no test blocks on one, and caption and text can be
    // checked afterwards.
    boxes_.clear();
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_.append(r);
        return QMessageBox::Ok;
    });
}

void TestFelvetel::cleanup()
{
    SetMessageBoxHandler({});
    SetToday(QDate());
    // The tables were built on the database and go first; the database is closed before its
    // directory is removed.
    felv_.reset();
    vk_.reset();
    db_.reset();
    tmp_.reset();
}

// The two tables as the main window keeps them: the recordings filtered to
// the current cassette whenever it moves.
void TestFelvetel::openAt(int cassette, const QString& order)
{
    vk_ = std::make_unique<Table>(*db_, QStringLiteral("vk.DB"));
    felv_ = std::make_unique<Table>(*db_, QStringLiteral("felvetel.DB"));
    vk_->setOrderBy(QStringLiteral("azonosito"));
    felv_->setOrderBy(order);
    // Each move of the cassette table refilters the recordings to its vk; with no current cassette
    // NullToInt yields 0, which no seeded recording has.
    connect(vk_.get(), &DataSet::afterScroll, felv_.get(), [this] {
        felv_->setFilter({QStringLiteral("vk"), NullToInt(vk_->value(QStringLiteral("vk")), 0)});
    });
    vk_->open();
    felv_->open();
    // A cassette of 0 skips the locate and leaves the cassette table wherever open put it.
    if (cassette > 0)
        QVERIFY(vk_->locate(QStringLiteral("vk"), cassette));
}

// Runs a query and renders it as text: rows joined by newlines, fields by '|', NULL as <null> and
// times as HH:mm:ss. Expectations can then be plain strings; for example, selecting cim and hossz
// of cassette 1, track 1 gives Zorró|45.
QString TestFelvetel::dump(const QString& sql)
{
    Query q(*db_, sql);
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList values;
        for (int i = 0; i < q.fieldCount(); ++i) {
            const QVariant v = q.value(i);
            values << (v.isNull() ? QStringLiteral("<null>")
                       : v.typeId() == QMetaType::QTime
                           ? v.toTime().toString(QStringLiteral("HH:mm:ss"))
                           : v.toString());
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

// Renders recordings, qualities and genres in key order, separated by -- lines; tests compare it
// before and after an edit to prove that a cancelled or failed edit changed nothing.
QString TestFelvetel::snapshot()
{
    return dump(QStringLiteral("SELECT * FROM felvetel ORDER BY vk, felvetel")) +
           QStringLiteral("\n--\n") + dump(QStringLiteral("SELECT * FROM minoseg ORDER BY az")) +
           QStringLiteral("\n--\n") + dump(QStringLiteral("SELECT * FROM mufaj ORDER BY az"));
}

// Registers drive to run on the dialog named frm_Felvetel once it is shown modally, then opens the
// editor; the result is EditRecording's answer, false for a cancelled or failed edit in these
// tests.
bool TestFelvetel::edit(bool isNew, std::function<void(Tfrm_Felvetel*)> drive)
{
    OnModal(QStringLiteral("frm_Felvetel"),
            [drive](QWidget* w) { drive(qobject_cast<Tfrm_Felvetel*>(w)); });
    return EditRecording(*vk_, *felv_, isNew, settings_);
}

void TestFelvetel::newRecordingDefaults_data()
{
    QTest::addColumn<int>("cassette");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<int>("track");
    QTest::addColumn<QTime>("start");
    // Cassette 2 has no recordings, so the new track is 01 from 00:00; the tracks of cassette 1
    // end at 01:30, so track 4 starts there.
    QTest::newRow("first recording of a cassette") << 2 << "felvetel" << true << 1 << QTime(0, 0);
    QTest::newRow("after track 3 ending at 01:30") << 1 << "felvetel" << true << 4 << QTime(1, 30);
    // Sorted by title the last row shown is track 1, ending at 00:45.
    QTest::newRow("list sorted by title") << 1 << "cim" << true << 4 << QTime(1, 30);
    // Asking to edit on a cassette with no recordings still proposes a new track 01 at 00:00.
    QTest::newRow("editing an empty list starts a new one")
        << 2 << "felvetel" << false << 1 << QTime(0, 0);
}

void TestFelvetel::newRecordingDefaults()
{
    QFETCH(int, cassette);
    QFETCH(QString, order);
    QFETCH(bool, isNew);
    QFETCH(int, track);
    QFETCH(QTime, start);
    openAt(cassette, order);
    // Counted before the edit, to prove exactly one row is added.
    const int before = felv_->recordCount();
    QStringList shown;
    bool enterMoved = false;
    QVERIFY(edit(isNew, [&](Tfrm_Felvetel* f) {
        // Collects the values the dialog opens with: track number, start and end counters, length,
        // date and title.
        shown << f->DBEdit1->text() << f->DateTimePicker1->time().toString(QStringLiteral("HH:mm"))
              << f->DateTimePicker2->time().toString(QStringLiteral("HH:mm")) << f->DBEdit4->text()
              << f->DateTimePicker3->date().toString(Qt::ISODate) << f->DBEdit2->text();
        QCOMPARE(f->PageControl1->currentIndex(), 0);
        // On opening, the title field has the focus and the first page is shown.
        QVERIFY(f->DBEdit2->hasFocus());
        TypeText(f->DBEdit2, QStringLiteral("Új film"));
        // Enter leaves the title; where the focus lands is checked after the dialog closes.
        QTest::keyClick(f->DBEdit2, Qt::Key_Return);
        enterMoved = f->DateTimePicker1->hasFocus();
        TypeText(f->ComboBox1, QStringLiteral("VHS HQ"));
        TypeText(f->ComboBox2, QStringLiteral("Dráma"));
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    // The track is shown with two digits, so 4 becomes 04.
    QCOMPARE(shown, (QStringList{QStringLiteral("%1").arg(track, 2, 10, QLatin1Char('0')),
                                 start.toString(QStringLiteral("HH:mm")), "00:00", "0",
                                 "2024-03-15", ""}));
    QVERIFY(enterMoved);
    // The stored row keeps the defaults (length 0, end 00:00:00, today's date), and the typed
    // names resolve to quality 1 and genre 2.
    QCOMPARE(
        dump(
            QStringLiteral(
                "SELECT cim, hossz, szamlalo_tol, szamlalo_ig, datum, minoseg, mufaj FROM felvetel "
                "WHERE vk=%1 AND felvetel=%2")
                .arg(cassette)
                .arg(track)),
        QStringLiteral("Új film|0|%1|00:00:00|2024-03-15|1|2").arg(start.toString(Qt::ISODate)));
    // After the save the table is back in browse mode, on the new track, with the genre name
    // looked up.
    QCOMPARE(felv_->state(), DataSet::State::Browse);
    QCOMPARE(felv_->recordCount(), before + 1);
    QCOMPARE(felv_->value(QStringLiteral("felvetel")).toInt(), track);
    QCOMPARE(felv_->value(QStringLiteral("mufaj_nev")).toString(), QStringLiteral("Dráma"));
}

void TestFelvetel::lengthButton_data()
{
    QTest::addColumn<QTime>("from");
    QTest::addColumn<QTime>("to");
    QTest::addColumn<int>("length");
    // Length is counted inclusively in minutes: 10 to 40 gives 40 − 10 + 1 = 31.
    QTest::newRow("00:10 to 00:40") << QTime(0, 10) << QTime(0, 40) << 31;
    QTest::newRow("00:00 to 00:44") << QTime(0, 0) << QTime(0, 44) << 45;
    QTest::newRow("one hour") << QTime(1, 0) << QTime(2, 0) << 61;
    // The order of the two positions does not matter: from 40 back to 10 is also 31.
    QTest::newRow("end before start") << QTime(0, 40) << QTime(0, 10) << 31;
    // Equal positions still give one minute.
    QTest::newRow("same position") << QTime(0, 5) << QTime(0, 5) << 1;
}

void TestFelvetel::lengthButton()
{
    QFETCH(QTime, from);
    QFETCH(QTime, to);
    QFETCH(int, length);
    openAt(2);
    QString shown;
    bool focused = false;
    QVERIFY(edit(true, [&](Tfrm_Felvetel* f) {
        f->DateTimePicker1->setTime(from);
        f->DateTimePicker2->setTime(to);
        // BitBtn5 fills the length from the two counters and must leave the focus on the length
        // field.
        QTest::mouseClick(f->BitBtn5, Qt::LeftButton);
        shown = f->DBEdit4->text();
        focused = f->DBEdit4->hasFocus();
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    QCOMPARE(shown, QString::number(length));
    QVERIFY(focused);
    // The computed length and both counters are saved as they stood.
    QCOMPARE(
        dump(QStringLiteral("SELECT hossz, szamlalo_tol, szamlalo_ig FROM felvetel WHERE vk=2")),
        QStringLiteral("%1|%2|%3")
            .arg(length)
            .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
}

// Keys as a user types them: "<Enter>" and "<Tab>" are those keys, anything
// else is typed into whichever control has the focus at that moment.
void TestFelvetel::keyboardPath_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("stored"); // cim|hossz|quality|genre|rendezte|szereplok
    // In this row the length field receives the 45 after four Enters, as the stored length shows;
    // fields never reached stay empty or NULL.
    QTest::newRow("Enter past the length button")
        << QStringList{"Dal", "<Enter>", "<Enter>", "<Enter>", "<Enter>", "45", "<Enter>"}
        << "Dal|45|<null>||<null>|<null>";
    // "VHS" is completed to the listed "VHS HQ", as the list offers it.
    QTest::newRow("every field by Enter, OK by Enter")
        << QStringList{"Őszi Ének", "<Enter>", "<Enter>",   "<Enter>", "<Enter>", "90",
                       "<Enter>",   "<Enter>", "VHS",       "<Enter>", "Dráma",   "<Enter>",
                       "Ábel Úr",   "<Enter>", "Éva, Ödön", "<Enter>", "<Enter>", "<Enter>"}
        << "Őszi Ének|90|VHS HQ|Dráma|Ábel Úr|Éva, Ödön";
}

void TestFelvetel::keyboardPath()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, stored);
    openAt(2);
    const bool accepted = edit(true, [&](Tfrm_Felvetel* f) {
        for (const QString& k : keys) {
            // Keys go to whatever holds the focus at that moment, never to a named field, so each
            // row follows the dialog's real focus order; the focus must stay inside the dialog.
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus && focus->window() == f);
            if (k == QLatin1String("<Enter>"))
                QTest::keyClick(focus, Qt::Key_Return);
            else if (k == QLatin1String("<Tab>"))
                QTest::keyClick(focus, Qt::Key_Tab);
            else
                TypeText(focus, k);
            // Once an Enter has accepted the dialog, no more keys are sent; otherwise OK is
            // clicked after the last key.
            if (!f->isVisible())
                return;
        }
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    });
    QVERIFY(accepted);
    // The newest recording of cassette 2, with quality and genre shown by name through the joins.
    QCOMPARE(dump(QStringLiteral(
                 "SELECT cim, f.hossz, q.nev, g.nev, rendezte, szereplok FROM felvetel f "
                 "LEFT JOIN minoseg q ON q.az=f.minoseg LEFT JOIN mufaj g ON g.az=f.mufaj "
                 "WHERE vk=2 ORDER BY felvetel DESC LIMIT 1")),
             stored);
}

void TestFelvetel::enterDrawsTheFocus_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("length button") << "BitBtn5";
    QTest::newRow("OK") << "Button1";
}

// Enter moves the focus on; the control it lands on shows a focus mark, so
// that the user sees what the next Enter will press.
void TestFelvetel::enterDrawsTheFocus()
{
    QFETCH(QString, target);
    openAt(2);
    edit(true, [&](Tfrm_Felvetel* f) {
        auto* goal = f->findChild<QWidget*>(target);
        QVERIFY(goal);
        TypeText(QApplication::focusWidget(), QStringLiteral("Dal"));
        // Enter is pressed up to 15 times until the target is reached; the bound stops a focus
        // chain that never reaches it, and the comparison below then fails.
        for (int i = 0; i < 15 && QApplication::focusWidget() != goal; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), goal);
        // Qt styles draw focus frames only once keyboard focus movement has set this attribute on
        // the window.
        QVERIFY(f->testAttribute(Qt::WA_KeyboardFocusChange));
        // The target is captured while focused and again after the focus moves away; the two
        // pictures must differ.
        const QImage focused = goal->grab().toImage();
        f->DBEdit2->setFocus();
        QCoreApplication::processEvents();
        QVERIFY2(goal->grab().toImage() != focused, "the focused control looks the same");
        // Closed without saving, since only the focus drawing is under test.
        f->reject();
    });
}

// On the remark page Tab from the tab bar goes into the remark box, and what
// is typed there (a space too) stays there.
void TestFelvetel::remarkPageTakesTabAndSpace()
{
    openAt(2);
    const bool accepted = edit(true, [&](Tfrm_Felvetel* f) {
        TypeText(QApplication::focusWidget(), QStringLiteral("Dal"));
        QTabBar* tabs = f->PageControl1->tabBar();
        // The tab bar gets the focus as if reached by Tab, and Right switches to the second page.
        tabs->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(f->PageControl1->currentIndex(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f->DBMemo1);
        TypeText(QApplication::focusWidget(), QStringLiteral("Ő ősz."));
        // The dialog is still open: neither the space nor the dot pressed a button.
        QVERIFY(f->isVisible());
        QCOMPARE(f->DBMemo1->toPlainText(), QStringLiteral("Ő ősz."));
        // Then the buttons, OK first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f->Button1);
        // Enter on the focused OK accepts the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QVERIFY(accepted);
    QCOMPARE(dump(QStringLiteral("SELECT cim, megjegyzes FROM felvetel WHERE vk=2")),
             QStringLiteral("Dal|Ő ősz."));
}

void TestFelvetel::performers_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<bool>("clearFirst");
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<QString>("stored");
    // 250 characters plus ", " leave room for three more: 250 + 2 + 3 = 255, so only "Nag" of the
    // name survives.
    const QString long250(250, QLatin1Char('x'));
    QTest::newRow("two names into empty performers")
        << "" << false << QStringList{"Kovács Béla", "Nagy Éva"} << "Kovács Béla, Nagy Éva";
    QTest::newRow("after the names already there")
        << "Kiss Ádám" << false << QStringList{"Nagy Éva"} << "Kiss Ádám, Nagy Éva";
    // An empty pick stands for closing the list without choosing, and leaves the field as it was.
    QTest::newRow("list closed without a pick")
        << "Kiss Ádám" << false << QStringList{""} << "Kiss Ádám";
    QTest::newRow("cut at 255 characters")
        << long250 << false << QStringList{"Nagy Éva"} << long250 + ", Nag";
    // BitBtn4 empties the field, so the next pick starts with no leading separator.
    QTest::newRow("cleared, then picked")
        << "Kiss Ádám" << true << QStringList{"Nagy Éva"} << "Nagy Éva";
    QTest::newRow("cleared") << "Kiss Ádám" << true << QStringList{} << "";
}

void TestFelvetel::performers()
{
    QFETCH(QString, initial);
    QFETCH(bool, clearFirst);
    QFETCH(QStringList, picks);
    QFETCH(QString, stored);
    // The seeded field is NULL; a starting value is written only when the row gives one.
    if (!initial.isEmpty())
        db_->exec(QStringLiteral("UPDATE felvetel SET szereplok='%1' WHERE vk=1 AND felvetel=1")
                      .arg(initial));
    openAt(1);
    QVERIFY(edit(false, [&](Tfrm_Felvetel* f) {
        QCOMPARE(f->DBEdit9->text(), initial);
        // Replaces the list dialog: each click on BitBtn3 takes the next scripted name, so the
        // loop below clicks once per pick.
        f->PickPerformer = [&picks] { return picks.takeFirst(); };
        if (clearFirst)
            QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
        while (!picks.isEmpty())
            QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    // Where both initial and stored are empty the field was never touched and reads back as NULL,
    // not as empty text.
    QCOMPARE(dump(QStringLiteral("SELECT szereplok FROM felvetel WHERE vk=1 AND felvetel=1")),
             stored.isEmpty() && initial.isEmpty() ? QStringLiteral("<null>") : stored);
}

void TestFelvetel::performerButtonPicksFromTheList()
{
    db_->exec(QStringLiteral(
        "INSERT INTO szereplo (nev) VALUES ('Nagy Éva'), ('Kovács Béla'), ('Zsoldos Ági');"));
    openAt(1);
    QString shown;
    QVERIFY(edit(false, [&](Tfrm_Felvetel* f) {
        for (const QString& typed : {QStringLiteral("kov"), QStringLiteral("nagy")}) {
            // Each click on BitBtn3 opens the list dialog frm_Torzs; the hook types a fragment
            // into its search box and confirms with Enter.
            OnModal(QStringLiteral("frm_Torzs"), [typed](QWidget* list) {
                auto* search = list->findChild<QLineEdit*>(QStringLiteral("Edit1"));
                QVERIFY(search);
                QTest::mouseClick(search, Qt::LeftButton);
                TypeText(search, typed);
                QTest::keyClick(search, Qt::Key_Return);
            });
            QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
        }
        shown = f->DBEdit9->text();
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    // Lower-case fragments find the stored names, and the second pick is appended after a comma.
    QCOMPARE(shown, QStringLiteral("Kovács Béla, Nagy Éva"));
    QCOMPARE(dump(QStringLiteral("SELECT szereplok FROM felvetel WHERE vk=1 AND felvetel=1")),
             shown);
}

void TestFelvetel::qualityGenreAndDirectorByName()
{
    openAt(1);
    // Track 2 has quality 1, genre 2 and an empty director.
    QVERIFY(felv_->locate(QStringLiteral("felvetel"), 2));
    QList<QStringList> lists;
    QStringList texts;
    QVERIFY(edit(false, [&](Tfrm_Felvetel* f) {
        for (QComboBox* c : {f->ComboBox1, f->ComboBox2, f->DBComboBox1}) {
            QStringList items;
            for (int i = 0; i < c->count(); ++i)
                items << c->itemText(i);
            lists << items;
            texts << c->currentText();
        }
        // Selecting the whole text first makes the typing replace the current name.
        f->ComboBox1->lineEdit()->selectAll();
        // Typed in a different case, this name must reuse the stored quality 1 rather than add a
        // new one.
        TypeText(f->ComboBox1, QStringLiteral("vhs hq"));
        f->ComboBox2->lineEdit()->selectAll();
        // An unknown genre name is added to the genre table as id 3 and used for the recording.
        TypeText(f->ComboBox2, QStringLiteral("Dokumentum"));
        TypeText(f->DBComboBox1, QStringLiteral("Őry Ű"));
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    // Blank names are not offered; the directors come once each, empty ones left out.
    QCOMPARE(lists, (QList<QStringList>{{"VHS HQ"}, {"Dráma", "Vígjáték"}, {"Alföldi", "Kovács"}}));
    // The empty director of track 2 shows as empty text.
    QCOMPARE(texts, (QStringList{"VHS HQ", "Dráma", ""}));
    QCOMPARE(dump(QStringLiteral(
                 "SELECT minoseg, mufaj, rendezte FROM felvetel WHERE vk=1 AND felvetel=2")),
             QStringLiteral("1|3|Őry Ű"));
    // Still three qualities, because the lower-case name reused row 1.
    QCOMPARE(dump(QStringLiteral("SELECT count(*) FROM minoseg")), QStringLiteral("3"));
    QCOMPARE(dump(QStringLiteral("SELECT az, nev FROM mufaj WHERE az=3")),
             QStringLiteral("3|Dokumentum"));
    // The list shows the quality as stored, not as typed.
    QCOMPARE(felv_->value(QStringLiteral("minoseg_nev")).toString(), QStringLiteral("VHS HQ"));
    QCOMPARE(felv_->value(QStringLiteral("mufaj_nev")).toString(), QStringLiteral("Dokumentum"));
}

void TestFelvetel::speedAndFlags()
{
    openAt(1);
    QVERIFY(felv_->locate(QStringLiteral("felvetel"), 1));
    QStringList shown;
    // By keys alone: from the length on to the speed, "L" picks LP; Space
    // ticks the boxes reached from the date.
    QVERIFY(edit(false, [&](Tfrm_Felvetel* f) {
        // Track 1 has no characteristics row, so the speed shows SP.
        shown << f->ComboBox3->currentText();
        f->DBEdit4->setFocus();
        QTest::keyClick(f->DBEdit4, Qt::Key_Tab);
        QVERIFY(f->ComboBox3->hasFocus());
        QTest::keyClick(f->ComboBox3, Qt::Key_L);
        f->DateTimePicker3->setFocus();
        QTest::keyClick(f->DateTimePicker3, Qt::Key_Return);
        QVERIFY(f->CheckBox1->hasFocus());
        QTest::keyClick(f->CheckBox1, Qt::Key_Tab);
        QVERIFY(f->CheckBox2->hasFocus());
        QTest::keyClick(f->CheckBox2, Qt::Key_Space);
        QTest::keyClick(f->CheckBox2, Qt::Key_Tab);
        QTest::keyClick(f->CheckBox3, Qt::Key_Space);
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    // The characteristics row for cassette 1, track 1 holds LP and the three boxes in order:
    // CheckBox1 clear, the other two ticked.
    QCOMPARE(dump(QStringLiteral("SELECT * FROM felvetel_jellemzo")),
             QStringLiteral("1|1|LP|0|1|1"));
    // 45 minutes at LP take 23 of tape: the free tape follows in the same save.
    QCOMPARE(dump(QStringLiteral("SELECT szabad FROM vk WHERE vk=1")),
             QString::number(180 - 23 - 15 - 30));

    // Shown again as stored; back to SP without flags leaves no row behind.
    QVERIFY(edit(false, [&](Tfrm_Felvetel* f) {
        // The boxes are read as a bit sum of 1, 2 and 4, so ticks on the second and third give 6.
        shown << f->ComboBox3->currentText()
              << QString::number(f->CheckBox1->isChecked() + 2 * f->CheckBox2->isChecked() +
                                 4 * f->CheckBox3->isChecked());
        f->ComboBox3->setCurrentIndex(0);
        f->CheckBox2->setChecked(false);
        f->CheckBox3->setChecked(false);
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    QCOMPARE(shown, (QStringList{"SP", "LP", "6"}));
    // SP with every box clear stores no row, and the 45 minutes count in full again: 180 − 45 − 15
    // − 30 = 90.
    QCOMPARE(dump(QStringLiteral("SELECT count(*) FROM felvetel_jellemzo")), QStringLiteral("0"));
    QCOMPARE(dump(QStringLiteral("SELECT szabad FROM vk WHERE vk=1")), QStringLiteral("90"));

    // A new recording starts at SP with no flag, whatever a removed track left.
    db_->exec(QStringLiteral("INSERT INTO felvetel_jellemzo (vk, felvetel, sebesseg, vedett) "
                             "VALUES (1, 4, 'EP', 1)"));
    // The leftover row for track 4 does not show in the new recording, and saving removes it.
    QVERIFY(edit(true, [&](Tfrm_Felvetel* f) {
        shown << f->ComboBox3->currentText() << QString::number(f->CheckBox1->isChecked());
        TypeText(f->DBEdit2, QStringLiteral("Új"));
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    // The first three entries belong to the two earlier edits.
    QCOMPARE(shown.mid(3), (QStringList{"SP", "0"}));
    QCOMPARE(dump(QStringLiteral("SELECT count(*) FROM felvetel_jellemzo")), QStringLiteral("0"));
}

void TestFelvetel::emptyCounterPositionsAndDate_data()
{
    QTest::addColumn<bool>("setDate");
    QTest::addColumn<QString>("stored");
    QTest::newRow("date left alone stays empty") << false << "00:00:00|00:00:00|<null>";
    QTest::newRow("date set by the user") << true << "00:00:00|00:00:00|2001-02-03";
}

void TestFelvetel::emptyCounterPositionsAndDate()
{
    QFETCH(bool, setDate);
    QFETCH(QString, stored);
    // Clears the counters and the date of track 3.
    db_->exec(QStringLiteral(
        "UPDATE felvetel SET szamlalo_tol=NULL, szamlalo_ig=NULL, datum=NULL WHERE vk=1 AND "
        "felvetel=3"));
    openAt(1);
    QVERIFY(felv_->locate(QStringLiteral("felvetel"), 3));
    QStringList shown;
    QVERIFY(edit(false, [&](Tfrm_Felvetel* f) {
        shown << f->DateTimePicker1->text() << f->DateTimePicker2->text()
              << f->DateTimePicker3->date().toString(Qt::ISODate);
        if (setDate)
            f->DateTimePicker3->setDate(QDate(2001, 2, 3));
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    // Empty counters show as 00:00 and an empty date shows today, yet only a date the user set is
    // written back; the counters are saved as zero times.
    QCOMPARE(shown, (QStringList{"00:00", "00:00", "2024-03-15"}));
    QCOMPARE(
        dump(QStringLiteral(
            "SELECT szamlalo_tol, szamlalo_ig, datum FROM felvetel WHERE vk=1 AND felvetel=3")),
        stored);
}

void TestFelvetel::cancelLeavesTheCatalogue_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<bool>("escape");
    QTest::newRow("new, Mégsem") << true << false;
    QTest::newRow("new, Esc") << true << true;
    QTest::newRow("edit, Mégsem") << false << false;
    QTest::newRow("edit, Esc") << false << true;
}

void TestFelvetel::cancelLeavesTheCatalogue()
{
    QFETCH(bool, isNew);
    QFETCH(bool, escape);
    db_->exec(QStringLiteral(
        "UPDATE felvetel SET szereplok='Kiss Ádám, Nagy Éva' WHERE vk=1 AND felvetel=1"));
    openAt(1);
    const QString before = snapshot();
    QVERIFY(!edit(isNew, [&](Tfrm_Felvetel* f) {
        // Clearing the performers, then typing a title, a new quality and a remark, changes every
        // kind of field before the dialog is dismissed.
        QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
        QCOMPARE(f->DBEdit9->text(), QString());
        TypeText(f->DBEdit2, QStringLiteral("más cím"));
        TypeText(f->ComboBox1, QStringLiteral("Új minőség"));
        f->PageControl1->setCurrentIndex(1);
        TypeText(f->DBMemo1, QStringLiteral("megjegyzés"));
        if (escape)
            QTest::keyClick(f->DBMemo1, Qt::Key_Escape);
        else
            QTest::mouseClick(f->Button2, Qt::LeftButton);
    }));
    // No row of recordings, qualities or genres changed, so the unknown quality was not added
    // either.
    QCOMPARE(snapshot(), before);
    QCOMPARE(felv_->state(), DataSet::State::Browse);
    // Still the three tracks of cassette 1, so a cancelled new recording left no row in the table.
    QCOMPARE(felv_->recordCount(), 3);
    QCOMPARE(felv_->value(QStringLiteral("szereplok")).toString(),
             QStringLiteral("Kiss Ádám, Nagy Éva"));
    // Cancelling raises no message box.
    QVERIFY(boxes_.isEmpty());
}

void TestFelvetel::failedPostIsShownAndCancelled_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::newRow("new recording") << true;
    QTest::newRow("edited recording") << false;
}

void TestFelvetel::failedPostIsShownAndCancelled()
{
    QFETCH(bool, isNew);
    openAt(1);
    // A trigger refuses the insert or update matching the case, so only the save itself fails.
    db_->exec(QStringLiteral(
                  "CREATE TRIGGER refuse_felvetel BEFORE %1 ON felvetel BEGIN SELECT RAISE(ABORT, "
                  "'A tábla zárolva van'); END;")
                  .arg(isNew ? QStringLiteral("INSERT") : QStringLiteral("UPDATE")));
    const QString before = snapshot();
    QVERIFY(!edit(isNew, [&](Tfrm_Felvetel* f) {
        TypeText(f->DBEdit2, QStringLiteral("más cím"));
        TypeText(f->ComboBox1, QStringLiteral("Új minőség"));
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    // Exactly one error box, captioned Hiba, carrying the database's message.
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_.first().caption, QStringLiteral("Hiba"));
    QVERIFY2(boxes_.first().text.contains(QStringLiteral("A tábla zárolva van")),
             qPrintable(boxes_.first().text));
    // Neither the recording nor the new quality it named stays behind.
    QCOMPARE(snapshot(), before);
    QCOMPARE(felv_->state(), DataSet::State::Browse);
    QCOMPARE(felv_->recordCount(), 3);
    // The table is back on the first track in track order.
    QCOMPARE(felv_->value(QStringLiteral("cim")).toString(), QStringLiteral("Zorró"));
}

void TestFelvetel::noCassetteNoEditor()
{
    // With no cassette at all, the editor must refuse before showing anything.
    db_->exec(QStringLiteral("DELETE FROM felvetel; DELETE FROM vk;"));
    openAt(0);
    bool opened = false;
    // If a dialog opened modally, this timer would fire inside its event loop, note it and close
    // it; if none opens, it fires at the processEvents below instead.
    QTimer::singleShot(0, [&opened] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    QVERIFY(!EditRecording(*vk_, *felv_, true, settings_));
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_.first().caption, QStringLiteral("Hiba"));
    // The refusal is reported as an error box with this text.
    QCOMPARE(boxes_.first().text, QStringLiteral("Kazetta azonosító hiányzik"));
    QCOMPARE(felv_->state(), DataSet::State::Browse);
    QCOMPARE(dump(QStringLiteral("SELECT count(*) FROM felvetel")), QStringLiteral("0"));
}

QTEST_MAIN(TestFelvetel)
#include "tst_felvetel.moc"

void TestFelvetel::trackClaimedAtOk_data()
{
    QTest::addColumn<bool>("otherSaves");
    QTest::addColumn<int>("track");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("free");
    QTest::addColumn<QString>("notice");
    // With no other save, the new 25-minute track is 4 from 01:30, and the free tape falls from 90
    // to 65.
    QTest::newRow("nobody else") << false << 4 << "01:30:00" << 65 << "";
    // When the other connection first saves a 20-minute track 4 from 01:30 to 01:50, this one
    // becomes 5 from 01:50, the free tape is 90 − 20 − 25 = 45, and an info box gives the reason.
    QTest::newRow("another window saved track 4 meanwhile")
        << true << 5 << "01:50:00" << 45
        << "A felvétel a(z) 5. sorszámot kapta, mert a(z) 4. közben foglalt lett.";
}

// A second connection on the same store saves a recording of the cassette
// while this editor is open: the track is claimed at OK, not at opening.
void TestFelvetel::trackClaimedAtOk()
{
    QFETCH(bool, otherSaves);
    QFETCH(int, track);
    QFETCH(QString, start);
    QFETCH(int, free);
    QFETCH(QString, notice);
    openAt(1);
    // A separate connection to the same data file plays the other window.
    Database other;
    other.open(tmp_->filePath(QStringLiteral("data")));
    Table otherFelv(other, QStringLiteral("felvetel"));
    otherFelv.open();
    QVERIFY(edit(true, [&](Tfrm_Felvetel* f) {
        // Opening already proposes 04, before the other save happens.
        QCOMPARE(f->DBEdit1->text(), QStringLiteral("04"));
        if (otherSaves) {
            // The other connection posts its recording while this dialog is still open.
            catalogue::StartNewRecording(otherFelv, 1);
            catalogue::RecordingInput in;
            in.cim = QStringLiteral("Másik ablak");
            in.hossz = 20;
            in.start = QTime(1, 30);
            in.end = QTime(1, 50);
            catalogue::PostRecording(otherFelv, in);
        }
        TypeText(f->DBEdit2, QStringLiteral("Új film"));
        // Selecting first makes 25 replace the default length of 0.
        f->DBEdit4->selectAll();
        TypeText(f->DBEdit4, QStringLiteral("25"));
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    }));
    QCOMPARE(dump(QStringLiteral("SELECT felvetel, szamlalo_tol FROM felvetel "
                                 "WHERE vk=1 AND cim='Új film'")),
             QStringLiteral("%1|%2").arg(track).arg(start));
    QCOMPARE(dump(QStringLiteral("SELECT count(*) FROM felvetel WHERE vk=1")),
             QString::number(otherSaves ? 5 : 4));
    QCOMPARE(dump(QStringLiteral("SELECT szabad FROM vk WHERE vk=1")), QString::number(free));
    QStringList infos;
    for (const MessageBoxRequest& b : std::as_const(boxes_))
        infos << b.text;
    // The renumbering notice is the only box, and it appears only when renumbering happened.
    QCOMPARE(infos, notice.isEmpty() ? QStringList() : QStringList{notice});
    // The recording table ends on the track actually saved.
    QCOMPARE(felv_->value(QStringLiteral("felvetel")).toInt(), track);
}
