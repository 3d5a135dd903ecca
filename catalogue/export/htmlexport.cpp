/*
 * Hands the grid, titles and group field to a Tfrm_Roza2Veze built on the stack, which lives only
 * for its exec() call.
 */
#include "catalogue/export/htmlexport.h"

#include "catalogue/export/frm_roza2veze.h"

void ExportHtml(TThemeDBGrid* grid, const QString& title, const QString& subtitle,
                const QString& groupField, const Settings& settings, QWidget* parent)
{
    Tfrm_Roza2Veze dialog(grid, title, subtitle, groupField, settings, parent);
    dialog.exec();
}
