#pragma once

#include <QList>
#include <QString>

class DataSet;

// A data set as an Excel workbook of one sheet: a bold header row of the
// fields' titles that stays in view, typed cells (numbers as numbers, dates as
// dates shown "yyyy.mm.dd", counter times shown "hh:mm", text as UTF-8 text),
// columns as wide as their content.
struct XlsxOptions
{
    QList<int> fields;          // data-set field indexes; empty: every field
    QString sheetName;          // empty: "Munka1"
    bool originalNames = false; // field names instead of their titles
};

// Writes the rows from the first on without moving the current row. The file
// takes the place of `path` only when written whole; a failure throws
// ZelmoError and leaves an existing file untouched. Returns the rows written.
int WriteXlsxFile(DataSet& dataSet, const QString& path, const XlsxOptions& options = {});
