/*
 * Builds the three cassette lists, each as a query over the catalogue plus a band layout, and runs
 * any list report through the print-mode choice. Each constructor gives rowSql its field list,
 * sets the query's field looks, calls applySql and then fills the Definition's bands from the
 * shared element builders. setCassette rewrites the SQL with a key filter. open must come before
 * layout(), because it creates the Layout over the opened query, and close drops the layout before
 * closing the query. RunListReport wraps the output in open and close, and closes the report even
 * when the output throws.
 */
#include "catalogue/reports/listreports.h"

#include "catalogue/data/recordingrow.h"
#include "catalogue/export/delimitedexport.h"
#include "catalogue/export/xlsxexport.h"
#include "catalogue/reports/frm_nyomvalaszt.h"
#include "catalogue/reports/reportoutput.h"
#include "catalogue/ui/printers.h"
#include "common/errors.h"

using namespace report;

namespace {

const QString Tahoma = QStringLiteral("Tahoma");
const QString Arial = QStringLiteral("Arial");

// Every report font is built here. Without a family it is Tahoma, so only the detailed and grouped
// headers that pass Arial differ.
Font font(double size, bool bold = false, bool italic = false, const QString& family = Tahoma)
{
    return Font{family, size, bold, italic};
}

// Italic 9-point for every column and field heading, bold 9-point for the track and type values.
const Font Heading = font(9, false, true);
const Font Plain = font(9);
const Font Bold = font(9, true);

// Only kind and size are set; left and top keep the values Element starts with.
Element box(double width, double height)
{
    Element e;
    e.kind = ElementKind::Box;
    e.width = width;
    e.height = height;
    return e;
}

Element autoSized(Element e)
{
    e.autoSize = true;
    return e;
}

// Stretch and word wrap are set together, so a field that grows also breaks its text over the
// lines it gains.
Element stretching(Element e)
{
    e.stretch = true;
    e.wordWrap = true;
    return e;
}

// The seven column headings of the cassette lists.
QList<Element> cassetteHeadings(double line)
{
    // Each heading's left and width match the recordingLine field below it (for example "cím" at
    // 46.3, 81.0 wide), so moving a column means changing both lists.
    return {
        Label(QStringLiteral("track"), 0, line, 12.2, 0, Qt::AlignLeft, Heading),
        Label(QStringLiteral("kezdete"), 13.2, line, 14.9, 0, Qt::AlignRight, Heading),
        Label(QStringLiteral("vége"), 29.1, line, 14.9, 0, Qt::AlignRight, Heading),
        Label(QStringLiteral("cím"), 46.3, line, 81.0, 0, Qt::AlignLeft, Heading),
        Label(QStringLiteral("hossz"), 128.3, line, 16.2, 0, Qt::AlignRight, Heading),
        Label(QStringLiteral("minőség"), 145.5, line, 21.5, 0, Qt::AlignLeft, Heading),
        Label(QStringLiteral("műfaj"), 168.0, line, 21.5, 0, Qt::AlignLeft, Heading),
    };
}

// The first line of a recording in the cassette lists.
QList<Element> recordingLine()
{
    // Every field sits at top 0 of the detail band. Callers add the people line below it at top
    // 4.0.
    return {
        DataField(QStringLiteral("felvetel"), 0, 0, 12.2, 0, Qt::AlignLeft, Bold),
        DataField(QStringLiteral("szamlalo_tol"), 13.2, 0, 14.9, 0, Qt::AlignRight, Plain),
        DataField(QStringLiteral("szamlalo_ig"), 29.1, 0, 14.9, 0, Qt::AlignRight, Plain),
        DataField(QStringLiteral("cim"), 46.3, 0, 81.0, 0, Qt::AlignLeft, Plain),
        DataField(QStringLiteral("felvhossz"), 128.3, 0, 16.2, 0, Qt::AlignRight, Plain),
        DataField(QStringLiteral("minoseg_nev"), 145.5, 0, 21.5, 0, Qt::AlignLeft, Plain),
        DataField(QStringLiteral("mufaj_nev"), 168.0, 0, 21.5, 0, Qt::AlignLeft, Plain),
    };
}

// Performers stretching over their lines, and the director, of the detailed lists.
QList<Element> peopleLine(double line)
{
    // Only the performers field is made stretching; the director's field keeps its fixed 37.4
    // width.
    return {
        Label(QStringLiteral("szereplők"), 7.9, line, 14.9, 0, Qt::AlignRight, Heading),
        stretching(
            DataField(QStringLiteral("szereplok"), 26.5, line, 100.9, 0, Qt::AlignLeft, Plain)),
        Label(QStringLiteral("rendezte"), 133.6, line, 14.9, 0, Qt::AlignRight, Heading),
        DataField(QStringLiteral("rendezte"), 152.1, line, 37.4, 0, Qt::AlignLeft, Plain),
    };
}

// The cassette's group header; the detailed list has it on other lines.
QList<Element> cassetteHeader(double numberLine, const Font& numberFont, double typeLine,
                              double lengthLine, double freeLine)
{
    // The caller picks the tops. The simple list passes 2.6, 2.6, 1.3 and 5.3, putting number and
    // type on one line with length above and free space below. The detailed list passes 1.3, 1.3,
    // 0 and 4.0.
    return {
        DataField(QStringLiteral("vk"), 1.3, numberLine, 25.5, 0, Qt::AlignLeft, numberFont),
        Label(QStringLiteral("típus"), 88.6, typeLine, 14.9, 0, Qt::AlignRight, Heading),
        DataField(QStringLiteral("tipus_nev"), 107.2, typeLine, 46.6, 0, Qt::AlignLeft, Bold),
        Label(QStringLiteral("hossz:"), 154.8, lengthLine, 17.5, 0, Qt::AlignRight, Heading),
        DataField(QStringLiteral("hossz"), 173.3, lengthLine, 16.2, 0, Qt::AlignRight, Bold),
        Label(QStringLiteral("szabad:"), 154.8, freeLine, 17.5, 0, Qt::AlignRight, Heading),
        DataField(QStringLiteral("szabad"), 173.3, freeLine, 16.2, 0, Qt::AlignRight, Bold),
    };
}

// The columns of the lists' rows in the order their exports write them.
const QStringList SimpleFields = {
    col::vk::vk,
    col::vk::azonosito,
    col::vk::hossz,
    col::vk::szabad,
    col::vk::tipus,
    recordingrow::result::tipus_nev,
    col::felvetel::felvetel,
    col::felvetel::cim,
    col::felvetel::szamlalo_tol,
    col::felvetel::szamlalo_ig,
    recordingrow::result::felvhossz,
    col::felvetel::minoseg,
    recordingrow::result::minoseg_nev,
    col::felvetel::mufaj,
    recordingrow::result::mufaj_nev,
    col::felvetel::szereplok,
    col::felvetel::rendezte,
};
// Unlike SimpleFields, this list adds datum and megjegyzes and orders the columns differently. The
// detailed and grouped lists export in this order.
const QStringList DetailedFields = {
    col::vk::vk,
    col::felvetel::felvetel,
    col::felvetel::szamlalo_tol,
    col::felvetel::szamlalo_ig,
    col::felvetel::cim,
    recordingrow::result::felvhossz,
    col::felvetel::datum,
    col::vk::hossz,
    col::vk::szabad,
    recordingrow::result::mufaj_nev,
    recordingrow::result::tipus_nev,
    recordingrow::result::minoseg_nev,
    col::felvetel::rendezte,
    col::felvetel::szereplok,
    col::vk::tipus,
    col::felvetel::minoseg,
    col::felvetel::mufaj,
    col::felvetel::megjegyzes,
};

// The rows of the named columns, ordered by `first` (when given), then by
// cassette and track.
QStringList rowSql(const QStringList& fields, const QString& first = QString())
{
    // Example: rowSql(DetailedFields, "minoseg_nev") orders by minoseg_nev, then by the cassette
    // column's source, then by the track's.
    QStringList order;
    if (!first.isEmpty())
        order << first;
    order << recordingrow::ColumnNamed(col::vk::vk).source()
          << recordingrow::ColumnNamed(col::felvetel::felvetel).source();
    // The result is a list of lines: the SELECT line, the FROM lines, then one ORDER BY line
    // ending in a semicolon. applySql relies on ORDER BY starting its own entry to put its WHERE
    // before it.
    return QStringList{QStringLiteral("SELECT ") + recordingrow::SelectList(fields)} +
           recordingrow::FromLines(fields) +
           QStringList{QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", ")) +
                       QLatin1Char(';')};
}

} // namespace

