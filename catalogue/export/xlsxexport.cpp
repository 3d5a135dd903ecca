/*
 * Asks for a save path, writes the data set through WriteXlsxFile under a wait cursor, and reports
 * the finished file; an error from the writer goes on to the caller.
 */
#include "catalogue/export/xlsxexport.h"

#include "catalogue/export/xlsxwriter.h"
#include "common/filedialogs.h"
#include "common/messages.h"

#include <QApplication>
#include <QCursor>

void ExportXlsx(DataSet& dataSet, const QString& proposedFileName, const QString& sheetName,
                QWidget* parent)
{
    SaveFileRequest request;
    request.caption = QStringLiteral("Excelbe (XLSX)");
    request.proposed = proposedFileName;
    request.filter = QStringLiteral("Excel munkafüzetek (*.xlsx);;Minden állomány (*)");
    request.defaultSuffix = QStringLiteral("xlsx");
    const QString path = AskSaveFileName(request, parent);
    // An empty path means the dialog was cancelled, so nothing is written.
    if (path.isEmpty())
        return;
    XlsxOptions options;
    options.sheetName = sheetName;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        WriteXlsxFile(dataSet, path, options);
    } catch (...) {
        // The wait cursor is restored before the error is rethrown, so a failed export does not
        // leave it showing.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    ShowInfo(path + QStringLiteral(" file kész."), parent);
}
