/*
 * Each test starts a fresh main window in its own temporary directory with an empty printer list,
 * message boxes answered Yes, and every PDF file name request answered with one path. The tests
 * trigger print actions by shortcut or by name and read that file back with pdftotext. They also
 * check that the tables' current rows stay where they were. The last test repeats random pairs of
 * list reports: the first goes to the PDF file, and the second goes to the preview, which is
 * closed after a random wait or printed from.
 */
#include "catalogue/browse/frm_bongeszo.h"
#include "catalogue/data/query.h"
#include "catalogue/main/frm_main.h"
#include "catalogue/reports/reportoutput.h"
#include "catalogue/ui/printers.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/messages.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

// The print commands of the main window and the browser, on a machine
// without printers: what each hands over, and that the lists stay put.
class TestPrintActions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void everyPrintActionEnabled();
    void recordingPrintOfTheCurrentCassette();
    void cassettePreview();
    void oneCassetteList();
    void browserPrint();
    void reportsOpenedAndClosedOverAndOver();

private:
    Settings settings_;
    // tmp_ is recreated in init for every test, so this path differs from test to test.
    QString pdf(const QString& name) const { return tmp_->filePath(name); }
    // Created in init and deleted at the end of cleanup.
    QTemporaryDir* tmp_ = nullptr;
    // Created in init; cleanup closes and deletes it before tmp_ is deleted.
    Tfrm_Main* w_ = nullptr;
    // The single PDF path that every file name request receives.
    QString written_;
};

namespace {

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

void TestPrintActions::init()
{
    // A fresh directory for each test, so no test sees another test's files.
    tmp_ = new QTemporaryDir;
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")),
                   tmp_->filePath(QStringLiteral("common")));
    // The settings start with no values.
    settings_.setValues({});
    // An empty printer list, so the dialog offers only the PDF entry.
    SetPrinterListOverride(PrinterListOverride{});
    SetMessageBoxHandler([](const MessageBoxRequest&) { return QMessageBox::Yes; });
    written_ = tmp_->filePath(QStringLiteral("out.pdf"));
    // Captures this, so the answer always uses the current written_.
    report::SetPdfFileNameHandler([this](const QString&) { return written_; });
    {
        // The Database lives only in this block, so it is gone before Tfrm_Main opens the same
        // data.
        Database db;
        db.open(AppDataDir + QStringLiteral("/Data"));
        // Cassette 1 gets two recordings, cassette 2 one, and cassette 3 none.
        db.exec(QStringLiteral("INSERT INTO vk (vk, azonosito, hossz, szabad) VALUES "
                               "(1,'00001',180,75), (2,'00002',240,240),"
                               " (3,'00003',120,120);"
                               "INSERT INTO felvetel (vk, felvetel, cim, hossz) VALUES "
                               "(1,1,'Egy',60), (1,2,'Kettő',45),"
                               " (2,1,'Három',10);"));
    }
    w_ = new Tfrm_Main(settings_);
    // FormCreate must succeed before the window is shown.
    QVERIFY(w_->FormCreate());
    w_->show();
    w_->resize(1000, 600);
    // Shortcuts sent with keyClick need the window to be exposed and active.
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    QApplication::setActiveWindow(w_);
}

void TestPrintActions::cleanup()
{
    // The window goes first, before the directory that holds its data is deleted.
    if (w_) {
        w_->close();
        delete w_;
        w_ = nullptr;
    }
    SetPrinterListOverride(std::nullopt);
    SetMessageBoxHandler({});
    report::SetPdfFileNameHandler({});
    // Deleting tmp_ removes the directory together with every file written.
    delete tmp_;
}

void TestPrintActions::everyPrintActionEnabled()
{
    // All eleven print actions, including those ending in 2.
    for (const char* name :
         {"aNyomtat", "aNyomtatKep", "aNyomtat2", "aNyomtatKep2", "aNyomEgyszeru", "aNyomEgyszeru2",
          "aNyomReszl", "aNyomReszl2", "aNyomMinoseg", "aNyomTipus", "aNyomMufaj"})
        QVERIFY2(w_->action(QLatin1String(name))->isEnabled(), name);
}

