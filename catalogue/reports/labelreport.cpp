/*
 * Builds the cassette label sheet. One query yields one row per cassette, with its recordings
 * folded into two text columns. A two-column band report paints a spine label and a box label for
 * each row. The separators the SQL joins with (" · " and a line break) are the same ones the
 * fitted elements split items on, so an overlong list is cut at whole items and ends with a count
 * of the rest. PrintLabels builds the report, calls setCassette and passes it to RunListReport.
 */
#include "catalogue/reports/labelreport.h"

#include "catalogue/data/recordingrow.h"

using namespace report;

namespace {

Font font(double size, bool bold = false)
{
    return Font{QStringLiteral("Tahoma"), size, bold, false};
}

Element outline(double left, double top, double width, double height)
{
    Element e;
    e.kind = ElementKind::Outline;
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    return e;
}

// A list that shrinks to a size still readable on a label, then names how
// many of its items did not fit.
Element fitted(Element e, const QString& itemSeparator)
{
    // The shrink and item cut of FitText work only on wrapped text. Without wordWrap, minPointSize
    // and itemSeparator would have no effect.
    e.wordWrap = true;
    e.minPointSize = 6;
    e.itemSeparator = itemSeparator;
    return e;
}

// This must equal the ' · ' in the cimek subquery. Otherwise the titles would not split into items
// and the "+N" count could not be made.
const QString TitleSeparator = QStringLiteral(" · ");

// The cassette's own columns of the recording row; the recordings follow as text.
const QStringList CassetteFields{col::vk::vk, recordingrow::result::tipus_nev};

// One row per cassette.
QStringList labelSql()
{
    QStringList lines{
        QStringLiteral("SELECT ") + recordingrow::SelectList(CassetteFields) + QLatin1Char(','),
        QStringLiteral("  vk.hossz || ' perc' AS hossz_perc,"),
        // The recordings in track order, each as one line of text.
        QStringLiteral("  (SELECT group_concat(cim, ' · ') FROM (SELECT f.cim FROM felvetel f"),
        QStringLiteral("     WHERE f.vk = vk.vk AND f.cim <> '' ORDER BY f.felvetel)) AS cimek,"),
        QStringLiteral("  (SELECT group_concat(sor, char(10)) FROM (SELECT"),
        QStringLiteral("     CASE WHEN f.szamlalo_tol IS NULL THEN '' ELSE"),
        QStringLiteral("       substr(f.szamlalo_tol, 1, 5) || '–' ||"),
        QStringLiteral("       coalesce(substr(f.szamlalo_ig, 1, 5), '') || '  ' END ||"),
        QStringLiteral("     coalesce(f.cim, '') AS sor"),
        QStringLiteral(
            "     FROM felvetel f WHERE f.vk = vk.vk ORDER BY f.felvetel)) AS felvetelek"),
    };
    lines << recordingrow::FromLines(CassetteFields);
    lines << QStringLiteral("ORDER BY ") + recordingrow::ColumnNamed(col::vk::vk).source() +
                 QLatin1Char(';');
    return lines;
}

// A cassette's place on the sheet; the labels leave a gap to cut along.
constexpr double CellWidth = 95;
// Two cells of 95 mm fill the 190 mm between the 10 mm margins of portrait A4. Each label is 2 mm
// narrower than its cell, which leaves the cutting gap between the columns.
constexpr double LabelWidth = 93;
constexpr double SpineHeight = 18;
// The box label starts 3 mm below the 18 mm spine label, and the band ends 3 mm below the box (21
// + 50 + 3 = 74).
constexpr double BoxTop = 21;
constexpr double BoxHeight = 50;

} // namespace

TqrCimkek::TqrCimkek(Database& db) : TqrListReport(db, labelSql())
{
    Qry.setObjectName(QStringLiteral("Qry"));
    recordingrow::SetLooks(Qry, CassetteFields);
    Qry.setFieldLook(QStringLiteral("hossz_perc"), QStringLiteral("hossz"));
    Qry.setFieldLook(QStringLiteral("cimek"), QStringLiteral("címek"));
    Qry.setFieldLook(QStringLiteral("felvetelek"), QStringLiteral("felvételek"));
    applySql();

    Definition& d = definition;
    d.title = QStringLiteral("Címkék");
    d.columns = 2;
    d.columnWidth = CellWidth;

    d.detail.height = BoxTop + BoxHeight + 3;
    d.detail.elements = {
        // The spine label.
        outline(0, 0, LabelWidth, SpineHeight),
        DataField(QStringLiteral("vk"), 2, 2, 25, 0, Qt::AlignLeft, font(14, true)),
        DataField(QStringLiteral("tipus_nev"), 2, 10, 25, 0, Qt::AlignLeft, font(8)),
        fitted(DataField(QStringLiteral("cimek"), 29, 2, LabelWidth - 31, SpineHeight - 4,
                         Qt::AlignLeft, font(8)),
               TitleSeparator),
        // The box label.
        outline(0, BoxTop, LabelWidth, BoxHeight),
        DataField(QStringLiteral("vk"), 3, BoxTop + 2, 40, 0, Qt::AlignLeft, font(16, true)),
        DataField(QStringLiteral("tipus_nev"), 45, BoxTop + 2.5, LabelWidth - 48, 0, Qt::AlignRight,
                  font(9, true)),
        DataField(QStringLiteral("hossz_perc"), 45, BoxTop + 7, LabelWidth - 48, 0, Qt::AlignRight,
                  font(8)),
        fitted(DataField(QStringLiteral("felvetelek"), 3, BoxTop + 13, LabelWidth - 6,
                         BoxHeight - 15, Qt::AlignLeft, font(8)),
               QStringLiteral("\n")),
    };

    const Font small = font(6);
    Element page;
    page.kind = ElementKind::PageNumber;
    page.text = QStringLiteral("oldal: ");
    // The page number fills the right half of the footer and the title label fills the left half.
    // Both are 6-point text in a 5 mm footer.
    page.left = d.pageWidth() / 2;
    page.top = 1;
    page.width = d.pageWidth() / 2;
    page.height = 2.6;
    page.alignment = Qt::AlignRight;
    page.font = small;
    d.pageFooter.height = 5;
    d.pageFooter.elements = {
        Label(QStringLiteral("Zelmo – ") + d.title, 0, 1, d.pageWidth() / 2, 2.6, Qt::AlignLeft,
              small),
        page,
    };
}

void PrintLabels(Database& db, int cassette, const Settings& settings, QWidget* parent)
{
    TqrCimkek report(db);
    report.setCassette(cassette);
    RunListReport(report, settings, parent);
}
