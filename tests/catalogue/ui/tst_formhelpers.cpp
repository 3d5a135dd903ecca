/*
 * Exercises the form helpers with a Settings object and a temporary directory. The areas covered
 * are combo boxes filled from query results, Enter-key navigation in dialogs, focus colouring,
 * storing and restoring a window's place, and the save-file browse helper. Before every test, init
 * reruns the startup step with paths inside tmp_ and resets the settings, so each test starts from
 * empty values and font size 11. The place tests read back what SetupDialog left behind with
 * LoadFormBounds or LoadFormPos, so they depend on closing a dialog writing its place under its
 * section name.
 */
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/ui/exportcontrols.h"
#include "catalogue/ui/formhelpers.h"
#include "catalogue/ui/settings.h"
#include "common/filedialogs.h"
#include "common/formpos.h"
#include "common/paths.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

class TestFormHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void fillersAppend();
    void fillerErrorsReachTheCaller();
    void enterMovesFocusButNotInMemos();
    void focusColouring();
    void placeIsRestoredAndStored();
    void placeKeepsThroughOpenCloseCycles_data();
    void placeKeepsThroughOpenCloseCycles();
    void saveDialogAnswersIntoTheField();

private:
    // Passed to SetupDialog; init resets it before every test.
    Settings settings_;
    // One directory for the whole test object: the "data" database file opened by the filler tests
    // is shared between them.
    QTemporaryDir tmp_;
};

void TestFormHelpers::init()
{
    // Gives the startup step a program path and a home path, both inside tmp_, before any settings
    // are used.
    RunStartupStep(tmp_.filePath(QStringLiteral("prog")), tmp_.filePath(QStringLiteral("home")));
    // Cleared first so a place or font size from an earlier test cannot leak in; the 11 set next
    // is what enterMovesFocusButNotInMemos checks as the dialog's point size.
    settings_.setValues({});
    settings_.setFontSize(11);
}

void TestFormHelpers::fillersAppend()
{
    Database db;
    db.open(tmp_.filePath(QStringLiteral("data")));
    // Three names, one of them NULL. Ordered by name, the NULL row comes first and shows as an
    // empty item.
    db.exec(QStringLiteral(
        "DELETE FROM mufaj; INSERT INTO mufaj (nev) VALUES ('Vígjáték'), (NULL), ('Dráma');"));
    Query qry(db);
    QComboBox combo;
    combo.addItem(QStringLiteral("<nincs szűrés>"));
    // The filler appends after the existing placeholder instead of clearing the combo: 1
    // placeholder + 3 rows = 4 items.
    FillComboFromQuery(qry, &combo, QStringLiteral("SELECT az,nev FROM mufaj ORDER BY 2;"));
    QCOMPARE(combo.count(), 4);
    QCOMPARE(combo.itemText(0), QStringLiteral("<nincs szűrés>"));
    QCOMPARE(combo.itemText(1), QString()); // null listed as empty, first in order
    QCOMPARE(combo.itemText(2), QStringLiteral("Dráma"));
    // Appends the two non-null names again: 4 + 2 = 6, so duplicates are not merged.
    FillComboFromQueryFirstColumn(
        qry, &combo, QStringLiteral("SELECT nev FROM mufaj WHERE nev IS NOT NULL ORDER BY 1;"));
    QCOMPARE(combo.count(), 6); // twice: listed twice
    // A query that matches no rows adds nothing. Afterwards the query is no longer active, so the
    // filler leaves it closed even on an empty result.
    FillComboFromQuery(qry, &combo, QStringLiteral("SELECT az,nev FROM mufaj WHERE az < 0"));
    QCOMPARE(combo.count(), 6);
    QVERIFY(!qry.isActive());
}

void TestFormHelpers::fillerErrorsReachTheCaller()
{
    Database db;
    db.open(tmp_.filePath(QStringLiteral("data")));
    Query qry(db);
    QComboBox combo;
    // Both a result with only one column and an unknown column must surface as DbError instead of
    // leaving the combo half-filled in silence.
    QVERIFY_THROWS_EXCEPTION(
        DbError, FillComboFromQuery(qry, &combo, QStringLiteral("SELECT az FROM tipus")));
    QVERIFY_THROWS_EXCEPTION(
        DbError, FillComboFromQuery(qry, &combo, QStringLiteral("SELECT nincs FROM tipus")));
}

void TestFormHelpers::enterMovesFocusButNotInMemos()
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QLineEdit(&dialog);
    auto* memo = new QPlainTextEdit(&dialog);
    auto* other = new QPushButton(QStringLiteral("Hossz"), &dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    // Qt's own auto-default handling is switched off, so only the LetEnterPress marking decides
    // which button Enter may press.
    other->setAutoDefault(false);
    ok->setAutoDefault(false);
    LetEnterPress(ok);
    bool otherPressed = false;
    QObject::connect(other, &QPushButton::clicked, [&] { otherPressed = true; });
    layout->addWidget(first);
    layout->addWidget(memo);
    layout->addWidget(other);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    SetupDialog(&dialog, settings_, QStringLiteral("frm_Teszt"), false, true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    // In a line edit, Enter moves focus to the next widget (the memo) and does not close the
    // dialog.
    QTest::keyClick(first, Qt::Key_Return);
    QVERIFY(memo->hasFocus());
    QVERIFY(dialog.isVisible());
    QTest::keyClicks(memo, QStringLiteral("a"));
    // Inside a multi-line editor, Enter stays a line break, giving "a\nb".
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("b"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("a\nb"));
    // A button that does not close the window is passed, not pressed.
    other->setFocus();
    // Enter on a button not marked by LetEnterPress only moves focus on; its clicked signal must
    // not fire.
    QTest::keyClick(other, Qt::Key_Return);
    QVERIFY(!otherPressed);
    QVERIFY(ok->hasFocus());
    // On the marked button, Enter presses it, and its connection accepts the dialog.
    QTest::keyClick(ok, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.font().pointSize(), 11);
}

void TestFormHelpers::focusColouring()
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* a = new QLineEdit(&dialog);
    auto* b = new QLineEdit(&dialog);
    layout->addWidget(a);
    layout->addWidget(b);
    // Only a is hooked; b exists just to take the focus away.
    ColourOnFocus(a);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    a->setFocus();
    // QTRY is needed because focus changes reach the widget through queued events.
    QTRY_COMPARE(a->palette().color(QPalette::Base), FocusColour);
    b->setFocus();
    QTRY_VERIFY(a->palette().color(QPalette::Base) != FocusColour);
}

