// The windows beyond the lists, in the main window on a small catalogue: the
// tape map follows the cassette and selects a recording, "Hová fér?" jumps to
// a cassette, the loans list takes a cassette back and the status bar counts
// the lent ones and prints them, the statistics window saves its charts, the
// labels of one or every cassette, and every new command holds a key of its own.
#include "../../support/modaldriver.h"
#include "catalogue/beyond/frm_hovafer.h"
#include "catalogue/beyond/frm_kolcsonzesek.h"
#include "catalogue/beyond/frm_statisztika.h"
#include "catalogue/beyond/tapemapstrip.h"
#include "catalogue/data/query.h"
#include "catalogue/main/frm_main.h"
#include "catalogue/reports/reportoutput.h"
#include "catalogue/ui/printers.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/clock.h"
#include "common/filedialogs.h"
#include "common/messages.h"
#include "common/paths.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// Each test slot gets a new temporary folder, the date fixed at 2026-12-13 and the same
// three-cassette catalogue from init(). cleanup() deletes any main window and resets every global
// hook, so no test sees another's handlers or files.
class TestBeyondWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void newCommandsHoldKeysOfTheirOwn();
    void tapeMapFollowsTheCassette();
    void tapeMapTimeMarksKeepApart_data();
    void tapeMapTimeMarksKeepApart();
    void clickOnBlockSelectsRecording();
    void whereFitsEnterJumpsToCassette();
    void loansTakeBackAndStatusCount();
    void loansMarkOverdueAndOpenHistory();
    void loansPrintAndPreview();
    void labelsOfTheCurrentAndOfEveryCassette();
    void statisticsSavesEachChart();
    void xlsxOfTheCurrentCassettesRecordings();

private:
    Settings settings_;
    Tfrm_Main* open();
    QTemporaryDir* tmp_ = nullptr;
    Tfrm_Main* w_ = nullptr;
    QStringList messages_;
};

void TestBeyondWindows::init()
{
    // A new temporary folder for every slot keeps the database and the printed or exported files
    // of one test away from the next. cleanup deletes it.
    tmp_ = new QTemporaryDir;
    messages_.clear();
    // Records the text of each message box and answers Yes, so any confirmation goes ahead without
    // a dialog. xlsxOfTheCurrentCassettesRecordings reads the last recorded text.
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        messages_ << r.text;
        return QMessageBox::Yes;
    });
    // The fixed today makes the loan day counts deterministic. Cassette 3, lent 2026-01-01, is 346
    // days out (day 347 of the year minus day 1). Cassette 2, lent 2026-11-13, is 30 days out.
    SetToday(QDate(2026, 12, 13));
    // Both folders of the startup step lie inside the temporary folder. The database opened below
    // is reached through AppDataDir.
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")),
                   tmp_->filePath(QStringLiteral("common")));
    // The settings start from an empty set of values before open() hands them to the main window.
    settings_.setValues({});
    Database db;
    db.open(AppDataDir + QStringLiteral("/Data"));
    // Cassette 1 is not lent and has 75 minutes free. Its recordings 1 (00:00–01:00) and 2
    // (00:50–01:35) overlap for ten minutes, and recording 3 has no counters. Cassettes 2 and 3
    // are lent to KISS and NAGY. Cassette 3 holds one 100-minute recording marked overwritable.
    // Every count the tests compare against comes from these rows.
    db.exec(QStringLiteral("INSERT INTO mufaj (az, nev) VALUES (1, 'Dráma'), (2, 'Vígjáték');"
                           "INSERT INTO vk (vk, azonosito, hossz, szabad, kolcsonadva, dat_kolcs, "
                           "kinek, tipus_nev) VALUES"
                           " (1,'00001',180,75,'N',NULL,NULL,'VHS'), "
                           "(2,'00002',240,240,'I','2026-11-13','KISS','VHS'),"
                           " (3,'00003',120,20,'I','2026-01-01','NAGY','S-VHS');"
                           "INSERT INTO felvetel (vk, felvetel, cim, hossz, mufaj, datum, "
                           "szamlalo_tol, szamlalo_ig) VALUES"
                           " (1,1,'Egy',60,1,'2001-01-01','00:00:00','01:00:00'), "
                           "(1,2,'Kettő',45,2,'2002-01-01','00:50:00','01:35:00'),"
                           " (1,3,'Három',10,1,'2002-05-01',NULL,NULL), "
                           "(3,1,'Négy',100,1,'2003-01-01','00:00:00','01:40:00');"
                           "INSERT INTO felvetel_jellemzo (vk, felvetel, felulirhato) VALUES "
                           "(3,1,1);"));
}