void RunPrintSelection(Layout& layout, DataSet& rows, const QString& csvName,
                       const QString& xlsxName, const Settings& settings, QWidget* parent)
{
    // Read before the dialog, and passed to SelectPrintMode before preview or print receive it.
    QString printer = CurrentPrinterName();
    switch (SelectPrintMode(printer, settings, parent)) {
    case PrintPreview:
        PreviewReport(layout, printer, parent);
        break;
    case PrintOnPrinter:
        PrintReport(layout, printer, parent);
        break;
    case PrintToDelimited:
        // Only the delimited export takes the settings. RunListReport passes an empty name for it,
        // so no csv file name is proposed.
        ExportDelimited(rows, csvName, settings, parent);
        break;
    case PrintToXlsx:
        ExportXlsx(rows, xlsxName, layout.definition().title, parent);
        break;
    // Any other answer outputs nothing.
    default:
        break;
    }
}

void RunListReport(TqrListReport& report, const Settings& settings, QWidget* parent)
{
    // open creates the layout, so report.layout() may only be called after this line.
    report.open();
    // On any exception the query is closed and the layout dropped, and then the same exception is
    // rethrown, so every path closes the report.
    try {
        // The workbook name is the title plus ".xlsx", for example "Kazetta lista.xlsx".
        RunPrintSelection(report.layout(), report.Qry, QString(),
                          report.definition.title + QStringLiteral(".xlsx"), settings, parent);
    } catch (...) {
        report.close();
        throw;
    }
    report.close();
}

