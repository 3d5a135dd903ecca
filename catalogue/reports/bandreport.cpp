/*
 * Lays out and paints banded reports on A4 pages. Layout walks the DataSet's rows on demand. It
 * measures stretching data fields at 1200 dpi on a one-pixel image, records each placed group
 * header and detail band with its row, top, height and column offset, and marks where each page
 * starts in that list. Painter then draws one page at a time on any paint device: the page header,
 * the page's placed bands, then the page footer, with each element's text formatted from the row's
 * values. Both use TextFitter to wrap text, shrink it in half-point steps and cut it to the whole
 * lines or items that fit.
 */
#include "catalogue/reports/bandreport.h"

#include "catalogue/data/dataset.h"

#include "common/values.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTime>

#include <array>
#include <memory>

#include <cmath>

namespace report {

namespace {

// Layout works in millimetres, and these are A4's sides in portrait.
constexpr double MmPerInch = 25.4;
constexpr double A4Width = 210;
constexpr double A4Height = 297;
// Layout measures text as it will be printed: at a printer's resolution.
constexpr int MeasureDpi = 1200;

QFont qfont(const Font& f)
{
    QFont font(f.family);
    font.setPointSizeF(f.pointSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    // Printed text follows the font's own metrics, not the screen's hinting,
    // so what fits when measured fits when painted.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Shaping would join "fi" and "fl" into ligatures, whose text in a PDF is
    // not the two letters: a search for "film" would not find it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// The accents of Hungarian capitals reach above the ascent of some fonts
// (the Tahoma the set-up installs among them): a line's room above its
// baseline goes up to their top, so neither the line above nor the element's
// edge cuts them.
const QString TallLetters = QStringLiteral("ÁÉÍÓÖŐÚÜŰ");

struct LineMetrics
{
    double above = 0; // top of the tallest letter to the baseline
    double below = 0; // baseline to the bottom of the line
    double step = 0;  // baseline to baseline
};

LineMetrics lineMetricsOf(const QFontMetricsF& fm)
{
    LineMetrics m;
    // The bounding rectangle's top is negative above the baseline, hence the minus. The larger of
    // that height and the ascent is used.
    m.above = std::max<double>(fm.ascent(), -fm.tightBoundingRect(TallLetters).top());
    m.below = fm.descent();
    // A negative leading counts as 0, so lines are never packed closer than above plus below.
    m.step = m.above + m.below + std::max<double>(fm.leading(), 0);
    return m;
}

double blockHeight(const LineMetrics& m, qsizetype lines)
{
    // Example: 3 lines with above 10, below 3 and step 14 take 10 + 3 + 2 × 14 = 41. Zero or fewer
    // lines take no height.
    return lines <= 0 ? 0 : m.above + m.below + double(lines - 1) * m.step;
}

// The text broken into the lines it takes at `width` device pixels: at word
// boundaries, inside a word only when the word alone is wider.
QStringList wrapLines(const QString& text, const QFont& font, QPaintDevice* device, double width)
{
    QString plain = text;
    // CRLF and lone CR become LF so the split below sees one break per line end. An empty
    // paragraph still yields one blank line.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString& paragraph : plain.split(u'\n')) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font, device);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Each line gets the whole width. Its text is copied out of the paragraph and stripped
            // of the trailing spaces layout leaves at a wrap.
            line.setLineWidth(width);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            qsizetype end = part.size();
            while (end > 0 && part.at(end - 1).isSpace())
                --end;
            part.truncate(end);
            lines << part;
        }
        layout.endLayout();
    }
    return lines;
}

// Fonts of elements at the sizes a fitted text tries, with their metrics on
// one device.
class TextFitter
{
public:
    struct Sized
    {
        QFont font;
        QFontMetricsF metrics;
        LineMetrics lines;
    };

    explicit TextFitter(QPaintDevice* device) : device_(device) {}
    ~TextFitter() { qDeleteAll(sized_); }
    TextFitter(const TextFitter&) = delete;
    TextFitter& operator=(const TextFitter&) = delete;

    QPaintDevice* device() const { return device_; }

