#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/export/frm_sql.h"
#include "catalogue/export/sqlfile.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"
#include "common/messages.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <Qsci/qscilexer.h>

#include <csignal>
#include <sqlite3.h>

namespace {

// Types the path into the file dialog's name field and confirms it.
void ChooseFile(QWidget* dialog, const QString& path)
{
    // The lookup needs Qt's widget-based file dialog; without the name field QVERIFY fails and
    // returns from this helper only.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(path);
    // accept() confirms the dialog as if OK had been pressed, so it returns the typed path.
    static_cast<QDialog*>(dialog)->accept();
}

// A statement that runs until it is stopped.
const QString Endless = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c");

// Calls `act` once, while the window's statement number `before` + 1 (or
// its query) is in the middle of its work: the store stands paused for the
// window's events only then, never between two statements.
void WhileRunning(Tfrm_SQL* w, Database& db, int before, std::function<void()> act)
{
    // The timer is parented to the window, so it dies with the window if the window closes first.
    auto* timer = new QTimer(w);
    timer->setInterval(20);
    // The counter is shared through a pointer because the lambda is not mutable and must keep the
    // count across ticks.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, w, [=, &db] {
        // A bar that has not moved yet stands below its minimum. Should the
        // moment never come, the statement is stopped all the same after a
        // while rather than left running for ever, and the test fails on what
        // it finds.
        const bool moment =
            w->isRunning() && db.isPaused() && std::max(0, w->ProgressBar1->value()) >= before;
        // Ticks are only counted while the window runs, so 1500 ticks of 20 ms is about 30 seconds
        // of running before act is forced.
        if (!moment && !(w->isRunning() && ++*ticks > 1500))
            return;
        // The timer is stopped and scheduled for deletion before act, so act runs once even if it
        // spins the event loop, as close and the click do.
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}

// Stands in for the main window: its close closes the store, as the program's does.
class MainStandIn : public QWidget
{
public:
    // Called from closeEvent before the base class handles the close; a test sets it to close the
    // store.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (onClose)
            onClose();
        QWidget::closeEvent(event);
    }
};

// The tables a store file holds, read on a connection of its own.
QStringList tablesOf(const QString& file)
{
    // Opens the file read-only on its own connection, so an archive copy can be inspected without
    // touching the window's store. If the open fails, the list is empty.
    QStringList names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name",
                           -1, &st, nullptr);
        // prepare leaves st null on failure, and the loop then does nothing.
        while (st && sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    // Closing runs whether or not the open succeeded: a failed open can still hand back a handle,
    // and closing a null one does nothing.
    sqlite3_close(db);
    return names;
}

} // namespace

// The free SQL window driven as a user drives it.
class TestSqlWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void looksAsDesigned();
    void runs_data();
    void runs();
    void selectionRunsAlone();
    void keysWorkFromTheEditor_data();
    void keysWorkFromTheEditor();
    void commandSeriesProgress();
    void failureStopsTheSeries();
    void exportOnlyWhileAResultIsOpen();
    void newThenSaveProposesTheLastName();
    void crOnlyFileSavedBackWithCr();
    void openTransactionIsSettledOnClose_data();
    void openTransactionIsSettledOnClose();
    void errorsSayInHungarian_data();
    void errorsSayInHungarian();
    void riskyStatements_data();
    void riskyStatements();
    void longStatementStops_data();
    void longStatementStops();
    void terminationWaitsForTheStatement_data();
    void terminationWaitsForTheStatement();
    void resultColumnsFitTheirContent();

private:
    // Reset to empty values in init, so settings from an earlier test do not carry over.
    Settings settings_;
    Tfrm_SQL* openWindow();
    int count(const QString& sql);
    QStringList errors() const;
    QStringList infos() const;

    // Created per test in init and deleted in cleanup after the store, since the store's files
    // live inside it.
    QTemporaryDir* tmp_ = nullptr;
    Database* db_ = nullptr;
    // Every message box shown, in order, with its caption and text.
    QList<MessageBoxRequest> boxes_;
    // The answer every box gets; init resets it to Ok before each test.
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
};

void TestSqlWindow::init()
{
    tmp_ = new QTemporaryDir;
    boxes_.clear();
    answer_ = QMessageBox::Ok;
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_ << r;
        return answer_;
    });
    // RunStartupStep comes before the store is opened below under AppDataDir.
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")),
                   tmp_->filePath(QStringLiteral("common")));
    settings_.setValues({});
    db_ = new Database;
    db_->open(AppDataDir + QStringLiteral("/Data"));
    // Many checks depend on these rows: vk 1, 2 and 3 have lengths 180, 240 and 120, and tipus
    // holds exactly two rows.
    db_->exec(
        QStringLiteral("INSERT INTO tipus (az, nev) VALUES (1,'VHS'), (9,'Betamax');"
                       "INSERT INTO vk (vk, azonosito, hossz, szabad, tipus) VALUES"
                       " (1,'00001',180,60,1), (2,'00002',240,200,1), (3,'00003',120,120,9);"));
}

void TestSqlWindow::cleanup()
{
    // The store goes first, because its files live in the temporary folder deleted after it.
    delete db_;
    SetMessageBoxHandler({});
    delete tmp_;
}

Tfrm_SQL* TestSqlWindow::openWindow()
{
    auto* w = new Tfrm_SQL(*db_, settings_);
    // Closing the window deletes it, so tests that keep using a window after closing it hold it in
    // a QPointer.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    // A null return makes the caller's QVERIFY fail.
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    return w;
}

