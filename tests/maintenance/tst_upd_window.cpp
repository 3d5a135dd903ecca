/*
 * Checks the maintenance window Tfrm_Upd_Main. It covers how FormCreate fills the database path
 * from settings files, the window's layout, the browse button's folder dialog and the outcome of
 * each button on prepared folders. init makes fresh program and common folders, and RunStartupStep
 * is run on them before ProgramDir, AppDataDir and IniFileName are used. Every message box goes to
 * a handler that records the request and answers Ok, so actions finish without a modal loop.
 * Checksums of folders taken before and after show that read-only or refused actions write
 * nothing.
 */
#include "../support/modaldriver.h"
#include "fixtures.h"

#include "maintenance/frm_upd_main.h"

#include "catalogue/data/database.h"
#include "catalogue/data/sqlite/folderlock.h"
#include "common/messages.h"
#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

class TestUpdWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void formCreateFillsThePath_data();
    void formCreateFillsThePath();
    void windowAsDesigned();
    void browseButtonPicksTheFolder();
    void buttons_data();
    void buttons();

private:
    // Lines end in CRLF. The tool's [Adatbazis] Utvonal key is written only when toolPath is
    // non-empty. The catalogue's [Database] Path, with a [Font] section, is written only when
    // cataloguePath is non-empty.
    void writeIni(const QString& path, const QString& toolPath, const QString& cataloguePath = {});

    std::unique_ptr<QTemporaryDir> tmp_;
    // Each message box request made during a test, in order; buttons expects exactly one.
    QList<MessageBoxRequest> boxes_;
};

void TestUpdWindow::init()
{
    tmp_ = std::make_unique<QTemporaryDir>();
    QDir().mkpath(tmp_->filePath(QStringLiteral("program")));
    RunStartupStep(tmp_->filePath(QStringLiteral("program")),
                   tmp_->filePath(QStringLiteral("common")));
    boxes_.clear();
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_ << r;
        return QMessageBox::Ok;
    });
}

void TestUpdWindow::cleanup()
{
    // The handler captures this object's list, so it is removed before anything else can raise a
    // box.
    SetMessageBoxHandler({});
    tmp_.reset();
}

void TestUpdWindow::writeIni(const QString& path, const QString& toolPath,
                             const QString& cataloguePath)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    if (!toolPath.isEmpty())
        f.write("[Adatbazis]\r\nUtvonal=" + toolPath.toUtf8() + "\r\n");
    // What the catalogue itself writes.
    if (!cataloguePath.isEmpty())
        f.write("[Database]\r\nPath=" + cataloguePath.toUtf8() + "\r\n[Font]\r\nSize=9\r\n");
}

void TestUpdWindow::formCreateFillsThePath_data()
{
    QTest::addColumn<QString>("toolValue");      // [Adatbazis] Utvonal of the home folder's file
    QTest::addColumn<QString>("catalogueValue"); // [Database] Path of the same file
    QTest::addColumn<QString>("portableName");   // empty: none beside the program
    QTest::addColumn<QString>("expected");
    // "<home>" is the catalogue's own folder, "<folder>" a folder that exists.
    QTest::newRow("no settings file") << ""
                                      << ""
                                      << ""
                                      << "<home>/Data";
    // /adat/otthon does not exist, yet it is expected as written.
    QTest::newRow("the tool's own key") << "/adat/otthon"
                                        << ""
                                        << ""
                                        << "/adat/otthon";
    QTest::newRow("the catalogue's settings without the tool's key") << ""
                                                                     << "<folder>"
                                                                     << ""
                                                                     << "<folder>";
    QTest::newRow("the tool's key kept beside the catalogue's") << "/adat/regi"
                                                                << "<folder>"
                                                                << ""
                                                                << "/adat/regi";
    // A catalogue Path that does not exist falls back to Data under the catalogue's own folder.
    QTest::newRow("the catalogue's folder is gone") << ""
                                                    << "/nincs/ilyen/mappa"
                                                    << ""
                                                    << "<home>/Data";
    // A settings file beside the program, here named in capitals, wins over the home file: its
    // value /adat/hordozhato is expected.
    QTest::newRow("a settings file beside the program, whatever its case") << "/adat/otthon"
                                                                           << ""
                                                                           << "ZELMO.INI"
                                                                           << "/adat/hordozhato";
}

