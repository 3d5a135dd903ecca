/*
 * Drives the browser window through real widgets, keys and mouse clicks, on top of a fresh main
 * window and database built for each test. init fills a temporary data directory with the fixture
 * and opens Tfrm_Main. Each test then either opens Tfrm_Bongeszo itself as a child window through
 * openBrowser, or triggers the main window's aBongeszo action and works on the modal browser
 * inside an OnModal handler. Every message box is captured and answered with Ok, and cleanup fails
 * the test if any box appeared. pressKey and typeKeys send keys to the top window, as the window
 * system would, so that shortcuts and popups react.
 */
#include "browserfixture.h"

#include "catalogue/browse/frm_bongeszo.h"
#include "catalogue/data/table.h"
#include "catalogue/data/windowedquery.h"
#include "catalogue/main/frm_main.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"
#include "common/messages.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

// The browser window driven as a user drives it, and its hand-over to the
// main window.
class TestBongeszo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensUnfilteredByCassette();
    void filterListsNarrowAndReset();
    void titleClickOrdersAndMarks();
    void typingSearches();
    void failedSearchIsSilent();
    void narrowerThanMinimumIsRefused();
    void goesToTheRecording_data();
    void goesToTheRecording();
    void closingWithEscapeLeavesTheMainWindow();
    void exportKeysWorkFromTheSearchBox_data();
    void exportKeysWorkFromTheSearchBox();
    void filterListsKeepTheirKeys_data();
    void filterListsKeepTheirKeys();
    void statusBarSaysRowsAndFilters();

private:
    // Given empty values in init and passed to both the main window and each browser.
    Settings settings_;
    // Returns nullptr if the window is never exposed, so callers check it with QVERIFY.
    Tfrm_Bongeszo* openBrowser();
    QString currentTitle(Tfrm_Bongeszo* b)
    {
        return b->Qry->value(QStringLiteral("cim")).toString();
    }

    // Created in init and deleted in cleanup, so each test gets its own data and settings
    // directories.
    QTemporaryDir* tmp_ = nullptr;
    Tfrm_Main* main_ = nullptr;
    // Every message box shown during a test; cleanup requires this list to be empty.
    QList<MessageBoxRequest> boxes_;
};

void TestBongeszo::init()
{
    tmp_ = new QTemporaryDir;
    boxes_.clear();
    // The handler records each box and answers Ok, so no box blocks the test. Any box counts as a
    // failure in cleanup.
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_ << r;
        return QMessageBox::Ok;
    });
    // The startup step is pointed at two directories inside the temporary dir, so no test touches
    // the real data directories.
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")),
                   tmp_->filePath(QStringLiteral("common")));
    settings_.setValues({});
    {
        Database db;
        db.open(AppDataDir + QStringLiteral("/Data"));
        FillBrowserFixture(db);
    }
    main_ = new Tfrm_Main(settings_);
    QVERIFY(main_->FormCreate());
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_));
}

void TestBongeszo::cleanup()
{
    // The captured boxes are checked last, after the window, the handler and the directory are
    // gone, because a failing QVERIFY2 returns at once.
    main_->close();
    delete main_;
    SetMessageBoxHandler({});
    delete tmp_;
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.isEmpty() ? QString() : boxes_.first().text));
}

Tfrm_Bongeszo* TestBongeszo::openBrowser()
{
    auto* b = new Tfrm_Bongeszo(main_->Db1, settings_, main_);
    // With this attribute, b->close() at the end of each test also frees the browser.
    b->setAttribute(Qt::WA_DeleteOnClose);
    b->FormCreate();
    b->show();
    if (!QTest::qWaitForWindowExposed(b))
        return nullptr;
    return b;
}