// Returns the first column of the first row as an int. A boolean expression such as count(*)=0
// gives 1 when it holds, which is why the check columns must come out as 1.
int TestSqlWindow::count(const QString& sql)
{
    Query q(*db_, sql);
    q.open();
    return q.value(0).toInt();
}

// Error boxes are those captioned "Hiba"; infos() below picks those captioned "Üzenet".
QStringList TestSqlWindow::errors() const
{
    QStringList r;
    for (const auto& b : boxes_)
        if (b.caption == QStringLiteral("Hiba"))
            r << b.text;
    return r;
}

QStringList TestSqlWindow::infos() const
{
    QStringList r;
    for (const auto& b : boxes_)
        if (b.caption == QStringLiteral("Üzenet"))
            r << b.text;
    return r;
}

void TestSqlWindow::looksAsDesigned()
{
    // With the font size setting at 12, the window font is 12 and the editor's lexer font is 14.
    settings_.setFontSize(12);
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("SQL lekérdezés"));
    QStringList menus;
    // Top-level menus are listed by their text and their entries by object name, with separators
    // shown as "-".
    for (QAction* a : w->MainMenu1->actions()) {
        menus << a->text();
        for (QAction* e : a->menu()->actions())
            menus << (e->isSeparator() ? QStringLiteral("-") : e->objectName());
    }
    QCOMPARE(menus, (QStringList{"Fájl", "aUj", "aMegnyit", "aMent", "-", "aExport", "-", "aBezar",
                                 "SQL", "aFuttat"}));
    QStringList tools;
    for (QAction* a : w->ToolBar1->actions())
        tools << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(tools, (QStringList{"Új SQL file", "Megnyit", "Mentés", "-", "Export", "-", "Futtat",
                                 "-", "Bezár"}));
    QStringList popup;
    for (QAction* a : w->PopupMenu1->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    QCOMPARE(popup, (QStringList{"aFuttat", "-", "aUj", "aMegnyit", "aMent"}));
    // The result grid's popup menu holds the export action only.
    QCOMPARE(w->PopupMenu2->actions(), QList<QAction*>{w->aExport});
    QCOMPARE(w->aFuttat->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(w->aExport->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    QCOMPARE(w->PageControl1->tabText(0), QStringLiteral("SQL"));
    QCOMPARE(w->PageControl1->tabText(1), QStringLiteral("Eredmény"));
    QVERIFY(!w->ProgressBar1->isVisible());
    QVERIFY(!w->aExport->isEnabled());
    QVERIFY(!w->DBGrid1->AllowTitleClick());
    QCOMPARE(w->SynEdit1->lexer()->font(0).pointSize(), 14);
    QCOMPARE(w->SynEdit1->lexer()->font(0).family(), QStringLiteral("Courier New"));
    // Scintilla keeps colours as 0xBBGGRR.
    QCOMPARE(w->SynEdit1->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK),
             long(225 | 240 << 8 | 255 << 16));
    // 225 | 240 << 8 | 255 << 16 is red 225, green 240, blue 255 in that order.
    QCOMPARE(w->SynEdit1->marginType(0), QsciScintilla::NumberMargin);
    QCOMPARE(w->font().pointSize(), 12);
    // The editor has the keyboard focus as soon as the window appears.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->SynEdit1));
    w->close();
}

// Each row gives the editor text, a check query, the info boxes expected, the number of error
// boxes, and the rows of an open result.
void TestSqlWindow::runs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("check"); // a count that must be 1 afterwards
    QTest::addColumn<QStringList>("infos");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("resultRows"); // -1: no result open
    QTest::newRow("leading-space lower-case select") << "  select * from vk"
                                                     << "SELECT 1" << QStringList{} << 0 << 3;
    QTest::newRow("select with its semicolon") << "SELECT * FROM vk WHERE vk>1;\n"
                                               << "SELECT 1" << QStringList{} << 0 << 2;
    QTest::newRow("last statement without semicolon runs")
        << "DELETE FROM tipus WHERE az=9"
        << "SELECT count(*)=0 FROM tipus WHERE az=9"
        << QStringList{"SQL futtatás kész.\r\nMódosított sorok száma: 1."} << 0 << -1;
    // One inserted and one updated row make the reported 2; the semicolons in the literal and the
    // comment split nothing.
    QTest::newRow("semicolons in literals and comments")
        << "INSERT INTO tipus (az, nev) VALUES (7, 'a;b'); -- megjegyzés; itt\nUPDATE tipus SET "
           "nev='c;d' WHERE az=1"
        << "SELECT count(*)=2 FROM tipus WHERE nev IN ('a;b','c;d')"
        << QStringList{"SQL futtatás kész.\r\nMódosított sorok száma: 2."} << 0 << -1;
    // An UPDATE that matches no row still reports a count of 0.
    QTest::newRow("an update that changes nothing says so")
        << "UPDATE vk SET hossz=1 WHERE vk=99"
        << "SELECT 1" << QStringList{"SQL futtatás kész.\r\nMódosított sorok száma: 0."} << 0 << -1;
    // Statements that change no rows by their nature leave the count line out of the message
    // entirely.
    QTest::newRow("a table made and dropped again changes no rows")
        << "CREATE TABLE sajat (a); DROP TABLE sajat;"
        << "SELECT count(*)=0 FROM sqlite_master WHERE name='sajat'"
        << QStringList{"SQL futtatás kész."} << 0 << -1;
    // A SELECT followed by another statement is refused as a whole, so the DELETE never runs and
    // vk keeps its three rows.
    QTest::newRow("a select with a second statement is refused")
        << "SELECT * FROM vk; DELETE FROM vk;"
        << "SELECT count(*)=3 FROM vk" << QStringList{} << 1 << -1;
    QTest::newRow("a failing select") << "SELECT * FROM nincsilyen"
                                      << "SELECT 1" << QStringList{} << 1 << -1;
    // Whitespace-only text runs nothing but still reports completion.
    QTest::newRow("nothing to run") << "  \n"
                                    << "SELECT 1" << QStringList{"SQL futtatás kész."} << 0 << -1;
}

