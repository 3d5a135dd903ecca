/*
 * Drives the settings dialog, the about box, the information window and the four help actions
 * through their widgets, with message boxes and the desktop opener replaced by lambdas that record
 * each request. init points the program folders into a fresh temporary directory, creates
 * ProgramDir and gives the shared Settings known values, so each test starts from the same dialog
 * content. openerAnswer_ decides what the fake opener reports, which lets a test make opening
 * fail. Modal dialogs are answered through OnModal by object name, registered before the call that
 * opens them.
 */
#include "catalogue/extras/frm_beallit.h"
#include "catalogue/extras/frm_nevjegy.h"
#include "catalogue/extras/frm_readme.h"
#include "catalogue/extras/helpactions.h"
#include "catalogue/ui/opendocument.h"
#include "catalogue/ui/settings.h"
#include "common/inifile.h"
#include "common/messages.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// The settings dialog, the about box, the information window and the help
// actions, with the desktop's opener and the message boxes answered by the test.
class TestExtrasWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void settingsDialogLooksAsDesigned();
    void settingsDialog_data();
    void settingsDialog();
    void folderButtonsPickAFolder();
    void aboutBoxShowsTheVersion();
    void informationWindowShowsTheText();
    void helpActionsOpen_data();
    void helpActionsOpen();
    void nothingToOpenIsSaid_data();
    void nothingToOpenIsSaid();

private:
    // Shared with every dialog built here; init resets its values before each test.
    Settings settings_;
    QTemporaryDir* tmp_ = nullptr;
    QList<MessageBoxRequest> boxes_;
    QStringList opened_;
    // Returned by the fake opener; false imitates the desktop refusing a target.
    bool openerAnswer_ = true;
};

void TestExtrasWindows::init()
{
    tmp_ = new QTemporaryDir;
    boxes_.clear();
    opened_.clear();
    openerAnswer_ = true;
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_ << r;
        return QMessageBox::Ok;
    });
    SetDocumentOpener([this](const QString& target) {
        opened_ << target;
        return openerAnswer_;
    });
    // ProgramDir becomes prog/bin under the temporary folder, so its sibling prog/share can hold
    // the shared files.
    RunStartupStep(tmp_->filePath(QStringLiteral("prog/bin")),
                   tmp_->filePath(QStringLiteral("common")));
    QDir().mkpath(ProgramDir);
    // Data folder, HTML folder, font size 9, and full screen at start, which settingsDialog
    // expects checked.
    settings_.setValues({QStringLiteral("/adat/mappa"), QStringLiteral("/html/mappa"), 9, true});
}

void TestExtrasWindows::cleanup()
{
    SetMessageBoxHandler({});
    SetDocumentOpener({});
    delete tmp_;
}

void TestExtrasWindows::settingsDialogLooksAsDesigned()
{
    settings_.setFontSize(9);
    Tfrm_Beallit d(settings_);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.windowTitle(), QStringLiteral("Beállítások"));
    QCOMPARE(d.CheckBox1->text(), QStringLiteral("Megnyitáskor teljes képernyő"));
    QCOMPARE(d.Label1->text(), QStringLiteral("Adatbázis elérési útvonala"));
    QCOMPARE(d.Label2->text(), QStringLiteral("Html exportok útvonala"));
    QCOMPARE(d.Label1->buddy(), d.Edit1);
    QCOMPARE(d.Button2->text(), QStringLiteral("Mégsem"));
    QVERIFY(d.Button1->isDefault());
    QVERIFY(d.width() >= 538 && d.height() >= 236);
    QCOMPARE(d.minimumSize(), d.maximumSize()); // a fixed dialog
    // Walks the focus chain from CheckBox1, skipping widgets that take no Tab focus, and collects
    // the first seven as the Tab order the dialog must keep.
    QList<QWidget*> order;
    QWidget* w = d.CheckBox1;
    for (int i = 0; i < 7; ++i) {
        order << w;
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
    }
    QCOMPARE(order, (QList<QWidget*>{d.CheckBox1, d.Edit1, d.Edit2, d.Button1, d.Button2, d.BitBtn1,
                                     d.BitBtn2}));
    d.Edit1->setFocus();
    // Focus changes the edit's base colour; QTRY_ retries until event processing has applied it.
    QTRY_COMPARE(d.Edit1->palette().color(QPalette::Base), QColor(166, 202, 240));
    d.reject();
}