void TestBongeszo::opensUnfilteredByCassette()
{
    Tfrm_Bongeszo* b = openBrowser();
    QVERIFY(b);
    QCOMPARE(b->windowTitle(), QStringLiteral("Böngésző"));
    // The fixture gives four rows: two for cassette 1 and one each for cassettes 2 and 3. The
    // empty cassette 3 still gets a row.
    QCOMPARE(b->DBGrid1->model()->rowCount(), 4);
    QCOMPARE(b->DBGrid1->model()->columnCount(), 9);
    QCOMPARE(b->DBGrid1->model()->headerData(8, Qt::Horizontal).toString(),
             QStringLiteral("rendezte"));
    // Column 0 takes the Button colour, which marks the column the rows are sorted by. By default
    // that is the cassette number.
    QCOMPARE(b->DBGrid1->columnColor(0), b->palette().color(QPalette::Button));
    QCOMPARE(b->Qry->currentRow(), 0);
    QStringList entries;
    for (int i = 0; i < b->ComboBox1->count(); ++i)
        entries << b->ComboBox1->itemText(i);
    // The genre whose name is NULL gets no entry; only the no-filter entry and the two named
    // genres appear.
    QCOMPARE(entries, (QStringList{"<nincs szűrés>", "Dráma", "Vígjáték"}));
    // The no-filter entry plus the fixture's two performers.
    QCOMPARE(b->ComboBox3->count(), 3);
    QCOMPARE(b->ComboBox4->itemText(1), QStringLiteral("Bacsó"));
    QStringList tools;
    for (QAction* a : b->ToolBar1->actions())
        tools << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(tools, (QStringList{"Megvan!", "-", "Nyomtat", "Nyom.kép", "-", "Excelbe...",
                                 "Excelbe (XLSX)...", "Html export", "-", "Bezár"}));
    // The popup menu mirrors the toolbar entry for entry, separators included.
    QCOMPARE(b->PopupMenu1->actions().size(), tools.size());
    QVERIFY(b->aNyomtat->isEnabled());
    b->close();
}

void TestBongeszo::filterListsNarrowAndReset()
{
    Tfrm_Bongeszo* b = openBrowser();
    QVERIFY(b);
    b->ComboBox1->setCurrentIndex(1); // Dráma
    QCOMPARE(b->filters().genre, QStringLiteral("Dráma"));
    QCOMPARE(b->Qry->recordCount(), 2);
    // Index 0 is the no-filter entry and 1 is Kovács, so 2 selects O'Neil. Among the dramas only
    // recording 2/1 is his.
    b->ComboBox3->setCurrentIndex(2); // O'Neil
    QCOMPARE(b->Qry->recordCount(), 1);
    QCOMPARE(currentTitle(b), QStringLiteral("Zebra"));
    // Resetting both lists in turn must restore the full four rows, both in the query and in the
    // grid.
    b->ComboBox3->setCurrentIndex(0);
    b->ComboBox1->setCurrentIndex(0);
    QVERIFY(b->filters().genre.isEmpty());
    QCOMPARE(b->Qry->recordCount(), 4);
    QCOMPARE(b->DBGrid1->model()->rowCount(), 4);
    b->close();
}

void TestBongeszo::titleClickOrdersAndMarks()
{
    Tfrm_Bongeszo* b = openBrowser();
    QVERIFY(b);
    // Column 4 shows the title. Clicking its header re-sorts and hands focus to the search box.
    Q_EMIT b->DBGrid1->titleClick(4); // "cím"
    QCOMPARE(b->sortField(), QStringLiteral("cim"));
    // Cassette and track numbers follow the title as tie-breakers, so equal titles still have a
    // fixed order.
    QVERIFY(b->Qry->keySql().last().endsWith(
        QStringLiteral("ORDER BY felvetel.cim,felvetel.vk,felvetel.felvetel")));
    QCOMPARE(b->DBGrid1->columnColor(4), b->palette().color(QPalette::Button));
    // The colour moves from the old sort column to the new one.
    QCOMPARE(b->DBGrid1->columnColor(0), b->palette().color(QPalette::Base));
    QCOMPARE(QApplication::focusWidget(), b->Edit1);
    QCOMPARE(b->Qry->currentRow(), 0);
    b->close();
}

