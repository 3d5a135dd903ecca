/*
 * Runs auxiliary commands through the main window, by action name or shortcut key, on a store
 * seeded in init with two vk rows and two felvetel rows. The program folder is the build's bin
 * folder, so help files the build installed are found, while data and settings go to a temporary
 * folder. Message boxes return answer_, which a test sets to reply Yes or No, and the document
 * opener records targets and reports success. Each test gets a new main window, created and shown
 * after the seed data is written.
 */
#include "catalogue/data/table.h"
#include "catalogue/export/frm_sql.h"
#include "catalogue/main/frm_main.h"
#include "catalogue/ui/opendocument.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"
#include "common/clock.h"
#include "common/messages.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

// The auxiliary commands as the main window runs them.
class TestMainExtras : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void helpFromAnyWorkingFolder();
    void keysOpenTheirWindows_data();
    void keysOpenTheirWindows();
    void listsShowWhatTheSqlWindowWrote_data();
    void listsShowWhatTheSqlWindowWrote();
    void backupKeepsTheListsOpen();

private:
    Settings settings_;
    QTemporaryDir* tmp_ = nullptr;
    Tfrm_Main* main_ = nullptr;
    QList<MessageBoxRequest> boxes_;
    // The reply every message box gets; init resets it to Ok.
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
    QStringList opened_;
};

void TestMainExtras::initTestCase()
{
    // As in the program: Qt speaks Hungarian, key names included.
    InstallQtTranslation(*QCoreApplication::instance());
}

void TestMainExtras::init()
{
    tmp_ = new QTemporaryDir;
    boxes_.clear();
    opened_.clear();
    answer_ = QMessageBox::Ok;
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_ << r;
        return answer_;
    });
    SetDocumentOpener([this](const QString& target) {
        opened_ << target;
        return true;
    });
    // The program folder is the build's bin/, whose ../share/zelmo the build fills.
    RunStartupStep(QStringLiteral(ZELMO_BIN_DIR), tmp_->filePath(QStringLiteral("common")));
    settings_.setValues({});
    {
        Database db;
        db.open(AppDataDir + QStringLiteral("/Data"));
        db.exec(QStringLiteral("INSERT INTO tipus (az, nev) VALUES (1,'VHS');"
                               "INSERT INTO vk (vk, azonosito, hossz, szabad, tipus, kolcsonadva) "
                               "VALUES (1,'00001',180,60,1,'N'),"
                               " (2,'00002',240,200,1,'N');"
                               "INSERT INTO felvetel (vk, felvetel, cim, hossz) VALUES "
                               "(1,1,'Ábel',60), (1,2,'Győző',60);"));
    }
    main_ = new Tfrm_Main(settings_);
    // FormCreate must succeed before the window is shown.
    QVERIFY(main_->FormCreate());
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_));
}

void TestMainExtras::cleanup()
{
    // close sends the window its close event before it is deleted.
    main_->close();
    delete main_;
    SetMessageBoxHandler({});
    SetDocumentOpener({});
    SetToday(QDate());
    delete tmp_;
}

void TestMainExtras::helpFromAnyWorkingFolder()
{
    const QString before = QDir::currentPath();
    // The working folder is restored before any check, because a failing QCOMPARE returns at once.
    QDir::setCurrent(tmp_->path());
    main_->action(QStringLiteral("aSugo"))->trigger();
    QDir::setCurrent(before);
    QCOMPARE(opened_.size(), 1);
    // An absolute, cleaned path into what the build installed, independent of the working folder.
    QCOMPARE(opened_.first(),
             QDir::cleanPath(QStringLiteral(ZELMO_BIN_DIR "/../share/zelmo/Help/index.htm")));
    QVERIFY(QFile::exists(opened_.first()));
    QVERIFY(boxes_.isEmpty());
}

void TestMainExtras::keysOpenTheirWindows_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("window");
    QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << "frm_Beallit";
    QTest::newRow("Alt+keypad Enter")
        << int(Qt::Key_Enter) << int(Qt::AltModifier | Qt::KeypadModifier) << "frm_Beallit";
    QTest::newRow("Alt+F1") << int(Qt::Key_F1) << int(Qt::AltModifier) << "frm_Nevjegy";
}