Band ListFooter(const QString& program, const QString& title, const QString& reportName,
                std::array<double, 3> lines, double width)
{
    // A 6-point Courier New face, neither bold nor italic, for all six footer elements.
    const Font footer = font(6, false, false, QStringLiteral("Courier New"));
    const double w = width;
    Band band;
    // The height is fixed at 14.6 whatever tops are passed in lines.
    band.height = 14.6;
    band.frame = FrameTop;
    // The page number is built first and then copied into the date element, which inherits its
    // height and font and then gets its own kind, top, left, width and alignment.
    Element page;
    page.kind = ElementKind::PageNumber;
    page.text = QStringLiteral("oldal: ");
    page.top = lines[2];
    page.width = w / 3;
    page.height = 2.6;
    page.font = footer;
    Element when = page;
    when.kind = ElementKind::DateTime;
    // The copy must not keep the "oldal: " prefix of the page number.
    when.text.clear();
    when.top = lines[0];
    when.left = w / 2;
    when.width = w / 2;
    when.alignment = Qt::AlignRight;
    band.elements = {
        Label(program, 0, lines[0], w / 2, 2.6, Qt::AlignLeft, footer),
        when,
        Label(title, w / 2, lines[1], w / 2, 2.6, Qt::AlignRight, footer),
        page,
        Label(MakerWebAddress, w / 3, lines[2], w / 3, 2.6, Qt::AlignHCenter, footer),
        Label(reportName, 2 * w / 3, lines[2], w / 3, 2.6, Qt::AlignRight, footer),
    };
    return band;
}

// The query is made on db but gets no SQL here. Each subclass constructor calls applySql once its
// lines and looks are set.
TqrListReport::TqrListReport(Database& db, QStringList sqlLines)
    : Qry(db), sqlLines_(std::move(sqlLines))
{
}