void TestBongeszo::typingSearches()
{
    Tfrm_Bongeszo* b = openBrowser();
    QVERIFY(b);
    Q_EMIT b->DBGrid1->titleClick(4);
    b->DBGrid1->setFocus();
    // A letter typed into the grid starts the search in the search box.
    QTest::keyClick(b->DBGrid1, Qt::Key_Z, Qt::NoModifier);
    QCOMPARE(b->Edit1->text(), QStringLiteral("z"));
    QCOMPARE(QApplication::focusWidget(), b->Edit1);
    QCOMPARE(currentTitle(b), QStringLiteral("Zebra"));
    // In title order the rows are the cassette without a title, abc, Ábel, Zebra, so Zebra is grid
    // row 3.
    QCOMPARE(b->DBGrid1->currentIndex().row(), 3);
    b->Edit1->clear();
    // Case is ignored: "AB" finds abc, which sorts before Ábel.
    TypeText(b->Edit1, QStringLiteral("AB"));
    QCOMPARE(currentTitle(b), QStringLiteral("abc"));
    // setText rather than typing, to show the search also runs on a text set in one step. The
    // accented prefix then reaches Ábel.
    b->Edit1->setText(QStringLiteral("áb"));
    QCOMPARE(currentTitle(b), QStringLiteral("Ábel"));
    b->close();
}

void TestBongeszo::failedSearchIsSilent()
{
    Tfrm_Bongeszo* b = openBrowser();
    QVERIFY(b);
    // The search must leave the current row alone when nothing matches, and cleanup checks that no
    // box appeared.
    b->Qry->moveTo(2);
    TypeText(b->Edit1, QStringLiteral("x")); // ordered by cassette number
    QCOMPARE(b->Qry->currentRow(), 2);
    // Sorted by cassette, the rows are 1/1, 1/2, 2/1 and 3/, so cassette 3 is row 3.
    b->Edit1->setText(QStringLiteral("3"));
    QCOMPARE(b->Qry->currentRow(), 3);
    b->close();
}

void TestBongeszo::narrowerThanMinimumIsRefused()
{
    Tfrm_Bongeszo* b = openBrowser();
    QVERIFY(b);
    b->resize(500, 300);
    // The window refuses to get narrower than 768 pixels.
    QCOMPARE(b->width(), 768);
    b->resize(1000, 300);
    // After a resize, the title column gets 20% of the grid width minus 40 pixels. QTRY waits
    // because the widths are set after the resize is handled.
    QTRY_COMPARE(b->DBGrid1->columnWidth(4), qRound(0.20 * (b->DBGrid1->width() - 40)));
    b->close();
}

void TestBongeszo::goesToTheRecording_data()
{
    QTest::addColumn<QString>("search"); // typed while sorted by cassette number
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("cassette");
    QTest::addColumn<QVariant>("track");

    QTest::newRow("Enter in the search box") << "2"
                                             << "enter" << 2 << QVariant(1);
    QTest::newRow("Enter in the grid") << "2"
                                       << "grid enter" << 2 << QVariant(1);
    QTest::newRow("double click") << "2"
                                  << "double click" << 2 << QVariant(1);
    // Cassette 3 has no recordings, so the main window's recording table must end up empty.
    QTest::newRow("empty cassette") << "3"
                                    << "enter" << 3 << QVariant();
}