    const Sized& at(const Font& f, double pointSize)
    {
        // The key rounds the size to tenths of a point, so sizes that round alike share one entry.
        // Entries live on the heap, so the returned reference stays valid as the hash grows, and
        // the destructor frees them.
        const QString key = QStringLiteral("%1|%2|%3|%4")
                                .arg(f.family)
                                .arg(int(f.bold))
                                .arg(int(f.italic))
                                .arg(int(std::lround(pointSize * 10)));
        auto it = sized_.find(key);
        if (it == sized_.end()) {
            Font sizedFont = f;
            sizedFont.pointSize = pointSize;
            const QFont font = qfont(sizedFont);
            QFontMetricsF metrics(font, device_);
            const LineMetrics lines = lineMetricsOf(metrics);
            it = sized_.insert(key, new Sized{font, metrics, lines});
        }
        return **it;
    }

    // A stretching element always takes its first wrap, whatever its height. Otherwise the
    // element's size is tried first. Only when minPointSize is positive and below that size does
    // it drop by 0.5 point while the next step stays at or above the minimum: from 10 with minimum
    // 8.5 it tries 10, 9.5, 9 and 8.5. If none fits, the last size tried is used for the cuts
    // below.
    TextBlock fit(const Element& e, const QString& text, double widthPx, double heightPx)
    {
        // A hair of tolerance: a block measured to fill its room exactly fits.
        const double room = heightPx + 0.01 * (device_->logicalDpiY() / 25.4);
        const auto block = [&](const Sized& s, double size, QStringList lines, int hidden) {
            TextBlock b;
            b.pointSize = size;
            b.height = blockHeight(s.lines, lines.size());
            b.lines = std::move(lines);
            b.hiddenItems = hidden;
            b.above = s.lines.above;
            b.step = s.lines.step;
            return b;
        };
        double size = e.font.pointSize;
        const bool shrinks = !e.stretch && e.minPointSize > 0 && e.minPointSize < size;
        for (;;) {
            const Sized& s = at(e.font, size);
            QStringList lines = wrapLines(text, s.font, device_, widthPx);
            if (e.stretch || blockHeight(s.lines, lines.size()) <= room)
                return block(s, size, std::move(lines), 0);
            if (!shrinks || size - 0.5 < e.minPointSize - 1e-9)
                break;
            size -= 0.5;
        }
        const Sized& s = at(e.font, size);
        if (!e.itemSeparator.isEmpty()) {
            // The items that fit whole, and how many more there are.
            const QStringList items = text.split(e.itemSeparator);
            // Starting from all items but one, each try keeps the first k items and adds a "+N
            // további" counter for the rest, with N stored as hiddenItems. With k at 0 only the
            // counter remains, and it is taken even if too tall. Example: 5 items of which 3 fit
            // show those 3 and "+2 további". A single item skips the loop.
            for (qsizetype k = items.size() - 1; k >= 0 && items.size() > 1; --k) {
                const QString more = QStringLiteral("+%1 további").arg(items.size() - k);
                const QString shown =
                    k > 0 ? items.mid(0, k).join(e.itemSeparator) + e.itemSeparator + more : more;
                QStringList lines = wrapLines(shown, s.font, device_, widthPx);
                if (blockHeight(s.lines, lines.size()) <= room || k == 0) {
                    TextBlock b = block(s, size, std::move(lines), int(items.size() - k));
                    return keepWholeLines(b, s.lines, room);
                }
            }
        }
        // Without a separator, or when the loop is skipped, the whole text is cut to the whole
        // lines that fit.
        TextBlock b = block(s, size, wrapLines(text, s.font, device_, widthPx), 0);
        return keepWholeLines(b, s.lines, room);
    }

private:
    // Counts how many leading lines fit in room and drops the rest, recomputing the height. A
    // block that already fits comes back unchanged.
    static TextBlock& keepWholeLines(TextBlock& b, const LineMetrics& m, double room)
    {
        qsizetype whole = 0;
        while (whole < b.lines.size() && blockHeight(m, whole + 1) <= room)
            ++whole;
        if (whole < b.lines.size()) {
            b.lines.resize(whole);
            b.height = blockHeight(m, whole);
        }
        return b;
    }