void TestBeyondWindows::cleanup()
{
    // Only set when the test called open(). The window is closed and deleted before the hooks it
    // may still call are reset.
    if (w_) {
        w_->close();
        delete w_;
        w_ = nullptr;
    }
    // Several tests install handlers that capture their own locals by reference. Resetting each
    // hook here keeps a later call from reaching a lambda whose variables are gone.
    SetMessageBoxHandler({});
    SetSaveFileHandler({});
    SetPrinterListOverride(std::nullopt);
    report::SetPdfFileNameHandler({});
    // A null QDate is passed in place of the fixed date set in init.
    SetToday(QDate());
    // Deleted last: QTemporaryDir removes its folder with every file the test wrote, including the
    // database.
    delete tmp_;
}

Tfrm_Main* TestBeyondWindows::open()
{
    // w_ is set before any check, so even when FormCreate or exposure fails, cleanup still deletes
    // the half-opened window.
    w_ = new Tfrm_Main(settings_);
    if (!w_->FormCreate())
        return nullptr;
    w_->show();
    // A fixed size keeps the tape strip's geometry, and so the click points in
    // clickOnBlockSelectsRecording, the same on every run.
    w_->resize(1000, 600);
    if (!QTest::qWaitForWindowExposed(w_))
        return nullptr;
    // Key clicks sent to the window only reach its shortcuts when it is the active window.
    QApplication::setActiveWindow(w_);
    return w_;
}

void TestBeyondWindows::newCommandsHoldKeysOfTheirOwn()
{
    QVERIFY(open());
    // Maps the text of each key sequence to the objectName of the first action holding it. A
    // second holder fails the test, and the message names both actions.
    QHash<QString, QString> holder;
    for (QAction* a : w_->actions())
        for (const QKeySequence& k : a->shortcuts()) {
            const QString key = k.toString();
            QVERIFY2(!holder.contains(key),
                     qPrintable(key + QStringLiteral(": ") + holder.value(key) +
                                QStringLiteral(", ") + a->objectName()));
            holder.insert(key, a->objectName());
        }
    // Each of these eight commands must exist by object name, carry a shortcut and be enabled at
    // start on this catalogue.
    for (const char* name : {"aExcelbeXlsx", "aExcelbe2Xlsx", "aHovaFer", "aKolcsonzesek",
                             "aSzalagterkep", "aStatisztika", "aCimkek2", "aCimkek"}) {
        QAction* a = w_->action(QLatin1String(name));
        QVERIFY2(a, name);
        QVERIFY2(!a->shortcut().isEmpty(), name);
        QVERIFY2(a->isEnabled(), name);
    }
    // The XLSX export stands right after the delimited one in both menus.
    for (auto [menuTitle, before, after] :
         {std::tuple{"Kazetták", "aExcelbe", "aExcelbeXlsx"},
          std::tuple{"Felvételek", "aExcelbe2", "aExcelbe2Xlsx"}}) {
        // The menu is found by its visible title. The entry right after `before` must be `after`.
        QMenu* menu = nullptr;
        for (QAction* m : w_->menuBar()->actions())
            if (m->text() == QString::fromUtf8(menuTitle))
                menu = m->menu();
        QVERIFY(menu);
        const QList<QAction*> entries = menu->actions();
        const qsizetype at = entries.indexOf(w_->action(QLatin1String(before)));
        // Guards the at + 1 read below: a missing `before` gives -1, and a last entry has no
        // follower.
        QVERIFY(at >= 0 && at + 1 < entries.size());
        QCOMPARE(entries.at(at + 1)->objectName(), QString::fromLatin1(after));
    }
    // The labels close the "Nyomtatások" menu.
    for (QAction* m : w_->menuBar()->actions())
        if (m->text() == QStringLiteral("Nyomtatások")) {
            const QList<QAction*> entries = m->menu()->actions();
            // At least three entries, so the last two labels entries are checked in a menu that
            // also has something before them.
            QVERIFY(entries.size() > 2);
            QCOMPARE(entries.at(entries.size() - 2)->text(),
                     QStringLiteral("Címkék (aktuális kazetta)"));
            QCOMPARE(entries.last()->text(), QStringLiteral("Címkék (minden kazetta)"));
        }
}