void TestBongeszo::goesToTheRecording()
{
    QFETCH(QString, search);
    QFETCH(QString, how);
    QFETCH(int, cassette);
    QFETCH(QVariant, track);
    // The main window starts on cassette 1, so reaching another cassette proves the hand-over.
    main_->TblVK->first();
    // The handler runs once the modal browser appears, which happens while trigger() below has not
    // yet returned.
    OnModal(QStringLiteral("frm_Bongeszo"), [&](QWidget* w) {
        auto* b = static_cast<Tfrm_Bongeszo*>(w);
        b->Edit1->setFocus();
        // Sorted by cassette, "2" lands on row 2 (recording 2/1), and "3" lands on row 3 (the
        // empty cassette).
        TypeText(b->Edit1, search);
        if (how == QLatin1String("double click")) {
            const QModelIndex cell = b->DBGrid1->model()->index(b->Qry->currentRow(), 4);
            const QPoint at = b->DBGrid1->visualRect(cell).center();
            // A real double click is preceded by a single click, so both are sent to the cell of
            // the current row.
            QTest::mouseClick(b->DBGrid1->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(b->DBGrid1->viewport(), Qt::LeftButton, {}, at);
        } else if (how == QLatin1String("grid enter")) {
            b->DBGrid1->setFocus();
            // The keypad Enter key, which arrives with KeypadModifier, unlike Return.
            QTest::keyClick(b->DBGrid1, Qt::Key_Enter, Qt::KeypadModifier);
        } else {
            QTest::keyClick(b->Edit1, Qt::Key_Return);
        }
        QVERIFY(b->result() == QDialog::Accepted);
    });
    main_->action(QStringLiteral("aBongeszo"))->trigger();
    // Accepting must close the modal browser before trigger() returns.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(main_->TblVK->value(QStringLiteral("vk")).toInt(), cassette);
    if (track.isNull())
        QVERIFY(main_->TblFelvetel->isEmpty());
    else
        QCOMPARE(main_->TblFelvetel->value(QStringLiteral("felvetel")), track);
}

void TestBongeszo::closingWithEscapeLeavesTheMainWindow()
{
    main_->TblVK->first();
    OnModal(QStringLiteral("frm_Bongeszo"), [](QWidget* w) {
        auto* b = static_cast<Tfrm_Bongeszo*>(w);
        b->Qry->last();
        // Escape rejects the dialog, so moving to the last row must not move the main window off
        // cassette 1.
        QTest::keyClick(b->DBGrid1, Qt::Key_Escape);
    });
    main_->action(QStringLiteral("aBongeszo"))->trigger();
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(main_->TblVK->value(QStringLiteral("vk")).toInt(), 1);
}

void TestBongeszo::exportKeysWorkFromTheSearchBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("dialog");
    // A Unix line edit would take Ctrl+E as "end of line" and Ctrl+H as a backspace.
    QTest::newRow("Ctrl+E") << int(Qt::Key_E) << "frm_Hatarolt";
    // Each key is expected to open the named dialog, and nothing else.
    QTest::newRow("Ctrl+H") << int(Qt::Key_H) << "frm_Roza2Veze";
}

void TestBongeszo::exportKeysWorkFromTheSearchBox()
{
    QFETCH(int, key);
    QFETCH(QString, dialog);
    Tfrm_Bongeszo* b = openBrowser();
    QVERIFY(b);
    // The offscreen platform's line edit leaves these keys alone; an X11 one
    // claims them, as this filter does.
    struct ClaimsCtrlKeys : QObject
    {
        using QObject::QObject;
        // Accepting ShortcutOverride is how a widget claims a key combination before shortcuts see
        // it. Returning false lets the event continue to the line edit.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::ShortcutOverride)
                e->accept();
            return false;
        }
    };
    // Parented to the line edit, the filter is freed with it.
    b->Edit1->installEventFilter(new ClaimsCtrlKeys(b->Edit1));
    // Shortcuts fire only in the active window, so the browser is activated explicitly.
    QApplication::setActiveWindow(b);
    b->Edit1->setFocus();
    TypeText(b->Edit1, QStringLiteral("ab"));
    bool opened = false;
    OnModal(dialog, [&](QWidget* w) {
        opened = true;
        // Rejecting the export dialog ends it at once; the test only needs to know it opened.
        static_cast<QDialog*>(w)->reject();
    });
    QTest::keyClick(b->Edit1, Qt::Key(key), Qt::ControlModifier);
    // The dialog may open after keyClick returns, so the flag is polled.
    QTRY_VERIFY(opened);
    // The keys must not have edited the text, neither by moving the cursor nor by deleting.
    QCOMPARE(b->Edit1->text(), QStringLiteral("ab"));
    b->close();
}

