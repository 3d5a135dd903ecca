// The main window's additions beyond the lists: the tape map under the
// recordings, "Hová fér?", the loans overview with the count of lent cassettes
// in the status bar, the statistics window, the XLSX exports and the labels.
#include "catalogue/beyond/frm_hovafer.h"
#include "catalogue/beyond/frm_kolcsonzesek.h"
#include "catalogue/beyond/frm_statisztika.h"
#include "catalogue/beyond/tapemapstrip.h"
#include "catalogue/data/columns.h"
#include "catalogue/data/loans.h"
#include "catalogue/data/tapemap.h"
#include "catalogue/export/xlsxexport.h"
#include "catalogue/main/frm_main.h"
#include "catalogue/main/listpanel.h"
#include "catalogue/reports/labelreport.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"
#include "common/clock.h"
#include "common/values.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

void Tfrm_Main::connectBeyond()
{
    const auto on = [this](const char* name, void (Tfrm_Main::*slot)()) {
        QAction* a = action(QLatin1String(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this,
                [this, slot] { RunGuarded(this, [this, slot] { (this->*slot)(); }); });
    };
    on("aExcelbeXlsx", &Tfrm_Main::aExcelbeXlsxExecute);
    on("aExcelbe2Xlsx", &Tfrm_Main::aExcelbe2XlsxExecute);
    on("aHovaFer", &Tfrm_Main::aHovaFerExecute);
    on("aKolcsonzesek", &Tfrm_Main::aKolcsonzesekExecute);
    on("aStatisztika", &Tfrm_Main::aStatisztikaExecute);
    for (const char* labels : {"aCimkek2", "aCimkek"})
        action(QLatin1String(labels))->setEnabled(true);
    connect(action(QStringLiteral("aCimkek2")), &QAction::triggered, this, [this] {
        RunGuarded(this, [this] { PrintLabels(Db1, currentCassetteNumber(), settings_, this); });
    });
    connect(action(QStringLiteral("aCimkek")), &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { PrintLabels(Db1, -1, settings_, this); }); });

    // The tape map goes right under the recording grid.
    Szalagterkep = new TTapeMapStrip(pFelvetel);
    if (auto* column = qobject_cast<QVBoxLayout*>(pFelvetel->layout()))
        column->insertWidget(column->indexOf(DBGrid2) + 1, Szalagterkep);
    else
        pFelvetel->addDetails(Szalagterkep);
    QAction* toggle = action(QStringLiteral("aSzalagterkep"));
    toggle->setEnabled(true);
    toggle->setCheckable(true);
    toggle->setChecked(true);
    connect(toggle, &QAction::toggled, Szalagterkep, &QWidget::setVisible);
    connect(Szalagterkep, &TTapeMapStrip::recordingClicked, this, [this](int track) {
        TblFelvetel->locate(QStringLiteral("felvetel"), track);
        DBGrid2->setFocus();
    });
    for (auto signal :
         {&DataSet::afterScroll, &DataSet::afterPost, &DataSet::reset, &DataSet::afterOpen})
        connect(TblVK, signal, this, &Tfrm_Main::showTapeMap);
    for (auto signal : {&DataSet::afterPost, &DataSet::reset})
        connect(TblFelvetel, signal, this, &Tfrm_Main::showTapeMap);
    for (auto signal : {&DataSet::rowChanged, &DataSet::rowRemoved})
        connect(TblFelvetel, signal, this, &Tfrm_Main::showTapeMap);
    connect(TblFelvetel, &DataSet::afterScroll, this, [this] {
        Szalagterkep->setCurrentTrack(
            TblFelvetel->currentRow() >= 0
                ? NullToInt(TblFelvetel->value(QStringLiteral("felvetel")), 0)
                : 0);
    });

    lblKolcsonben_ = new QLabel(this);
    lblKolcsonben_->setObjectName(QStringLiteral("lblKolcsonben"));
    lblKolcsonben_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblKolcsonben_->setToolTip(QStringLiteral("Kölcsönadott kazetták"));
    statusBar()->addPermanentWidget(lblKolcsonben_);
    connect(&Db1, &Database::tablesChanged, this, [this](const QSet<QString>& tables, QObject*) {
        if (tables.contains(QStringLiteral("vk")) || tables.contains(QString(tbl::kolcsonzes)))
            showLentCount();
    });
    // Every written change of the cassettes comes through tablesChanged; the
    // opening of the table (at start, after a backup) does not.
    connect(TblVK, &DataSet::afterOpen, this, &Tfrm_Main::showLentCount);
}

void Tfrm_Main::showTapeMap()
{
    if (!Szalagterkep)
        return;
    if (TblVK->currentRow() < 0 || !TblFelvetel->isActive()) {
        Szalagterkep->setMap({});
        return;
    }
    const int length = NullToInt(TblVK->value(QStringLiteral("hossz")), 0);
    const int track = TblFelvetel->currentRow() >= 0
                          ? NullToInt(TblFelvetel->value(QStringLiteral("felvetel")), 0)
                          : 0;
    Szalagterkep->setMap(catalogue::BuildTapeMap(length, catalogue::TapeRecordingsOf(*TblFelvetel)),
                         track);
}

void Tfrm_Main::showLentCount()
{
    if (!lblKolcsonben_ || !Db1.isOpen())
        return;
    lblKolcsonben_->setText(QStringLiteral("Kölcsönben: %1").arg(catalogue::LentCount(Db1)));
    // The overdue loans, which the cassette list marks, change with the same writes.
    QSet<int> overdue;
    for (const catalogue::Loan& loan : catalogue::OverdueLoans(Db1, Today()))
        overdue.insert(loan.cassette);
    if (overdue != overdue_) {
        overdue_ = overdue;
        DBGrid1->viewport()->update();
    }
}

void Tfrm_Main::aExcelbeXlsxExecute()
{
    ExportXlsx(*TblVK, QStringLiteral("Kazetták.xlsx"), QStringLiteral("Kazetták"), this);
}

void Tfrm_Main::aExcelbe2XlsxExecute()
{
    ExportXlsx(*TblFelvetel, QStringLiteral("Felvételek.xlsx"), QStringLiteral("Felvételek"), this);
}

void Tfrm_Main::aHovaFerExecute()
{
    OpenWhereFits(
        Db1, [this](int cassette) { GoToRecording(cassette, QVariant()); }, settings_, this);
    DBGrid1->setFocus();
}

void Tfrm_Main::aKolcsonzesekExecute()
{
    OpenLoans(Db1, settings_, this);
    showLentCount();
    DBGrid1->setFocus();
}

void Tfrm_Main::aStatisztikaExecute()
{
    OpenStatistics(Db1, settings_, this);
}