void TestUpdWindow::formCreateFillsThePath()
{
    QFETCH(QString, toolValue);
    QFETCH(QString, catalogueValue);
    QFETCH(QString, portableName);
    QFETCH(QString, expected);
    const QString folder = tmp_->filePath(QStringLiteral("katalogus/Data"));
    QVERIFY(QDir().mkpath(folder));
    // Only the catalogue value and the expected path get placeholders filled in. The tool's values
    // stay literal paths that need not exist.
    for (QString* text : {&catalogueValue, &expected}) {
        text->replace(QStringLiteral("<home>"), AppDataDir);
        text->replace(QStringLiteral("<folder>"), folder);
    }
    // When both values are empty, no settings file is written at all.
    if (!toolValue.isEmpty() || !catalogueValue.isEmpty())
        writeIni(IniFileName(), toolValue, catalogueValue);
    if (!portableName.isEmpty()) {
        writeIni(QDir(ProgramDir).filePath(portableName), QStringLiteral("/adat/hordozhato"));
        // The tool is started now, with the file beside it.
        RunStartupStep(ProgramDir, tmp_->filePath(QStringLiteral("common")));
    }
    const QMap<QString, QByteArray> homeBefore = fixture::checksums(AppDataDir);
    const QMap<QString, QByteArray> programBefore = fixture::checksums(ProgramDir);
    {
        Tfrm_Upd_Main window;
        window.FormCreate();
        QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), expected);
        window.show();
        window.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        QVERIFY(!window.isVisible());
    }
    // Only read, never written.
    QCOMPARE(fixture::checksums(AppDataDir), homeBefore);
    QCOMPARE(fixture::checksums(ProgramDir), programBefore);
}

void TestUpdWindow::windowAsDesigned()
{
    Tfrm_Upd_Main window;
    window.FormCreate();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(),
             QStringLiteral("Zelmo program adatbázis karbantartás V3.0.0.99"));
    // The fixed size, title and instruction lines must match exactly, and the text cannot be
    // edited.
    QCOMPARE(window.size(), QSize(694, 350));
    const auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    QCOMPARE(
        memo->toPlainText().split(QLatin1Char('\n')),
        QStringList(
            {"Lépések, ha új verziót kíván telepíteni:", "",
             "1. Ellenőrizze, hogy egyetlen számítógépen se fusson a Zelmo program.",
             "2. Nyomja meg a verzióváltás gombot a frissítéshez.",
             "3. Nyomja meg a karbantartás gombot az adatbázis hibajavításához, optimalizálásához.",
             "", "Lépések, ha adatbázisa sérült, vagy csak lassabban fut a program:", "",
             "1. Ellenőrizze, hogy egyetlen számítógépen se működjön a Zelmo program.",
             "2. Nyomja meg a karbantartás gombot az adatbázis hibajavításához, "
             "optimalizálásához."}));
    QVERIFY(memo->isReadOnly());

    // Left to right as they stand, and the keyboard's own order.
    QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    // Sorting by x gives the captions in screen order, whatever order findChildren returns.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    QStringList captions;
    for (auto* b : buttons)
        captions << b->text();
    QCOMPARE(captions, QStringList({"Verzióváltás", "Karbantartás", "Ellenőrzés", "Bezárás"}));
    QStringList tabOrder;
    QWidget* w = window.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    // Follows the focus chain round from Edit1 until it comes back. Only visible widgets that take
    // Tab focus are kept, which gives the order the keyboard walks.
    do {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible())
            tabOrder << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != window.findChild<QLineEdit*>(QStringLiteral("Edit1")));
    QCOMPARE(tabOrder,
             QStringList({"Edit1", "BitBtn1", "Button3", "Button1", "Button4", "Button2"}));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("Label1"))->buddy(),
             window.findChild<QLineEdit*>("Edit1"));
}