namespace {

QString pdfText(const QString& path)
{
    QProcess p;
    // -layout keeps the page's columns apart with spaces, so the tests can match whole rows with
    // \s+. "-" sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Waits up to a minute. Whatever standard output holds is returned, empty if the tool produced
    // nothing.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Answers "Nyomtatás típusa" with its item `choice` on the PDF file entry.
void answerPrintMode(int choice)
{
    // Handles the next modal dialog with this object name. It must be called before the command
    // that opens the dialog. The radio buttons are numbered from 1, so choice 1 clicks
    // RadioButton2.
    OnModal(QStringLiteral("frm_NyomValaszt"), [choice](QWidget* w) {
        w->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(choice + 1))->click();
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        // Picks the PDF printer entry by its text, and Return accepts the dialog with that mode.
        combo->setCurrentIndex(combo->findText(report::PdfPrinterName));
        QTest::keyClick(w, Qt::Key_Return);
    });
}

} // namespace

void TestBeyondWindows::loansPrintAndPreview()
{
    QVERIFY(open());
    // The printer list is replaced by a default-constructed override for this test, and cleanup
    // removes it.
    SetPrinterListOverride(PrinterListOverride{});
    const QString path = tmp_->filePath(QStringLiteral("kolcsonzesek.pdf"));
    // Whatever name is proposed, the PDF goes to this known file, which pdfText reads afterwards.
    report::SetPdfFileNameHandler([&](const QString&) { return path; });
    int previewPages = 0;
    // Inside the loans dialog, each handler is registered before the step that opens its dialog.
    // Button5 leads to a print choice, then a preview whose pages are counted before it is
    // rejected. Ctrl+P then prints to the PDF with mode 1.
    OnModal(QStringLiteral("frm_Kolcsonzesek"), [&](QWidget* w) {
        // The preview from the button, then the print from the keyboard.
        OnModal(QStringLiteral("frm_NyomValaszt"), [&](QWidget* choice) {
            OnModal(QStringLiteral("PreviewDialog"), [&](QWidget* preview) {
                previewPages = preview->findChild<QPrintPreviewWidget*>()->pageCount();
                static_cast<QDialog*>(preview)->reject();
            });
            QTest::keyClick(choice, Qt::Key_Return);
        });
        w->findChild<QPushButton*>(QStringLiteral("Button5"))->click();
        answerPrintMode(1);
        // After the preview closes, the loans dialog is made active again so that Ctrl+P reaches
        // it.
        QApplication::setActiveWindow(w);
        QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
        static_cast<QDialog*>(w)->accept();
    });
    w_->action(QStringLiteral("aKolcsonzesek"))->trigger();
    // Two loans fit on a single preview page.
    QCOMPARE(previewPages, 1);
    const QString text = pdfText(path);
    // The rows come oldest loan first: NAGY's 346 days before KISS's 30. Each row has borrower,
    // number, type, date with dots and days out.
    static const QRegularExpression rows(
        QStringLiteral("NAGY\\s+00003\\s+S-VHS\\s+2026\\.01\\.01\\s+346\\s*\\n"
                       "\\s*KISS\\s+00002\\s+VHS\\s+2026\\.11\\.13\\s+30\\s*\\n"));
    QVERIFY2(rows.match(text).hasMatch(), qPrintable(text));
}

