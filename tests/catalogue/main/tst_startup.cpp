/*
 * Tests how the main window starts and ends against a real data folder inside a temporary
 * directory. init records every message box and answers Ok, runs the startup step and resets the
 * settings. Each test builds a Tfrm_Main, calls FormCreate and checks its result, the boxes
 * raised, the store file and the ini file. A refused start is expected to raise exactly one box,
 * leave Db1 closed and leave the ini file and the store file as they were. Further tests cover
 * RunProgram's handling of thrown errors, the status panels, the full-screen geometry and the
 * splash window's fade.
 */
#include "catalogue/main/frm_logo.h"
#include "catalogue/main/frm_main.h"
#include "catalogue/ui/settings.h"
#include "common/application.h"
#include "common/errors.h"
#include "common/inifile.h"
#include "common/messages.h"
#include "common/paths.h"

#include <QFile>
#include <QLabel>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

// The main window's start and end against a real data folder.
class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void freshStartCreatesStoreAndWritesSettings();
    void unopenableFolderEndsWithoutTouchingSettings();
    void olderStoreEndsWithTheWayToUpgrade_data();
    void olderStoreEndsWithTheWayToUpgrade();
    void oldTablesWithoutStoreAreNotHidden();
    void emptyStoreFileIsAnEmptyCatalogue();
    void unusableStoreEndsWithOneMessage_data();
    void unusableStoreEndsWithOneMessage();
    void noExceptionLeavesTheProgram();
    void listsFollowTheCurrentCassette();
    void hintsGoToPanelOne();
    void fullScreenStartUsesTheWorkArea();
    void splashFadesInTwentyThreeSteps();

private:
    Settings settings_;
    QTemporaryDir* tmp_ = nullptr;
    // Every message box requested during a test, in order; a refused start must add exactly one.
    QList<MessageBoxRequest> boxes_;
};

void TestStartup::init()
{
    tmp_ = new QTemporaryDir;
    boxes_.clear();
    // Every box is answered with Ok, so no test waits on a question.
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_.append(r);
        return QMessageBox::Ok;
    });
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")),
                   tmp_->filePath(QStringLiteral("common")));
    settings_.setValues({});
}

void TestStartup::cleanup()
{
    SetMessageBoxHandler({});
    delete tmp_;
}

void TestStartup::freshStartCreatesStoreAndWritesSettings()
{
    {
        // Scoped so the window is destroyed before the ini file is read below.
        Tfrm_Main w(settings_);
        QVERIFY(w.FormCreate());
        QCOMPARE(w.windowTitle(), QStringLiteral("Zelmo"));
        QCOMPARE(settings_.dataDir(), AppDataDir + QStringLiteral("/Data"));
        QVERIFY(QFile::exists(AppDataDir + QStringLiteral("/Data/zelmo.sqlite")));
        QVERIFY(w.TblVK->isActive() && w.TblFelvetel->isActive());
        QVERIFY(w.TblVK->isEmpty());
        // With no cassettes, panel 0 shows nothing rather than a count of zero.
        QCOMPARE(w.statusPanel(0)->text(), QString()); // an empty list shows no count
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The ini file is not written during startup; it is written on close.
        QVERIFY(!QFile::exists(IniFileName()));
        w.close();
        // Closing the window also closes its database.
        QVERIFY(!w.Db1.isOpen());
    }
    QVERIFY(boxes_.isEmpty());
    const IniFile ini(IniFileName());
    QCOMPARE(ini.readString(QStringLiteral("Database"), QStringLiteral("Path"), QString()),
             AppDataDir + QStringLiteral("/Data"));
    // The defaults written on close: font size 9, not full screen, width 790.
    QCOMPARE(ini.readInteger(QStringLiteral("Font"), QStringLiteral("Size"), 0), 9);
    QCOMPARE(ini.readString(QStringLiteral("Screen"), QStringLiteral("FullScreen"), QString()),
             QStringLiteral("0"));
    QCOMPARE(ini.readInteger(QStringLiteral("Screen"), QStringLiteral("Width"), 0), 790);
}