void TestMainExtras::keysOpenTheirWindows()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, window);
    // aBeallit carries both Enter keys: Return and the keypad's Enter.
    const QList<QKeySequence> keys = main_->action(QStringLiteral("aBeallit"))->shortcuts();
    QCOMPARE(keys, (QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_Return),
                                        QKeySequence(Qt::ALT | Qt::Key_Enter)}));
    bool seen = false;
    OnModal(window, [&](QWidget* w) {
        seen = true;
        static_cast<QDialog*>(w)->reject();
    });
    // Activated so the key sent to the grid inside it reaches the window's shortcuts.
    main_->activateWindow();
    QTest::keyClick(main_->DBGrid1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The dialog opens during event processing, so the check retries until the handler has run.
    QTRY_VERIFY(seen);
}

void TestMainExtras::listsShowWhatTheSqlWindowWrote_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QString>("title");  // the first recording's title afterwards
    QTest::addColumn<int>("recordings"); // of cassette 1
    QTest::addColumn<QString>("borrower");
    QTest::newRow("changes")
        << "UPDATE felvetel SET cim='Új' WHERE felvetel=1; DELETE FROM felvetel WHERE felvetel=2;"
           "UPDATE vk SET kinek='Pál', kolcsonadva='I' WHERE vk=1"
        << true << "Új" << 1 << "Pál";
    QTest::newRow("a transaction kept at closing")
        << "BEGIN; UPDATE felvetel SET cim='Új'; UPDATE vk SET kinek='Pál';" << true << "Új" << 2
        << "Pál";
    QTest::newRow("a transaction rolled back at closing")
        << "BEGIN; DELETE FROM felvetel; UPDATE vk SET kinek='Pál';" << false << "Ábel" << 2 << "";
}

void TestMainExtras::listsShowWhatTheSqlWindowWrote()
{
    QFETCH(QString, sql);
    QFETCH(bool, commit);
    QFETCH(QString, title);
    QFETCH(int, recordings);
    QFETCH(QString, borrower);
    QCOMPARE(main_->DBGrid2->model()->rowCount(), 2);
    // The reply to the question asked at closing; with a transaction still open, Yes keeps its
    // changes and No rolls them back, as the expected values show.
    answer_ = commit ? QMessageBox::Yes : QMessageBox::No;
    OnModal(QStringLiteral("frm_SQL"), [&](QWidget* w) {
        // Types the SQL, runs it and closes the window, all inside the modal call.
        auto* window = static_cast<Tfrm_SQL*>(w);
        window->SynEdit1->setText(sql);
        window->aFuttat->trigger();
        window->aBezar->trigger();
    });
    main_->action(QStringLiteral("aSQL"))->trigger();
    // After the SQL window closes, TblVK is still on vk 1 and DBGrid2 lists that row's recordings.
    QCOMPARE(main_->TblVK->value(QStringLiteral("vk")).toInt(), 1);
    QCOMPARE(main_->TblVK->value(QStringLiteral("kinek")).toString(), borrower);
    QCOMPARE(main_->DBGrid2->model()->rowCount(), recordings);
    QCOMPARE(main_->TblFelvetel->rowAt(0)
                 .value(main_->TblFelvetel->indexOf(QStringLiteral("cim")))
                 .toString(),
             title);
    // Any error box fails the row and shows its text.
    for (const auto& b : std::as_const(boxes_))
        QVERIFY2(b.caption != QStringLiteral("Hiba"), qPrintable(b.text));
}

void TestMainExtras::backupKeepsTheListsOpen()
{
    // Fixes the day the archive name is taken from.
    SetToday(QDate(2026, 12, 13));
    OnModal(QStringLiteral("sd1"), [](QWidget* d) { static_cast<QDialog*>(d)->accept(); });
    main_->action(QStringLiteral("aAdatMent"))->trigger();
    QVERIFY(QFile::exists(AppDataDir + QStringLiteral("/Archiv/20261213.zip")));
    QVERIFY(boxes_.isEmpty());
    // The backup leaves both tables active and both grids with all their rows.
    QVERIFY(main_->TblVK->isActive());
    QVERIFY(main_->TblFelvetel->isActive());
    QCOMPARE(main_->DBGrid1->model()->rowCount(), 2);
    QCOMPARE(main_->DBGrid2->model()->rowCount(), 2);
}

QTEST_MAIN(TestMainExtras)
#include "tst_main_extras.moc"