void TestSqlWindow::runs()
{
    QFETCH(QString, text);
    QFETCH(QString, check);
    QFETCH(QStringList, infos);
    QFETCH(int, errors);
    QFETCH(int, resultRows);
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    w->SynEdit1->setText(text);
    // Running is synchronous: the store and boxes are checked right after the trigger.
    w->aFuttat->trigger();
    QCOMPARE(count(check), 1);
    QCOMPARE(this->infos(), infos);
    QCOMPARE(this->errors().size(), errors);
    if (errors)
        QVERIFY(this->errors().first().startsWith(QStringLiteral("SQL hiba:\r\n")));
    // The result query and the export action are active only when a result is open.
    QCOMPARE(w->Qry->isActive(), resultRows >= 0);
    QCOMPARE(w->aExport->isEnabled(), resultRows >= 0);
    if (resultRows >= 0) {
        QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet2);
        QCOMPARE(w->DBGrid1->model()->rowCount(), resultRows);
        // SELECT * on vk gives at least ten columns, and each width lies between 1 and 320 pixels.
        QVERIFY(w->DBGrid1->model()->columnCount() >= 10);
        for (int c = 0; c < w->DBGrid1->model()->columnCount(); ++c)
            QVERIFY(w->DBGrid1->columnWidth(c) > 0 && w->DBGrid1->columnWidth(c) <= 320);
    } else {
        QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet1);
    }
    w->close();
}

// When the editor has a selection, only the selected text runs.
void TestSqlWindow::selectionRunsAlone()
{
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    w->SynEdit1->setText(QStringLiteral("UPDATE vk SET hossz=1 WHERE vk=1;\n"
                                        "UPDATE vk SET hossz=2 WHERE vk=2;\n"
                                        "UPDATE vk SET hossz=3 WHERE vk=3;\n"));
    // Index 33 is the length of the third line, so the selection covers the second and third lines
    // whole. Their two statements set the bar's maximum to 2, and vk 1 keeps its 180.
    w->SynEdit1->setSelection(1, 0, 2, 33); // the second and third lines
    w->aFuttat->trigger();
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=1")), 180);
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=2")), 2);
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=3")), 3);
    QCOMPARE(w->ProgressBar1->maximum(), 2);
    // Typing over the whole selection leaves no selection, though the editor
    // tells so only when it next paints: the typed text is what runs.
    w->SynEdit1->setFocus();
    w->SynEdit1->selectAll();
    QTest::keyClicks(w->SynEdit1, QStringLiteral("select * from tipus"));
    w->aFuttat->trigger();
    QVERIFY(w->Qry->isActive());
    QCOMPARE(w->SynEdit1->text(), QStringLiteral("select * from tipus"));
    w->close();
}

void TestSqlWindow::keysWorkFromTheEditor_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(Qt::ControlModifier) << "OpenDialog1";
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << "SaveDialog1";
    QTest::newRow("Ctrl+E") << int(Qt::Key_E) << int(Qt::ControlModifier) << "frm_Hatarolt";
}

// The window's shortcuts fire while the editor has focus, rather than the editor taking the keys
// as typing. The text is unchanged afterwards.
void TestSqlWindow::keysWorkFromTheEditor()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, dialog);
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    // Making the window active lets shortcuts bound to the window fire.
    QApplication::setActiveWindow(w);
    w->SynEdit1->setFocus();
    w->SynEdit1->setText(QStringLiteral("SELECT * FROM tipus"));
    // F5 opens a result first, so the Ctrl+E export row finds the action enabled.
    QTest::keyClick(w->SynEdit1, Qt::Key_F5);
    QVERIFY(w->Qry->isActive());
    bool seen = false;
    OnModal(dialog, [&](QWidget* d) {
        seen = true;
        static_cast<QDialog*>(d)->reject();
    });
    QTest::keyClick(w->SynEdit1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The dialog can open from a queued event after keyClick returns, hence the retrying check.
    QTRY_VERIFY(seen);
    QCOMPARE(w->SynEdit1->text(), QStringLiteral("SELECT * FROM tipus"));
    w->close();
}

void TestSqlWindow::commandSeriesProgress()
{
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    QList<int> values;
    bool visibleWhileRunning = false;
    connect(w->ProgressBar1, &QProgressBar::valueChanged, w, [&](int v) {
        values << v;
        visibleWhileRunning = w->ProgressBar1->isVisible();
    });
    w->SynEdit1->setText(QStringLiteral("UPDATE vk SET hossz=1; UPDATE tipus SET nev='x';"));
    w->aFuttat->trigger();
    QCOMPARE(w->ProgressBar1->maximum(), 2);
    // The bar is reset to 0 before the first statement and moves up once per finished statement.
    QCOMPARE(values, (QList<int>{0, 1, 2}));
    QVERIFY(visibleWhileRunning);
    QVERIFY(!w->ProgressBar1->isVisible());
    // 5 rows: the three vk rows and both tipus rows.
    QCOMPARE(infos(), QStringList{"SQL futtatás kész.\r\nMódosított sorok száma: 5."});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM vk WHERE hossz=1")), 3);
    w->close();
}