void TestStartup::unopenableFolderEndsWithoutTouchingSettings()
{
    // The data folder's place is taken by a file, so no store can be made there.
    {
        // An empty file takes the data folder's path, so no folder and no store can be made there.
        QFile f(AppDataDir + QStringLiteral("/Data"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(QFileInfo(IniFileName()).path());
    // An empty path in the ini file leaves the default data folder in use.
    IniFile(IniFileName())
        .writeString(QStringLiteral("Database"), QStringLiteral("Path"), QString());
    QFile iniFile(IniFileName());
    QVERIFY(iniFile.open(QIODevice::ReadOnly));
    // A byte snapshot, compared once the refused start is over.
    const QByteArray before = iniFile.readAll();
    iniFile.close();
    {
        Tfrm_Main w(settings_);
        QVERIFY(!w.FormCreate());
        w.close();
    }
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_.first().caption, QStringLiteral("Hiba"));
    QVERIFY(boxes_.first().text.startsWith(QStringLiteral("Adatbázis megnyitása sikertelen")));
    QVERIFY(iniFile.open(QIODevice::ReadOnly));
    QCOMPARE(iniFile.readAll(), before);
}

void TestStartup::olderStoreEndsWithTheWayToUpgrade_data()
{
    // Each row gives the statements that remove one newer field and the table.column name the
    // message must contain. Indexed columns have their index dropped first, because SQLite refuses
    // to drop a column that an index uses.
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QString>("field");
    QTest::newRow("no kolcsonadva")
        << "DROP INDEX vk_idx_kolcsonadva; ALTER TABLE vk DROP COLUMN kolcsonadva"
        << "vk.kolcsonadva";
    QTest::newRow("no tipus_nev")
        << "DROP INDEX vk_idx_tipus_nev; ALTER TABLE vk DROP COLUMN tipus_nev"
        << "vk.tipus_nev";
    QTest::newRow("no dat_kolcs") << "ALTER TABLE vk DROP COLUMN dat_kolcs"
                                  << "vk.dat_kolcs";
    QTest::newRow("no kinek") << "ALTER TABLE vk DROP COLUMN kinek"
                              << "vk.kinek";
    QTest::newRow("a recording field missing")
        << "DROP INDEX felvetel_idx_rendezte; ALTER TABLE felvetel DROP COLUMN rendezte"
        << "felvetel.rendezte";
}

// A store without the newer fields used to abort the program from the first
// list; now it ends with a message that says how to upgrade the folder.
void TestStartup::olderStoreEndsWithTheWayToUpgrade()
{
    QFETCH(QString, drop);
    QFETCH(QString, field);
    const QString folder = AppDataDir + QStringLiteral("/Data");
    {
        Database db;
        db.open(folder);
        // One cassette is inserted before the field is dropped, so the store has a row to list.
        db.exec(QStringLiteral("INSERT INTO vk (vk, azonosito) VALUES (1, '00001'); ") + drop);
    }
    {
        Tfrm_Main w(settings_);
        QVERIFY(!w.FormCreate());
        QVERIFY(!w.Db1.isOpen());
        w.close();
    }
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_.first().caption, QStringLiteral("Hiba"));
    const QString text = boxes_.first().text;
    QVERIFY2(text.contains(field) && text.contains(QStringLiteral("Zelmo_Upd")) &&
                 text.contains(QStringLiteral("„Verzióváltás”")),
             qPrintable(text));
    QVERIFY(!QFile::exists(IniFileName())); // ended before anything was written
    Database again;                         // and the folder is free again
    // Opens the folder again with the catalogue lock after the refused start.
    again.open(folder, Database::LockMode::Catalogue);
}

void TestStartup::oldTablesWithoutStoreAreNotHidden()
{
    const QString folder = AppDataDir + QStringLiteral("/Data");
    QDir().mkpath(folder);
    // Old-format table files with no store beside them are refused with the upgrade hint, and no
    // new store is created next to them.
    for (const char* name : {"vk.DB", "felvetel.DB"}) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    {
        Tfrm_Main w(settings_);
        QVERIFY(!w.FormCreate());
        w.close();
    }
    QCOMPARE(boxes_.size(), 1);
    QVERIFY2(boxes_.first().text.contains(QStringLiteral("Zelmo_Upd")),
             qPrintable(boxes_.first().text));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/zelmo.sqlite")));
}

// What a start killed before the store was whole could leave.
void TestStartup::emptyStoreFileIsAnEmptyCatalogue()
{
    const QString folder = AppDataDir + QStringLiteral("/Data");
    QDir().mkpath(folder);
    {
        // A zero-length store file, left by a start that was cut short.
        QFile f(folder + QStringLiteral("/zelmo.sqlite"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    {
        Tfrm_Main w(settings_);
        QVERIFY(w.FormCreate());
        QVERIFY(w.TblVK->isActive() && w.TblFelvetel->isActive());
        QVERIFY(w.TblVK->isEmpty());
        w.close();
    }
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.value(0).text));
    // The empty file was turned into a working store, so it is no longer zero bytes.
    QVERIFY(QFileInfo(folder + QStringLiteral("/zelmo.sqlite")).size() > 0);
}

void TestStartup::unusableStoreEndsWithOneMessage_data()
{
    // A value prefixed with "catalogue:" runs through Database on a real catalogue store. Any
    // other value goes straight to SQLite and makes a file that is not a catalogue.
    QTest::addColumn<QString>("sql"); // makes the store file
    QTest::addColumn<QString>("says");
    QTest::newRow("a foreign SQLite file")
        << "CREATE TABLE szamla (id INTEGER PRIMARY KEY, osszeg REAL)"
        << "nem a Zelmo adatbázisa";
    // Only sets the header's version number, leaving a SQLite file with no tables.
    QTest::newRow("an empty SQLite file") << "PRAGMA user_version=7"
                                          << "nem a Zelmo adatbázisa";
    QTest::newRow("whole tables missing") << "catalogue:DROP TABLE felvetel; DROP TABLE szereplo"
                                          << "Hiányzó táblák: felvetel, szereplo";
}

// Such a store used to open a main window under a box for every table.
void TestStartup::unusableStoreEndsWithOneMessage()
{
    QFETCH(QString, sql);
    QFETCH(QString, says);
    const QString folder = AppDataDir + QStringLiteral("/Data");
    QDir().mkpath(folder);
    const QString store = folder + QStringLiteral("/zelmo.sqlite");
    // The prefix "catalogue:" is 10 characters long, hence mid(10).
    if (sql.startsWith(QLatin1String("catalogue:"))) {
        Database db;
        db.open(folder);
        db.exec(sql.mid(10));
    } else {
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(store.toUtf8().constData(), &raw), SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    // An empty array stands for a file that could not be read.
    const QByteArray before = [&] {
        QFile f(store);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        Tfrm_Main w(settings_);
        QVERIFY(!w.FormCreate());
        QVERIFY(!w.Db1.isOpen());
        w.close();
    }
    QCOMPARE(boxes_.size(), 1);
    QVERIFY2(boxes_.first().text.contains(says), qPrintable(boxes_.first().text));
    QFile f(store);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before); // another program's file stays as it was
}

void TestStartup::noExceptionLeavesTheProgram()
{
    // RunProgram passes the body's result through. An error thrown from the body ends it with 1
    // and one box carrying the error's text.
    QCOMPARE(RunProgram([] { return 0; }), 0);
    QCOMPARE(
        RunProgram([]() -> int { throw ZelmoError(QStringLiteral("Nincs ilyen mező: kinek")); }),
        1);
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_.first().text, QStringLiteral("Nincs ilyen mező: kinek"));
}

void TestStartup::listsFollowTheCurrentCassette()
{
    {
        Database db;
        db.open(AppDataDir + QStringLiteral("/Data"));
        db.exec(QStringLiteral(
            "INSERT INTO vk (vk, azonosito) VALUES (1,'00001'),(2,'00002'),(3,'00003');"
            "INSERT INTO felvetel (vk, felvetel, cim) VALUES (1,1,'a'),(2,1,'b'),(2,2,'c');"));
    }
    Tfrm_Main w(settings_);
    QVERIFY(w.FormCreate());
    // Panel 0 reads "count / position": 3 cassettes, with the first one current.
    QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("3 / 1"));
    QCOMPARE(w.TblFelvetel->recordCount(), 1);
    w.TblVK->next();
    QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("3 / 2"));
    QCOMPARE(w.TblFelvetel->recordCount(), 2);
    // Moving to cassette 2 refilters the recordings on vk = 2.
    QCOMPARE(w.TblFelvetel->filter().field, QStringLiteral("vk"));
    QCOMPARE(w.TblFelvetel->filter().value.toInt(), 2);
    // Cassette 3 has no recordings, so its list is empty.
    w.TblVK->last();
    QCOMPARE(w.TblFelvetel->recordCount(), 0);
    w.close();
}