void TestExtrasWindows::settingsDialog_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<QString>("htmlDir");
    // Escape after editing changes nothing; Return takes paths as typed, even a missing or
    // relative one, and an empty data folder too.
    QTest::newRow("cancel after editing both") << false << "/mas/adat"
                                               << "/mas/html";
    QTest::newRow("OK takes them unchecked") << true << "/nincs/ilyen mappa/"
                                             << "html";
    QTest::newRow("OK with an empty data folder") << true << ""
                                                  << "/html/mappa";
}

void TestExtrasWindows::settingsDialog()
{
    QFETCH(bool, ok);
    QFETCH(QString, dataDir);
    QFETCH(QString, htmlDir);
    const TBeallRecord before = settings_.values();
    // Checks the dialog opens with the current values, then edits both paths, clears the
    // full-screen box and closes by key.
    OnModal(QStringLiteral("frm_Beallit"), [&](QWidget* w) {
        auto* d = static_cast<Tfrm_Beallit*>(w);
        QCOMPARE(d->Edit1->text(), before.DataDir);
        QCOMPARE(d->Edit2->text(), before.HtmlDir);
        QVERIFY(d->CheckBox1->isChecked());
        d->Edit1->setText(dataDir);
        d->Edit2->setText(htmlDir);
        d->CheckBox1->setChecked(false);
        // Return presses the default button; Escape rejects.
        if (ok)
            QTest::keyClick(d, Qt::Key_Return);
        else
            QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(EditSettings(settings_, nullptr), ok);
    QCOMPARE(settings_.dataDir(), ok ? dataDir : before.DataDir);
    QCOMPARE(settings_.htmlDir(), ok ? htmlDir : before.HtmlDir);
    // The box was cleared, so OK stores false and cancelling keeps the true set in init.
    QCOMPARE(settings_.fullScreenStart(), !ok);
    QCOMPARE(settings_.fontSize(), before.FontSize);
    // Nothing reaches the settings file until the program ends; only the place.
    QVERIFY(IniFile(IniFileName())
                .readString(QStringLiteral("Database"), QStringLiteral("Path"),
                            QStringLiteral("-")) == QStringLiteral("-"));
    QCOMPARE(IniFile(IniFileName())
                     .readInteger(QStringLiteral("frm_Beallit"), QStringLiteral("Left"), -1) >= 0,
             true);
}

void TestExtrasWindows::folderButtonsPickAFolder()
{
    const QString chosen = tmp_->filePath(QStringLiteral("valasztott"));
    QVERIFY(QDir().mkpath(chosen));
    Tfrm_Beallit d(settings_);
    // BitBtn1's folder dialog must start in Edit1's folder.
    d.Edit1->setText(tmp_->path());
    d.Edit2->setText(QStringLiteral("marad"));
    d.show();
    QString startedIn;
    OnModal(QStringLiteral("Fd1"), [&](QWidget* w) {
        startedIn = static_cast<QFileDialog*>(w)->directory().absolutePath();
        // Types the folder into the dialog's own name field and accepts, as a user would.
        w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(chosen);
        static_cast<QDialog*>(w)->accept();
    });
    d.BitBtn1->click();
    QCOMPARE(startedIn, QDir(tmp_->path()).absolutePath());
    QCOMPARE(d.Edit1->text(), chosen);
    // Cancelling the dialog opened by the second button leaves Edit2's text untouched.
    OnModal(QStringLiteral("Fd1"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    d.BitBtn2->click();
    QCOMPARE(d.Edit2->text(), QStringLiteral("marad"));
    d.reject();
}

void TestExtrasWindows::aboutBoxShowsTheVersion()
{
    // A homepage written to the ini file must appear in the contact text.
    IniFile(IniFileName())
        .writeString(QStringLiteral("Internet"), QStringLiteral("Honlap"),
                     QStringLiteral("https://pelda.hu/"));
    // The box takes its font size from the settings.
    settings_.setFontSize(11);
    Tfrm_Nevjegy box(settings_);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.windowTitle(), QStringLiteral("Névjegy"));
    QCOMPARE(box.ProductName->text().split(QLatin1Char('\n')), (QStringList{"Zelmo", "V3.0.0.99"}));
    QCOMPARE(box.Title->text(), QStringLiteral("Videokazetta nyilvántartás"));
    QCOMPARE(box.ContactHeading->text(), QStringLiteral("Elérhetőség"));
    QVERIFY(box.Contact->text().contains(QStringLiteral("https://pelda.hu/")));
    QVERIFY(box.Contact->text().contains(QStringLiteral("tervix@tervix.hu")));
    QCOMPARE(box.font().pointSize(), 11);
    QVERIFY(box.width() >= 478 && box.height() >= 438);
    QTest::keyClick(&box, Qt::Key_Return);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
}

void TestExtrasWindows::informationWindowShowsTheText()
{
    // An installed program finds its files in ../share/zelmo.
    const QString shared = tmp_->filePath(QStringLiteral("prog/share/zelmo"));
    QVERIFY(QDir().mkpath(shared));
    // Written as UTF-8 bytes; the comparison below shows the accented text is read back unchanged.
    QFile f(shared + QStringLiteral("/Readme.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Fontos: árvíztűrő tükörfúrógép\n");
    f.close();
    Tfrm_Readme w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Fontos információk"));
    QCOMPARE(w.Memo1->toPlainText(), QStringLiteral("Fontos: árvíztűrő tükörfúrógép\n"));
    QVERIFY(w.Memo1->isReadOnly());
    QCOMPARE(w.Memo1->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(w.size(), QSize(552, 399));
}

void TestExtrasWindows::helpActionsOpen_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("target"); // "<prog>" stands for the program folder
    QTest::newRow("help from the program folder") << "help"
                                                  << "<prog>/Help/index.htm";
    QTest::newRow("web site") << "site"
                              << "https://www.tervix.hu/";
    QTest::newRow("mail") << "mail"
                          << "mailto:tervix@tervix.hu?subject=Zelmo%20V3.0.0.99";
    QTest::newRow("news program") << "news"
                                  << "<prog>/Zidurudo";
}

void TestExtrasWindows::helpActionsOpen()
{
    QFETCH(QString, action);
    QFETCH(QString, target);
    // Resolved here because ProgramDir is set only by init.
    target.replace(QStringLiteral("<prog>"), ProgramDir);
    // Creating both the help page and the news program lets each action reach the opener instead
    // of reporting a missing file.
    QDir().mkpath(ProgramDir + QStringLiteral("/Help"));
    for (const QString& file : {QStringLiteral("/Help/index.htm"), QStringLiteral("/Zidurudo")}) {
        QFile f(ProgramDir + file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    if (action == QLatin1String("help"))
        ShowHelp(nullptr);
    else if (action == QLatin1String("site"))
        OpenMakerWebsite(nullptr);
    else if (action == QLatin1String("mail"))
        MailToMaker(nullptr);
    else
        StartNewsProgram(nullptr);
    // Exactly one target per action, passed as built, and no message box.
    QCOMPARE(opened_, QStringList{target});
    QVERIFY(boxes_.isEmpty());
}

void TestExtrasWindows::nothingToOpenIsSaid_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("text");
    // Neither help pages nor the news program are created in this test, so those actions stop
    // before the opener; the site reaches the opener, which answers false.
    QTest::newRow("no help pages") << "help" << false << "A súgó nem található";
    QTest::newRow("news program not installed") << "news" << false << "nincs telepítve";
    QTest::newRow("the desktop refuses")
        << "site" << true << "Nem sikerült megnyitni:\r\nhttps://www.tervix.hu/";
}

void TestExtrasWindows::nothingToOpenIsSaid()
{
    QFETCH(QString, action);
    QFETCH(bool, refused);
    QFETCH(QString, text);
    openerAnswer_ = !refused;
    if (action == QLatin1String("help"))
        ShowHelp(nullptr);
    else if (action == QLatin1String("news"))
        StartNewsProgram(nullptr);
    else
        OpenMakerWebsite(nullptr);
    // Only the refused row gets as far as the opener.
    QCOMPARE(opened_.size(), refused ? 1 : 0);
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_.first().caption, QStringLiteral("Hiba"));
    // Matches part of the text and prints the whole text on failure.
    QVERIFY2(boxes_.first().text.contains(text), qPrintable(boxes_.first().text));
}

QTEST_MAIN(TestExtrasWindows)
#include "tst_extras_windows.moc"