// Checks that a failing statement stops the series while earlier statements stay committed.
void TestSqlWindow::failureStopsTheSeries()
{
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    w->SynEdit1->setText(QStringLiteral("UPDATE vk SET hossz=1 WHERE vk=1;\nUPDATE nincs SET x=1;\n"
                                        "UPDATE vk SET hossz=3 WHERE vk=3;"));
    w->aFuttat->trigger();
    QCOMPARE(errors().size(), 1);
    QVERIFY(errors().first().startsWith(QStringLiteral("SQL hiba:\r\n")));
    // The message gives the failing statement's number and text, a Hungarian reason, the engine's
    // own words, and how many statements ran before and were skipped after.
    QCOMPARE(errors().first(),
             QStringLiteral("SQL hiba:\r\nA(z) 2. utasítás nem futott le: UPDATE nincs SET x=1;\r\n"
                            "Ismeretlen tábla: nincs\r\nAz adatbázis szövege: no such table: "
                            "nincs\r\nAz előtte álló 1 utasítás végrehajtva marad.\r\n"
                            "Az utána következő 1 utasítás nem futott."));
    QVERIFY(infos().isEmpty());
    // The first statement is kept and the third never ran, so vk 3 keeps its 120.
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=1")), 1);
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=3")), 120);
    // After a failure the bar stays visible at the number of statements that completed.
    QVERIFY(w->ProgressBar1->isVisible());
    QCOMPARE(w->ProgressBar1->value(), 1);
    // The editor text is left untouched; it still has two line breaks.
    QCOMPARE(w->SynEdit1->text().count(QLatin1Char('\n')), 2);
    QVERIFY(w->aFuttat->isEnabled());
    w->close();
}

