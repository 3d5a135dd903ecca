/*
 * Tests the catalogue's main window Tfrm_Main: actions, shortcuts and menus, sorting by grid
 * titles, typing into the grids, cell colours and column widths, the splitter, the font-size
 * actions, accented capitals on screen, long remarks and the room for dates. init gives each test
 * a fresh temporary folder, default settings and a message-box handler that stores every text in
 * errors_. fill() writes the six cassettes and three recordings through its own Database before
 * open() builds the window. open() keeps the window in w_, so cleanup closes and deletes it even
 * when a check fails halfway. The tests act through actions, signals and simulated keys, then read
 * table values and widgets back.
 */
#include "catalogue/data/database.h"
#include "catalogue/main/actions.h"
#include "catalogue/main/frm_main.h"
#include "catalogue/main/listpanel.h"
#include "catalogue/ui/mainlists.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"
#include "common/graphics.h"
#include "common/messages.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"
#include "tests/support/pixels.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

// The main window on a small catalogue: cassettes 1-6 (cassette 3 lent), recordings on cassette 1.
class TestFrmMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void emptyCatalogueOpensQuietly();
    void actionsAndKeys();
    void menusInTheirOrder_data();
    void menusInTheirOrder();
    void titleClickSortsAndMarks();
    void titleClickOnUnindexedFieldKeepsOrder();
    void typingIntoGridMovesToSearch();
    void cellColours();
    void columnsFollowThePanels();
    void splitterRefusesNarrowCassettePanel();
    void fontSizeActionsStayInRange();
    void anOpenWindowFollowsTheFontSize();
    void goToRecording();
    void accentedCapitalsAreWhole();
    void accentsStayAfterLending_data();
    void accentsStayAfterLending();
    void accentsStayInAChangedStatusText();
    void millionCharacterRemarkOpens();
    void datesAndCountersShowWhole();

private:
    // Shared with every window open() creates; init resets it to default values.
    Settings settings_;
    void fill();
    Tfrm_Main* open();

    QTemporaryDir* tmp_ = nullptr;
    Tfrm_Main* w_ = nullptr;
    // Text of every message box shown during a test; most tests expect it empty, some count it.
    QStringList errors_;
};

void TestFrmMain::init()
{
    tmp_ = new QTemporaryDir;
    errors_.clear();
    // Boxes are answered Ok and recorded, so no modal box blocks a test.
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        errors_ << r.text;
        return QMessageBox::Ok;
    });
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")),
                   tmp_->filePath(QStringLiteral("common")));
    // Each test starts from default settings, e.g. the font size 9 that
    // anOpenWindowFollowsTheFontSize expects.
    settings_.setValues({});
}

void TestFrmMain::cleanup()
{
    // w_ is null when the test never opened the window.
    if (w_) {
        w_->close();
        delete w_;
        w_ = nullptr;
    }
    SetMessageBoxHandler({});
    delete tmp_;
}

void TestFrmMain::fill()
{
    // A separate Database on the same data folder; it goes out of scope before open(), so the
    // window finds the rows already stored.
    Database db;
    db.open(AppDataDir + QStringLiteral("/Data"));
    // Cassette 3 is lent ('I'), 5 has its type in lower case, 6 has NULL lend flag and type;
    // cassette 1 holds three recordings with hossz 60, 45 and 10.
    db.exec(QStringLiteral(
        "INSERT INTO vk (vk, azonosito, hossz, szabad, kolcsonadva, tipus_nev) VALUES"
        " (1,'00001',180,75,'N','VHS'), (2,'00002',240,240,'N','Betamax'), "
        "(3,'00003',120,120,'I','VHS'),"
        " (4,'00004',120,120,'N','S-VHS'), (5,'00005',60,60,'N','vhs'), "
        "(6,'00006',60,60,NULL,NULL);"
        "INSERT INTO felvetel (vk, felvetel, cim, hossz) VALUES (1,1,'Egy',60), (1,2,'Kettő',45), "
        "(1,3,'Három',10);"));
}

Tfrm_Main* TestFrmMain::open()
{
    // Stored before FormCreate so cleanup deletes it even when creation fails.
    w_ = new Tfrm_Main(settings_);
    // A failed FormCreate or an unexposed window gives null, which QVERIFY(open()) turns into a
    // failure.
    if (!w_->FormCreate())
        return nullptr;
    w_->show();
    // 1000×600 after show; several tests resize again to the size they check.
    w_->resize(1000, 600);
    if (!QTest::qWaitForWindowExposed(w_))
        return nullptr;
    // Making the window active lets keyboard focus land in it, which the hasFocus checks need.
    QApplication::setActiveWindow(w_);
    return w_;
}