    QPaintDevice* device_;
    QHash<QString, Sized*> sized_;
};

// A line of the font with a little leading, for elements given no height.
double lineHeight(const Font& f)
{
    // Points become millimetres, with a quarter added and the result rounded up to tenths. A
    // 10-point font gives 10 × 25.4 / 72 × 1.25 = 4.41, so 4.5 mm.
    return std::ceil(f.pointSize * MmPerInch / 72.0 * 1.25 * 10) / 10;
}

} // namespace

QString SystemLongTimeFormat()
{
    // The format is computed from the program locale on the first call and kept for the rest of
    // the run.
    static const QString format = LongTimeFormat(ProgramLocale());
    return format;
}

QString OneLine(const QString& text)
{
    // A text with no line break is returned as is. Otherwise each CRLF, CR or LF becomes a single
    // space.
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

double Definition::pageWidth() const
{
    // The margin is taken off both sides. A landscape page swaps A4's sides.
    const double w = orientation == QPageLayout::Portrait ? A4Width : A4Height;
    return w - 2 * margin;
}

double Definition::pageHeight() const
{
    const double h = orientation == QPageLayout::Portrait ? A4Height : A4Width;
    return h - 2 * margin;
}

double Definition::detailWidth() const
{
    if (columns <= 1)
        return pageWidth();
    // With several columns an explicit columnWidth wins, otherwise the page width is split evenly:
    // 190 mm in 2 columns gives 95.
    return columnWidth > 0 ? columnWidth : pageWidth() / columns;
}

Element Label(const QString& text, double left, double top, double width, double height,
              Qt::Alignment alignment, const Font& font)
{
    Element e;
    e.kind = ElementKind::Label;
    e.text = text;
    e.left = left;
    e.top = top;
    e.width = width;
    // A height of 0 or less becomes one line of the font.
    e.height = height > 0 ? height : lineHeight(font);
    e.alignment = alignment;
    e.font = font;
    return e;
}

Element DataField(const QString& field, double left, double top, double width, double height,
                  Qt::Alignment alignment, const Font& font)
{
    // A data field is a label with no text of its own. Its text comes from `field` when painting.
    Element e = Label(QString(), left, top, width, height, alignment, font);
    e.kind = ElementKind::Data;
    e.field = field;
    return e;
}

// ---------------------------------------------------------------------------

// Fonts and their metrics on the measuring device, by element.
struct Layout::Measure
{
    // A one-pixel monochrome image set to 1200 dpi lets QFontMetricsF measure at that resolution
    // without painting anything. Metrics are cached by element address.
    QImage device{1, 1, QImage::Format_Mono};
    QHash<const Element*, QFontMetricsF*> metrics;
    double dpmm = MeasureDpi / MmPerInch;
    std::unique_ptr<TextFitter> fitter;

    Measure()
    {
        // 1200 dots per inch over 0.0254 m per inch is about 47244 dots per metre.
        const int dpm = int(std::lround(MeasureDpi / 0.0254));
        device.setDotsPerMeterX(dpm);
        device.setDotsPerMeterY(dpm);
        fitter = std::make_unique<TextFitter>(&device);
    }
    ~Measure() { qDeleteAll(metrics); }

    const QFontMetricsF& of(const Element& e)
    {
        auto it = metrics.find(&e);
        if (it == metrics.end())
            it = metrics.insert(&e, new QFontMetricsF(qfont(e.font), &device));
        return **it;
    }
};

Layout::Layout(const Definition& definition, DataSet& rows)
    : def_(definition), rows_(rows), measure_(new Measure)
{
    if (!def_.groupField.isEmpty())
        groupField_ = rows_.indexOf(def_.groupField);
    // Fields that do not exist fail here, before anything is printed.
    for (const Band* b : {&def_.pageHeader, &def_.groupHeader, &def_.detail, &def_.pageFooter})
        fieldsOf(*b);
    // The first page starts at band 0. Each newPage appends the index of the next band to be
    // placed.
    pageStarts_.push_back(0);
}

Layout::~Layout()
{
    delete measure_;
}

QList<int> Layout::fieldsOf(const Band& band) const
{
    QList<int> fields;
    fields.reserve(band.elements.size());
    for (const Element& e : band.elements)
        fields << (e.kind == ElementKind::Data ? rows_.indexOf(e.field) : -1);
    return fields;
}

double Layout::bandHeight(const Band& band, int row)
{
    // The result starts from the band's designed height. Only stretching data elements with text
    // can raise it, and the row's values are read once, at the first such element.
    double height = band.height;
    Row values;
    for (const Element& e : band.elements) {
        if (!e.stretch || e.kind != ElementKind::Data)
            continue;
        if (values.isEmpty())
            values = rows_.rowAt(row);
        const int field = rows_.indexOf(e.field);
        const QString text = rows_.field(field).displayText(values.value(field));
        if (text.isEmpty())
            continue;
        const QFontMetricsF& fm = measure_->of(e);
        const double widthPx = e.width * measure_->dpmm;
        // A single-line text that fits the element's width keeps the designed height.
        if (!text.contains(u'\n') && fm.horizontalAdvance(text) <= widthPx)
            continue;
        // fit never shrinks or cuts a stretching element, so the zero room is not used. The band
        // grows by what the text needs beyond its element: a 10 mm band whose 5 mm element needs
        // 12 mm becomes 17 mm.
        const double needed = measure_->fitter->fit(e, text, widthPx, 0).height / measure_->dpmm;
        height = std::max(height, band.height + needed - e.height);
    }
    return height;
}

void Layout::place(PlacedBand::Kind kind, int row, double height)
{
    bands_.push_back({kind, row, float(y_), float(height)});
    y_ += height;
}

void Layout::newPage()
{
    pageStarts_.push_back(int(bands_.size()));
    y_ = 0;
}

// Lays detail bands side by side. column_ counts the bands of the current row, and rowHeight_
// holds the tallest of them. y_ moves only when a row closes. A new page starts only at a row's
// first band, and only if the page already holds something, so an oversized band is still placed.
// Each band's left offset is its column times detailWidth().
void Layout::placeInColumns(int row, double height, double body)
{
    // A band that does not fit beside the others of its row starts the next row.
    if (column_ > 0 && y_ + height > body) {
        y_ += rowHeight_;
        column_ = 0;
    }
    if (column_ == 0) {
        rowHeight_ = 0;
        if (y_ > 0 && y_ + height > body)
            newPage();
    }
    bands_.push_back(
        {PlacedBand::Detail, row, float(y_), float(height), float(column_ * def_.detailWidth())});
    rowHeight_ = std::max(rowHeight_, height);
    if (++column_ >= def_.columns) {
        y_ += rowHeight_;
        column_ = 0;
    }
}

// Lays out at most rowCount more rows from nextRow_, and returns true once the rows run out. body
// is the room between the page header and the footer.
bool Layout::layOutMore(int rowCount)
{
    // A hair of room so that bands that fill the page exactly stay on it.
    const double body = def_.pageHeight() - def_.pageHeader.height - def_.pageFooter.height + 1e-6;
    for (int k = 0; k < rowCount && !done_; ++k) {
        const int row = nextRow_;
        if (!rows_.hasRow(row)) {
            done_ = true;
            break;
        }
        const double detail = bandHeight(def_.detail, row);
        bool group = false;
        if (groupField_ >= 0) {
            QVariant key = rows_.valueAt(row, groupField_);
            // Row 0 always opens a group. After that, a group starts when the key differs from the
            // previous row's key.
            group = row == 0 || key != lastKey_;
            lastKey_ = std::move(key);
        }
        if (group && column_ > 0) {
            // A group begins on a row of its own.
            y_ += rowHeight_;
            column_ = 0;
        }
        if (group) {
            // A group header never stays alone at the foot of a page.
            const double header = bandHeight(def_.groupHeader, row);
            if (y_ > 0 && y_ + header + detail > body)
                newPage();
            place(PlacedBand::GroupHeader, row, header);
        }
        if (def_.columns > 1) {
            placeInColumns(row, detail, body);
            ++nextRow_;
            continue;
        }
        // A single-column detail band goes to a new page when it would cross the body, unless it
        // is first on its page.
        if (y_ > 0 && y_ + detail > body)
            newPage();
        place(PlacedBand::Detail, row, detail);
        ++nextRow_;
    }
    return done_;
}

void Layout::layOutAll()
{
    // Rows are laid out in batches of 1000 until the data set ends.
    while (!layOutMore(1000)) {
    }
}

int Layout::pageCount() const
{
    const int pages = int(pageStarts_.size());
    // While layout is unfinished, the last page may still receive bands, so it is not counted.
    return done_ ? pages : pages - 1;
}

QList<PlacedBand> Layout::page(int index) const
{
    // A page's bands run from its start index to the next page's start, or to the end of the list
    // for the last page.
    const size_t from = size_t(pageStarts_.at(size_t(index)));
    const size_t to = size_t(index) + 1 < pageStarts_.size()
                          ? size_t(pageStarts_.at(size_t(index) + 1))
                          : bands_.size();
    QList<PlacedBand> out;
    out.reserve(qsizetype(to - from));
    for (size_t i = from; i < to; ++i)
        out << bands_[i];
    return out;
}

// ---------------------------------------------------------------------------

struct Painter::Fonts
{
    struct Entry
    {
        QFont font;
        QFontMetricsF metrics;
        LineMetrics lines;
        // Characters whose code is below the array's size have their advances cached here. Other
        // characters are measured each time.
        std::array<float, 0x250> latin; // advances of single characters, -1 not yet known
        QHash<QString, qreal> advances; // of short texts: numbers, times, names that repeat

        Entry(const QFont& f, QPaintDevice* device)
            : font(f), metrics(f, device), lines(lineMetricsOf(metrics))
        {
            latin.fill(-1);
        }

        // The sum of the characters' own advances: the text's width without
        // kerning, enough to tell that a text fits.
        qreal charSum(const QString& text)
        {
            qreal sum = 0;
            for (const QChar c : text) {
                const char16_t u = c.unicode();
                if (u < latin.size()) {
                    if (latin[u] < 0)
                        latin[u] = float(metrics.horizontalAdvance(c));
                    sum += latin[u];
                } else {
                    sum += metrics.horizontalAdvance(c);
                }
            }
            return sum;
        }
        qreal advance(const QString& text)
        {
            // Texts longer than 16 characters are measured every time. Shorter ones are cached,
            // and the cache is emptied once it holds more than 20000 entries.
            if (text.size() > 16)
                return metrics.horizontalAdvance(text);
            auto it = advances.constFind(text);
            if (it != advances.constEnd())
                return *it;
            if (advances.size() > 20000)
                advances.clear();
            return *advances.insert(text, metrics.horizontalAdvance(text));
        }
    };
    const QPaintDevice* device = nullptr;
    QHash<const Element*, Entry*> entries;
    std::unique_ptr<TextFitter> fitter; // wrapped texts, at the sizes they try

    ~Fonts() { qDeleteAll(entries); }
    void reset(const QPaintDevice* d)
    {
        // The caches hold one device's metrics. The same device keeps them from page to page,
        // while a new device drops them and gets a new fitter.
        if (d == device)
            return;
        qDeleteAll(entries);
        entries.clear();
        device = d;
        fitter = std::make_unique<TextFitter>(const_cast<QPaintDevice*>(d));
    }
    Entry& of(const Element& e)
    {
        auto it = entries.find(&e);
        if (it == entries.end())
            it = entries.insert(&e, new Entry(qfont(e.font), const_cast<QPaintDevice*>(device)));
        return **it;
    }
};

Painter::Painter(Layout& layout, QDateTime started)
    : layout_(layout), started_(std::move(started)), fonts_(new Fonts)
{
    const QLocale locale = ProgramLocale();
    // The date and time are formatted once from `started`, so every page shows the same moment.
    dateTimeText_ = locale.toString(started_.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                    started_.time().toString(SystemLongTimeFormat());
    const Definition& d = layout_.definition();
    headerFields_ = layout_.fieldsOf(d.pageHeader);
    groupFields_ = layout_.fieldsOf(d.groupHeader);
    detailFields_ = layout_.fieldsOf(d.detail);
    footerFields_ = layout_.fieldsOf(d.pageFooter);
}

Painter::~Painter()
{
    delete fonts_;
}

QString Painter::textOf(const Element& e, int field, const QVariant& value, int pageNumber) const
{
    switch (e.kind) {
    case ElementKind::Label:
        return e.text;
    case ElementKind::PageNumber:
        return e.text + QString::number(pageNumber);
    case ElementKind::DateTime:
        return dateTimeText_;
    case ElementKind::Box:
    case ElementKind::Outline:
        return QString();
    case ElementKind::Data:
        break;
    }
    // A data element with no field or a null value prints nothing. The element's own format wins
    // over the field's display format.
    if (field < 0 || value.isNull())
        return QString();
    const Field& f = layout_.rows().field(field);
    const QString& format = e.format.isEmpty() ? f.displayFormat : e.format;
    // A time without a display format prints in the system's long time format.
    if (f.kind == FieldKind::Time && format.isEmpty())
        return value.toTime().toString(SystemLongTimeFormat());
    return formatValue(value, f.kind, format);
}

void Painter::paintElement(QPainter& p, const Element& e, const QString& text, double top,
                           double growth)
{
    // Millimetres become device pixels. top is the band's top on the page.
    const double x = e.left * dpmm_;
    const double y = (top + e.top) * dpmm_;
    if (e.kind == ElementKind::Outline) {
        // An outline is a full rectangle drawn with a 0.2 mm pen. A box is only its top and bottom
        // lines, drawn with a 0.3 mm pen.
        p.setPen(QPen(Qt::black, 0.2 * dpmm_));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(x, y, e.width * dpmm_, e.height * dpmm_));
        return;
    }
    if (e.kind == ElementKind::Box) {
        p.setPen(QPen(Qt::black, 0.3 * dpmm_));
        const double w = e.width * dpmm_;
        const double h = e.height * dpmm_;
        p.drawLine(QPointF(x, y), QPointF(x + w, y));
        p.drawLine(QPointF(x, y + h), QPointF(x + w, y + h));
        return;
    }
    if (text.isEmpty())
        return;
    Fonts::Entry& f = fonts_->of(e);
    // Whatever lies beyond the page's usable width is cut at its edge.
    const double room = layout_.definition().pageWidth() - bandLeft_ - e.left;
    if (room <= 0)
        return;
    const double maxWidth = (e.autoSize ? room : std::min(e.width, room)) * dpmm_;
    // Changing the painter's font costs more than comparing.
    if (&f != currentFont_) {
        p.setFont(f.font);
        currentFont_ = &f;
    }
    if (e.wordWrap || e.stretch) {
        // A stretching text that did not grow and fits on its line is drawn as one line.
        const bool oneLine =
            e.stretch && growth <= 0 && !text.contains(u'\n') && f.charSum(text) <= maxWidth;
        if (!oneLine) {
            const double h = e.stretch ? e.height + growth : e.height;
            // The fitter gets the element's height, plus growth when it stretches. Each line is
            // aligned on its own within the element's width. currentFont_ is cleared because the
            // sized font has replaced the cached one on the painter.
            const TextBlock block = fonts_->fitter->fit(e, text, e.width * dpmm_, h * dpmm_);
            const TextFitter::Sized& sized = fonts_->fitter->at(e.font, block.pointSize);
            p.setFont(sized.font);
            currentFont_ = nullptr;
            for (qsizetype i = 0; i < block.lines.size(); ++i) {
                const QString& l = block.lines.at(i);
                double left = x;
                if (e.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
                    const double free = e.width * dpmm_ - sized.metrics.horizontalAdvance(l);
                    left += e.alignment & Qt::AlignRight ? free : free / 2;
                }
                p.drawText(QPointF(left, y + block.above + double(i) * block.step), l);
            }
            return;
        }
    }
    QString line = OneLine(text);
    const bool leftAligned = e.autoSize || !(e.alignment & (Qt::AlignRight | Qt::AlignHCenter));
    double advance = 0;
    // A left-aligned text needs its exact width only when it may not fit.
    if (!leftAligned || f.charSum(line) > maxWidth)
        advance = f.advance(line);
    if (advance > maxWidth) {
        // Cut at the element's edge: keep the characters that fit whole.
        qsizetype lo = 0, hi = line.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (f.metrics.horizontalAdvance(line.left(mid)) <= maxWidth)
                lo = mid;
            else
                hi = mid - 1;
        }
        line.truncate(lo);
        advance = f.metrics.horizontalAdvance(line);
    }
    double left = x;
    if (!e.autoSize) {
        if (e.alignment & Qt::AlignRight)
            left = x + e.width * dpmm_ - advance;
        else if (e.alignment & Qt::AlignHCenter)
            left = x + (e.width * dpmm_ - advance) / 2;
    }
    p.drawText(QPointF(left, y + f.lines.above), line);
}

TextBlock FitText(const Element& e, const QString& text, QPaintDevice* device, double heightMm)
{
    // A fitter made for this one call measures on the given device, and the height is taken in
    // millimetres.
    TextFitter fitter(device);
    const double dpmm = device->logicalDpiX() / MmPerInch;
    return fitter.fit(e, text, e.width * dpmm, heightMm * dpmm);
}

void Painter::paintBand(QPainter& p, const Band& band, int row, double top, double height,
                        int pageNumber)
{
    const Definition& d = layout_.definition();
    // The field list is chosen by comparing the band's address with the definition's bands. Any
    // other band uses the detail fields.
    const QList<int>* fields = &detailFields_;
    if (&band == &d.pageHeader)
        fields = &headerFields_;
    else if (&band == &d.groupHeader)
        fields = &groupFields_;
    else if (&band == &d.pageFooter)
        fields = &footerFields_;

    // Frames are drawn in grey with a 0.2 mm pen, across the column's width for details and across
    // the page for other bands.
    if (band.frame != NoFrame) {
        p.setPen(QPen(QColor(128, 128, 128), 0.2 * dpmm_));
        const double w = (&band == &d.detail ? d.detailWidth() : d.pageWidth()) * dpmm_;
        if (band.frame & FrameTop)
            p.drawLine(QPointF(0, top * dpmm_), QPointF(w, top * dpmm_));
        if (band.frame & FrameBottom)
            p.drawLine(QPointF(0, (top + height) * dpmm_), QPointF(w, (top + height) * dpmm_));
        p.setPen(Qt::black);
    }
    Row values;
    // Page headers and footers are painted with row -1, so no row is read for them.
    if (row >= 0)
        values = layout_.rows().rowAt(row);
    for (qsizetype i = 0; i < band.elements.size(); ++i) {
        const Element& e = band.elements.at(i);
        const int field = fields->at(i);
        const QString text =
            textOf(e, field, field >= 0 ? values.value(field) : QVariant(), pageNumber);
        // The growth passed on is what the placed height adds to the designed one.
        paintElement(p, e, text, top, height - band.height);
    }
}

void Painter::paintPage(QPainter& p, int index)
{
    fonts_->reset(p.device());
    currentFont_ = nullptr;
    p.setPen(Qt::black);
    // The device's resolution is read for every page, so the same layout can paint on screen and
    // printer devices.
    dpmm_ = p.device()->logicalDpiX() / MmPerInch;
    const Definition& d = layout_.definition();
    const int pageNumber = index + 1;
    paintBand(p, d.pageHeader, -1, 0, d.pageHeader.height, pageNumber);
    for (const PlacedBand& b : layout_.page(index)) {
        const Band& band = b.kind == PlacedBand::GroupHeader ? d.groupHeader : d.detail;
        if (b.left != 0) {
            p.save();
            p.translate(b.left * dpmm_, 0);
            // The column's offset is set both on the painter and in bandLeft_, so paintElement
            // cuts at the page's edge.
            bandLeft_ = b.left;
        }
        paintBand(p, band, b.row, d.pageHeader.height + b.top, b.height, pageNumber);
        if (b.left != 0) {
            p.restore();
            bandLeft_ = 0;
            // restore() brings back the painter's earlier font, so the cached font is no longer
            // current.
            currentFont_ = nullptr;
        }
    }
    // The footer sits at the bottom of the usable page, whatever room the bands left above it.
    const double footerTop = d.pageHeight() - d.pageFooter.height;
    paintBand(p, d.pageFooter, -1, footerTop, d.pageFooter.height, pageNumber);
}

} // namespace report