void TestStartup::hintsGoToPanelOne()
{
    Tfrm_Main w(settings_);
    QVERIFY(w.FormCreate());
    QStatusTipEvent tip(QStringLiteral("Kilépés a programból"));
    QCoreApplication::sendEvent(&w, &tip);
    // A status tip goes to panel 1 with two leading spaces, and an empty tip clears the panel.
    QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("  Kilépés a programból"));
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(&w, &none);
    QCOMPARE(w.statusPanel(1)->text(), QString());
    w.close();
}

void TestStartup::fullScreenStartUsesTheWorkArea()
{
    QDir().mkpath(QFileInfo(IniFileName()).path());
    // The ini file asks for a full-screen start before the window is built.
    IniFile(IniFileName()).writeBool(QStringLiteral("Screen"), QStringLiteral("FullScreen"), true);
    int clientWidth = 0;
    {
        Tfrm_Main w(settings_);
        QVERIFY(w.FormCreate());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        // The whole window, frame included, is the work area.
        QTRY_COMPARE(w.frameGeometry().width(), work.right() + 1);
        QCOMPARE(w.frameGeometry().height(), work.bottom() + 1);
        QCOMPARE(w.frameGeometry().topLeft(), QPoint(0, 0));
        clientWidth = w.width();
        w.close();
    }
    const IniFile ini(IniFileName());
    // The stored left edge is 0 and the stored width is the client width, not the frame width.
    QCOMPARE(ini.readInteger(QStringLiteral("Screen"), QStringLiteral("Left"), -1), 0);
    // Stored as it is restored: the next start makes the same window again.
    QCOMPARE(ini.readInteger(QStringLiteral("Screen"), QStringLiteral("Width"), -1), clientWidth);
}

void TestStartup::splashFadesInTwentyThreeSteps()
{
    // Created on the heap because the splash deletes itself when it is done; alive turns null when
    // that happens.
    auto* logo = new Tfrm_Logo;
    QPointer<Tfrm_Logo> alive(logo);
    QCOMPARE(logo->size(), QSize(600, 200));
    QCOMPARE(logo->Timer1->interval(), 1000);
    QCOMPARE(logo->Timer2->interval(), 21);
    int steps = 0;
    // fadeStep returns true on the last step: 22 steps return false and the 23rd returns true,
    // leaving an opacity of 25.
    while (!logo->fadeStep())
        ++steps;
    QCOMPARE(steps + 1, 23);
    QCOMPARE(logo->opacity(), 25);
    // Waits for the splash to delete itself after the last step.
    QTRY_VERIFY(alive.isNull());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
