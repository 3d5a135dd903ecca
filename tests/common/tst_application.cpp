/*
 * Checks on a live GUI what three setup calls do to real windows: the fonts registered for the
 * platform, the window conventions, and the Qt translation installed on the application. Each slot
 * builds a real widget or dialog and waits until the window system has exposed it where painting
 * matters. It then reads either screen pixels or the texts of buttons and model cells and compares
 * them with the program's wording.
 */
#include "common/application.h"
#include "tests/support/pixels.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// What the application object makes of every window: labels with room for
// the accents, and Qt's own dialogs in the program's words.
class TestApplication : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void changedLabelKeepsItsAccentsOnScreen();
    void cancelButtonsSayMegsem();
    void fileDialogSpeaksHungarian();
    void printDialogSpeaksHungarian();
};

// Runs once before every other slot, so each widget below is built after the fonts, conventions
// and translation are installed.
void TestApplication::initTestCase()
{
    RegisterPlatformFonts();
    InstallWindowConventions(*qApp);
    InstallQtTranslation(*qApp);
}

// A label of fixed size repaints only its contents rectangle when its text
// changes; what the screen shows must still have the accents.
void TestApplication::changedLabelKeepsItsAccentsOnScreen()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("UJ EVA"), &window);
    label->setFont(QFont(QStringLiteral("Tahoma"), 9));
    layout->addWidget(label);
    window.show();
    // Grabbing pixels before the window is exposed would read an area that was never painted.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // As tall as it asks to be: the accents reach into the room above the text.
    label->setFixedSize(120, label->sizeHint().height());
    // Lets the new fixed size take effect before the first text change, so the grabs see the label
    // at its final size.
    QCoreApplication::processEvents();
    const auto shown = [&](const QString& text) {
        label->setText(text);
        // Gives the repaint time to reach the screen, because grabWindow reads what the window
        // system shows and not the widget's own rendering.
        QTest::qWait(50);
        // grabWindow takes coordinates relative to the window, so the label's origin is mapped
        // into the window first.
        const QPoint at = label->mapTo(&window, QPoint(0, 0));
        return InkTop(
            window.screen()
                ->grabWindow(window.winId(), at.x(), at.y(), label->width(), label->height())
                .toImage());
    };
    // Accented capitals must start at least two rows above plain ones. Accents from row 1 and
    // letters from row 4 pass, while 3 and 4 fail as clipped. A negative accented row means no ink
    // was found and also fails.
    const int accented = shown(QStringLiteral("ÚJ ÉVA"));
    const int bare = shown(QStringLiteral("UJ EVA"));
    QVERIFY2(
        accented >= 0 && accented + 2 <= bare,
        qPrintable(
            QStringLiteral("accents from row %1, letters from row %2").arg(accented).arg(bare)));
}

void TestApplication::cancelButtonsSayMegsem()
{
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The OK text is checked too, so a translation that renamed every button would not pass.
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Mégsem"));
    QCOMPARE(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    QMessageBox question(QMessageBox::Question, QStringLiteral("Kérdés"), QStringLiteral("Biztos?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(question.button(QMessageBox::Cancel)->text(), QStringLiteral("Mégsem"));
    // The ampersand marks the mnemonic letter, so it is part of the expected text.
    QCOMPARE(question.button(QMessageBox::Yes)->text(), QStringLiteral("&Igen"));
}

void TestApplication::fileDialogSpeaksHungarian()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Mentések")));
    QFileDialog dialog(nullptr, QStringLiteral("Mentés"), dir.path(),
                       QStringLiteral("CSV (*.csv)"));
    // Forces Qt's own widget dialog so that its model and buttons are Qt objects that findChild
    // can reach.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    const QModelIndex folder = model->index(dir.filePath(QStringLiteral("Mentések")));
    // The file system model fills itself in the background, so QTRY_ keeps polling instead of
    // checking once.
    QTRY_VERIFY(folder.isValid());
    // Column 2 is the model's type column, and a folder's type there must read "Mappa".
    QTRY_COMPARE(model->data(folder.siblingAtColumn(2)).toString(), QStringLiteral("Mappa"));
    QStringList buttons;
    for (QAbstractButton* b : dialog.findChildren<QPushButton*>())
        buttons << b->text();
    // The cancel button must use the program's word, and Qt's stock translation of it must be
    // absent. On failure, the joined list shows every button text that was found.
    QVERIFY2(buttons.contains(QStringLiteral("Mégsem")), qPrintable(buttons.join(u'|')));
    QVERIFY2(!buttons.contains(QStringLiteral("Mégse")), qPrintable(buttons.join(u'|')));
}

void TestApplication::printDialogSpeaksHungarian()
{
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QStringList english;
    // A button still showing any of these texts, whether English or the stock translation of
    // Cancel, means part of the dialog escaped the program's translation. The offending texts are
    // collected for the failure message.
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        if (QStringList{"Off", "Pages", "Long side binding", "Short side binding", "Cancel",
                        "Mégse"}
                .contains(b->text()))
            english << b->text();
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u'|')));
    dialog.reject();
}

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
