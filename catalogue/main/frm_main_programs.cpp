// The maker's program catalogue, opened from the Help menu.
#include "catalogue/extras/frm_programok.h"
#include "catalogue/main/frm_main.h"
#include "common/application.h"

#include <QAction>

void Tfrm_Main::connectPrograms()
{
    QAction* a = action(QStringLiteral("aProgramok"));
    a->setEnabled(true);
    connect(a, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { ShowProgramCatalogue(Db1, settings_, this); }); });
}
