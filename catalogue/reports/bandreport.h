#pragma once

#include <QDateTime>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class DataSet;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

// The program's banded reports. A report is data: a page setup and four bands
// (page header, group header, detail, page footer), each with its elements
// placed in millimetres from the band's top-left corner. One engine lays any
// such report out over the rows of a data set and paints its pages.

namespace report {

struct Font
{
    QString family = QStringLiteral("Tahoma");
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
};

enum class ElementKind
{
    Label, // fixed text
    Data,  // the display text of a field of the current row
    PageNumber,
    DateTime, // the time the report was started, short date and long time
    Box,      // black lines along the top and bottom edge of the rectangle
    Outline,  // a thin line all round the rectangle: where a label is cut out
};

struct Element
{
    ElementKind kind = ElementKind::Label;
    QString text;   // a label's text; the text before a page number
    QString field;  // a data element's field
    QString format; // a data element's display format; empty: the field's own
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    Font font;
    bool autoSize = false; // as wide as its text
    bool wordWrap = false; // lines broken at the width, cut at the height
    bool stretch = false;  // grows downward over the lines its text needs, making the band taller
    // A wrapped text too long for its rectangle: the font shrinks in half
    // points down to this size (0: it does not shrink); what still does not
    // fit ends with "+N további" after the items (the parts between
    // `itemSeparator`) that fit whole. Without a separator the lines that fit
    // whole are shown. A line is never cut through.
    double minPointSize = 0;
    QString itemSeparator;
};

enum Frame
{
    NoFrame = 0,
    FrameTop = 1,
    FrameBottom = 2,
};

struct Band
{
    double height = 0;
    int frame = NoFrame;
    QList<Element> elements;
};

struct Definition
{
    QString title; // the report's title (the PDF file's name, the document's name)
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double margin = 10; // all four, millimetres; the paper is A4
    Band pageHeader;
    Band groupHeader;   // printed before a row whose group field differs from the previous row's
    Band detail;        // once per row
    Band pageFooter;    // at the bottom of every page
    QString groupField; // empty: no group header
    // Detail bands side by side: a row of `columns` bands, each `columnWidth`
    // wide (0: the page width shared evenly), as tall as its tallest band.
    int columns = 1;
    double columnWidth = 0;

    double pageWidth() const;   // usable width between the margins
    double pageHeight() const;  // usable height between the margins
    double detailWidth() const; // the width of one column of detail bands
};

// Helpers for describing elements compactly.
Element Label(const QString& text, double left, double top, double width, double height,
              Qt::Alignment alignment = Qt::AlignLeft, const Font& font = {});
Element DataField(const QString& field, double left, double top, double width, double height,
                  Qt::Alignment alignment = Qt::AlignLeft, const Font& font = {});

// One band printed on a page.
struct PlacedBand
{
    enum Kind : quint8
    {
        GroupHeader,
        Detail,
    };
    Kind kind;
    int row;
    float top;      // millimetres from the top margin
    float height;   // millimetres
    float left = 0; // millimetres from the left margin: the band's column
};

// Lays a definition out over the rows of a data set, page by page, reading the
// rows by number so the data set's current row never moves. Laying out goes in
// steps, so a caller can show the first pages while the rest is being laid out.
class Layout
{
public:
    Layout(const Definition& definition, DataSet& rows);
    ~Layout();
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    const Definition& definition() const { return def_; }
    DataSet& rows() const { return rows_; }

    // Lays out up to `rowCount` more rows; true when every row is laid out.
    bool layOutMore(int rowCount);
    void layOutAll();
    bool done() const { return done_; }
    int rowsLaidOut() const { return nextRow_; }

    // Complete pages, and every page once done (at least one).
    int pageCount() const;
    QList<PlacedBand> page(int index) const;

    // The height a band takes for a row: its own, or more where stretching
    // elements need more lines.
    double bandHeight(const Band& band, int row);

    // The field index of each element of a band (-1 for elements without a field).
    QList<int> fieldsOf(const Band& band) const;

private:
    void place(PlacedBand::Kind kind, int row, double height);
    void newPage();
    void placeInColumns(int row, double height, double body);

    const Definition& def_;
    DataSet& rows_;
    std::vector<PlacedBand> bands_;
    std::vector<int> pageStarts_; // index into bands_ where each page begins
    int nextRow_ = 0;
    bool done_ = false;
    double y_ = 0;
    int groupField_ = -1;
    QVariant lastKey_;
    int column_ = 0;       // the column the next detail band takes
    double rowHeight_ = 0; // the tallest band of the row being filled
    struct Measure;
    Measure* measure_;
};

// A wrapped text as it is painted in its element: the font size and the lines
// that fit whole (all of them for a stretching element), with the room above
// the first baseline and the step between baselines, in device pixels.
struct TextBlock
{
    double pointSize = 0;
    QStringList lines;
    int hiddenItems = 0; // items replaced by "+N további"
    double above = 0;  // first baseline below the element's top: the tallest capital's accent fits
    double step = 0;   // baseline to baseline
    double height = 0; // the element's top to the last line's bottom
};
TextBlock FitText(const Element& e, const QString& text, QPaintDevice* device, double heightMm);

// Paints laid-out pages. The start time is what the date-and-time elements show.
class Painter
{
public:
    explicit Painter(Layout& layout, QDateTime started = QDateTime::currentDateTime());
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Paints page `index` with the painter's origin at the top-left margin
    // corner of a device of the painter's resolution.
    void paintPage(QPainter& painter, int index);

private:
    struct Fonts;
    void paintBand(QPainter& p, const Band& band, int row, double top, double height,
                   int pageNumber);
    void paintElement(QPainter& p, const Element& e, const QString& text, double top,
                      double growth);
    QString textOf(const Element& e, int field, const QVariant& value, int pageNumber) const;

    Layout& layout_;
    QDateTime started_;
    QString dateTimeText_;
    Fonts* fonts_;
    const void* currentFont_ = nullptr; // the font the painter holds
    double dpmm_ = 1;                   // device pixels per millimetre
    double bandLeft_ = 0;               // millimetres: the column of the band being painted
    QList<int> headerFields_, groupFields_, detailFields_, footerFields_;
};

// The long time format of the system without a time-zone name.
QString SystemLongTimeFormat();
// Text as one line: line breaks become blanks.
QString OneLine(const QString& text);

} // namespace report