void TestUpdWindow::browseButtonPicksTheFolder()
{
    const QString chosen = tmp_->filePath(QStringLiteral("valasztott"));
    QVERIFY(QDir().mkpath(chosen));
    Tfrm_Upd_Main window;
    window.FormCreate();
    window.show();
    auto* edit = window.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    edit->setText(tmp_->path());
    QString startedIn;
    // OnModal runs the callback on the modal widget named Fd1 when it opens. Here it records the
    // folder the dialog starts in, types the chosen path into the dialog's fileNameEdit and
    // accepts.
    OnModal(QStringLiteral("Fd1"), [&](QWidget* w) {
        startedIn = static_cast<QFileDialog*>(w)->directory().absolutePath();
        w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(chosen);
        static_cast<QDialog*>(w)->accept();
    });
    auto* browse = window.findChild<QToolButton*>(QStringLiteral("BitBtn1"));
    QCOMPARE(browse->text(), QStringLiteral("..."));
    browse->click();
    // The dialog must open in the folder the edit holds, and accepting must put the chosen folder
    // into the edit.
    QCOMPARE(startedIn, QDir(tmp_->path()).absolutePath());
    QCOMPARE(edit->text(), chosen);
    // Cancelled: the path stays.
    OnModal(QStringLiteral("Fd1"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    browse->click();
    QCOMPARE(edit->text(), chosen);
}

void TestUpdWindow::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("folder"); // missing, store, old
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    const QString missing = QStringLiteral("Nem létező adatbázis mappa.");
    const QString held = QStringLiteral("másik program (a Zelmo) használja");
    // Each row gives the button, how Data is prepared, whether the catalogue holds it, the
    // expected box caption and a piece of its text. The row names pair Button1 with Karbantartás,
    // Button3 with Verzióváltás and Button4 with Ellenőrzés.
    QTest::newRow("Karbantartás, no such folder") << "Button1"
                                                  << "missing" << false << "Hiba" << missing;
    QTest::newRow("Verzióváltás, no such folder") << "Button3"
                                                  << "missing" << false << "Hiba" << missing;
    QTest::newRow("Karbantartás while Zelmo runs") << "Button1"
                                                   << "store" << true << "Hiba" << held;
    QTest::newRow("Verzióváltás while Zelmo runs") << "Button3"
                                                   << "store" << true << "Hiba" << held;
    QTest::newRow("Verzióváltás of old tables while held") << "Button3"
                                                           << "old" << true << "Hiba" << held;
    // For each of the three buttons, a 0-byte store is refused as no database. An SQLite file
    // without the catalogue's tables is refused too: Button3 expects "hiányzik", the other two
    // "nem a Zelmo adatbázisa".
    for (const auto& [name, button] :
         {std::pair{"Karbantartás", "Button1"}, std::pair{"Verzióváltás", "Button3"},
          std::pair{"Ellenőrzés", "Button4"}}) {
        // What a catalogue killed during its first start could leave.
        QTest::addRow("%s, a 0-byte store", name) << button << "empty" << false << "Hiba"
                                                  << "nincs adatbázis";
        QTest::addRow("%s, a foreign SQLite file", name)
            << button << "foreign" << false << "Hiba"
            << (QLatin1String(button) == QLatin1String("Button3") ? "hiányzik"
                                                                  : "nem a Zelmo adatbázisa");
    }
    QTest::newRow("Karbantartás") << "Button1"
                                  << "store" << false << "Üzenet"
                                  << "Indexek újraépítése kész.";
    QTest::newRow("Verzióváltás") << "Button3"
                                  << "old" << false << "Üzenet"
                                  << "Verzióváltás kész";
}

void TestUpdWindow::buttons()
{
    QFETCH(QString, button);
    QFETCH(QString, folder);
    QFETCH(bool, locked);
    QFETCH(QString, caption);
    QFETCH(QString, text);

    // For "missing" nothing is created, so the path does not exist when the button is pressed.
    const QString path = tmp_->filePath(QStringLiteral("Data"));
    if (folder == QLatin1String("store")) {
        Database db;
        db.open(path);
    } else if (folder == QLatin1String("old")) {
        QDir().mkpath(path);
        fixture::writeOldFolder(path);
    } else if (folder == QLatin1String("empty") || folder == QLatin1String("foreign")) {
        QDir().mkpath(path);
        // Creates an empty file named by FolderLock::FileName beside the store file, which is also
        // left empty. The temporary QFile for the lock goes at the end of the statement.
        QFile(QDir(path).filePath(QLatin1String(FolderLock::FileName))).open(QIODevice::WriteOnly);
        QFile store(QDir(path).filePath(QLatin1String(Database::FileName)));
        QVERIFY(store.open(QIODevice::WriteOnly));
        // The 0-byte file is then opened by SQLite and given one unrelated table. It becomes an
        // SQLite database without the catalogue's schema.
        if (folder == QLatin1String("foreign")) {
            store.close();
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(store.fileName()).constData(), &raw),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(raw, "CREATE TABLE szamla (id INTEGER PRIMARY KEY)", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(raw);
        }
    }
    // Both holds are declared here so they last past the click. A store folder is held by opening
    // its Database in Catalogue mode; any other folder is held by a FolderLock alone.
    std::unique_ptr<Database> zelmo;
    FolderLock held;
    if (locked) {
        // The catalogue program's hold on the folder.
        if (folder == QLatin1String("store")) {
            zelmo = std::make_unique<Database>();
            zelmo->open(path, Database::LockMode::Catalogue);
        } else {
            held = FolderLock(path, FolderLock::Mode::Catalogue);
        }
    }
    // Taken after any hold is in place, so a refusal must leave even the hold's files as they are.
    const QMap<QString, QByteArray> before = fixture::checksums(path);

    Tfrm_Upd_Main window;
    window.FormCreate();
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(path);
    // The checks right after click() rely on the action having finished inside it, with its single
    // box answered by the handler.
    window.findChild<QPushButton*>(button)->click();

    // The holds are dropped before the folder is checksummed again.
    held.release();
    zelmo.reset();
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_.first().caption, caption);
    QVERIFY2(boxes_.first().text.contains(text), qPrintable(boxes_.first().text));
    // After the action the window is no longer busy, and the pressed button is enabled again.
    QVERIFY(!window.isBusy());
    QVERIFY(window.findChild<QPushButton*>(button)->isEnabled());
    if (caption == QLatin1String("Hiba")) {
        QCOMPARE(fixture::checksums(path), before); // refused: nothing changed
    } else {
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QString());
        // A value below minimum is QProgressBar's reset state, so after a successful run the bar
        // is cleared, and the status label above is empty.
        QVERIFY(window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value() <
                window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->minimum());
    }
}

QTEST_MAIN(TestUpdWindow)
#include "tst_upd_window.moc"