void TestPrintActions::recordingPrintOfTheCurrentCassette()
{
    // Both tables go to their first rows: cassette 00001 and its first recording.
    w_->TblVK->moveTo(0);
    w_->TblFelvetel->moveTo(0);
    // Ctrl+Shift+P prints the recordings of the current cassette into written_.
    QTest::keyClick(w_, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    const QString text = pdfText(written_);
    QVERIFY2(text.contains(QStringLiteral("Kazetta: 00001")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Kettő")));
    // "Három" belongs only to cassette 2.
    QVERIFY(!text.contains(QStringLiteral("Három")));
    // Printing leaves both cursors where they were.
    QCOMPARE(w_->TblVK->currentRow(), 0);
    QCOMPARE(w_->TblFelvetel->currentRow(), 0);
}

void TestPrintActions::cassettePreview()
{
    w_->TblVK->moveTo(1);
    int pages = 0;
    // Registered before the shortcut; it reads the preview's page count and closes the preview.
    OnModal(QStringLiteral("PreviewDialog"), [&](QWidget* d) {
        pages = d->findChild<QPrintPreviewWidget*>()->pageCount();
        static_cast<QDialog*>(d)->reject();
    });
    // Ctrl+K previews the current cassette, the second one, on one page.
    QTest::keyClick(w_, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(pages, 1);
    QCOMPARE(w_->TblVK->currentRow(), 1);
}

void TestPrintActions::oneCassetteList()
{
    w_->TblVK->moveTo(1);
    // Chooses item 2 of the dialog, types the PDF entry into the box, then presses Return.
    OnModal(QStringLiteral("frm_NyomValaszt"), [](QWidget* d) {
        d->findChild<QRadioButton*>(QStringLiteral("RadioButton2"))->click();
        d->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setEditText(report::PdfPrinterName);
        QTest::keyClick(d, Qt::Key_Return);
    });
    w_->action(QStringLiteral("aNyomReszl2"))->trigger();
    const QString text = pdfText(written_);
    // Only the current cassette, 00002, and its recording.
    QVERIFY2(text.contains(QStringLiteral("00002")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Három")));
    QVERIFY(!text.contains(QStringLiteral("00001")));
}

void TestPrintActions::browserPrint()
{
    // The browser's grid gets Ctrl+P with its query on row 1. The row must not move, and the
    // browser is closed afterwards.
    OnModal(QStringLiteral("frm_Bongeszo"), [](QWidget* d) {
        auto* b = static_cast<Tfrm_Bongeszo*>(d);
        b->Qry->moveTo(1);
        QTest::keyClick(b->DBGrid1, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(b->Qry->currentRow(), 1);
        b->reject();
    });
    w_->action(QStringLiteral("aBongeszo"))->trigger();
    const QString text = pdfText(written_);
    QVERIFY2(text.contains(QStringLiteral("Böngésző")), qPrintable(text));
    // All three titles are printed, not only the current row's title.
    for (const char* title : {"Egy", "Kettő", "Három"})
        QVERIFY(text.contains(QString::fromUtf8(title)));
}

// The menu's reports one after another as a user goes through them: a list
// written to "PDF fájl", then another opened with Enter (the preview) and
// closed at any moment, its pages still being laid out or not, sometimes
// printed from the preview into a PDF file. More rounds
// (ZELMO_REPORT_ROUNDS, ZELMO_REPORT_SEED) under the address sanitizer hunt a
// crash seen once.
void TestPrintActions::reportsOpenedAndClosedOverAndOver()
{
    // Adds cassettes 4 to 150 and 1470 recordings: i / 10 puts them ten to a cassette with tracks
    // i % 10 + 1. Each recording carries a long list of names, so the lists run over many pages.
    w_->Db1.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
        "INSERT INTO vk (vk, azonosito, hossz, szabad) SELECT i, printf('%05d', i), 240, 0 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1469) "
        "INSERT INTO felvetel (vk, felvetel, cim, hossz, szereplok) SELECT 4 + i / 10, "
        "i % 10 + 1, 'Őszi film ' || i, 20, 'Kovács Béla, Nagy Éva, Őrsi Ödön, Fűzy Ünige, "
        "Bíró Ágnes, Szűcs Ilona, Tóth Ferenc, Kiss Éva, Szabó Ödön, Varga Ünige' FROM n"));
    // Two rounds unless the environment sets another count.
    const int rounds = qEnvironmentVariableIsSet("ZELMO_REPORT_ROUNDS")
                           ? qEnvironmentVariableIntValue("ZELMO_REPORT_ROUNDS")
                           : 2;
    // A fixed seed by default, so the same sequence of reports repeats from run to run.
    QRandomGenerator rng(qEnvironmentVariableIsSet("ZELMO_REPORT_SEED")
                             ? quint32(qEnvironmentVariableIntValue("ZELMO_REPORT_SEED"))
                             : 22011u);
    const QStringList lists = {QStringLiteral("aNyomEgyszeru"), QStringLiteral("aNyomReszl"),
                               QStringLiteral("aNyomMinoseg"),  QStringLiteral("aNyomEgyszeru2"),
                               QStringLiteral("aNyomReszl2"),   QStringLiteral("aNyomMufaj")};
    for (int round = 0; round < rounds; ++round) {
        // Both are drawn from the six list actions, so the same action may come twice.
        const QString first = lists.at(rng.bounded(int(lists.size())));
        const QString second = lists.at(rng.bounded(int(lists.size())));
        // One of the first three cassettes becomes current, for the lists that cover one cassette.
        w_->TblVK->moveTo(rng.bounded(3));
        // The first into the PDF file.
        QFile::remove(written_);
        OnModal(QStringLiteral("frm_NyomValaszt"), [](QWidget* d) {
            d->findChild<QRadioButton*>(QStringLiteral("RadioButton2"))->click();
            auto* combo = d->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
            combo->setCurrentIndex(combo->findText(report::PdfPrinterName));
            QTest::keyClick(d, Qt::Key_Return);
        });
        w_->action(first)->trigger();
        QVERIFY2(QFile::exists(written_), qPrintable(first));
        // A QVERIFY inside a modal handler leaves only the handler, so a failure recorded there is
        // checked here to stop the test.
        QVERIFY(!QTest::currentTestFailed());
        // The second previewed with Enter, closed a moment later, or printed.
        const int wait = rng.bounded(400);
        // Printed from the preview only when a cassette's list is laid out at
        // once: a test's timer, unlike a user's click, would otherwise print
        // from inside the painting of the preview's pages.
        const bool print = second.endsWith(u'2') && rng.bounded(2) == 0;
        bool previewed = false;
        // This handler registers the preview's handler before pressing Return, so it is ready when
        // the preview opens; Return keeps item 0, the preview.
        OnModal(QStringLiteral("frm_NyomValaszt"), [&](QWidget* d) {
            OnModal(QStringLiteral("PreviewDialog"), [&](QWidget* preview) {
                previewed = true;
                // Waiting runs the event loop, so when the preview is closed it may have laid out
                // none, some or all of its pages.
                QTest::qWait(wait);
                if (!print) {
                    static_cast<QDialog*>(preview)->reject();
                    return;
                }
                QFile::remove(written_);
                // Without a printer the preview's printing asks for a PDF file.
                auto* answer = new QTimer;
                answer->setInterval(20);
                QObject::connect(answer, &QTimer::timeout, [this, answer, preview] {
                    auto* files = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                    if (!files || files == preview)
                        return;
                    answer->stop();
                    answer->deleteLater();
                    files->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(written_);
                    QMetaObject::invokeMethod(files, "accept");
                });
                answer->start();
                // The toolbar's print action is found by its text, which contains "Print" but not
                // "Setup".
                for (QAction* a : preview->findChild<QToolBar*>()->actions())
                    if (a->text().contains(QLatin1String("Print"), Qt::CaseInsensitive) &&
                        !a->text().contains(QLatin1String("Setup"), Qt::CaseInsensitive)) {
                        a->trigger();
                        break;
                    }
            });
            QTest::keyClick(d, Qt::Key_Return);
        });
        w_->action(second)->trigger();
        QVERIFY2(previewed, qPrintable(second));
        // Only a preview that was printed from must have written the file.
        if (print)
            QVERIFY2(QFile::exists(written_), qPrintable(second + QStringLiteral(" printed")));
        QVERIFY(!QTest::currentTestFailed());
    }
}

QTEST_MAIN(TestPrintActions)
#include "tst_print_actions.moc"
