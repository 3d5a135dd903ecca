/*
 * Drives the "Nyomtatás típusa" dialog, both through SelectPrintMode and as a widget built
 * directly. The tests check the number returned for each key and item, the printer name written
 * back into the argument, how the printer box, its label and the images follow the checked item,
 * and which printers the box lists and proposes. Each test installs a fake printer list with
 * SetPrinterListOverride, and cleanup removes it. OnModal handlers act on the dialog once it is
 * shown, so they are registered before SelectPrintMode opens it.
 */
#include "catalogue/reports/frm_nyomvalaszt.h"
#include "catalogue/reports/reportoutput.h"
#include "catalogue/ui/printers.h"
#include "catalogue/ui/settings.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

// "Nyomtatás típusa": the answers, the printer box and its proposal.
class TestNyomValaszt : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The program and home directories lie inside tmp_ and are set up before any dialog is
        // built.
        RunStartupStep(tmp_.filePath(QStringLiteral("prog")),
                       tmp_.filePath(QStringLiteral("home")));
    }
    // A test that installs a printer list leaves the real one in place for the next test.
    void cleanup() { SetPrinterListOverride(std::nullopt); }
    void answers_data();
    void answers();
    void printerBoxFollowsTheChoice();
    void printerBoxFollowsTheScreenReadersToggle();
    void printerList_data();
    void printerList();

private:
    Settings settings_;
    QTemporaryDir tmp_;
};

namespace {

QComboBox* box(QWidget* w)
{
    return w->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
}
// Maps a 0-based item to its 1-based object name: 0 gives RadioButton1.
QRadioButton* item(QWidget* w, int i)
{
    return w->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(i + 1));
}

} // namespace

void TestNyomValaszt::answers_data()
{
    QTest::addColumn<int>("choice");    // item clicked first, -1 none
    QTest::addColumn<QString>("typed"); // text typed into the printer box, empty none
    // "key" is the key pressed last, "result" is what SelectPrintMode returns, and "name" is the
    // printer name left in its argument.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("name");
    // With nothing clicked, the first item stays checked, so Enter gives 0 and the incoming "Béta"
    // is kept.
    QTest::newRow("Enter gives the preview and the proposed printer")
        << -1 << QString() << int(Qt::Key_Return) << 0 << QStringLiteral("Béta");
    QTest::newRow("keypad Enter too")
        << -1 << QString() << int(Qt::Key_Enter) << 0 << QStringLiteral("Béta");
    // Choosing item 1 enables the box, and the typed name replaces the proposal.
    QTest::newRow("printing on a typed name")
        << 1 << QStringLiteral("Gamma") << int(Qt::Key_Return) << 1 << QStringLiteral("Gamma");
    // Items 2 and 3 return their own index and leave the printer name untouched.
    QTest::newRow("export") << 2 << QString() << int(Qt::Key_Return) << 2 << QStringLiteral("Béta");
    QTest::newRow("XLSX export, the last item")
        << 3 << QString() << int(Qt::Key_Return) << 3 << QStringLiteral("Béta");
    // Esc returns -1, and the typed "Gamma" is not written back.
    QTest::newRow("Esc leaves the name")
        << 1 << QStringLiteral("Gamma") << int(Qt::Key_Escape) << -1 << QStringLiteral("Béta");
}

void TestNyomValaszt::answers()
{
    QFETCH(int, choice);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(QString, name);
    // Two printers, so the incoming "Béta" is in the list and must be the proposal.
    SetPrinterListOverride(
        PrinterListOverride{{QStringLiteral("Alfa"), QStringLiteral("Béta")}, QString()});
    OnModal(QStringLiteral("frm_NyomValaszt"), [&](QWidget* w) {
        // The first item is checked when the dialog opens.
        QVERIFY(item(w, 0)->isChecked());
        QCOMPARE(box(w)->currentText(), QStringLiteral("Béta"));
        if (choice >= 0)
            item(w, choice)->click();
        if (!typed.isEmpty()) {
            // Selecting everything first makes the typed text replace "Béta" instead of being
            // added to it.
            box(w)->lineEdit()->selectAll();
            QTest::keyClicks(box(w)->lineEdit(), typed);
        }
        // The key goes to the focused widget, as a user's key would, or to the dialog when nothing
        // has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w,
                        Qt::Key(key));
    });
    QString printer = QStringLiteral("Béta");
    // The printer argument starts as "Béta" and is compared after the call.
    QCOMPARE(SelectPrintMode(printer, settings_), result);
    QCOMPARE(printer, name);
}