void TestSqlWindow::exportOnlyWhileAResultIsOpen()
{
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    w->SynEdit1->setText(QStringLiteral("SELECT * FROM tipus"));
    w->aFuttat->trigger();
    QVERIFY(w->aExport->isEnabled());
    // The export dialog opens on the window's result.
    OnModal(QStringLiteral("frm_Hatarolt"), [](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
    w->aExport->trigger();
    // A statement that returns no rows closes the result and disables export until the next
    // SELECT.
    w->SynEdit1->setText(QStringLiteral("UPDATE tipus SET nev=nev"));
    w->aFuttat->trigger();
    QVERIFY(!w->Qry->isActive());
    QVERIFY(!w->aExport->isEnabled());
    w->SynEdit1->setText(QStringLiteral("SELECT * FROM tipus"));
    w->aFuttat->trigger();
    QVERIFY(w->aExport->isEnabled());
    w->close();
    QVERIFY(errors().isEmpty());
}

// Checks the starting folder of the open dialog and the name the save dialog proposes after New.
void TestSqlWindow::newThenSaveProposesTheLastName()
{
    const QString folder = AppDataDir + QStringLiteral("/SQL");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/kazetták.sql");
    // Written with CR LF line ends, in the SQL folder the open dialog starts in.
    WriteSqlFile(file, {QStringLiteral("SELECT * FROM vk"), QStringLiteral("\r\n")});
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    QString startFolder;
    OnModal(QStringLiteral("OpenDialog1"), [&](QWidget* d) {
        auto* dialog = static_cast<QFileDialog*>(d);
        startFolder = dialog->directory().absolutePath();
        ChooseFile(dialog, file);
    });
    w->aMegnyit->trigger();
    QCOMPARE(startFolder, folder);
    QCOMPARE(w->SynEdit1->text(), QStringLiteral("SELECT * FROM vk"));
    QCOMPARE(w->fileName(), file);
    // New clears the editor but keeps the file name, so the save dialog still proposes the opened
    // file.
    w->aUj->trigger();
    QVERIFY(w->SynEdit1->text().isEmpty());
    QStringList proposed;
    OnModal(QStringLiteral("SaveDialog1"), [&](QWidget* d) {
        auto* dialog = static_cast<QFileDialog*>(d);
        proposed = dialog->selectedFiles();
        dialog->reject();
    });
    w->aMent->trigger();
    QCOMPARE(proposed, QStringList{file});
    w->close();
}

// Checks that a file with CR-only line ends and a Windows-1250 letter is saved back the same way.
void TestSqlWindow::crOnlyFileSavedBackWithCr()
{
    const QString folder = AppDataDir + QStringLiteral("/SQL");
    QVERIFY(QDir().mkpath(folder));
    const QString in = folder + QStringLiteral("/cr.sql");
    const QString out = folder + QStringLiteral("/vissza.sql");
    {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SELECT *\rFROM vk\rWHERE kinek='\xF5'\r");
    }
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    OnModal(QStringLiteral("OpenDialog1"), [&](QWidget* d) { ChooseFile(d, in); });
    w->aMegnyit->trigger();
    // Three CR-terminated lines make four, the last one empty.
    QCOMPARE(w->SynEdit1->lines(), 4);
    w->SynEdit1->append(QStringLiteral("ORDER BY 1\n"));
    OnModal(QStringLiteral("SaveDialog1"), [&](QWidget* d) { ChooseFile(d, out); });
    w->aMent->trigger();
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The added line gets the file's CR line end and the letter its single Windows-1250 byte.
    QCOMPARE(f.readAll(), QByteArray("SELECT *\rFROM vk\rWHERE kinek='\xF5'\rORDER BY 1\r"));
    QCOMPARE(w->fileName(), out);
    w->close();
}

void TestSqlWindow::openTransactionIsSettledOnClose_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<int>("length");
    QTest::newRow("kept") << true << 5;
    QTest::newRow("rolled back") << false << 180;
}

// A transaction left open by BEGIN makes closing ask "Megerősítés". Yes commits the update (length
// 5) and No rolls it back (length 180).
void TestSqlWindow::openTransactionIsSettledOnClose()
{
    QFETCH(bool, commit);
    QFETCH(int, length);
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    w->SynEdit1->setText(QStringLiteral("BEGIN; UPDATE vk SET hossz=5 WHERE vk=1;"));
    w->aFuttat->trigger();
    QVERIFY(db_->inTransaction());
    answer_ = commit ? QMessageBox::Yes : QMessageBox::No;
    w->aBezar->trigger();
    QVERIFY(!db_->inTransaction());
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=1")), length);
    // The confirmation is the last box shown.
    QCOMPARE(boxes_.last().caption, QStringLiteral("Megerősítés"));
}

// Each row gives the text, the Hungarian phrase the error must contain and the engine's phrase
// that must follow it.
void TestSqlWindow::errorsSayInHungarian_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hungarian");
    QTest::addColumn<QString>("engine");
    QTest::newRow("unknown table in a query") << "SELECT * FROM kazetak"
                                              << "Ismeretlen tábla: kazetak"
                                              << "no such table: kazetak";
    QTest::newRow("unknown column in a query") << "SELECT cim FROM vk"
                                               << "Ismeretlen mező: cim"
                                               << "no such column: cim";
    QTest::newRow("syntax error in a query") << "SELECT vk FROM FROM vk"
                                             << "Szintaktikai hiba a(z) „FROM” szó közelében."
                                             << "near \"FROM\": syntax error";
    QTest::newRow("unknown column in a command") << "UPDATE vk SET nincs=1"
                                                 << "Ismeretlen mező: nincs"
                                                 << "no such column: nincs";
    QTest::newRow("syntax error in a command") << "UPDATE vk SET WHERE vk=1"
                                               << "Szintaktikai hiba a(z) „WHERE” szó közelében."
                                               << "near \"WHERE\": syntax error";
    QTest::newRow("cut short") << "DELETE FROM vk WHERE (vk=1"
                               << "Befejezetlen utasítás"
                               << "incomplete input";
    QTest::newRow("duplicate key") << "INSERT INTO tipus (az, nev) VALUES (1, 'x')"
                                   << "Kulcs megsértése"
                                   << "UNIQUE constraint failed";
    QTest::newRow("too few values") << "INSERT INTO tipus VALUES (5)"
                                    << "A(z) tipus táblának"
                                    << "values were supplied";
    QTest::newRow("unknown function") << "UPDATE vk SET hossz=nincsfv(1)"
                                      << "Ismeretlen függvény: nincsfv"
                                      << "no such function: nincsfv";
    QTest::newRow("commit without a transaction") << "COMMIT"
                                                  << "Nincs nyitott tranzakció"
                                                  << "no transaction is active";
    QTest::newRow("the schema table") << "UPDATE sqlite_master SET sql='x'"
                                      << "A(z) sqlite_master tábla az adatbázis saját szerkezetét"
                                      << "may not be modified";
    // The same VACUUM INTO runs twice, so the second finds the file the first wrote.
    QTest::newRow("vacuum onto an existing file")
        << "VACUUM INTO '%OUT%/van.sqlite'; VACUUM INTO '%OUT%/van.sqlite';"
        << "A célfájl már létezik"
        << "output file already exists";
}

void TestSqlWindow::errorsSayInHungarian()
{
    QFETCH(QString, text);
    QFETCH(QString, hungarian);
    QFETCH(QString, engine);
    const QString out = tmp_->filePath(QStringLiteral("kulso"));
    QVERIFY(QDir().mkpath(out));
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    // %OUT% is replaced by a real folder in the temporary directory.
    w->SynEdit1->setText(text.replace(QStringLiteral("%OUT%"), out));
    w->aFuttat->trigger();
    QCOMPARE(errors().size(), 1);
    const QString message = errors().first();
    QVERIFY2(message.contains(hungarian), qPrintable(message));
    // The engine's words only as a detail, after the Hungarian.
    QVERIFY2(message.contains(QStringLiteral("Az adatbázis szövege: ")), qPrintable(message));
    // The engine's words come after the Hungarian text, as a detail.
    QVERIFY2(message.indexOf(engine) > message.indexOf(hungarian), qPrintable(message));
    w->close();
}