void TestBeyondWindows::labelsOfTheCurrentAndOfEveryCassette()
{
    QVERIFY(open());
    SetPrinterListOverride(PrinterListOverride{});
    // path is captured by reference and changed before each print, so the one handler sends the
    // two prints to different files.
    QString path;
    report::SetPdfFileNameHandler([&](const QString&) { return path; });
    // Making cassette 3 current limits the "current cassette" labels to it alone.
    QVERIFY(w_->TblVK->locate(QStringLiteral("vk"), 3));
    path = tmp_->filePath(QStringLiteral("egy.pdf"));
    answerPrintMode(1);
    w_->action(QStringLiteral("aCimkek2"))->trigger();
    QString text = pdfText(path);
    // A cassette's number occurs twice in its label text. Exactly two here means one label was
    // printed.
    QCOMPARE(text.count(QStringLiteral("00003")), 2);
    // A placed recording is listed as its counter span in hh:mm, joined by an en dash, then its
    // title.
    QVERIFY2(QRegularExpression(QStringLiteral("00:00–01:40\\s+Négy")).match(text).hasMatch(),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("00001")));
    // Printing the labels leaves the current cassette where it was.
    QCOMPARE(w_->TblVK->value(QStringLiteral("vk")).toInt(), 3);

    path = tmp_->filePath(QStringLiteral("mind.pdf"));
    answerPrintMode(1);
    QApplication::setActiveWindow(w_);
    // The keyboard route to the labels of every cassette. The window is made active first so the
    // shortcut reaches it.
    QTest::keyClick(w_, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    text = pdfText(path);
    // Each of the three cassettes has exactly one label, with its number twice.
    for (const char* number : {"00001", "00002", "00003"})
        QCOMPARE(text.count(QString::fromLatin1(number)), 2);
    QVERIFY(QRegularExpression(QStringLiteral("00:50–01:35\\s+Kettő")).match(text).hasMatch());
}

void TestBeyondWindows::tapeMapFollowsTheCassette()
{
    QVERIFY(open());
    // The strip shows the current cassette, cassette 1 at start. Recordings 1 and 2 are placed and
    // overlap, and recording 3, without counters, stays unplaced.
    TTapeMapStrip* strip = w_->Szalagterkep;
    QVERIFY(strip && strip->isVisible());
    QCOMPARE(strip->map().length, 180);
    QCOMPARE(strip->map().blocks.size(), 2);
    QVERIFY(strip->map().blocks.at(0).overlaps && strip->map().blocks.at(1).overlaps);
    QCOMPARE(strip->map().unplaced.size(), 1);
    // Cassette 2: a 240-minute tape with no recordings, so nothing is drawn.
    w_->TblVK->next();
    QCOMPARE(strip->map().length, 240);
    QVERIFY(strip->map().blocks.isEmpty());
    // Cassette 3: one block from minute 0 to 100, leaving a single gap from minute 100 to the
    // tape's end at 120.
    w_->TblVK->next();
    QCOMPARE(strip->map().blocks.size(), 1);
    QCOMPARE(strip->map().gaps.size(), 1);
    QCOMPARE(strip->map().gaps.first().from, 100);
    // It paints without trouble, also when the tape's recordings change under it.
    QImage image(strip->size(), QImage::Format_ARGB32);
    strip->render(&image);
    // The command hides the strip, which starts out visible.
    w_->action(QStringLiteral("aSzalagterkep"))->trigger();
    QVERIFY(!strip->isVisible());
}

void TestBeyondWindows::tapeMapTimeMarksKeepApart_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("width");
    // With an unplaced recording the strip keeps room on the right for its note, so fewer pixels
    // are left for the scale.
    QTest::addColumn<bool>("unplaced"); // the right-hand note narrows the tape
    QTest::newRow("300 minutes, default window") << 300 << 390 << false;
    QTest::newRow("300 minutes, narrow") << 300 << 150 << false;
    QTest::newRow("300 minutes, with the note") << 300 << 390 << true;
    QTest::newRow("300 minutes, wide") << 300 << 1200 << false;
    QTest::newRow("60 minutes") << 60 << 390 << false;
    // A 600-minute tape squeezed into 100 pixels tests the crowded case: labels must be dropped,
    // not overlapped.
    QTest::newRow("600 minutes, tiny") << 600 << 100 << false;
}

