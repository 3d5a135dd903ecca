/*
 * Tests the main window's catalogue-changing commands against a data folder seeded afresh for each
 * test. init installs a message-box handler that records every box and answers boxes offering Yes
 * with answer_, fixes today's date, runs the startup step into a temporary folder, seeds three
 * cassettes and four recordings, then builds and shows the window. cleanup undoes these steps.
 * Each test fires the window's named actions and reads back the current rows of TblVK and
 * TblFelvetel, the recorded boxes, or the database directly. Input dialogs are answered either by
 * answerInput, queued before the action that opens the dialog, or by an OnModal callback.
 */
#include "catalogue/data/loans.h"
#include "catalogue/data/query.h"
#include "catalogue/main/frm_main.h"
#include "catalogue/ui/mainlists.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/clock.h"
#include "common/messages.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QDateEdit>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The main window's commands that change the catalogue, answered through the
// message-box seam and the input dialog's own widgets.
class TestOperationsMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void freeTapeFollowsRecordings();
    void deletingRenumbersWhateverTheOrder();
    void deletingTheLastCassetteEmptiesBothLists();
    void lendAndTakeBack();
    void lendingWithAnEmptyName();
    void emptyFlagCanBeLentAndTakenBack();
    void lendOffersNamesAndDueDate();
    void startupNoticeOnlyWhenOverdue();
    void emptyListsDoNothing();

private:
    // Shared with every window the fixture builds, so a change made through it, such as LoanDays,
    // reaches the next dialog.
    Settings settings_;
    // Fires one of the window's actions by its object name, as a menu or toolbar click would.
    void trigger(const char* action) { w_->action(QLatin1String(action))->trigger(); }
    // Answers the next input dialog with `text` and OK.
    void answerInput(const QString& text);

    QTemporaryDir* tmp_ = nullptr;
    Tfrm_Main* w_ = nullptr;
    // Every message box the window asked for, in order; tests read the first or last one.
    QList<MessageBoxRequest> boxes_;
    // Returned only for boxes that offer Yes; all other boxes get Ok. init puts it back to Yes.
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
};

void TestOperationsMain::init()
{
    tmp_ = new QTemporaryDir;
    boxes_.clear();
    answer_ = QMessageBox::Yes;
    // Setting answer_ to No makes the next confirmation decline, which lets a test check that
    // nothing changed.
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_ << r;
        return r.buttons.testFlag(QMessageBox::Yes) ? answer_ : QMessageBox::Ok;
    });
    // A fixed today makes loan dates and due-date proposals predictable: 2026-12-11 plus ten loan
    // days is 2026-12-21.
    SetToday(QDate(2026, 12, 11));
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")),
                   tmp_->filePath(QStringLiteral("common")));
    // Starts each test from default setting values.
    settings_.setValues({});
    {
        // Scoped so this connection is gone before the window opens the same folder.
        Database db;
        db.open(AppDataDir + QStringLiteral("/Data"));
        // Cassette 1 has 180 minutes and recordings numbered 1, 2, 4, 5 (60+45+10+5), with a gap
        // left for renumbering to close. Cassette 2 is already lent and has no recordings, and
        // cassette 3 has a NULL lending flag. The free tape is seeded equal to the length and does
        // not yet reflect the recordings.
        db.exec(QStringLiteral("INSERT INTO vk (vk, azonosito, hossz, szabad, kolcsonadva) VALUES "
                               "(1,'00001',180,180,'N'),"
                               " (2,'00002',240,240,'I'), (3,'00003',120,120,NULL);"
                               "INSERT INTO felvetel (vk, felvetel, cim, hossz) VALUES"
                               " (1,1,'d',60), (1,2,'c',45), (1,4,'a',10), (1,5,'b',5);"));
    }
    // Built after seeding so FormCreate opens the lists on the seeded rows, with cassette 1
    // current.
    w_ = new Tfrm_Main(settings_);
    QVERIFY(w_->FormCreate());
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
}

void TestOperationsMain::cleanup()
{
    // The window is closed before it is deleted. The handler stays in place until the window is
    // gone, so boxes raised while closing are still captured.
    w_->close();
    delete w_;
    SetMessageBoxHandler({});
    // Undoes the date fixed in init.
    SetToday(QDate());
    delete tmp_;
}

