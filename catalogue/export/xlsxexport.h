#pragma once

#include <QString>

class DataSet;
class QWidget;

// "Excelbe (XLSX)...": asks where to save, writes the data set's rows as an
// Excel workbook and says when it is done. Cancelling the save dialog writes
// nothing.
void ExportXlsx(DataSet& dataSet, const QString& proposedFileName, const QString& sheetName,
                QWidget* parent = nullptr);
