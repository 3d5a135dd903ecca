// The main window's commands that change the catalogue: adding, editing and
// deleting cassettes and recordings, the free tape, lending and taking back,
// and the master-data lists.
#include "catalogue/beyond/frm_kolcsonad.h"
#include "catalogue/browse/frm_bongeszo.h"
#include "catalogue/data/dberror.h"
#include "catalogue/data/loans.h"
#include "catalogue/data/operations.h"
#include "catalogue/editors/masterdata.h"
#include "catalogue/editors/recordeditors.h"
#include "catalogue/export/delimitedexport.h"
#include "catalogue/main/frm_main.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"
#include "common/clock.h"
#include "common/messages.h"
#include "common/values.h"

#include <QAction>

void Tfrm_Main::connectOperations()
{
    const auto on = [this](const char* name, void (Tfrm_Main::*slot)()) {
        QAction* a = action(QLatin1String(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this,
                [this, slot] { RunGuarded(this, [this, slot] { (this->*slot)(); }); });
    };
    on("aUj", &Tfrm_Main::aUjExecute);
    on("aSzerkeszt", &Tfrm_Main::aSzerkesztExecute);
    on("aTorol", &Tfrm_Main::aTorolExecute);
    on("aUjFelv", &Tfrm_Main::aUjFelvExecute);
    on("aFelvSzerkeszt", &Tfrm_Main::aFelvSzerkesztExecute);
    on("aFelvTorol", &Tfrm_Main::aFelvTorolExecute);
    on("aKolcsonad", &Tfrm_Main::aKolcsonadExecute);
    on("aVisszakap", &Tfrm_Main::aVisszakapExecute);
    on("aTipus", &Tfrm_Main::aTipusExecute);
    on("aMufaj", &Tfrm_Main::aMufajExecute);
    on("aMinoseg", &Tfrm_Main::aMinosegExecute);
    on("aKeszito", &Tfrm_Main::aKeszitoExecute);
    on("aBongeszo", &Tfrm_Main::aBongeszoExecute);
    on("aExcelbe", &Tfrm_Main::aExcelbeExecute);
    on("aExcelbe2", &Tfrm_Main::aExcelbe2Execute);
}

void Tfrm_Main::aBongeszoExecute()
{
    OpenBrowser(
        Db1,
        [this](const QVariant& cassette, const QVariant& track) { GoToRecording(cassette, track); },
        settings_, this);
    DBGrid2->setFocus();
}

void Tfrm_Main::aExcelbeExecute()
{
    ExportDelimited(*TblVK, QStringLiteral("Kazetták.csv"), settings_, this);
}

void Tfrm_Main::aExcelbe2Execute()
{
    ExportDelimited(*TblFelvetel, QStringLiteral("Felvételek.csv"), settings_, this);
}

void Tfrm_Main::UpdateFreeTape()
{
    if (TblVK->currentRow() < 0)
        return;
    Transaction tx(Db1);
    catalogue::UpdateFreeTape(Db1, NullToInt(TblVK->value(QStringLiteral("vk")), 0));
    tx.commit();
}

void Tfrm_Main::aUjExecute()
{
    EditCassette(*TblVK, true, settings_, this);
    DBGrid1->setFocus();
}

void Tfrm_Main::aSzerkesztExecute()
{
    EditCassette(*TblVK, false, settings_, this);
    DBGrid1->setFocus();
}

void Tfrm_Main::aTorolExecute()
{
    if (TblVK->currentRow() < 0)
        return;
    if (AskYesNo(QStringLiteral("Valóban töröljem a kazettát?"), QStringLiteral("Megerősítés"),
                 this)) {
        try {
            catalogue::DeleteCassette(Db1, NullToInt(TblVK->value(QStringLiteral("vk")), 0));
        } catch (const DbError& e) {
            ShowError(e.message(), this);
        }
    }
    DBGrid1->setFocus();
}

void Tfrm_Main::aUjFelvExecute()
{
    EditRecording(*TblVK, *TblFelvetel, true, settings_, this);
    DBGrid2->setFocus();
}

void Tfrm_Main::aFelvSzerkesztExecute()
{
    const bool none = TblFelvetel->currentRow() < 0 ||
                      NullToInt(TblFelvetel->value(QStringLiteral("felvetel")), 0) == 0;
    EditRecording(*TblVK, *TblFelvetel, none, settings_, this);
    DBGrid2->setFocus();
}

void Tfrm_Main::aFelvTorolExecute()
{
    if (TblFelvetel->currentRow() < 0)
        return;
    if (AskYesNo(QStringLiteral("Valóban töröljem a felvételt?"), QStringLiteral("Megerősítés"),
                 this)) {
        try {
            catalogue::DeleteRecording(
                Db1, NullToInt(TblFelvetel->value(QStringLiteral("vk")), 0),
                NullToInt(TblFelvetel->value(QStringLiteral("felvetel")), 0));
        } catch (const DbError& e) {
            ShowError(e.message(), this);
        }
    }
    DBGrid2->setFocus();
}

void Tfrm_Main::aKolcsonadExecute()
{
    if (TblVK->currentRow() < 0)
        return;
    if (TblVK->value(QStringLiteral("kolcsonadva")).toString() == QLatin1String("I")) {
        ShowError(QStringLiteral("Ez a tétel már kölcsön lett adva"), this);
        return;
    }
    const int cassette = NullToInt(TblVK->value(QStringLiteral("vk")), 0);
    try {
        QString name;
        QDate due;
        if (!AskLoan(catalogue::BorrowerNames(Db1),
                     catalogue::DefaultDueDate(Today(), settings_.loanDays()), name, due, settings_,
                     this))
            return;
        if (!catalogue::Lend(Db1, cassette, name, due))
            ShowError(QStringLiteral("Ez a tétel már kölcsön lett adva"), this);
    } catch (const DbError& e) {
        ShowError(e.message(), this);
    }
}

void Tfrm_Main::aVisszakapExecute()
{
    if (TblVK->currentRow() < 0)
        return;
    if (TblVK->value(QStringLiteral("kolcsonadva")).toString() == QLatin1String("N")) {
        ShowError(QStringLiteral("Ez a tétel még nincs kölcsönadva"), this);
        return;
    }
    if (!AskYesNo(QStringLiteral("Valóban visszaveszed a tételt?"), QStringLiteral("Megerősítés"),
                  this))
        return;
    try {
        catalogue::TakeBack(Db1, NullToInt(TblVK->value(QStringLiteral("vk")), 0));
    } catch (const DbError& e) {
        ShowError(e.message(), this);
    }
}

void Tfrm_Main::aTipusExecute()
{
    OpenTypeList(Db1, -1, false, settings_, this);
}
void Tfrm_Main::aMufajExecute()
{
    OpenGenreList(Db1, -1, false, settings_, this);
}
void Tfrm_Main::aMinosegExecute()
{
    OpenQualityList(Db1, -1, false, settings_, this);
}

void Tfrm_Main::aKeszitoExecute()
{
    QString unused;
    OpenPerformerList(Db1, -1, false, unused, settings_, this);
}