void TestOperationsMain::answerInput(const QString& text)
{
    // The zero-delay timer fires inside the modal dialog's own event loop, after trigger has
    // opened it. It must be queued before trigger, because trigger does not return until the
    // dialog closes.
    QTimer::singleShot(0, this, [text] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QVERIFY(edit);
        // Typed one key at a time, accented letters too.
        for (const QChar c : text) {
            // An unknown key carrying text makes the line edit insert that text, so letters with
            // no key code of their own get through.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
        // Button1 is the dialog's OK button.
        dialog->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
}

void TestOperationsMain::freeTapeFollowsRecordings()
{
    // Keeps recordings 1 and 2, so after UpdateFreeTape the free tape is 180 - 60 - 45 = 75.
    w_->Db1.exec(QStringLiteral("DELETE FROM felvetel WHERE felvetel > 2"));
    w_->UpdateFreeTape();
    QCOMPARE(w_->TblVK->value(QStringLiteral("szabad")).toInt(), 180 - 60 - 45);
    // In number order the last recording is number 2, the 45-minute one, so 75 + 45 gives 120.
    w_->TblFelvetel->last();
    trigger("aFelvTorol"); // deleting the 45 minutes frees them at once
    QCOMPARE(w_->TblVK->value(QStringLiteral("szabad")).toInt(), 120);
    // A cassette without recordings has all its tape free.
    w_->TblFelvetel->first();
    // Removing the remaining 60 minutes gives the whole 180 back and leaves the list empty.
    trigger("aFelvTorol");
    QCOMPARE(w_->TblVK->value(QStringLiteral("szabad")).toInt(), 180);
    QVERIFY(w_->TblFelvetel->isEmpty());
}

void TestOperationsMain::deletingRenumbersWhateverTheOrder()
{
    // Sorts the recording grid by its second column, so the current row and the number order now
    // differ.
    Q_EMIT w_->DBGrid2->titleClick(1); // by title: a, b, c, d
    w_->TblFelvetel->first();
    QCOMPARE(w_->TblFelvetel->value(QStringLiteral("cim")).toString(), QStringLiteral("a"));
    // The confirmation is declined, so all four recordings stay.
    answer_ = QMessageBox::No;
    trigger("aFelvTorol");
    QCOMPARE(w_->TblFelvetel->recordCount(), 4);
    answer_ = QMessageBox::Yes;
    // Deletes recording 2 ('c'). The remaining 1d, 4a, 5b are renumbered by their old numbers, not
    // by the title order the grid shows, which gives 1d 2a 3b.
    w_->TblFelvetel->locate(QStringLiteral("cim"), QStringLiteral("c"));
    trigger("aFelvTorol");
    QCOMPARE(boxes_.last().caption, QStringLiteral("Megerősítés"));
    QCOMPARE(boxes_.last().text, QStringLiteral("Valóban töröljem a felvételt?"));
    // Read straight from the table in number order, so the check does not depend on how the grid
    // is sorted.
    Query q(w_->Db1,
            QStringLiteral("SELECT group_concat(felvetel || cim, ' ') FROM "
                           "(SELECT felvetel, cim FROM felvetel WHERE vk=1 ORDER BY felvetel)"));
    q.open();
    QCOMPARE(q.value(0).toString(), QStringLiteral("1d 2a 3b"));
    QCOMPARE(w_->TblFelvetel->recordCount(), 3);
}

void TestOperationsMain::deletingTheLastCassetteEmptiesBothLists()
{
    // Each delete is confirmed with Yes and removes the current cassette. After the third, the
    // recording list is filtered on vk = 0 and cassette 1's recordings are gone from the table
    // too.
    for (int i = 0; i < 3; ++i)
        trigger("aTorol");
    QVERIFY(w_->TblVK->isEmpty());
    QVERIFY(w_->TblFelvetel->isEmpty());
    QCOMPARE(w_->TblFelvetel->filter().field, QStringLiteral("vk"));
    QCOMPARE(w_->TblFelvetel->filter().value.toInt(), 0);
    Query q(w_->Db1, QStringLiteral("SELECT count(*) FROM felvetel"));
    q.open();
    QCOMPARE(q.value(0).toInt(), 0);
    // The first box was the cassette confirmation, not an error.
    QCOMPARE(boxes_.first().text, QStringLiteral("Valóban töröljem a kazettát?"));
}

void TestOperationsMain::lendAndTakeBack()
{
    // Queued before the lend action opens its dialog. The name is stored in capitals, accents
    // included, with today's fixed date.
    answerInput(QStringLiteral("kovács éva"));
    trigger("aKolcsonad");
    QCOMPARE(w_->TblVK->value(QStringLiteral("kolcsonadva")).toString(), QStringLiteral("I"));
    QCOMPARE(w_->TblVK->value(QStringLiteral("kinek")).toString(), QStringLiteral("KOVÁCS ÉVA"));
    QCOMPARE(w_->TblVK->value(QStringLiteral("dat_kolcs")).toDate(), QDate(2026, 12, 11));
    // Lending a cassette that is already lent only raises an error box.
    trigger("aKolcsonad");
    QCOMPARE(boxes_.last().caption, QStringLiteral("Hiba"));
    QCOMPARE(boxes_.last().text, QStringLiteral("Ez a tétel már kölcsön lett adva"));

    // Declining the take-back leaves the cassette lent.
    answer_ = QMessageBox::No;
    trigger("aVisszakap");
    QCOMPARE(w_->TblVK->value(QStringLiteral("kolcsonadva")).toString(), QStringLiteral("I"));
    answer_ = QMessageBox::Yes;
    trigger("aVisszakap");
    QCOMPARE(boxes_.last().text, QStringLiteral("Valóban visszaveszed a tételt?"));
    QCOMPARE(w_->TblVK->value(QStringLiteral("kolcsonadva")).toString(), QStringLiteral("N"));
    // Taking back clears the borrower and the lending date to NULL, not to empty values.
    QVERIFY(w_->TblVK->value(QStringLiteral("kinek")).isNull());
    QVERIFY(w_->TblVK->value(QStringLiteral("dat_kolcs")).isNull());
    // A second take-back on a cassette that is not lent is refused with an error box.
    trigger("aVisszakap");
    QCOMPARE(boxes_.last().text, QStringLiteral("Ez a tétel még nincs kölcsönadva"));
}

void TestOperationsMain::lendingWithAnEmptyName()
{
    // An empty name is accepted: the cassette is lent with an empty borrower and today's date.
    answerInput(QString());
    trigger("aKolcsonad");
    QCOMPARE(w_->TblVK->value(QStringLiteral("kolcsonadva")).toString(), QStringLiteral("I"));
    QVERIFY(w_->TblVK->value(QStringLiteral("kinek")).toString().isEmpty());
    QCOMPARE(w_->TblVK->value(QStringLiteral("dat_kolcs")).toDate(), QDate(2026, 12, 11));
}

void TestOperationsMain::emptyFlagCanBeLentAndTakenBack()
{
    // Taking back a cassette whose flag is NULL still leaves the flag 'N'.
    w_->TblVK->last(); // cassette 3, flag empty
    trigger("aVisszakap");
    QCOMPARE(w_->TblVK->value(QStringLiteral("kolcsonadva")).toString(), QStringLiteral("N"));
    // Puts the flag back to NULL so that lending also starts from an empty flag.
    w_->Db1.exec(QStringLiteral("UPDATE vk SET kolcsonadva=NULL WHERE vk=3"));
    answerInput(QStringLiteral("x"));
    trigger("aKolcsonad");
    QCOMPARE(w_->TblVK->value(QStringLiteral("kolcsonadva")).toString(), QStringLiteral("I"));
}

void TestOperationsMain::lendOffersNamesAndDueDate()
{
    // A loan that is lent and taken back leaves this borrower's name behind, to be offered by the
    // completer.
    QVERIFY(catalogue::Lend(w_->Db1, 3, QStringLiteral("NAGY ŐRS"), QDate()));
    QVERIFY(catalogue::TakeBack(w_->Db1, 3));
    TBeallRecord values = settings_.values();
    // Ten loan days make the dialog propose 2026-12-11 + 10 = 2026-12-21.
    values.LoanDays = 10;
    settings_.setValues(values);
    w_->TblVK->first(); // cassette 1, not lent
    QStringList offered;
    QDate proposed;
    // Runs when a modal widget with this object name opens, which trigger below causes.
    OnModal(QStringLiteral("frm_Kolcsonad"), [&](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QTest::keyClicks(edit, QStringLiteral("na"));
        QCompleter* completer = edit->completer();
        // setCurrentRow fails past the last completion, so the loop collects every offered name.
        for (int i = 0; completer->setCurrentRow(i); ++i)
            offered << completer->currentCompletion();
        edit->setText(QStringLiteral("NAGY ŐRS"));
        auto* date = d->findChild<QDateEdit*>(QStringLiteral("DateEdit1"));
        // The due-date box starts checked, so a due date is proposed by default.
        QVERIFY(d->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->isChecked());
        proposed = date->date();
        date->setDate(QDate(2026, 12, 20));
        d->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    trigger("aKolcsonad");
    // Typed in small letters, the earlier borrower is offered all the same.
    QCOMPARE(offered, QStringList{QStringLiteral("NAGY ŐRS")});
    QCOMPARE(proposed, QDate(2026, 12, 21)); // today and the settings' 10 days
    QCOMPARE(w_->TblVK->value(QStringLiteral("kolcsonadva")).toString(), QStringLiteral("I"));
    QCOMPARE(w_->TblVK->value(QStringLiteral("kinek")).toString(), QStringLiteral("NAGY ŐRS"));
    // The stored due date is the one entered, 12-20, not the proposed 12-21.
    const QList<catalogue::Loan> loans = catalogue::Loans(w_->Db1, QDate(2026, 12, 11));
    const auto it = std::find_if(loans.cbegin(), loans.cend(),
                                 [](const catalogue::Loan& l) { return l.cassette == 1; });
    QVERIFY(it != loans.cend());
    QCOMPARE(it->due, QDate(2026, 12, 20));

    // Without a due date the loan has none.
    w_->TblVK->last(); // cassette 3
    OnModal(QStringLiteral("frm_Kolcsonad"), [](QWidget* d) {
        d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("X"));
        // Unchecking the box lends without a due date. In 2030 only cassette 1 counts as overdue,
        // because cassette 3 has no due date.
        d->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(false);
        d->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    trigger("aKolcsonad");
    QCOMPARE(w_->TblVK->value(QStringLiteral("kinek")).toString(), QStringLiteral("X"));
    QVERIFY(catalogue::OverdueLoans(w_->Db1, QDate(2030, 1, 1)).size() == 1); // cassette 1 only
}

void TestOperationsMain::startupNoticeOnlyWhenOverdue()
{
    // Lets any notice queued by startup appear. None does: cassette 2 is lent but has no due date.
    QCoreApplication::processEvents();
    QVERIFY(boxes_.isEmpty()); // nothing overdue at this start
    // Due yesterday counts as overdue, while due today does not, so only a due date before today
    // counts.
    QVERIFY(catalogue::Lend(w_->Db1, 1, QStringLiteral("KISS ÉVA"), QDate(2026, 12, 10)));
    QVERIFY(catalogue::Lend(w_->Db1, 3, QStringLiteral("MA JÁR LE"), QDate(2026, 12, 11)));
    w_->close();
    delete w_;
    // A new window runs the startup overdue check again.
    w_ = new Tfrm_Main(settings_);
    QVERIFY(w_->FormCreate());
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    QCoreApplication::processEvents();
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(boxes_.first().text.startsWith(QStringLiteral("Lejárt kölcsönzések:")));
    // Each overdue line gives the identifier, an en dash, the borrower and the due date as
    // year.month.day.
    QVERIFY(boxes_.first().text.contains(QStringLiteral("00001 – KISS ÉVA, határidő: 2026.12.10")));
    QVERIFY(!boxes_.first().text.contains(QStringLiteral("MA JÁR LE")));

    // The cassette list marks the overdue loan, and stops when it comes back.
    QVERIFY(w_->IsOverdueCassette(1));
    QVERIFY(!w_->IsOverdueCassette(3));
    w_->TblVK->last(); // the current row is drawn selected
    // Grabs the grid's viewport and samples a pixel two pixels inside the left edge of column 2,
    // halfway down the row. Row 2 is current, so rows 0 and 1 show their own colour rather than
    // the selection colour.
    const auto colourOfRow = [this](int row) {
        const QImage shot = w_->DBGrid1->viewport()->grab().toImage();
        const QRect cell = w_->DBGrid1->visualRect(w_->DBGrid1->model()->index(row, 2));
        return shot.pixelColor(cell.left() + 2, cell.center().y());
    };
    QCOMPARE(colourOfRow(0), OverdueLoanColor);
    QVERIFY(colourOfRow(1) != OverdueLoanColor); // lent, not overdue
    // Taking the cassette back removes the marking, and the grid drawn afterwards shows it.
    QVERIFY(catalogue::TakeBack(w_->Db1, 1));
    QVERIFY(!w_->IsOverdueCassette(1));
    QVERIFY(colourOfRow(0) != OverdueLoanColor);
}

void TestOperationsMain::emptyListsDoNothing()
{
    // Row index 1 is the second cassette.
    w_->TblVK->moveTo(1); // cassette 2 has no recordings
    QVERIFY(w_->TblFelvetel->isEmpty());
    trigger("aFelvTorol");
    QVERIFY(boxes_.isEmpty());
    // With every cassette deleted behind the window's back, the cassette list is empty as well.
    w_->Db1.exec(QStringLiteral("DELETE FROM vk"));
    QVERIFY(w_->TblVK->isEmpty());
    // Each action does nothing on an empty list and raises no box, not even a confirmation.
    for (const char* a : {"aTorol", "aKolcsonad", "aVisszakap"})
        trigger(a);
    QVERIFY(boxes_.isEmpty());
}

QTEST_MAIN(TestOperationsMain)
#include "tst_operations_main.moc"
