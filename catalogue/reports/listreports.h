#pragma once

#include "catalogue/data/query.h"
#include "catalogue/reports/bandreport.h"

#include <QString>

#include <array>
#include <memory>

class Database;
class DataSet;
class QWidget;
class Settings;

// The three fixed lists of the collection: "Kazetta lista", "Részletes lista"
// and "Gyorslista", each a query and a band layout.

// The maker's web address printed in every footer.
inline const QString MakerWebAddress = QStringLiteral("www.tervix.hu");

// The page footer of the reports: program name and date left and right on
// the first line, the report's title on the second, page number, web address
// and report name on the third (tops in millimetres).
report::Band ListFooter(const QString& program, const QString& title, const QString& reportName,
                        std::array<double, 3> lines, double width = 190);

// What the three list reports share: their query on the catalogue, the
// restriction to one cassette and the band layout.
class TqrListReport
{
public:
    virtual ~TqrListReport();

    // -1 lists every cassette; any other number only that cassette's rows.
    void setCassette(int cassette);
    // Opens the query and makes the layout over its rows.
    void open();
    void close();

    Query Qry;
    report::Definition definition;
    report::Layout& layout() { return *layout_; }

protected:
    TqrListReport(Database& db, QStringList sqlLines);
    void applySql();

    QStringList sqlLines_;
    int cassette_ = -1;
    std::unique_ptr<report::Layout> layout_;
};

// "Kazetta lista": every cassette with its recordings, one group per cassette.
class TqrLista : public TqrListReport
{
public:
    explicit TqrLista(Database& db);
};

// "Részletes lista": the same with the performers growing over the lines they need.
class TqrLista2 : public TqrListReport
{
public:
    explicit TqrLista2(Database& db);
};

// "Gyorslista": every recording grouped by quality (0), cassette type (1) or genre (2).
class TqrLista3 : public TqrListReport
{
public:
    TqrLista3(Database& db, int grouping);
};

// Asks "Nyomtatás típusa", then previews or prints the laid-out report, or
// exports its rows as delimited text or an XLSX workbook (the sheet named
// after the report's title), proposing the given file names.
void RunPrintSelection(report::Layout& layout, DataSet& rows, const QString& csvName,
                       const QString& xlsxName, const Settings& settings, QWidget* parent);
// Opens the report's query, runs the print selection on it and closes it.
void RunListReport(TqrListReport& report, const Settings& settings, QWidget* parent);

// The entries: build the report, ask "Nyomtatás típusa", then preview, print
// or export its rows. A cassette number of -1 lists every cassette.
void PrintSimpleList(Database& db, int cassette, const Settings& settings,
                     QWidget* parent = nullptr);
void PrintDetailedList(Database& db, int cassette, const Settings& settings,
                       QWidget* parent = nullptr);
void PrintGroupedList(Database& db, int grouping, const Settings& settings,
                      QWidget* parent = nullptr);
