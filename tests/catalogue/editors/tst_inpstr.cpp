/*
 * Drives the modal string-input dialog through AskString the way a user would, and checks what the
 * dialog showed and what came back. Each test registers an OnModal hook before calling AskString,
 * because AskString blocks until the dialog closes and the hook runs while it is shown. The hook
 * types keys, clicks a button and copies what it sees into locals. Those locals are compared after
 * AskString returns, since a failing QtTest macro inside the lambda only returns from the lambda.
 * init resets the startup folders, the ini file and the settings before every test, so no stored
 * dialog position or font carries over.
 */
#include "catalogue/editors/frm_inpstr.h"
#include "catalogue/editors/masterdata.h"
#include "catalogue/ui/formhelpers.h"
#include "catalogue/ui/settings.h"
#include "common/formpos.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// qobject_cast yields null when the shown widget is not a Tfrm_InpStr. Only typedTextIsReturned
// checks for that; the other tests dereference the result directly.
Tfrm_InpStr* asDialog(QWidget* w)
{
    return qobject_cast<Tfrm_InpStr*>(w);
}

} // namespace

class TestInpStr : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void typedTextIsReturned_data();
    void typedTextIsReturned();
    void capitalsKeepTheCaret();
    void cancelKeepsTheValue_data();
    void cancelKeepsTheValue();
    void opensWhereLeft();

private:
    // Passed to every AskString call. init sets its font size to 10, and opensWhereLeft expects
    // the dialog to use that size.
    Settings settings_;
    // A member, so one temporary directory serves every test of this object. That is why init
    // removes the ini file instead of relying on a fresh directory.
    QTemporaryDir tmp_;
};

void TestInpStr::init()
{
    // Both startup folders live inside the temporary directory. The ini file is removed afterwards
    // so that the position opensWhereLeft stores is not read back by a later test.
    RunStartupStep(tmp_.filePath(QStringLiteral("prog")), tmp_.filePath(QStringLiteral("home")));
    QFile::remove(IniFileName());
    settings_.setValues({});
    // opensWhereLeft compares the dialog's point size against this 10.
    settings_.setFontSize(10);
}

// start is the value handed in and shown is the edit's display text just before closing. result is
// what AskString writes back. A null passwordChar is the unmasked case.
void TestInpStr::typedTextIsReturned_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("keepCase");
    QTest::addColumn<QChar>("passwordChar");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("result");

    // With keepCase false the text is upper-cased as it is typed, accented letters included:
    // "kovács" is shown and returned as "KOVÁCS".
    QTest::newRow("capitals, Hungarian letters too")
        << QString() << false << QChar() << QStringLiteral("kovács őrs ünige") << false
        << QStringLiteral("KOVÁCS ŐRS ÜNIGE") << QStringLiteral("KOVÁCS ŐRS ÜNIGE");
    QTest::newRow("capitals, confirmed with Enter")
        << QString() << false << QChar() << QStringLiteral("kovács") << true
        << QStringLiteral("KOVÁCS") << QStringLiteral("KOVÁCS");
    // The value handed in is upper-cased too. "nagy" plus " éva", typed after End, gives "NAGY
    // ÉVA".
    QTest::newRow("a value handed in is shown in capitals")
        << QStringLiteral("nagy") << false << QChar() << QStringLiteral(" éva") << false
        << QStringLiteral("NAGY ÉVA") << QStringLiteral("NAGY ÉVA");
    QTest::newRow("case kept") << QStringLiteral("Kis ") << true << QChar() << QStringLiteral("Éva")
                               << true << QStringLiteral("Kis Éva") << QStringLiteral("Kis Éva");
    // Seven typed characters are displayed as seven asterisks, while the returned value keeps the
    // typed text and its case exactly.
    QTest::newRow("masked, case kept")
        << QString() << true << QChar(u'*') << QStringLiteral("Titok1á") << false
        << QStringLiteral("*******") << QStringLiteral("Titok1á");
}