void TestNyomValaszt::printerBoxFollowsTheChoice()
{
    // Built directly and never shown, so the state of each widget can be read after each click.
    Tfrm_NyomValaszt dialog(settings_);
    // The edit text is set first, so the later steps can show that switching items keeps it.
    dialog.ComboBox1->setEditText(QStringLiteral("Alfa"));
    const auto images = [&] {
        QList<bool> shown;
        // One flag per image label, true when the label is shown.
        for (QLabel* image : dialog.Image)
            shown << !image->isHidden();
        return shown;
    };
    // With the first item checked, the box and its label are disabled and only the first image
    // shows.
    QVERIFY(!dialog.ComboBox1->isEnabled());
    QVERIFY(!dialog.Label1->isEnabled());
    QCOMPARE(images(), (QList<bool>{true, false, false}));
    QTest::mouseClick(item(&dialog, 1), Qt::LeftButton);
    QVERIFY(dialog.ComboBox1->isEnabled());
    QVERIFY(dialog.Label1->isEnabled());
    QCOMPARE(images(), (QList<bool>{false, true, false}));
    // Item 2 disables the box again but leaves its text as it was.
    QTest::mouseClick(item(&dialog, 2), Qt::LeftButton);
    QVERIFY(!dialog.ComboBox1->isEnabled());
    QCOMPARE(dialog.ComboBox1->currentText(), QStringLiteral("Alfa"));
    QCOMPARE(images(), (QList<bool>{false, false, true}));
    // The last item keeps the box disabled and shows the same third image as item 2.
    QTest::mouseClick(item(&dialog, 3), Qt::LeftButton);
    QVERIFY(!dialog.ComboBox1->isEnabled());
    QCOMPARE(images(), (QList<bool>{false, false, true}));
}

// A screen reader toggles the radio button through its accessible action,
// without a click: the box must follow all the same, and OK prints there.
void TestNyomValaszt::printerBoxFollowsTheScreenReadersToggle()
{
    SetPrinterListOverride(PrinterListOverride{{QStringLiteral("Alfa")}, QString()});
    bool enabledAfterToggle = false;
    bool disabledAfterBack = false;
    OnModal(QStringLiteral("frm_NyomValaszt"), [&](QWidget* w) {
        // A QVERIFY inside these lambdas returns only from the lambda. The outer handler therefore
        // records its results in flags, which are checked after the dialog has closed.
        const auto toggle = [](QRadioButton* radio) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(radio);
            QVERIFY(a && a->actionInterface());
            QVERIFY(a->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::toggleAction()));
            a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        };
        // Toggling item 1 must enable the box and its label, just as a click does.
        toggle(item(w, 1));
        QVERIFY(item(w, 1)->isChecked());
        enabledAfterToggle =
            box(w)->isEnabled() && w->findChild<QLabel*>(QStringLiteral("Label1"))->isEnabled();
        // Toggling back to item 0 must disable the box again.
        toggle(item(w, 0));
        disabledAfterBack = !box(w)->isEnabled();
        toggle(item(w, 1));
        // Item 1 again with the PDF entry chosen; Return in the box's line edit then accepts the
        // dialog.
        box(w)->setCurrentIndex(box(w)->findText(report::PdfPrinterName));
        QTest::keyClick(box(w)->lineEdit(), Qt::Key_Return);
    });
    QString printer;
    // Item 1 returns PrintOnPrinter.
    QCOMPARE(SelectPrintMode(printer, settings_), int(PrintOnPrinter));
    QVERIFY(enabledAfterToggle);
    QVERIFY(disabledAfterBack);
    QCOMPARE(printer, report::PdfPrinterName);
}

void TestNyomValaszt::printerList_data()
{
    QTest::addColumn<QStringList>("printers");
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<QString>("shown");
    // With no incoming name, the first listed printer is proposed.
    QTest::newRow("first printer proposed")
        << QStringList{QStringLiteral("Alfa"), QStringLiteral("Béta")} << QString()
        << QStringLiteral("Alfa");
    QTest::newRow("the caller's printer kept")
        << QStringList{QStringLiteral("Alfa"), QStringLiteral("Béta")} << QStringLiteral("Béta")
        << QStringLiteral("Béta");
    // With no printers, the box shows the PDF entry, even when the caller passes a name.
    QTest::newRow("no printer: the PDF file, not an empty box")
        << QStringList{} << QString() << report::PdfPrinterName;
    QTest::newRow("no printer left of the one remembered")
        << QStringList{} << QStringLiteral("Alfa") << report::PdfPrinterName;
}

void TestNyomValaszt::printerList()
{
    QFETCH(QStringList, printers);
    QFETCH(QString, incoming);
    QFETCH(QString, shown);
    SetPrinterListOverride(PrinterListOverride{printers, QString()});
    QStringList items;
    QString text;
    OnModal(QStringLiteral("frm_NyomValaszt"), [&](QWidget* w) {
        for (int i = 0; i < box(w)->count(); ++i)
            items << box(w)->itemText(i);
        text = box(w)->currentText();
        // Rejecting makes SelectPrintMode return -1, after the list and the proposal have been
        // recorded.
        static_cast<QDialog*>(w)->reject();
    });
    QString printer = incoming;
    QCOMPARE(SelectPrintMode(printer, settings_), -1);
    // The PDF file is always offered, after the printers.
    QCOMPARE(items, printers + QStringList{report::PdfPrinterName});
    QCOMPARE(text, shown);
}

QTEST_MAIN(TestNyomValaszt)
#include "tst_nyomvalaszt.moc"