TqrListReport::~TqrListReport() = default;

void TqrListReport::setCassette(int cassette)
{
    // The SQL is re-applied at once, so the cassette must be set after construction and before
    // open.
    cassette_ = cassette;
    applySql();
}

void TqrListReport::applySql()
{
    // One cassette's rows are chosen by the store through its key, which is
    // what the result would hold after a row filter, without reading the rest.
    QStringList lines = sqlLines_;
    // For -1 the lines are used as built and no parameter is bound.
    if (cassette_ != -1) {
        // at starts past the end, so lines without an ORDER BY get the WHERE appended last. For
        // the lines of rowSql (SELECT, FROM…, ORDER BY), the WHERE goes just before ORDER BY.
        qsizetype at = lines.size();
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines.at(i).startsWith(QLatin1String("ORDER BY")))
                at = i;
        lines.insert(at, QStringLiteral("WHERE ") +
                             recordingrow::ColumnNamed(col::vk::vk).source() +
                             QStringLiteral(" = :pvk"));
        // The number is bound as pvk rather than written into the SQL text.
        Qry.setParam(QStringLiteral("pvk"), cassette_);
    }
    Qry.setSql(lines.join(QLatin1Char('\n')));
}

void TqrListReport::open()
{
    // The query must be open before the Layout is made over it.
    Qry.open();
    // The footer's width follows the page.
    layout_ = std::make_unique<Layout>(definition, Qry);
}

void TqrListReport::close()
{
    // The layout is dropped before the query it was built over is closed.
    layout_.reset();
    Qry.close();
}

// rowSql gets no ordering field here, so the rows are ordered by cassette and then by track.
TqrLista::TqrLista(Database& db) : TqrListReport(db, rowSql(SimpleFields))
{
    Qry.setObjectName(QStringLiteral("Qry"));
    // Its exports name the fields as the store does, and it prints the
    // system's long time.
    recordingrow::SetLooks(Qry, SimpleFields, recordingrow::Titles::Names);
    // Each counter field's look is set to its own name, replacing the look SetLooks gave it.
    for (const QString& time :
         {QString(col::felvetel::szamlalo_tol), QString(col::felvetel::szamlalo_ig)})
        Qry.setFieldLook(time, time);
    // Runs after the looks are set; the cassette is still -1 here.
    applySql();

    Definition& d = definition;
    d.title = QStringLiteral("Kazetta lista");
    // Grouping on vk gives one group header per cassette. The rows are ordered by vk first, so
    // each cassette's rows follow each other.
    d.groupField = QStringLiteral("vk");

    d.pageHeader.height = 31.4;
    d.pageHeader.frame = FrameBottom;
    // The box frames the title and the filter label below it: 24.1 high, while the filter label
    // ends at 9.3 + 13.6 = 22.9.
    d.pageHeader.elements << box(54.6, 24.1)
                          << autoSized(Label(d.title, 0, 1.3, 0, 0, Qt::AlignLeft, font(16, true)));
    // This label also carries the title as its text, wrapped within a 53.2 by 13.6 area.
    Element lblFilter = Label(d.title, 0, 9.3, 53.2, 13.6, Qt::AlignLeft, font(10, true));
    lblFilter.wordWrap = true;
    d.pageHeader.elements << lblFilter << cassetteHeadings(25.1);

    d.groupHeader.height = 10.6;
    d.groupHeader.frame = FrameTop | FrameBottom;
    // Number and type sit at 2.6, length at 1.3 and free space at 5.3, so length and free space
    // stack at the right.
    d.groupHeader.elements = cassetteHeader(2.6, font(12, true), 2.6, 1.3, 5.3);

    d.detail.height = 9.3;
    d.detail.frame = FrameBottom;
    d.detail.elements = recordingLine();
    // The second line, director and performers, starts at 4.0 in the 9.3-high band and does not
    // stretch here.
    d.detail.elements
        << Label(QStringLiteral("rendezte"), 7.9, 4.0, 17.5, 0, Qt::AlignRight, Heading)
        << DataField(QStringLiteral("rendezte"), 27.8, 4.0, 38.7, 0, Qt::AlignLeft, Plain)
        << Label(QStringLiteral("szereplők"), 68.8, 4.0, 14.9, 0, Qt::AlignRight, Heading)
        << DataField(QStringLiteral("szereplok"), 87.3, 4.0, 102.2, 0, Qt::AlignLeft, Plain);

    // Report name "qrLista" on the footer's third line; the width is the default 190.
    d.pageFooter =
        ListFooter(QStringLiteral("Zelmo"), d.title, QStringLiteral("qrLista"), {1.3, 4.0, 6.6});
}