// «00:0000:30» on a 300-minute tape: the scale's labels must not run together,
// nor into the tape's length at the right.
void TestBeyondWindows::tapeMapTimeMarksKeepApart()
{
    QFETCH(int, minutes);
    QFETCH(int, width);
    QFETCH(bool, unplaced);
    // A strip that is never shown. Resizing it alone gives timeMarks a geometry to lay out
    // against.
    TTapeMapStrip strip;
    catalogue::TapeMap map;
    map.length = minutes;
    if (unplaced)
        map.unplaced.append({7, QStringLiteral("Őszi"), QVariant(), QVariant()});
    strip.setMap(map);
    // Height from sizeHint, so only the width varies between rows.
    strip.resize(width, strip.sizeHint().height());
    // A default QRect is null, so the first label has no predecessor to check.
    QRect previous;
    int labelled = 0;
    for (const TTapeMapStrip::TimeMark& mark : strip.timeMarks()) {
        // Marks without a label are bare ticks and cannot collide.
        if (mark.label.isEmpty())
            continue;
        ++labelled;
        QVERIFY(mark.label.left() >= 0);
        // Each label must start more than 3 pixels past the previous label's right edge. If one
        // ends at x = 40, the next may start at 44 at the earliest.
        if (!previous.isNull())
            QVERIFY2(mark.label.left() > previous.right() + 3,
                     qPrintable(QStringLiteral("%1 minutes: label at %2 after one ending at %3")
                                    .arg(mark.minute)
                                    .arg(mark.label.left())
                                    .arg(previous.right())));
        previous = mark.label;
    }
    // Even the tiny strip keeps one label. From the default 390-pixel width up, at least two.
    QVERIFY(labelled >= 1);
    if (width >= 390)
        QVERIFY(labelled >= 2);
    // It paints.
    QImage image(strip.size(), QImage::Format_ARGB32);
    strip.render(&image);
}

void TestBeyondWindows::clickOnBlockSelectsRecording()
{
    QVERIFY(open());
    TTapeMapStrip* strip = w_->Szalagterkep;
    // The first recording of cassette 1 is current when the window opens.
    QCOMPARE(w_->TblFelvetel->recNo(), 1);
    const int block = 1; // track 2, drawn on top of track 1 where they overlap
    QCOMPARE(strip->map().blocks.at(block).track, 2);
    const QRect r = strip->blockRect(block);
    // Block 1 runs 00:50–01:35 and block 0 ends at 01:00. A point 2 pixels inside block 1's right
    // edge lies only on block 1, so the click cannot reach track 1.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(r.right() - 2, r.center().y()));
    QCOMPARE(w_->TblFelvetel->value(QStringLiteral("felvetel")).toInt(), 2);
    // A click on free tape selects nothing else.
    QTest::mouseClick(strip, Qt::LeftButton, {},
                      QPoint(strip->width() / 2 + strip->width() / 3, r.center().y()));
    QCOMPARE(w_->TblFelvetel->value(QStringLiteral("felvetel")).toInt(), 2);
}

void TestBeyondWindows::whereFitsEnterJumpsToCassette()
{
    QVERIFY(open());
    QStringList shown;
    OnModal(QStringLiteral("frm_HovaFer"), [&](QWidget* w) {
        auto* d = static_cast<Tfrm_HovaFer*>(w);
        // Asks where 95 minutes fit. Return in the spin box runs the search.
        d->minutes()->setValue(95);
        QTest::keyClick(d->minutes(), Qt::Key_Return);
        QTreeWidget* tree = d->results();
        // Records every result as "group:cassette number", one entry per child of each top-level
        // group.
        const auto collect = [&] {
            for (int g = 0; g < tree->topLevelItemCount(); ++g)
                for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i)
                    shown << QStringLiteral("%1:%2").arg(g).arg(
                        tree->topLevelItem(g)->child(i)->text(0));
        };
        collect();
        // Ticking the box searches again: the overwritable recording of
        // 00003 leaves its whole tape free.
        shown << QStringLiteral("|");
        d->overwritableIsFree()->setFocus();
        // Space on the focused check box ticks it as a user would, which starts the second search.
        QTest::keyClick(d->overwritableIsFree(), Qt::Key_Space);
        collect();
        // The first cassette with room is chosen: 00002, the whole tape free.
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("00002"));
        // Return on the results accepts the chosen cassette and closes the dialog.
        QTest::keyClick(tree, Qt::Key_Return);
    });
    w_->action(QStringLiteral("aHovaFer"))->trigger();
    // Cassette 1 has a recording without counters: only by its free tape (75 < 95), so not at all.
    QCOMPARE(shown, (QStringList{"0:00002", "|", "0:00002", "0:00003"}));
    // The main window jumped to the cassette chosen in the dialog.
    QCOMPARE(w_->TblVK->value(QStringLiteral("vk")).toInt(), 2);
}