void TestFormHelpers::placeIsRestoredAndStored()
{
    {
        QDialog dialog;
        SetupDialog(&dialog, settings_, QStringLiteral("frm_Bongeszo"), true, false);
        dialog.resize(500, 300);
        dialog.show();
        // The section has no stored place, so the dialog opens at (10, 10) and keeps the size it
        // was given.
        QCOMPARE(dialog.pos(), QPoint(10, 10)); // never closed before
        QCOMPARE(dialog.size(), QSize(500, 300));
        dialog.move(40, 50);
        dialog.resize(600, 350);
        // Closing by reject still stores the moved and resized bounds, as the next lines read back
        // 40, 50, 600, 350.
        dialog.reject();
    }
    int left = 0, top = 0, width = 0, height = 0;
    LoadFormBounds(QStringLiteral("frm_Bongeszo"), left, top, width, height);
    QCOMPARE(QRect(left, top, width, height), QRect(40, 50, 600, 350));
    QDialog again;
    // A new dialog on the same section takes the stored place and size over the fresh default.
    SetupDialog(&again, settings_, QStringLiteral("frm_Bongeszo"), true, false);
    again.show();
    QCOMPARE(again.pos(), QPoint(40, 50));
    QCOMPARE(again.size(), QSize(600, 350));
    again.accept();
}

void TestFormHelpers::placeKeepsThroughOpenCloseCycles_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<bool>("sizeable");
    QTest::newRow("near the corner") << QPoint(3, 10) << false;
    QTest::newRow("at the corner") << QPoint(0, 0) << false;
    QTest::newRow("sizeable") << QPoint(120, 80) << true;
}

// Opened and closed without a move, a window stays where it was: the frame
// (what the settings keep) neither creeps by the border nor jumps by the
// title bar. The test platform gives windows a frame too.
void TestFormHelpers::placeKeepsThroughOpenCloseCycles()
{
    QFETCH(QPoint, stored);
    QFETCH(bool, sizeable);
    const QString section = QStringLiteral("frm_Kazetta");
    // A sizeable window stores its full bounds; a fixed one stores only its position.
    if (sizeable)
        SaveFormBounds(section, stored.x(), stored.y(), 420, 260);
    else
        SaveFormPos(section, stored.x(), stored.y());
    // Three cycles let any per-open drift add up, so even a one-pixel shift shows.
    for (int cycle = 0; cycle < 3; ++cycle) {
        QDialog dialog;
        dialog.resize(420, 260);
        SetupDialog(&dialog, settings_, section, sizeable, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Compared on the frame's top-left, because that is the point the settings hold, not the
        // client area's corner.
        QTRY_COMPARE(dialog.frameGeometry().topLeft(), stored);
        // Escape closes the dialog, and the place written back must equal the stored one on every
        // cycle.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        int left = -1, top = -1;
        LoadFormPos(section, left, top);
        QCOMPARE(QPoint(left, top), stored);
    }
}

void TestFormHelpers::saveDialogAnswersIntoTheField()
{
    QLineEdit edit;
    edit.setText(QStringLiteral("/home/x/Kazetták.csv"));
    SaveFileRequest asked;
    QString answer = QStringLiteral("/tmp/új.csv");
    // Stands in for the real save dialog: it records the request and returns answer.
    SetSaveFileHandler([&](const SaveFileRequest& r) {
        asked = r;
        return answer;
    });
    // The field's current text is proposed as the file name. The filter and the suffix are passed
    // through, and the chosen path replaces the text.
    BrowseForSaveFile(&edit, QStringLiteral("*.csv"), QStringLiteral("csv"));
    QCOMPARE(asked.proposed, QStringLiteral("/home/x/Kazetták.csv"));
    QCOMPARE(asked.filter, QStringLiteral("*.csv"));
    QCOMPARE(asked.defaultSuffix, QStringLiteral("csv"));
    QCOMPARE(edit.text(), QStringLiteral("/tmp/új.csv"));
    // Cancelled: the field keeps what it had.
    answer.clear();
    BrowseForSaveFile(&edit, QStringLiteral("*.csv"), QStringLiteral("csv"));
    QCOMPARE(edit.text(), QStringLiteral("/tmp/új.csv"));
    // The handler captures locals by reference, so it is reset before they go out of scope.
    SetSaveFileHandler({});
}

QTEST_MAIN(TestFormHelpers)
#include "tst_formhelpers.moc"