TqrLista2::TqrLista2(Database& db) : TqrListReport(db, rowSql(DetailedFields))
{
    Qry.setObjectName(QStringLiteral("Qry"));
    // SetLooks is called without the Names titles that the simple list passes.
    recordingrow::SetLooks(Qry, DetailedFields);
    applySql();

    Definition& d = definition;
    d.title = QStringLiteral("Részletes lista");
    d.groupField = QStringLiteral("vk");

    // The header is shorter than the simple list's because it has no filter label; the headings
    // sit at 11.9.
    d.pageHeader.height = 18.2;
    d.pageHeader.frame = FrameBottom;
    d.pageHeader.elements << box(54.6, 9.6)
                          << autoSized(Label(d.title, 0, 1.3, 0, 0, Qt::AlignLeft,
                                             font(16, true, false, Arial)))
                          << cassetteHeadings(11.9);

    d.groupHeader.height = 9.3;
    d.groupHeader.frame = FrameTop | FrameBottom;
    // Number and type sit at 1.3, length at 0 and free space at 4.0, with the number in Arial.
    d.groupHeader.elements = cassetteHeader(1.3, font(12, true, false, Arial), 1.3, 0, 4.0);

    d.detail.height = 9.3;
    d.detail.frame = FrameBottom;
    // The people line at 4.0 brings the stretching performers field into this band.
    d.detail.elements = recordingLine() + peopleLine(4.0);

    d.pageFooter =
        ListFooter(QStringLiteral("Zelmo"), d.title, QStringLiteral("qrLista2"), {1.3, 4.0, 6.6});
}