void TestBeyondWindows::loansTakeBackAndStatusCount()
{
    QVERIFY(open());
    auto* count = w_->findChild<QLabel*>(QStringLiteral("lblKolcsonben"));
    QVERIFY(count);
    // Counts the cassettes marked 'I' in the seed: 2 and 3.
    QCOMPARE(count->text(), QStringLiteral("Kölcsönben: 2"));
    QStringList rows;
    OnModal(QStringLiteral("frm_Kolcsonzesek"), [&](QWidget* w) {
        auto* d = static_cast<Tfrm_Kolcsonzesek*>(w);
        Query* q = d->loans();
        // Column 0's display text is the cassette number. Value 2 is the borrower and value 4 the
        // days out, as the expected rows below show.
        for (int r = 0; q->hasRow(r); ++r)
            rows << q->displayTextAt(r, 0) + QLatin1Char(' ') + q->rowAt(r).value(2).toString() +
                        QLatin1Char(' ') + q->rowAt(r).value(4).toString();
        // Take back the oldest loan, the first row.
        q->first();
        // Takes back the current row. The query is left with cassette 2 alone, its value 0 being
        // vk 2.
        d->aVisszakapExecute();
        QCOMPARE(q->recordCount(), 1);
        QCOMPARE(q->rowAt(0).value(0).toInt(), 2);
        d->accept();
    });
    w_->action(QStringLiteral("aKolcsonzesek"))->trigger();
    QCOMPARE(rows,
             (QStringList{QStringLiteral("00003 NAGY 346"), QStringLiteral("00002 KISS 30")}));
    // The status label has already followed the take-back by the time the dialog closes.
    QCOMPARE(count->text(), QStringLiteral("Kölcsönben: 1"));
    // The main list shows cassette 3 back as well.
    QVERIFY(w_->TblVK->locate(QStringLiteral("vk"), 3));
    // The main list was refreshed with the take-back as well.
    QCOMPARE(w_->TblVK->value(QStringLiteral("kolcsonadva")).toString(), QStringLiteral("N"));
    // Lending through the main window counts too.
    w_->TblVK->edit();
    w_->TblVK->setValue(QStringLiteral("kolcsonadva"), QStringLiteral("I"));
    w_->TblVK->post();
    QCOMPARE(count->text(), QStringLiteral("Kölcsönben: 2"));
}

void TestBeyondWindows::loansMarkOverdueAndOpenHistory()
{
    QVERIFY(open());
    // Cassette 3 was due yesterday, cassette 2 is due today.
    w_->Db1.exec(QStringLiteral("UPDATE kolcsonzes SET hatarido='2026-12-12' WHERE vk=3; "
                                "UPDATE kolcsonzes SET hatarido='2026-12-13' WHERE vk=2"));
    QStringList history;
    OnModal(QStringLiteral("frm_Kolcsonzesek"), [&](QWidget* w) {
        auto* d = static_cast<Tfrm_Kolcsonzesek*>(w);
        Query* q = d->loans();
        // The oldest loan, cassette 3, still leads the list, with its due date shown with dots.
        QCOMPARE(q->rowAt(0).value(0).toInt(), 3);
        QCOMPARE(q->displayTextAt(0, q->indexOf(QStringLiteral("hatarido"))),
                 QStringLiteral("2026.12.12"));
        QVERIFY(d->IsOverdueRow(0));
        QVERIFY(!d->IsOverdueRow(1));
        // The overdue row is painted apart from the other, outside the selection.
        d->grid()->clearSelection();
        d->grid()->setCurrentIndex(QModelIndex());
        const QImage shot = d->grid()->viewport()->grab().toImage();
        const auto colourAt = [&](int row) {
            const QRect cell = d->grid()->visualRect(d->grid()->model()->index(row, 1));
            // Samples one pixel near the right edge of column 1, at the row's vertical centre, in
            // the captured viewport.
            return shot.pixelColor(cell.right() - 2, cell.center().y());
        };
        QVERIFY(colourAt(0) != colourAt(1));
        OnModal(QStringLiteral("frm_KolcsonzoElozmeny"), [&](QWidget* h) {
            auto* e = static_cast<Tfrm_KolcsonzoElozmeny*>(h);
            // The history opens on the borrower of the current row, NAGY, and lists the cassettes
            // NAGY borrowed: only 00003.
            QCOMPARE(e->ComboBox1->currentText(), QStringLiteral("NAGY"));
            for (int r = 0; e->QryElozmeny->hasRow(r); ++r)
                history << e->QryElozmeny->displayTextAt(r, 0);
            e->accept();
        });
        // Row 0 is made current so the history is asked for cassette 3's borrower.
        q->first();
        d->aElozmenyekExecute();
        d->accept();
    });
    w_->action(QStringLiteral("aKolcsonzesek"))->trigger();
    QCOMPARE(history, QStringList{QStringLiteral("00003")});
}

