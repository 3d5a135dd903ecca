// The main window's print commands: the grid prints of the two lists and the
// list reports of the "Nyomtatások" menu.
#include "catalogue/main/frm_main.h"
#include "catalogue/reports/gridprint.h"
#include "catalogue/reports/listreports.h"
#include "common/application.h"
#include "common/values.h"

#include <QAction>

// Each action named here is enabled when the window connects its reports, and its trigger runs the
// given command through RunGuarded with this window. `run` is captured by copy into both lambdas,
// so every action keeps its own command.
void Tfrm_Main::connectReports()
{
    const auto on = [this](const char* name, auto run) {
        QAction* a = action(QLatin1String(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this,
                [this, run] { RunGuarded(this, [this, run] { run(); }); });
    };
    // The flag becomes PrintGrid's second argument: true for the "aNyomtat" actions, false for
    // their "Kep" twins.
    on("aNyomtat", [this] { printCassettes(true); });
    on("aNyomtatKep", [this] { printCassettes(false); });
    on("aNyomtat2", [this] { printRecordings(true); });
    on("aNyomtatKep2", [this] { printRecordings(false); });
    // The first variant of each list passes -1 where the second passes the selected cassette's
    // number from currentCassetteNumber().
    on("aNyomEgyszeru", [this] { PrintSimpleList(Db1, -1, settings_, this); });
    on("aNyomEgyszeru2",
       [this] { PrintSimpleList(Db1, currentCassetteNumber(), settings_, this); });
    on("aNyomReszl", [this] { PrintDetailedList(Db1, -1, settings_, this); });
    on("aNyomReszl2", [this] { PrintDetailedList(Db1, currentCassetteNumber(), settings_, this); });
    on("aNyomMinoseg", [this] { PrintGroupedList(Db1, 0, settings_, this); });
    on("aNyomTipus", [this] { PrintGroupedList(Db1, 1, settings_, this); });
    on("aNyomMufaj", [this] { PrintGroupedList(Db1, 2, settings_, this); });
}

int Tfrm_Main::currentCassetteNumber() const
{
    // With no current row the number is 0, and a null "vk" value also gives 0 through NullToInt's
    // default.
    if (TblVK->currentRow() < 0)
        return 0;
    return NullToInt(TblVK->value(QStringLiteral("vk")), 0);
}

void Tfrm_Main::printCassettes(bool print)
{
    PrintGrid(DBGrid1, print, false, QStringLiteral("Kazetták"), 9, QString());
}

void Tfrm_Main::printRecordings(bool print)
{
    // The subtitle names the selected cassette by the displayed text of its "vk" field. With no
    // current row it is the bare prefix.
    const QString cassette =
        TblVK->currentRow() < 0 ? QString() : TblVK->displayText(QStringLiteral("vk"));
    PrintGrid(DBGrid2, print, true, QStringLiteral("Felvételek"), 8,
              QStringLiteral("Kazetta: ") + cassette);
}