void TestInpStr::typedTextIsReturned()
{
    QFETCH(QString, start);
    QFETCH(bool, keepCase);
    QFETCH(QChar, passwordChar);
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(QString, shown);
    QFETCH(QString, result);

    QString caption, prompt, display;
    // Registered before AskString, which only returns once the dialog is closed from inside this
    // hook.
    OnModal(QStringLiteral("frm_InpStr"), [&](QWidget* w) {
        Tfrm_InpStr* d = asDialog(w);
        QVERIFY(d);
        caption = d->windowTitle();
        prompt = d->Label1->text();
        QCOMPARE(d->Label1->buddy(), d->Edit1);
        // Focus reaches the edit through the event loop after the dialog shows, so the check
        // retries instead of testing once.
        QTRY_VERIFY(d->Edit1->hasFocus());
        // What the caller handed in is all selected: typing after End appends.
        QTest::keyClick(d->Edit1, Qt::Key_End);
        TypeText(d->Edit1, typed);
        display = d->Edit1->displayText();
        // Return in the edit must confirm like the OK button, and it must produce the same result.
        if (byEnter)
            QTest::keyClick(d->Edit1, Qt::Key_Return);
        else
            QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    QString value = start;
    // true is the OK path. The caption and prompt are checked to match these two arguments.
    QVERIFY(AskString(QStringLiteral("Kölcsönadás"), QStringLiteral("Kinek adod kölcsön"), value,
                      keepCase, passwordChar, settings_));
    QCOMPARE(caption, QStringLiteral("Kölcsönadás"));
    QCOMPARE(prompt, QStringLiteral("Kinek adod kölcsön"));
    QCOMPARE(display, shown);
    QCOMPARE(value, result);
}

// Checks that upper-casing does not move the caret. "kvács", then Home and Right, puts the caret
// after "K". Typing "o" there must leave it at 2, not at the end. After End, "ß" upper-cases to
// "SS", so the text grows from 6 to 8 characters and the caret must sit at 8. The final value is
// "KOVÁCSSS".
void TestInpStr::capitalsKeepTheCaret()
{
    QString value;
    OnModal(QStringLiteral("frm_InpStr"), [&](QWidget* w) {
        Tfrm_InpStr* d = asDialog(w);
        TypeText(d->Edit1, QStringLiteral("kvács"));
        QTest::keyClick(d->Edit1, Qt::Key_Home);
        QTest::keyClick(d->Edit1, Qt::Key_Right);
        QTest::keyClicks(d->Edit1, QStringLiteral("o"));
        QCOMPARE(d->Edit1->cursorPosition(), 2);
        QTest::keyClick(d->Edit1, Qt::Key_End);
        TypeText(d->Edit1, QStringLiteral("ß"));
        QCOMPARE(d->Edit1->cursorPosition(), 8);
        d->Button1->click();
    });
    QVERIFY(AskString(QStringLiteral("Kölcsönadás"), QStringLiteral("Kinek adod kölcsön"), value,
                      false, QChar(), settings_));
    QCOMPARE(value, QStringLiteral("KOVÁCSSS"));
}

void TestInpStr::cancelKeepsTheValue_data()
{
    QTest::addColumn<QString>("how");
    // The three ways of leaving without OK: the second button, Escape in the edit and closing the
    // window.
    QTest::newRow("Mégsem") << QStringLiteral("button");
    QTest::newRow("Esc") << QStringLiteral("escape");
    QTest::newRow("window closed") << QStringLiteral("close");
}

// Every cancel path must return false and leave the caller's value as it was handed in, even
// though text was typed.
void TestInpStr::cancelKeepsTheValue()
{
    QFETCH(QString, how);
    OnModal(QStringLiteral("frm_InpStr"), [&](QWidget* w) {
        Tfrm_InpStr* d = asDialog(w);
        QTest::keyClicks(d->Edit1, QStringLiteral("valami"));
        if (how == QLatin1String("button"))
            QTest::mouseClick(d->Button2, Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(d->Edit1, Qt::Key_Escape);
        else
            d->close();
    });
    QString value = QStringLiteral("régi");
    QVERIFY(!AskString(QStringLiteral("Kölcsönadás"), QStringLiteral("Kinek adod kölcsön"), value,
                       false, QChar(), settings_));
    QCOMPARE(value, QStringLiteral("régi"));
}

// No position is stored at first, so the dialog opens at (10,10). Moving it and then cancelling
// still saves the new place under "frm_InpStr". The next opening must use that saved place.
void TestInpStr::opensWhereLeft()
{
    QPoint first;
    QColor focused;
    int fontSize = 0;
    OnModal(QStringLiteral("frm_InpStr"), [&](QWidget* w) {
        first = w->pos();
        fontSize = w->font().pointSize();
        QTRY_VERIFY(asDialog(w)->Edit1->hasFocus());
        // Checks the focused edit's base colour against FocusColour once focus has arrived.
        focused = asDialog(w)->Edit1->palette().color(QPalette::Base);
        w->move(120, 90);
        asDialog(w)->Button2->click();
    });
    QString value;
    // The return value and the text are not checked here; only position, font and colour matter.
    AskString(QStringLiteral("a"), QStringLiteral("b"), value, true, QChar(), settings_);
    QCOMPARE(first, QPoint(10, 10));
    QCOMPARE(fontSize, 10);
    QCOMPARE(focused, FocusColour);
    int left = 0, top = 0;
    LoadFormPos(QStringLiteral("frm_InpStr"), left, top);
    QCOMPARE(QPoint(left, top), QPoint(120, 90));

    QPoint again;
    OnModal(QStringLiteral("frm_InpStr"), [&](QWidget* w) {
        again = w->pos();
        asDialog(w)->Button1->click();
    });
    // This second run closes with OK, but the position it opens at comes from the cancelled run
    // before it.
    AskString(QStringLiteral("a"), QStringLiteral("b"), value, true, QChar(), settings_);
    QCOMPARE(again, QPoint(120, 90));
}

QTEST_MAIN(TestInpStr)
#include "tst_inpstr.moc"