namespace {

// A key as the window system gives it: to the window on top (the open
// drop-down, else the browser), through short-cuts and event filters.
void pressKey(Qt::Key key, const QString& text = QString(), Qt::KeyboardModifiers mods = {})
{
    // An open drop-down is a popup window of its own and takes the keys before the browser does.
    QWidget* top = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                     : QApplication::activeWindow();
    QVERIFY(top && top->windowHandle());
    // The same window for the release, even when the press closed it.
    const QPointer<QWindow> window = top->windowHandle();
    QTest::sendKeyEvent(QTest::Press, window, key, text, mods);
    if (window)
        QTest::sendKeyEvent(QTest::Release, window, key, text, mods);
    // Lets queued reactions to the key run before the caller checks the result.
    QCoreApplication::processEvents();
}

void typeKeys(const QString& text)
{
    for (const QChar c : text)
        pressKey(Qt::Key(c.toUpper().unicode()), QString(c));
}

} // namespace

void TestBongeszo::filterListsKeepTheirKeys_data()
{
    QTest::addColumn<bool>("dropDown"); // Alt+Down first
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("genre"); // the filter afterwards

    // Each row must leave the browser open and without a result. Typing selects a genre by its
    // name, and Escape leaves the filter empty.
    QTest::newRow("closed list, Drá, Enter") << false << "Drá" << int(Qt::Key_Return) << "Dráma";
    QTest::newRow("open list, Drá, Enter") << true << "Drá" << int(Qt::Key_Return) << "Dráma";
    QTest::newRow("open list, Esc") << true << "" << int(Qt::Key_Escape) << "";
    QTest::newRow("closed list, Esc") << false << "" << int(Qt::Key_Escape) << "";
}

void TestBongeszo::filterListsKeepTheirKeys()
{
    QFETCH(bool, dropDown);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, genre);
    Tfrm_Bongeszo* b = openBrowser();
    QVERIFY(b);
    QApplication::setActiveWindow(b);
    b->ComboBox1->setFocus(Qt::TabFocusReason);
    // Focus may arrive through the event loop, so the test waits for it.
    QTRY_VERIFY(b->ComboBox1->hasFocus());
    if (dropDown) {
        pressKey(Qt::Key_Down, QString(), Qt::AltModifier);
        // Alt+Down opens the list as a popup; the test waits until it is the active popup before
        // typing.
        QTRY_VERIFY(QApplication::activePopupWidget());
    }
    typeKeys(typed);
    pressKey(Qt::Key(key));

    // Whether the key closed the popup or there was none, no popup may remain.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCoreApplication::processEvents();
    // The browser stays, without a result, and the main window where it was.
    QVERIFY(b->isVisible());
    // Return or Escape inside the list must not accept or reject the browser dialog.
    QCOMPARE(b->result(), int(QDialog::Rejected));
    QCOMPARE(b->filters().genre, genre);
    // The genre Dráma leaves recordings 1/1 and 2/1; with no filter all four rows remain.
    QCOMPARE(b->DBGrid1->model()->rowCount(), genre.isEmpty() ? 4 : 2);
    b->close();
}

void TestBongeszo::statusBarSaysRowsAndFilters()
{
    Tfrm_Bongeszo* b = openBrowser();
    QVERIFY(b);
    // The status text may be set after the query opens, so every check polls with QTRY.
    QTRY_COMPARE(b->StatusText->text(), QStringLiteral("4 felvétel"));
    b->ComboBox1->setCurrentIndex(1); // Dráma
    QTRY_COMPARE(b->StatusText->text(), QStringLiteral("2 felvétel – műfaj: Dráma"));
    b->ComboBox3->setCurrentIndex(2); // O'Neil
    QTRY_COMPARE(b->StatusText->text(),
                 QStringLiteral("1 felvétel – műfaj: Dráma, szereplő: O'Neil"));
    // O'Neil's only recording is a drama, so this pair of filters leaves no rows. The status text
    // says so but still names both filters.
    b->ComboBox1->setCurrentIndex(2); // Vígjáték: none of O'Neil's
    QTRY_COMPARE(b->StatusText->text(),
                 QStringLiteral("Nincs a szűrésnek megfelelő felvétel – műfaj: Vígjáték, "
                                "szereplő: O'Neil"));
    QCOMPARE(b->DBGrid1->model()->rowCount(), 0);
    b->close();
}

// The programs' own application object: its key rules are part of what is tested.
int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    // Fonts are set to 96 DPI, so sizes in pixels, such as the minimum width and the column
    // widths, do not depend on the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestBongeszo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bongeszo.moc"
