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
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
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

private:
    QString pdf(const QString& name) const { return tmp_->filePath(name); }
    QTemporaryDir* tmp_ = nullptr;
    Tfrm_Main* w_ = nullptr;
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
    tmp_ = new QTemporaryDir;
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")),
                   tmp_->filePath(QStringLiteral("common")));
    TBeall = {};
    SetPrinterListOverride(PrinterListOverride{});
    SetMessageBoxHandler([](const MessageBoxRequest&) { return QMessageBox::Yes; });
    written_ = tmp_->filePath(QStringLiteral("out.pdf"));
    report::SetPdfFileNameHandler([this](const QString&) { return written_; });
    {
        Database db;
        db.open(AppDataDir + QStringLiteral("/Data"));
        db.exec(QStringLiteral("INSERT INTO vk (vk, azonosito, hossz, szabad) VALUES "
                               "(1,'00001',180,75), (2,'00002',240,240),"
                               " (3,'00003',120,120);"
                               "INSERT INTO felvetel (vk, felvetel, cim, hossz) VALUES "
                               "(1,1,'Egy',60), (1,2,'Kettő',45),"
                               " (2,1,'Három',10);"));
    }
    w_ = new Tfrm_Main;
    QVERIFY(w_->FormCreate());
    w_->show();
    w_->resize(1000, 600);
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    QApplication::setActiveWindow(w_);
}

void TestPrintActions::cleanup()
{
    if (w_) {
        w_->close();
        delete w_;
        w_ = nullptr;
    }
    SetPrinterListOverride(std::nullopt);
    SetMessageBoxHandler({});
    report::SetPdfFileNameHandler({});
    delete tmp_;
}

void TestPrintActions::everyPrintActionEnabled()
{
    for (const char* name :
         {"aNyomtat", "aNyomtatKep", "aNyomtat2", "aNyomtatKep2", "aNyomEgyszeru", "aNyomEgyszeru2",
          "aNyomReszl", "aNyomReszl2", "aNyomMinoseg", "aNyomTipus", "aNyomMufaj"})
        QVERIFY2(w_->action(QLatin1String(name))->isEnabled(), name);
}

void TestPrintActions::recordingPrintOfTheCurrentCassette()
{
    w_->TblVK->moveTo(0);
    w_->TblFelvetel->moveTo(0);
    QTest::keyClick(w_, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    const QString text = pdfText(written_);
    QVERIFY2(text.contains(QStringLiteral("Kazetta: 00001")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Kettő")));
    QVERIFY(!text.contains(QStringLiteral("Három")));
    QCOMPARE(w_->TblVK->currentRow(), 0);
    QCOMPARE(w_->TblFelvetel->currentRow(), 0);
}

void TestPrintActions::cassettePreview()
{
    w_->TblVK->moveTo(1);
    int pages = 0;
    OnModal(QStringLiteral("PreviewDialog"), [&](QWidget* d) {
        pages = d->findChild<QPrintPreviewWidget*>()->pageCount();
        static_cast<QDialog*>(d)->reject();
    });
    QTest::keyClick(w_, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(pages, 1);
    QCOMPARE(w_->TblVK->currentRow(), 1);
}

void TestPrintActions::oneCassetteList()
{
    w_->TblVK->moveTo(1);
    OnModal(QStringLiteral("frm_NyomValaszt"), [](QWidget* d) {
        d->findChild<QRadioButton*>(QStringLiteral("RadioButton2"))->click();
        d->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setEditText(report::PdfPrinterName);
        QTest::keyClick(d, Qt::Key_Return);
    });
    w_->action(QStringLiteral("aNyomReszl2"))->trigger();
    const QString text = pdfText(written_);
    QVERIFY2(text.contains(QStringLiteral("00002")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Három")));
    QVERIFY(!text.contains(QStringLiteral("00001")));
}

void TestPrintActions::browserPrint()
{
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
    for (const char* title : {"Egy", "Kettő", "Három"})
        QVERIFY(text.contains(QString::fromUtf8(title)));
}

QTEST_MAIN(TestPrintActions)
#include "tst_print_actions.moc"
