/*
 * Turns a grid's visible columns into a one-line-per-row band report. The columns are read in
 * screen order, and their pixel widths are scaled onto the page in report units. The page header
 * carries the title, subtitle and column headings, and each detail band carries one data field per
 * column. PrintGrid builds the report over the grid's own data set and hands its layout to the
 * printing or preview code.
 */
#include "catalogue/reports/gridprint.h"

#include "catalogue/data/dataset.h"
#include "catalogue/data/datasetmodel.h"
#include "catalogue/reports/listreports.h"
#include "catalogue/reports/reportoutput.h"
#include "catalogue/ui/printers.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"
#include "common/errors.h"

#include <QHeaderView>

#include <cmath>

using namespace report;

QList<GridPrintPlace> GridPrintPlaces(const QList<int>& columnWidths, int gridWidth, bool portrait)
{
    const int pageUnits = portrait ? GridPortraitUnits : GridLandscapeUnits;
    QList<GridPrintPlace> places;
    int x = 0;
    for (int width : columnWidths) {
        // A non-positive grid width gives every column width 0. The columns then stack 4 units
        // apart from x = 0.
        const double ratio = gridWidth > 0 ? double(width) / double(gridWidth) : 0.0;
        // nearbyint rounds in the default mode: a half goes to the even neighbour.
        const int w = int(std::nearbyint(ratio * pageUnits));
        places.append({x, w});
        x += w + 4;
    }
    return places;
}

namespace {

const DataSetModel* modelOf(const TThemeDBGrid* grid)
{
    // Throws for a null grid, for a model that is not a DataSetModel, and for a model with no data
    // set. Callers get an exception, never a null.
    const auto* model = grid ? qobject_cast<const DataSetModel*>(grid->model()) : nullptr;
    if (!model || !model->dataSet())
        throw ZelmoError(QStringLiteral("A rács nem mutat adatokat."));
    return model;
}

} // namespace

QList<GridPrintColumn> GridPrintColumns(const TThemeDBGrid* grid)
{
    const DataSetModel* model = modelOf(grid);
    const DataSet* rows = model->dataSet();
    const QHeaderView* header = grid->horizontalHeader();
    QList<GridPrintColumn> columns;
    // Walks the header in visual order, so moved columns print where the user sees them.
    // logicalIndex maps back to the model's column.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const int field = model->fieldOfColumn(logical);
        // Skips columns with no data field behind them, and hidden sections, so neither takes
        // space on the page.
        if (field < 0 || header->isSectionHidden(logical))
            continue;
        columns.append({rows->field(field).name,
                        model->headerData(logical, Qt::Horizontal).toString(),
                        grid->columnWidth(logical), rows->field(field).alignment()});
    }
    return columns;
}

DataSet& GridDataSet(const TThemeDBGrid* grid)
{
    return *modelOf(grid)->dataSet();
}

TqrGridPrint::TqrGridPrint(DataSet& rows, const QList<GridPrintColumn>& columns, int gridWidth,
                           bool portrait, const QString& title, int fontSize,
                           const QString& subtitle)
{
    // One unit is 25.4 / 96 / 0.8 ≈ 0.3307 mm. So 72 units put the headings about 23.8 mm down the
    // 30.1 mm header, and 13 units make each text about 4.3 mm tall.
    constexpr double u = GridUnitMm;
    Definition& d = definition;
    d.title = title;
    d.orientation = portrait ? QPageLayout::Portrait : QPageLayout::Landscape;

    const Font titleFont{QStringLiteral("Arial"), 16, true, false};
    const Font subtitleFont{QStringLiteral("Tahoma"), 9, true, false};
    const Font headingFont{QStringLiteral("Tahoma"), double(fontSize), false, true};
    const Font dataFont{QStringLiteral("Tahoma"), double(fontSize), false, false};

    d.pageHeader.height = 30.1;
    d.pageHeader.frame = FrameBottom;
    Element box;
    box.kind = ElementKind::Box;
    box.width = 75.7;
    box.height = 20.2;
    // A Box draws lines along its top and bottom edges, framing the title area of 75.7 by 20.2 mm.
    d.pageHeader.elements << box;
    Element titleElement = Label(title, 0, 1.3, 0, 0, Qt::AlignLeft, titleFont);
    // With width and height left at 0, autoSize makes the title as wide as its text.
    titleElement.autoSize = true;
    d.pageHeader.elements << titleElement;
    Element subtitleElement = Label(subtitle, 0, 9.3, 74.4, 9.6, Qt::AlignLeft, subtitleFont);
    subtitleElement.wordWrap = true;
    d.pageHeader.elements << subtitleElement;

    d.detail.height = 6.0;
    d.detail.frame = FrameBottom;

    QList<int> widths;
    for (const GridPrintColumn& c : columns)
        widths << c.width;
    const QList<GridPrintPlace> places = GridPrintPlaces(widths, gridWidth, portrait);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const GridPrintColumn& c = columns.at(i);
        const double left = places.at(i).left * u;
        const double width = places.at(i).width * u;
        d.pageHeader.elements << Label(c.caption, left, 72 * u, width, 13 * u, c.alignment,
                                       headingFont);
        d.detail.elements << DataField(c.field, left, 2 * u, width, 13 * u, c.alignment, dataFont);
    }

    d.pageFooter =
        ListFooter(AppTitle, title, QStringLiteral("qrGridPrint"), {1.3, 5.3, 9.3}, d.pageWidth());
    // The layout keeps a reference to `definition`, so it is made only once the definition is
    // complete. That reference is also why the class cannot be copied.
    layout_ = std::make_unique<Layout>(definition, rows);
}

void PrintGrid(TThemeDBGrid* grid, bool print, bool portrait, const QString& title, int fontSize,
               const QString& subtitle)
{
    // The report reads the rows by number: the grid's current row stays put.
    TqrGridPrint report(GridDataSet(grid), GridPrintColumns(grid), grid->width(), portrait, title,
                        fontSize, subtitle);
    QWidget* parent = grid->window();
    if (print)
        PrintReport(report.layout(), CurrentPrinterName(), parent);
    else
        PreviewReport(report.layout(), CurrentPrinterName(), parent);
}