// The base gets no lines. sqlLines_ is filled once the grouping is known and before applySql.
TqrLista3::TqrLista3(Database& db, int grouping) : TqrListReport(db, {})
{
    // The group's name orders the rows by its alias: a table prefix before an
    // alias is not a column the store knows.
    struct Grouping
    {
        QLatin1StringView key;
        QLatin1StringView name;
        const char* heading; // UTF-8: the menu's words for the grouping
    };
    // The index is the grouping: 0 quality, 1 cassette type, 2 genre.
    static const Grouping groupings[] = {
        {col::felvetel::minoseg, recordingrow::result::minoseg_nev, "Felvételek minőség szerint"},
        {col::vk::tipus, recordingrow::result::tipus_nev, "Felvételek típus szerint"},
        {col::felvetel::mufaj, recordingrow::result::mufaj_nev, "Felvételek műfajonként"},
    };
    // An out-of-range value throws before any SQL is set, so no query is prepared for it.
    if (grouping < 0 || grouping > 2)
        throw ZelmoError(QStringLiteral("Ismeretlen csoportosítás: %1").arg(grouping));
    const Grouping& g = groupings[grouping];
    // Example: grouping 2 orders by mufaj_nev, then cassette, then track, so each genre's
    // recordings follow each other, sorted within the genre.
    sqlLines_ = rowSql(DetailedFields, g.name);
    Qry.setObjectName(QStringLiteral("Qry"));
    recordingrow::SetLooks(Qry, DetailedFields);
    applySql();

    Definition& d = definition;
    d.title = QStringLiteral("Gyorslista");
    // Groups break on the key column while the rows are ordered by its name. The two agree only
    // while each key has a single name.
    d.groupField = g.key;

    d.pageHeader.height = 18.2;
    d.pageHeader.frame = FrameBottom;
    // The heading starts at 57.3, right of the box, and fills the rest of the page width.
    d.pageHeader.elements
        << box(54.6, 9.6)
        << autoSized(Label(d.title, 0, 1.3, 0, 0, Qt::AlignLeft, font(16, true)))
        // The three lists share a title: the heading says which grouping this is.
        << Label(QString::fromUtf8(g.heading), 57.3, 3.0, d.pageWidth() - 57.3, 0, Qt::AlignLeft,
                 font(11, true, true))
        << Label(QStringLiteral("kazetta"), 1.3, 11.9, 16.2, 0, Qt::AlignLeft, Heading)
        << Label(QStringLiteral("track"), 18.5, 11.9, 12.2, 0, Qt::AlignLeft, Heading)
        << Label(QStringLiteral("kezdete"), 31.8, 11.9, 14.9, 0, Qt::AlignRight, Heading)
        << Label(QStringLiteral("vége"), 47.6, 11.9, 14.9, 0, Qt::AlignRight, Heading)
        << Label(QStringLiteral("cím"), 64.8, 11.9, 85.0, 0, Qt::AlignLeft, Heading)
        << Label(QStringLiteral("hossz"), 150.8, 11.9, 16.2, 0, Qt::AlignRight, Heading)
        << Label(QStringLiteral("műfaj"), 168.0, 11.9, 21.5, 0, Qt::AlignLeft, Heading);

    d.groupHeader.height = 7.9;
    d.groupHeader.frame = FrameTop | FrameBottom;
    // The group header shows only the group's name, sized to its text.
    d.groupHeader.elements << autoSized(
        DataField(g.name, 1.3, 1.3, 0, 0, Qt::AlignLeft, font(12, true, false, Arial)));

    d.detail.height = 10.6;
    d.detail.frame = FrameBottom;
    // The columns sit further right than in the other lists to make room for the cassette number
    // at 1.3.
    d.detail.elements = {
        DataField(QStringLiteral("vk"), 1.3, 1.3, 14.9, 0, Qt::AlignLeft, Bold),
        DataField(QStringLiteral("felvetel"), 17.2, 1.3, 12.2, 0, Qt::AlignLeft, Bold),
        DataField(QStringLiteral("szamlalo_tol"), 30.4, 1.3, 14.9, 0, Qt::AlignRight, Plain),
        DataField(QStringLiteral("szamlalo_ig"), 46.3, 1.3, 14.9, 0, Qt::AlignRight, Plain),
        DataField(QStringLiteral("cim"), 63.5, 1.3, 86.3, 0, Qt::AlignLeft, Plain),
        DataField(QStringLiteral("felvhossz"), 150.8, 1.3, 16.2, 0, Qt::AlignRight, Plain),
        DataField(QStringLiteral("mufaj_nev"), 168.0, 1.3, 21.5, 0, Qt::AlignLeft, Plain),
    };
    // The people line at 5.3 fits in the 10.6-high band below the first line at 1.3.
    d.detail.elements << peopleLine(5.3);

    d.pageFooter =
        ListFooter(QStringLiteral("Zelmo"), d.title, QStringLiteral("qrLista3"), {1.3, 4.0, 6.6});
}

void PrintSimpleList(Database& db, int cassette, const Settings& settings, QWidget* parent)
{
    // The report stays on the stack for the whole output; the cassette is set before RunListReport
    // opens the query.
    TqrLista report(db);
    report.setCassette(cassette);
    RunListReport(report, settings, parent);
}

void PrintDetailedList(Database& db, int cassette, const Settings& settings, QWidget* parent)
{
    TqrLista2 report(db);
    report.setCassette(cassette);
    RunListReport(report, settings, parent);
}

void PrintGroupedList(Database& db, int grouping, const Settings& settings, QWidget* parent)
{
    // No cassette is set, so every recording is listed. An unknown grouping throws from the
    // constructor before anything is opened.
    TqrLista3 report(db, grouping);
    RunListReport(report, settings, parent);
}