// Columns: the text, the answer to the question, whether it is asked, the outcome, a part of the
// message, a check query, and the number of archive copies expected.
void TestSqlWindow::riskyStatements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("yes");        // the answer to "Megerősítés"
    QTest::addColumn<bool>("asked");      // whether the question came
    QTest::addColumn<QString>("outcome"); // run, refused, declined
    QTest::addColumn<QString>("said");    // a part of the message shown
    QTest::addColumn<QString>("check");   // a count that must be 1 afterwards
    QTest::addColumn<int>("copies");      // copies of the store in the data folder's Archiv

    // Declining stops the series at the drop: the earlier update to 7 stays, and the later update
    // never reaches vk 2.
    QTest::newRow("drop a catalogue table, declined")
        << "UPDATE vk SET hossz=7 WHERE vk=1; DROP TABLE felvetel; UPDATE vk SET hossz=9;" << false
        << true << "declined"
        << "leállítva"
        << "SELECT count(*)=1 FROM sqlite_master WHERE name='felvetel' AND "
           "(SELECT hossz FROM vk WHERE vk=1)=7 AND (SELECT hossz FROM vk WHERE vk=2)=240"
        << 0;
    // A confirmed change to a catalogue table first leaves one copy of the store in Archiv.
    QTest::newRow("drop a catalogue table, confirmed")
        << "DROP TABLE felvetel" << true << true << "run"
        << "Archiv"
        << "SELECT count(*)=0 FROM sqlite_master WHERE name='felvetel'" << 1;
    QTest::newRow("add a field to a catalogue table")
        << "ALTER TABLE vk ADD COLUMN uj TEXT" << true << true << "run"
        << "Archiv"
        << "SELECT count(*)=1 FROM pragma_table_info('vk') WHERE name='uj'" << 1;
    QTest::newRow("rename a catalogue table, declined")
        << "alter table VK rename to kazetta" << false << true << "declined"
        << "leállítva"
        << "SELECT count(*)=3 FROM vk" << 0;
    // Even inside the user's transaction the drop is asked about and copied first; the ROLLBACK
    // then keeps vk intact.
    QTest::newRow("drop inside the user's transaction")
        << "BEGIN; DROP TABLE vk; ROLLBACK;" << true << true << "run"
        << "SQL futtatás kész."
        << "SELECT count(*)=3 FROM vk" << 1;
    // Creating, altering and dropping a table the user made raises no question and makes no copy.
    QTest::newRow("the user's own table")
        << "CREATE TABLE sajat (a); ALTER TABLE sajat ADD COLUMN b; DROP TABLE sajat;" << true
        << false << "run"
        << "SQL futtatás kész."
        << "SELECT count(*)=0 FROM sqlite_master WHERE name='sajat'" << 0;
    QTest::newRow("rows deleted, no table dropped")
        << "DELETE FROM vk WHERE vk=3" << true << false << "run"
        << "Módosított sorok száma: 1."
        << "SELECT count(*)=2 FROM vk" << 0;
    QTest::newRow("writable schema")
        << "PRAGMA writable_schema=1; UPDATE sqlite_master SET sql='CREATE TABLE vk(x)' WHERE "
           "name='vk';"
        << true << false << "refused"
        << "writable_schema"
        << "SELECT count(*)=3 FROM vk" << 0;
    QTest::newRow("writable schema, read")
        << "pragma main.WRITABLE_SCHEMA" << true << false << "refused"
        << "writable_schema"
        << "SELECT 1" << 0;
    QTest::newRow("schema version set") << "PRAGMA schema_version=99" << true << false << "refused"
                                        << "schema_version"
                                        << "SELECT 1" << 0;
    // user_version may be set, unlike schema_version.
    QTest::newRow("user version set") << "PRAGMA user_version=3" << true << false << "run"
                                      << "SQL futtatás kész."
                                      << "SELECT 1" << 0;
    // Attaching or vacuuming into a file outside the data folder runs, and the message names the
    // file.
    QTest::newRow("attach outside the data folder")
        << "ATTACH '%OUT%/kulso.sqlite' AS k; CREATE TABLE k.t(a); DETACH k;" << true << false
        << "run"
        << "%OUT%/kulso.sqlite"
        << "SELECT 1" << 0;
    QTest::newRow("attach in memory")
        << "ATTACH ':memory:' AS m; CREATE TABLE m.t(a); DETACH m;" << true << false << "run"
        << "SQL futtatás kész."
        << "SELECT 1" << 0;
    QTest::newRow("vacuum into a file outside")
        << "VACUUM INTO '%OUT%/masolat.sqlite'" << true << false << "run"
        << "%OUT%/masolat.sqlite"
        << "SELECT 1" << 0;
    // Files in the store's folder are refused, whether a VACUUM target or the store's journal
    // name.
    QTest::newRow("vacuum into the data folder")
        << "VACUUM INTO '%DATA%/masolat.sqlite'" << true << false << "refused"
        << "Az adatbázis mappájába"
        << "SELECT 1" << 0;
    QTest::newRow("attach the store's journal")
        << "ATTACH '%DATA%/zelmo.sqlite-journal' AS j" << true << false << "refused"
        << "Az adatbázis mappájába"
        << "SELECT 1" << 0;
    // A file name built by an expression is refused; only a plain literal is accepted.
    QTest::newRow("attach a computed name")
        << "ATTACH '%OUT%/' || 'x.sqlite' AS k" << true << false << "refused"
        << "egyszerű szövegként"
        << "SELECT 1" << 0;
}

