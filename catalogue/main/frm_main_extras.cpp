// The main window's auxiliary commands: the free SQL window, the backup, the
// settings dialog, help, information and the about box.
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
    on("aBeallit", [this] { EditSettings(settings_, this); });
    on("aSugo", [this] { ShowHelp(this); });
    on("aFontos", [this] { ShowInformation(this); });
    on("aHonlap", [this] { OpenMakerWebsite(this); });
    on("aLevel", [this] { MailToMaker(this); });
    on("aUjdonsag", [this] { StartNewsProgram(this); });
    on("aNevjegy", [this] { ShowAbout(settings_, this); });
}

void Tfrm_Main::aSQLExecute()
{
    ShowSqlWindow(Db1, settings_, this);
    // The store has told the lists of the rows the statements wrote as each
    // series ended; reading both lists once more costs a few milliseconds and
    // makes sure that neither shows a row as it was before the window.
    TblVK->refresh();
    TblFelvetel->refresh();
    DBGrid1->setFocus();
}
