#include "catalogue/export/delimitedwriter.h"

#include "catalogue/export/exportfile.h"
#include "common/text.h"
#include "common/values.h"

#include <QDate>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QTime>

namespace {

struct SystemFormats
{
    QLocale locale;
    QLocale numbers;
    QString longTime;
};

const SystemFormats& systemFormats()
{
    static const SystemFormats formats = [] {
        SystemFormats f;
        f.locale = ProgramLocale();
        f.numbers = f.locale;
        // Spreadsheets read "1234,5" as a number, "1 234,5" as text.
        f.numbers.setNumberOptions(QLocale::OmitGroupSeparator);
        f.longTime = LongTimeFormat(f.locale);
        return f;
    }();
    return formats;
}

// A quote inside a quoted value is doubled, so the value reads back whole.
QString doubledQuotes(const QString& text, QChar quote)
{
    if (quote.isNull() || !text.contains(quote))
        return text;
    return QString(text).replace(quote, QString(2, quote));
}

// Without a chosen quote a value that holds the separator, a double quote or
// a line break would split its line or shift the columns in every reader: such
// a value alone is enclosed in double quotes, as those readers expect.
bool breaksLine(QStringView text, QChar separator)
{
    for (const QChar c : text)
        if (c == separator || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    return false;
}

bool breaksLine(const char* utf8, qsizetype bytes, char separator)
{
    // The four are ASCII, and no byte of a longer UTF-8 sequence is below 128.
    for (qsizetype i = 0; i < bytes; ++i) {
        const char c = utf8[i];
        if (c == separator || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

QString quoted(const QString& text, QChar quote, QChar separator)
{
    if (quote.isNull()) {
        if (!breaksLine(text, separator))
            return text;
        quote = u'"';
    }
    return quote + doubledQuotes(text, quote) + quote;
}

// Whole numbers straight into the file; text that a loosely typed column
// holds where a number belongs goes as it is rather than as 0.
bool integerOf(const QVariant& value, qlonglong* number)
{
    bool ok = false;
    *number = value.toLongLong(&ok);
    return ok;
}

// Values as the file holds them: the plain value without the field's display
// format. The texts of dates and times are kept: a catalogue repeats the same
// few thousand of them over its rows, and formatting by the locale is the slow
// part of a row.
class ValueTexts
{
public:
    QString text(const Field& field, const QVariant& value, const DelimitedOptions& options)
    {
        switch (field.kind) {
        case FieldKind::Memo:
            if (!options.multiLine)
                return QStringLiteral("BLOB");
            return NullToStrReplace(JoinLines(value.toString(), QStringLiteral("|")),
                                    options.separator, u',');
        case FieldKind::Blob:
            return QStringLiteral("BLOB");
        default:
            break;
        }
        if (value.isNull())
            return QString();
        const SystemFormats& f = systemFormats();
        switch (field.kind) {
        case FieldKind::Float:
            return f.numbers.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
        case FieldKind::Date: {
            const QDate d = value.toDate();
            auto it = dates_.find(d.toJulianDay());
            if (it == dates_.end())
                it = dates_.insert(d.toJulianDay(), f.locale.toString(d, QLocale::ShortFormat));
            return *it;
        }
        case FieldKind::Time: {
            const QTime t = value.toTime();
            auto it = times_.find(t.msecsSinceStartOfDay());
            if (it == times_.end())
                it = times_.insert(t.msecsSinceStartOfDay(), f.locale.toString(t, f.longTime));
            return *it;
        }
        default:
            return value.toString();
        }
    }

private:
    QHash<qint64, QString> dates_;
    QHash<int, QString> times_;
};

} // namespace

QChar DelimitedSeparator(int item)
{
    switch (item) {
    case 1:
        return u'\t';
    case 2:
        return u',';
    case 3:
        return u'|';
    default:
        return u';';
    }
}

QChar DelimitedQuote(int item)
{
    switch (item) {
    case 0:
        return u'"';
    case 1:
        return u'\'';
    default:
        return QChar();
    }
}

QString DelimitedHeaderLine(const DataSet& dataSet, const DelimitedOptions& options)
{
    QString line;
    for (const int i : options.fields) {
        const Field& field = dataSet.field(i);
        const QString& name =
            options.originalNames || field.displayLabel.isEmpty() ? field.name : field.displayLabel;
        line += quoted(name, options.quote, options.separator);
        line += options.separator;
    }
    return line;
}

DelimitedResult WriteDelimited(DataSet& dataSet, const DelimitedOptions& options, QIODevice& out,
                               const std::function<bool(int row)>& beforeRow)
{
    Cp1250Writer writer(out, Cp1250Writer::Unmappable::QuestionMark);
    writer.writeLine(DelimitedHeaderLine(dataSet, options));
    const QChar quote = options.quote;
    // Every separator of the dialog is ASCII, so are the quotes.
    const char quoteByte = quote.isNull() ? 0 : char(quote.unicode());
    const char separatorByte = char(options.separator.unicode());
    const bool enclosed = !quote.isNull();
    ValueTexts texts;
    // Dates and times by their stored text: a catalogue repeats a few thousand.
    QHash<QByteArray, QString> storedTexts;
    std::vector<RawCell> cells;
    const bool raw = dataSet.hasRow(0) && dataSet.rawRowAt(0, cells);
    const auto writeText = [&](const QString& text) {
        if (enclosed) {
            writer.write(doubledQuotes(text, quote));
        } else if (breaksLine(text, options.separator)) {
            writer.writeAscii('"');
            writer.write(doubledQuotes(text, u'"'));
            writer.writeAscii('"');
        } else {
            writer.write(text);
        }
    };
    DelimitedResult result;
    Row values;
    for (int row = 0; dataSet.hasRow(row); ++row) {
        if (beforeRow && !beforeRow(row)) {
            result.stopped = true;
            break;
        }
        if (raw)
            dataSet.rawRowAt(row, cells);
        else
            values = dataSet.rowAt(row);
        // Written value by value: a row's line is never built as a whole.
        for (const int i : options.fields) {
            const Field& field = dataSet.field(i);
            if (enclosed)
                writer.writeAscii(quoteByte);
            bool written = false;
            if (raw) {
                // The common values straight from the stored bytes.
                const RawCell& cell = cells[size_t(i)];
                const bool integer =
                    field.kind == FieldKind::Integer || field.kind == FieldKind::AutoInc;
                if (cell.type == CellKind::Integer && integer) {
                    writer.writeNumber(cell.integer);
                    written = true;
                } else if (cell.type == CellKind::Text && field.kind == FieldKind::Alpha) {
                    if (!enclosed && breaksLine(cell.data, cell.bytes, separatorByte)) {
                        writer.writeAscii('"');
                        writer.writeUtf8(cell.data, cell.bytes, '"');
                        writer.writeAscii('"');
                    } else {
                        writer.writeUtf8(cell.data, cell.bytes, quoteByte);
                    }
                    written = true;
                } else if (cell.type == CellKind::Text &&
                           (field.kind == FieldKind::Date || field.kind == FieldKind::Time)) {
                    const QByteArray key = QByteArray::fromRawData(cell.data, cell.bytes);
                    auto it = storedTexts.constFind(key);
                    if (it == storedTexts.constEnd())
                        it =
                            storedTexts.insert(QByteArray(cell.data, cell.bytes),
                                               texts.text(field, dataSet.valueAt(row, i), options));
                    writeText(*it);
                    written = true;
                } else if (cell.type == CellKind::Null && field.kind != FieldKind::Memo &&
                           field.kind != FieldKind::Blob) {
                    written = true;
                }
            }
            if (!written) {
                const QVariant value = raw ? dataSet.valueAt(row, i) : values.value(i);
                qlonglong number = 0;
                if ((field.kind == FieldKind::Integer || field.kind == FieldKind::AutoInc) &&
                    !value.isNull() && integerOf(value, &number))
                    writer.writeNumber(number);
                else
                    writeText(texts.text(field, value, options));
            }
            if (enclosed)
                writer.writeAscii(quoteByte);
            writer.writeAscii(separatorByte);
        }
        writer.writeLine(u"");
        ++result.rows;
    }
    writer.flush();
    result.replaced = writer.replaced();
    return result;
}

DelimitedResult WriteDelimitedFile(DataSet& dataSet, const DelimitedOptions& options,
                                   const QString& path,
                                   const std::function<bool(int row)>& beforeRow)
{
    DelimitedResult result;
    SaveExportFile(
        path, [&](QIODevice& out) { result = WriteDelimited(dataSet, options, out, beforeRow); });
    return result;
}
