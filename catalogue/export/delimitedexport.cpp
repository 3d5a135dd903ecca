/*
 * Opens the delimited-text export dialog modally for the data set and proposed file name.
 */
#include "catalogue/export/delimitedexport.h"

#include "catalogue/export/frm_hatarolt.h"

void ExportDelimited(DataSet& dataSet, const QString& proposedFileName, const Settings& settings,
                     QWidget* parent)
{
    Tfrm_Hatarolt dialog(dataSet, proposedFileName, settings, parent);
    dialog.exec();
}