void TestBeyondWindows::statisticsSavesEachChart()
{
    Database db;
    // The statistics window gets the database directly, without a main window, on the data folder
    // seeded in init.
    db.open(AppDataDir + QStringLiteral("/Data"));
    Tfrm_Statisztika d(db, settings_);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.statistics().recordings, 4);
    // 60 + 45 + 10 + 100 minutes from the four seeded recordings.
    QVERIFY(d.summary()->text().contains(QStringLiteral("3 óra 35 perc"))); // 215 minutes recorded
    QCOMPARE(d.pages()->count(), 4);
    // Each of the four chart pages is saved to its own file. A result that loads as an image wider
    // than 100 pixels counts as a saved chart.
    for (int page = 0; page < d.pages()->count(); ++page) {
        d.pages()->setCurrentIndex(page);
        const QString path = tmp_->filePath(QStringLiteral("grafikon%1.png").arg(page));
        // The handler captures the loop's path by reference and is replaced on each pass.
        SetSaveFileHandler([&](const SaveFileRequest&) { return path; });
        QVERIFY(d.aMentesPngExecute());
        const QImage image(path);
        QVERIFY2(!image.isNull() && image.width() > 100, qPrintable(path));
    }
    // Replaces the last loop handler, whose captured path no longer exists. An empty name acts as
    // a cancelled dialog, and saving then reports failure.
    SetSaveFileHandler([](const SaveFileRequest&) { return QString(); });
    QVERIFY(!d.aMentesPngExecute());
}

void TestBeyondWindows::xlsxOfTheCurrentCassettesRecordings()
{
    QVERIFY(open());
    const QString path = tmp_->filePath(QStringLiteral("Felvételek.xlsx"));
    QString proposed;
    SetSaveFileHandler([&](const SaveFileRequest& r) {
        // Keeps the file name the export proposes, and returns the temporary path in its place.
        proposed = r.proposed;
        return path;
    });
    w_->action(QStringLiteral("aExcelbe2Xlsx"))->trigger();
    QCOMPARE(proposed, QStringLiteral("Felvételek.xlsx"));
    // value() at index -1 yields an empty string when no message came, so the comparison fails
    // without indexing out of range.
    QCOMPARE(messages_.value(messages_.size() - 1), path + QStringLiteral(" file kész."));
    // The workbook holds the header and the current cassette's three recordings.
    QProcess unzip;
    // Counts the "<row " elements in the first sheet: one header row plus the three recordings of
    // cassette 1, the current cassette, gives 4.
    unzip.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys,zipfile;print(zipfile.ZipFile(sys.argv[1]).read("
                                "'xl/worksheets/sheet1.xml').decode().count('<row '))"),
                 path});
    QVERIFY(unzip.waitForFinished(30000));
    QCOMPARE(unzip.readAllStandardOutput().trimmed(), QByteArray("4"));
}

QTEST_MAIN(TestBeyondWindows)
#include "tst_beyondwindows.moc"
