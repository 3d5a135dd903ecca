#pragma once

#include "catalogue/reports/bandreport.h"

#include <QList>
#include <QString>

#include <memory>

class DataSet;
class QWidget;
class TThemeDBGrid;

// The print of whatever a grid shows: one line per row, one column per grid
// column, the widths scaled from the grid onto the page.

// One column of the grid as the print takes it.
struct GridPrintColumn
{
    QString field;
    QString caption;
    int width = 0; // pixels on the screen
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A column's place on the page in report units (1/96 inch at 80 % zoom).
struct GridPrintPlace
{
    int left = 0;
    int width = 0;
};

// Millimetres per report unit.
inline constexpr double GridUnitMm = 25.4 / 96.0 / 0.8;
// Usable page width in report units.
inline constexpr int GridPortraitUnits = 575;
inline constexpr int GridLandscapeUnits = 838;

// Each column's width is its share of the whole grid's width times the page
// width, rounded to the nearest unit (halves to the even neighbour), with a
// gap of 4 units between columns. Nothing moves when the sum exceeds the page.
QList<GridPrintPlace> GridPrintPlaces(const QList<int>& columnWidths, int gridWidth, bool portrait);

// The visible columns of a grid in the order shown, and the data set behind it.
QList<GridPrintColumn> GridPrintColumns(const TThemeDBGrid* grid);
DataSet& GridDataSet(const TThemeDBGrid* grid);

class TqrGridPrint
{
public:
    TqrGridPrint(DataSet& rows, const QList<GridPrintColumn>& columns, int gridWidth, bool portrait,
                 const QString& title, int fontSize, const QString& subtitle);
    // The layout refers to the definition: neither may move.
    TqrGridPrint(const TqrGridPrint&) = delete;
    TqrGridPrint& operator=(const TqrGridPrint&) = delete;

    report::Definition definition;
    report::Layout& layout() { return *layout_; }

private:
    std::unique_ptr<report::Layout> layout_;
};

// Prints the grid's rows at once (`print`), or shows them in the modal
// preview. The grid's current row stays where it is.
void PrintGrid(TThemeDBGrid* grid, bool print, bool portrait, const QString& title, int fontSize,
               const QString& subtitle);