void TestFrmMain::emptyCatalogueOpensQuietly()
{
    QVERIFY(open());
    // Without fill() both tables are empty; the recording filter stays empty and the first status
    // panel blank.
    QVERIFY(w_->TblFelvetel->filter().isEmpty());
    QCOMPARE(w_->statusPanel(0)->text(), QString());
    // Typing and searching on an empty list do nothing, and say nothing.
    QTest::keyClicks(w_->DBGrid1, QStringLiteral("a1"));
    QTest::keyClicks(w_->Edit2, QStringLiteral("x"));
    // Neither typing path may raise a box.
    QVERIFY(errors_.isEmpty());
}

void TestFrmMain::actionsAndKeys()
{
    QVERIFY(open());
    // A key given to two actions is held by the first in menu order only.
    QCOMPARE(w_->action(QStringLiteral("aBongeszo"))->shortcut(),
             QKeySequence(QStringLiteral("F11")));
    QVERIFY(w_->action(QStringLiteral("aBetuNovel"))->shortcut().isEmpty());
    // The key still shows in the menu text after a tab; only the shortcut itself is dropped.
    QVERIFY(w_->action(QStringLiteral("aBetuNovel"))->text().endsWith(QStringLiteral("\tF11")));
    QCOMPARE(w_->action(QStringLiteral("aNyomtatKep"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+K")));
    QVERIFY(w_->action(QStringLiteral("aKeszito"))->shortcut().isEmpty());
    // Both Enter keys open the settings.
    QCOMPARE(w_->action(QStringLiteral("aBeallit"))->shortcuts().size(), 2);
    // Every command's window is built.
    QVERIFY(w_->action(QStringLiteral("aProgramok"))->isEnabled());
    QVERIFY(w_->action(QStringLiteral("aSQL"))->isEnabled());
    QVERIFY(w_->action(QStringLiteral("aBongeszo"))->isEnabled());
    QVERIFY(w_->action(QStringLiteral("aExcelbe2"))->isEnabled());
    QVERIFY(w_->action(QStringLiteral("aKilep"))->isEnabled());
    QStringList menus;
    // Menu bar titles, in order.
    for (QAction* a : w_->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, QStringList({"Kazetták", "Felvételek", "Nézet", "Törzsadatok", "Nyomtatások",
                                 "Rendszer", "Súgó"}));
    QStringList popup;
    // Separators are written as - so the expected list shows their places.
    for (QAction* a : w_->PopupMenu2->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    QCOMPARE(popup, QStringList({"aUjFelv", "aFelvSzerkeszt", "aFelvTorol", "-", "aNyomtat", "-",
                                 "aBongeszo"}));
    // Every entry of a tool bar or a popup menu names a line of the table.
    for (const auto& list :
         {MainToolBarEntries(), CassetteToolBarEntries(), RecordingToolBarEntries(),
          CassettePopupEntries(), RecordingPopupEntries()})
        for (const char* entry : list)
            QVERIFY2(qstrcmp(entry, "-") == 0 || FindMainAction(QLatin1String(entry)), entry);
}

// Every entry of every menu, the additions of the later versions among them,
// at its place: "-" is a separator.
void TestFrmMain::menusInTheirOrder_data()
{
    // entries is one string per menu, split on single spaces, so a double space would yield an
    // empty entry.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entries");
    QTest::newRow("Kazetták")
        << QStringLiteral("Kazetták")
        << QStringLiteral("aUj aSzerkeszt aTorol - aNyomtat aNyomtatKep aExcelbe aExcelbeXlsx"
                          " - aBongeszo aHovaFer aKolcsonzesek - aKilep");
    QTest::newRow("Felvételek") << QStringLiteral("Felvételek")
                                << QStringLiteral("aUjFelv aFelvSzerkeszt aFelvTorol - aNyomtat2 "
                                                  "aNyomtatKep2 aExcelbe2 aExcelbe2Xlsx");
    QTest::newRow("Nézet") << QStringLiteral("Nézet")
                           << QStringLiteral(
                                  "aBetuNovel aBetuCsokkent - aSzalagterkep aStatisztika");
    QTest::newRow("Törzsadatok") << QStringLiteral("Törzsadatok")
                                 << QStringLiteral("aTipus aMufaj aMinoseg aKeszito");
    QTest::newRow("Nyomtatások") << QStringLiteral("Nyomtatások")
                                 << QStringLiteral(
                                        "aNyomEgyszeru aNyomEgyszeru2 - aNyomReszl aNyomReszl2"
                                        " - aNyomMufaj aNyomTipus aNyomMinoseg - aCimkek2 aCimkek");
    QTest::newRow("Rendszer") << QStringLiteral("Rendszer")
                              << QStringLiteral("aSQL aAdatMent - aBeallit");
    QTest::newRow("Súgó")
        << QStringLiteral("Súgó")
        << QStringLiteral("aSugo - aFontos aHonlap aLevel aUjdonsag - aProgramok - aNevjegy");
    QTest::newRow("PopupMenu1") << QStringLiteral("PopupMenu1")
                                << QStringLiteral(
                                       "aBongeszo - aUj aSzerkeszt aTorol - aNyomtat aNyomtatKep"
                                       " aExcelbe aExcelbeXlsx - aKolcsonad aVisszakap");
}

void TestFrmMain::menusInTheirOrder()
{
    QFETCH(QString, menu);
    QFETCH(QString, entries);
    QVERIFY(open());
    // A popup such as PopupMenu1 is found by object name; a menu bar menu is found by its title,
    // which replaces the first result when it matches.
    QMenu* shown = w_->findChild<QMenu*>(menu);
    for (QAction* m : w_->menuBar()->actions())
        if (m->text() == menu)
            shown = m->menu();
    QVERIFY(shown);
    QStringList actual;
    for (QAction* a : shown->actions())
        actual << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    QCOMPARE(actual, entries.split(u' '));
}

void TestFrmMain::titleClickSortsAndMarks()
{
    fill();
    QVERIFY(open());
    // The sort column is painted with the Button colour, the others with Base.
    const QColor face = w_->DBGrid1->palette().color(QPalette::Button);
    const QColor base = w_->DBGrid1->palette().color(QPalette::Base);
    QCOMPARE(w_->DBGrid1->columnColor(1), face); // starts sorted by cassette number
    // Column 4 sorts by tipus_nev, and the mark moves with the sort.
    Q_EMIT w_->DBGrid1->titleClick(4);
    QCOMPARE(w_->TblVK->orderBy(), QStringLiteral("tipus_nev"));
    QCOMPARE(w_->DBGrid1->columnColor(4), face);
    QCOMPARE(w_->DBGrid1->columnColor(1), base);
    // The title click also moves focus to the search box.
    QVERIFY(w_->Edit1->hasFocus());
    QTest::keyClicks(w_->Edit1, QStringLiteral("vhs"));
    // 'vhs' lands on cassette 1 rather than 5, whose type is stored in lower case: the search
    // ignores case and stops at the first match in type order.
    QCOMPARE(w_->TblVK->value(QStringLiteral("vk")).toInt(), 1);
}

void TestFrmMain::titleClickOnUnindexedFieldKeepsOrder()
{
    fill();
    QVERIFY(open());
    // An old data folder may lack an index: the order and the marks stay, the user is told.
    {
        Database db;
        db.open(AppDataDir + QStringLiteral("/Data"));
    }
    // The index is dropped through the window's own database, and TblVK reopened so it meets the
    // missing index.
    w_->Db1.exec(QStringLiteral("DROP INDEX vk_idx_hossz"));
    w_->TblVK->close();
    w_->TblVK->open();
    // A click on column 2, whose sort needs the dropped index, must give exactly one box and leave
    // the order on azonosito with column 1 still marked.
    Q_EMIT w_->DBGrid1->titleClick(2);
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(w_->TblVK->orderBy(), QStringLiteral("azonosito"));
    QCOMPARE(w_->DBGrid1->columnColor(1), w_->DBGrid1->palette().color(QPalette::Button));
}

void TestFrmMain::typingIntoGridMovesToSearch()
{
    fill();
    QVERIFY(open());
    // Sorted by column 1 first, so the search below matches that column.
    Q_EMIT w_->DBGrid1->titleClick(1);
    w_->DBGrid1->setFocus();
    // A printable key in the grid moves focus to Edit1 and starts the search with it.
    QTest::keyClick(w_->DBGrid1, Qt::Key_4);
    QVERIFY(w_->Edit1->hasFocus());
    QCOMPARE(w_->Edit1->text(), QStringLiteral("4"));
    QCOMPARE(w_->TblVK->value(QStringLiteral("vk")).toInt(), 4);
    // The first status panel reads 6 / 4: fill() wrote six cassettes and cassette 4 is current.
    QCOMPARE(w_->statusPanel(0)->text(), QStringLiteral("6 / 4"));
    // Down in the search box hands focus back to the grid.
    QTest::keyClick(w_->Edit1, Qt::Key_Down);
    QVERIFY(w_->DBGrid1->hasFocus());

    w_->TblVK->first();
    Q_EMIT w_->DBGrid2->titleClick(1);
    w_->DBGrid2->setFocus();
    // In the recording grid a typed K shows in lower case in Edit2 and finds Kettő.
    QTest::keyClicks(w_->DBGrid2, QStringLiteral("K"));
    QCOMPARE(w_->Edit2->text(), QStringLiteral("k"));
    QCOMPARE(w_->TblFelvetel->value(QStringLiteral("cim")).toString(), QStringLiteral("Kettő"));
}

void TestFrmMain::cellColours()
{
    fill();
    QVERIFY(open());
    // Gives pending paints time to finish before the viewport is grabbed.
    QTest::qWait(50);
    const QImage img = w_->DBGrid1->viewport()->grab().toImage();
    const auto colourAt = [&](int row, int column) {
        const QRect r = w_->DBGrid1->visualRect(w_->DBGrid1->model()->index(row, column));
        // Numbers are right-aligned: the left edge shows the background.
        return img.pixelColor(r.left() + 2, r.top() + 2);
    };
    // Row 2 is cassette 3, the lent one, which gets the Button colour lightened by 15 instead of
    // an odd row's Base.
    const QColor face = w_->DBGrid1->palette().color(QPalette::Button);
    QCOMPARE(colourAt(1, 2), EvenRowColor);                                      // second row
    QCOMPARE(colourAt(2, 2), LightenColor(face, 15));                            // lent, odd row
    QCOMPARE(colourAt(3, 3), EvenRowColor);                                      // fourth row
    QCOMPARE(colourAt(3, 1), face);                                              // the sort column
    QCOMPARE(colourAt(0, 2), w_->DBGrid1->palette().color(QPalette::Highlight)); // selected
    QCOMPARE(colourAt(4, 2), w_->DBGrid1->palette().color(QPalette::Base));      // odd row
}

void TestFrmMain::columnsFollowThePanels()
{
    fill();
    QVERIFY(open());
    // A new size makes panels and columns recompute; qWait lets the layout settle.
    w_->resize(1100, 600);
    QTest::qWait(20);
    // Each grid column must equal what ShareWidths gives for the panel's current width and these
    // constants.
    const QList<int> cassette =
        ShareWidths(w_->pVK->width(), CassetteWidthOffset, CassetteColumnShares);
    for (int i = 0; i < cassette.size(); ++i)
        QCOMPARE(w_->DBGrid1->columnWidth(i + 1), cassette.at(i));
    // Column 0 of the cassette grid stays at a fixed 47 outside the shares, which start at column
    // 1; the recording shares start at column 0.
    QCOMPARE(w_->DBGrid1->columnWidth(0), 47);
    const QList<int> recording =
        ShareWidths(w_->pFelvetel->width(), RecordingWidthOffset, RecordingColumnShares);
    for (int i = 0; i < recording.size(); ++i)
        QCOMPARE(w_->DBGrid2->columnWidth(i), recording.at(i));
}

void TestFrmMain::splitterRefusesNarrowCassettePanel()
{
    QVERIFY(open());
    // Equal halves give the cassette panel a known width before dragging.
    w_->Splitter1->setSizes({500, 500});
    QSplitterHandle* handle = w_->Splitter1->handle(1);
    const QPoint grip = handle->rect().center();
    const auto dragTo = [&](int x) {
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
        // The move is sent directly, with a global position shifted by the wanted width minus the
        // current one, e.g. 400 - 450 = -50 pixels to go from 450 to 400.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip),
                         handle->mapToGlobal(QPointF(grip)) + QPointF(x - w_->pVK->width(), 0),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip);
    };
    dragTo(450);
    QCOMPARE(w_->pVK->width(), 450);
    // 450 and 401 are accepted while 400 is refused and leaves 450, so the panel may not be 400
    // pixels wide or narrower.
    dragTo(400);
    QCOMPARE(w_->pVK->width(), 450);
    dragTo(401);
    QCOMPARE(w_->pVK->width(), 401);
}

void TestFrmMain::fontSizeActionsStayInRange()
{
    QVERIFY(open());
    QAction* up = w_->action(QStringLiteral("aBetuNovel"));
    QAction* down = w_->action(QStringLiteral("aBetuCsokkent"));
    // From the default 9, two steps up reach 10 and stop there.
    up->trigger();
    up->trigger();
    QCOMPARE(settings_.fontSize(), 10);
    QCOMPARE(w_->font().pointSize(), 10);
    QCOMPARE(w_->Edit1->font().pointSize(), 10);
    // Four steps down stop at 8, so the range is 8 to 10.
    for (int i = 0; i < 4; ++i)
        down->trigger();
    QCOMPARE(settings_.fontSize(), 8);
    QCOMPARE(w_->Edit2->font().pointSize(), 8);
    // Grid titles, headings and memos keep their own fonts.
    QCOMPARE(w_->DBGrid1->horizontalHeader()->font().pointSize(), 8);
    up->trigger();
    QCOMPARE(w_->DBGrid1->horizontalHeader()->font().pointSize(), 8);
    // The memo's font is set in pixels, 12, and does not follow the point size.
    QCOMPARE(w_->DBMemo1->font().pixelSize(), 12);
}

void TestFrmMain::anOpenWindowFollowsTheFontSize()
{
    QVERIFY(open());
    int sizeBefore = 0, sizeAfter = 0, heightBefore = 0, heightAfter = 0;
    // The callback runs while frm_Beallit is shown modally, once aBeallit is triggered below.
    OnModal(QStringLiteral("frm_Beallit"), [&](QWidget* d) {
        const auto* label = d->findChild<QLabel*>(QStringLiteral("Label1"));
        sizeBefore = d->font().pointSize();
        heightBefore = label->fontMetrics().height();
        // What the settings change, not how: the main window's action while the window is open.
        w_->action(QStringLiteral("aBetuNovel"))->trigger();
        sizeAfter = d->font().pointSize();
        heightAfter = label->fontMetrics().height();
        // The dialog must have grown to fit its new size hint.
        QVERIFY(d->width() >= d->sizeHint().width() && d->height() >= d->sizeHint().height());
        // Rejecting ends the modal loop so trigger() returns.
        static_cast<QDialog*>(d)->reject();
    });
    w_->action(QStringLiteral("aBeallit"))->trigger();
    // 9 is the default size, 10 one step up.
    QCOMPARE(sizeBefore, 9);
    QCOMPARE(sizeAfter, 10);
    QVERIFY2(heightAfter > heightBefore,
             qPrintable(QStringLiteral("%1 -> %2").arg(heightBefore).arg(heightAfter)));
    QCOMPARE(w_->font().pointSize(), 10);
}

void TestFrmMain::goToRecording()
{
    fill();
    QVERIFY(open());
    // Starts from the last cassette so the jump has to move.
    w_->TblVK->last();
    // Cassette 1, recording 3.
    w_->GoToRecording(1, 3);
    QCOMPARE(w_->TblVK->value(QStringLiteral("vk")).toInt(), 1);
    QCOMPARE(w_->TblFelvetel->value(QStringLiteral("cim")).toString(), QStringLiteral("Három"));
    w_->GoToRecording(99, 1); // not found: stays
    QCOMPARE(w_->TblVK->value(QStringLiteral("vk")).toInt(), 1);
    // The recording check expects Egy, the first recording of cassette 1.
    QCOMPARE(w_->TblFelvetel->value(QStringLiteral("cim")).toString(), QStringLiteral("Egy"));
}

void TestFrmMain::accentedCapitalsAreWhole()
{
    // Platform fonts and window conventions are set up before the window is built, since the check
    // is about drawn glyphs.
    RegisterPlatformFonts();
    InstallWindowConventions(*qApp);
    fill();
    QVERIFY(open());
    w_->resize(900, 700);
    QCoreApplication::processEvents();
    int checked = 0;
    for (QLabel* label : w_->findChildren<QLabel*>()) {
        // Hidden labels, empty labels and labels showing a picture are skipped.
        if (!label->isVisible() || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        const QString original = label->text();
        // Every text of the window, once with accents and once without: the
        // accents must rise above the bare letters and stay inside the label.
        label->setText(QStringLiteral("ÁÉŐŰ ÁÉŐŰ"));
        QCoreApplication::processEvents();
        const int accented = InkTop(label->grab().toImage());
        label->setText(QStringLiteral("AEOU AEOU"));
        QCoreApplication::processEvents();
        const int bare = InkTop(label->grab().toImage());
        label->setText(original);
        // accented > 0 means the accents do not start at the label's top row; accented + 2 <= bare
        // means they start at least two rows above the bare capitals, e.g. 3 and 5 pass, 4 and 5
        // fail.
        QVERIFY2(accented > 0 && accented + 2 <= bare,
                 qPrintable(QStringLiteral("%1 \"%2\": accents from row %3, letters from row %4")
                                .arg(label->objectName(), original)
                                .arg(accented)
                                .arg(bare)));
        ++checked;
    }
    // At least ten labels must have been checked, so the loop cannot pass by skipping everything.
    QVERIFY(checked >= 10);
}

void TestFrmMain::accentsStayAfterLending_data()
{
    QTest::addColumn<int>("fontSize"); // the font-size actions' range
    QTest::newRow("8") << 8;
    QTest::newRow("9") << 9;
    QTest::newRow("10") << 10;
}

// The "kinek" field after lending through the program: typed into the input
// box, stored, the row refreshed; «ÉVA» must show its acute above the bare «EVA».
void TestFrmMain::accentsStayAfterLending()
{
    QFETCH(int, fontSize);
    RegisterPlatformFonts();
    InstallWindowConventions(*qApp);
    fill();
    QVERIFY(open());
    w_->resize(790, 500);
    // At most two steps from the default 9 reach 8 or 10; 9 takes none.
    for (int i = 0; i < 2 && w_->font().pointSize() != fontSize; ++i)
        w_->action(
              QLatin1String(w_->font().pointSize() < fontSize ? "aBetuNovel" : "aBetuCsokkent"))
            ->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(w_->font().pointSize(), fontSize);
    auto* kinek = w_->findChild<QLabel*>(QStringLiteral("lblKinek"));
    QVERIFY(kinek);
    const auto lend = [&](const QString& name) {
        OnModal(QStringLiteral("frm_Kolcsonad"), [&](QWidget* d) {
            // Types into whatever has focus in the lend dialog and confirms with Return.
            TypeText(d->focusWidget(), name);
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        });
        w_->action(QStringLiteral("aKolcsonad"))->trigger();
        QCoreApplication::processEvents();
        // What the screen shows, not a fresh rendering of the label: a repaint
        // of part of it would leave the accents' room as it was.
        const QPoint at = kinek->mapTo(w_, QPoint(0, 0));
        return InkTop(w_->screen()
                          ->grabWindow(w_->winId(), at.x(), at.y(), kinek->width(), kinek->height())
                          .toImage());
    };
    const auto takeBack = [&] {
        // Taking back asks a question; answering Yes confirms it, then the recording handler is
        // put back.
        SetMessageBoxHandler([](const MessageBoxRequest&) { return QMessageBox::Yes; });
        w_->action(QStringLiteral("aVisszakap"))->trigger();
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            errors_ << r.text;
            return QMessageBox::Ok;
        });
    };
    w_->TblVK->first();
    const int accented = lend(QStringLiteral("kiss éva"));
    // The name is stored and shown in capitals.
    QCOMPARE(kinek->text(), QStringLiteral("KISS ÉVA"));
    takeBack();
    // The bare name is lent to the same cassette after taking it back, so both grabs come from the
    // same label at the same size.
    const int bare = lend(QStringLiteral("kiss eva"));
    QCOMPARE(kinek->text(), QStringLiteral("KISS EVA"));
    QVERIFY2(
        accented >= 0 && accented + 2 <= bare,
        qPrintable(
            QStringLiteral("accents from row %1, letters from row %2").arg(accented).arg(bare)));
    QVERIFY(errors_.isEmpty());
}

// Any label whose text changes while it is shown, here the status bar's hint.
void TestFrmMain::accentsStayInAChangedStatusText()
{
    RegisterPlatformFonts();
    InstallWindowConventions(*qApp);
    QVERIFY(open());
    QLabel* hint = w_->statusPanel(1);
    QCoreApplication::processEvents();
    const auto shown = [&](const QString& text) {
        hint->setText(text);
        QCoreApplication::processEvents();
        const QPoint at = hint->mapTo(w_, QPoint(0, 0));
        return InkTop(w_->screen()
                          ->grabWindow(w_->winId(), at.x(), at.y(), hint->width(), hint->height())
                          .toImage());
    };
    // A bare text is shown first, so the accented text replaces text already on screen.
    shown(QStringLiteral("  UJ EVA"));
    const int accented = shown(QStringLiteral("  ÚJ ÉVA"));
    const int bare = shown(QStringLiteral("  UJ EVA"));
    QVERIFY2(
        accented >= 0 && accented + 2 <= bare,
        qPrintable(
            QStringLiteral("accents from row %1, letters from row %2").arg(accented).arg(bare)));
}

// Such a remark can come from the SQL window or an import: the window opens,
// the memo shows the beginning, the store keeps every character.
void TestFrmMain::millionCharacterRemarkOpens()
{
    fill();
    {
        Database db;
        db.open(AppDataDir + QStringLiteral("/Data"));
        // hex(zeroblob(999995)) is 1999990 zeros; replacing each 00 pair gives 999995 a's, and
        // with 'Őszi ' (5 characters) the cassette remark is 1,000,000 characters; the recording
        // gets 1,000,000 b's the same way.
        db.exec(QStringLiteral(
            "UPDATE vk SET megjegyzes = 'Őszi ' || replace(hex(zeroblob(999995)), '00', 'a')"
            " WHERE vk = 1;"
            "UPDATE felvetel SET megjegyzes = replace(hex(zeroblob(1000000)), '00', 'b')"
            " WHERE vk = 1 AND felvetel = 1;"));
    }
    QVERIFY(open());
    w_->TblVK->first();
    // The table value keeps the whole length.
    QCOMPARE(w_->TblVK->value(QStringLiteral("megjegyzes")).toString().size(), 1'000'000);
    const QString memo = w_->DBMemo2->toPlainText();
    QVERIFY(memo.startsWith(QStringLiteral("Őszi aaa")));
    // The memo holds only the beginning plus a notice, allowing 200 characters beyond
    // MemoShownLength.
    QVERIFY(memo.size() < MemoShownLength + 200);
    QVERIFY(memo.contains(QStringLiteral("A megjegyzés hosszabb")));
    // The recording memo is cut the same way.
    QVERIFY(w_->DBMemo1->toPlainText().size() < MemoShownLength + 200);
    QVERIFY(errors_.isEmpty());
}

// At the default 790×500 the recording grid shows a date and the counter
// positions whole; the title is the column that gives way.
void TestFrmMain::datesAndCountersShowWhole()
{
    RegisterPlatformFonts();
    fill();
    QVERIFY(open());
    w_->resize(790, 500);
    // aBetuNovel ends each round; from the default 9 it reaches 10 and then stays there, as
    // fontSizeActionsStayInRange shows.
    for (int step = 0; step < 3; ++step) {
        QCoreApplication::processEvents();
        const QFontMetrics cell(w_->DBGrid2->font());
        // Each column must fit its text with 4 pixels to spare.
        const auto room = [&](int column) { return w_->DBGrid2->columnWidth(column) - 4; };
        // Column 3 must fit a full date and columns 4 and 5 counter positions; the title column 1
        // may shrink but not below 30.
        QVERIFY2(room(3) >= cell.horizontalAdvance(QStringLiteral("1986.05.12")),
                 qPrintable(QString::number(w_->DBGrid2->columnWidth(3))));
        QVERIFY(room(4) >= cell.horizontalAdvance(QStringLiteral("01:00")));
        QVERIFY(room(5) >= cell.horizontalAdvance(QStringLiteral("02:40")));
        QVERIFY(w_->DBGrid2->columnWidth(1) >= 30);
        w_->action(QStringLiteral("aBetuNovel"))->trigger(); // larger text, the same rule
    }
}

QTEST_MAIN(TestFrmMain)
#include "tst_frm_main.moc"