void TestSqlWindow::riskyStatements()
{
    QFETCH(QString, text);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(QString, outcome);
    QFETCH(QString, said);
    QFETCH(QString, check);
    QFETCH(int, copies);
    const QString out = tmp_->filePath(QStringLiteral("kulso"));
    QVERIFY(QDir().mkpath(out));
    // %DATA% becomes the store's own folder.
    const QString data = db_->folder();
    const auto place = [&](QString t) {
        return t.replace(QStringLiteral("%OUT%"), out).replace(QStringLiteral("%DATA%"), data);
    };
    answer_ = yes ? QMessageBox::Yes : QMessageBox::No;
    // A copy cut short by a kill before.
    QVERIFY(QDir().mkpath(data + QStringLiteral("/Archiv")));
    {
        // A leftover unfinished copy, planted to check that the next real copy clears it.
        QFile stale(data + QStringLiteral("/Archiv/zelmo-20261212-235959.sqlite.part"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("félbemaradt");
    }
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    w->SynEdit1->setText(place(text));
    w->aFuttat->trigger();
    int questions = 0;
    for (const auto& b : boxes_)
        questions += b.caption == QStringLiteral("Megerősítés");
    QCOMPARE(questions, asked ? 1 : 0);
    // A refusal shows as an error box, while run and declined outcomes show as info boxes.
    const QStringList shown = outcome == QLatin1String("refused") ? errors() : infos();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(errors().size(), outcome == QLatin1String("refused") ? 1 : 0);
    QVERIFY2(shown.first().contains(place(said)), qPrintable(shown.first()));
    // The engine's raw refusal text must not reach the user.
    QVERIFY2(!shown.first().contains(QStringLiteral("not authorized")), qPrintable(shown.first()));
    w->close();
    QCOMPARE(count(check), 1);
    const QDir archive(data + QStringLiteral("/Archiv"));
    // Only finished copies end in .sqlite; the planted one ends in .part.
    const QStringList made = archive.entryList({QStringLiteral("*.sqlite")}, QDir::Files);
    QCOMPARE(made.size(), copies);
    // Cleared by the next copy; left alone otherwise.
    QCOMPARE(archive.entryList({QStringLiteral("*.part")}, QDir::Files).size(), copies ? 0 : 1);
    if (copies) {
        // The store as it was just before: every catalogue table there.
        const QStringList tables = tablesOf(archive.filePath(made.first()));
        QVERIFY2(tables.contains(QStringLiteral("felvetel")) &&
                     tables.contains(QStringLiteral("vk")),
                 qPrintable(tables.join(' ')));
        QVERIFY(made.first().startsWith(QStringLiteral("zelmo-")));
    }
}

// before is the number of statements done when the long one is interrupted, used by WhileRunning
// to pick the moment.
void TestSqlWindow::longStatementStops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("byClosing"); // the window closed instead of "Leállítás"
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("check"); // a count that must be 1 afterwards
    QTest::addColumn<int>("before");    // the statements before the long one
    const QString series = QStringLiteral("UPDATE vk SET hossz=7 WHERE vk=1;\n") + Endless +
                           QStringLiteral(";\nUPDATE vk SET hossz=9 WHERE vk=2;");
    // Stopping keeps the one update already done; the long statement and the one after it make the
    // two not run.
    QTest::newRow("series, Leállítás")
        << series << false
        << "Az SQL futtatás leállítva.\r\nA lefutott 1 utasítás végrehajtva marad.\r\n"
           "A többi 2 utasítás nem futott le."
        << "SELECT (SELECT hossz FROM vk WHERE vk=1)=7 AND (SELECT hossz FROM vk WHERE vk=2)=240"
        << 1;
    // A stopped query leaves no result open.
    QTest::newRow("query, Leállítás")
        << "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
           "SELECT x FROM c)"
        << false << "A lekérdezés leállítva, nincs eredménye."
        << "SELECT 1" << 0;
    // Closing the window stops the series without any message, keeping the first update.
    QTest::newRow("series, window closed")
        << series << true << ""
        << "SELECT (SELECT hossz FROM vk WHERE vk=1)=7 AND (SELECT hossz FROM vk WHERE vk=2)=240"
        << 1;
    // Stopping inside the user's transaction rolls it back, so vk 1 returns to 180; the long
    // UPDATE and the COMMIT make the two not run.
    QTest::newRow("a write inside the user's transaction")
        << QStringLiteral("BEGIN; UPDATE vk SET hossz=7 WHERE vk=1;\nUPDATE vk SET hossz=(SELECT "
                          "count(*) FROM (%1));\nCOMMIT;")
               .arg(Endless)
        << false
        << "Az SQL futtatás leállítva.\r\nAz adatbázis visszagörgette a nyitott tranzakciót: ami "
           "benne íródott, nem maradt meg.\r\nA többi 2 utasítás nem futott le."
        << "SELECT (SELECT hossz FROM vk WHERE vk=1)=180" << 2;
}

void TestSqlWindow::longStatementStops()
{
    QFETCH(QString, text);
    QFETCH(bool, byClosing);
    QFETCH(QString, said);
    QFETCH(QString, check);
    QFETCH(int, before);
    // QPointer because closing deletes the window; it turns null when the deferred delete happens.
    QPointer<Tfrm_SQL> w = openWindow();
    QVERIFY(w);
    bool stopVisible = false;
    // The hook is set before the trigger, because the trigger does not return until the statements
    // end; act runs from the events processed while the store pauses.
    WhileRunning(w, *db_, before, [&] {
        // The stop button must be visible while the statement is still running.
        stopVisible = w->Button1->isVisible() && w->isRunning();
        if (byClosing)
            w->close();
        else
            QTest::mouseClick(w->Button1, Qt::LeftButton);
    });
    w->SynEdit1->setText(text);
    w->aFuttat->trigger();
    QVERIFY(stopVisible);
    // Stopping is not an error: no error box may appear.
    QVERIFY2(errors().isEmpty(), qPrintable(errors().join('\n')));
    // The store must be left with no open transaction, whichever way the run was stopped.
    QVERIFY(!db_->inTransaction());
    QCOMPARE(count(check), 1);
    if (byClosing) {
        QVERIFY(infos().isEmpty());
        // Waits for the deferred delete; after a close the test ends here.
        QTRY_VERIFY(!w);
        return;
    }
    QCOMPARE(infos(), QStringList{said});
    QVERIFY(!w->Button1->isVisible());
    QVERIFY(w->aFuttat->isEnabled());
    // The window and the store go on as before.
    w->SynEdit1->setText(QStringLiteral("SELECT * FROM tipus"));
    w->aFuttat->trigger();
    QVERIFY(w->Qry->isActive());
    QCOMPARE(w->DBGrid1->model()->rowCount(), 2);
    w->close();
}

void TestSqlWindow::terminationWaitsForTheStatement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length"); // cassette 1's afterwards
    QTest::addColumn<int>("before"); // statements before the long one; -1: none runs long
    // Each statement commits on its own, so the first update to 7 survives the termination.
    QTest::newRow("each committed")
        << QStringLiteral("UPDATE vk SET hossz=7 WHERE vk=1;\n") + Endless +
               QStringLiteral(";\nUPDATE vk SET hossz=9 WHERE vk=2;")
        << 7 << 1;
    // Termination inside BEGIN rolls the transaction back, so vk 1 stays at 180.
    QTest::newRow("inside the user's transaction")
        << QStringLiteral("BEGIN; UPDATE vk SET hossz=7 WHERE vk=1;\n") + Endless +
               QStringLiteral(";\nCOMMIT;")
        << 180 << 2;
    // before = -1: nothing runs long; SIGTERM comes after the run while the transaction is still
    // open, and it is rolled back without a question.
    QTest::newRow("the window open on the user's open transaction")
        << QStringLiteral("BEGIN; UPDATE vk SET hossz=7 WHERE vk=1;") << 180 << -1;
}

