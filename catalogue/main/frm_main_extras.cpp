// The main window's auxiliary commands: the free SQL window, the backup, the
// settings dialog, help, information and the about box.
#include "catalogue/data/query.h"
#include "catalogue/export/frm_sql.h"
#include "catalogue/extras/backup.h"
#include "catalogue/extras/frm_beallit.h"
#include "catalogue/extras/frm_nevjegy.h"
#include "catalogue/extras/frm_readme.h"
#include "catalogue/extras/helpactions.h"
#include "catalogue/main/frm_main.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"

#include <QAction>

void Tfrm_Main::connectExtras()
{
    const auto on = [this](const char* name, const std::function<void()>& handler) {
        QAction* a = action(QLatin1String(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [this, handler] { RunGuarded(this, handler); });
    };
    on("aSQL", [this] { aSQLExecute(); });
    on("aAdatMent", [this] { BackupDatabase(Db1, this); });
    on("aBeallit", [this] { EditSettings(TBeall, this); });
    on("aSugo", [this] { ShowHelp(this); });
    on("aFontos", [this] { ShowInformation(this); });
    on("aHonlap", [this] { OpenMakerWebsite(this); });
    on("aLevel", [this] { MailToMaker(this); });
    on("aUjdonsag", [this] { StartNewsProgram(this); });
    on("aNevjegy", [this] { ShowAbout(this); });
}

namespace {

int schemaVersion(Database& db)
{
    Query q(db, QStringLiteral("PRAGMA schema_version"));
    q.open();
    return q.value(0).toInt();
}

} // namespace

void Tfrm_Main::aSQLExecute()
{
    const int schemaBefore = schemaVersion(Db1);
    ShowSqlWindow(Db1, this);
    // The store tells the lists of the rows the window changed; a changed table
    // structure (a new column, a dropped index) needs the tables opened anew.
    if (schemaVersion(Db1) != schemaBefore)
        reopenMainTables();
    else {
        TblVK->refresh();
        TblFelvetel->refresh();
    }
    DBGrid1->setFocus();
}

void Tfrm_Main::reopenMainTables()
{
    const QVariant cassette = TblVK->isActive() ? TblVK->value(QStringLiteral("vk")) : QVariant();
    const QVariant track = TblFelvetel->isActive() ? TblFelvetel->value(QStringLiteral("felvetel")) : QVariant();
    TblFelvetel->close();
    TblVK->close();
    RunGuarded(this, [this] { TblVK->open(); });
    RunGuarded(this, [this] { TblFelvetel->open(); });
    if (TblVK->isActive() && TblFelvetel->isActive())
        GoToRecording(cassette, track);
}