// SIGTERM while a series runs: the statement is stopped first, then the
// program closes in order (the store last), with no box on the way.
void TestSqlWindow::terminationWaitsForTheStatement()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(int, before);
    const QString folder = db_->folder();
    // The window's parent, standing in for the main window.
    MainStandIn main;
    QPointer<Tfrm_SQL> w = new Tfrm_SQL(*db_, settings_, &main);
    bool closed = false;
    bool runningAtClose = true;
    // runningAtClose must end up false: the statement has to be stopped before the main window
    // closes the store.
    main.onClose = [&] {
        closed = true;
        runningAtClose = w && w->isRunning();
        db_->close();
    };
    main.show();
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The quit handler is installed once for the whole process and reaches the current test's main
    // window through target.
    static MainStandIn* target = nullptr;
    target = &main;
    static bool installed = false;
    if (!installed) {
        InstallQuitSignalHandlers([] {
            if (target)
                target->close();
        });
        installed = true;
    }
    // Raised from inside the running statement once the moment comes.
    if (before >= 0)
        WhileRunning(w, *db_, before, [] { ::raise(SIGTERM); });
    w->SynEdit1->setText(text);
    w->aFuttat->trigger();
    if (before < 0)
        ::raise(SIGTERM);
    QTRY_VERIFY(closed);
    // Cleared so a later signal finds no window to close.
    target = nullptr;
    QVERIFY(!runningAtClose);
    QTRY_VERIFY(!w);
    // The only box allowed is the completion message of the run that finishes before SIGTERM.
    for (const auto& b : std::as_const(boxes_))
        QVERIFY2(b.caption == QStringLiteral("Üzenet") &&
                     b.text == QStringLiteral("SQL futtatás kész.\r\nMódosított sorok száma: 1."),
                 qPrintable(b.text));
    QVERIFY(!db_->isOpen());
    db_->open(folder);
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=1")), length);
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=2")), 240);
}

// Result columns are sized to their content, with 320 pixels as the upper limit.
void TestSqlWindow::resultColumnsFitTheirContent()
{
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    const QString title = QStringLiteral("Őszi felvételek hosszú címmel");
    // hex(zeroblob(500)) is 1000 characters, far wider than the limit allows.
    w->SynEdit1->setText(
        QStringLiteral("SELECT 1 AS n, '%1' AS cim, hex(zeroblob(500)) AS hosszu").arg(title));
    w->aFuttat->trigger();
    QVERIFY(w->Qry->isActive());
    const int n = w->DBGrid1->columnWidth(0);
    const int cim = w->DBGrid1->columnWidth(1);
    // The one-digit column is narrower than the title column.
    QVERIFY2(n < cim, qPrintable(QStringLiteral("%1 %2").arg(n).arg(cim)));
    QVERIFY(cim >= w->DBGrid1->fontMetrics().horizontalAdvance(title));
    // The long column is capped at exactly 320 pixels.
    QCOMPARE(w->DBGrid1->columnWidth(2), 320);
    w->close();
}

QTEST_MAIN(TestSqlWindow)
#include "tst_sqlwindow.moc"
