/*
 * Converts field values between three forms: the text the store holds (ISO dates and times), the
 * typed values the program works with, and the text a grid shows. Reading goes through
 * fromStoreText or fromStore, which try hand-written ISO readers before Qt's general parsers.
 * Writing goes through coerce, which parses user text and throws a DbError for anything the
 * field's kind cannot hold. Showing goes through formatValue, which translates the program's
 * pattern notation into Qt's once per pattern and caches the result. kindFromDeclType maps a
 * declared column type to a kind and a size.
 */
#include "catalogue/data/field.h"

#include "catalogue/data/dberror.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

namespace {

// Turns a date/time pattern of the program's notation into Qt's.
QString toQtPattern(const QString& format, bool isTime)
{
    QString out;
    bool afterHour = false;
    // Walks runs of one letter, ignoring case. y, d, s and h pass through, and n becomes minutes.
    // m is minutes right after an hour or in a time pattern, and months otherwise. Any other run
    // is quoted as literal text. Example: "yyyy.mm.dd" as a date gives runs yyyy, ".", mm, ".",
    // dd, which become "yyyy'.'MM'.'dd". "hh:mm" gives "hh':'mm".
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i).toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == c)
            ++run;
        const QString rep(run, c);
        if (c == QLatin1Char('y') || c == QLatin1Char('d') || c == QLatin1Char('s')) {
            out += rep;
        } else if (c == QLatin1Char('h')) {
            out += rep;
            afterHour = true;
        } else if (c == QLatin1Char('n')) {
            out += QString(run, QLatin1Char('m'));
        } else if (c == QLatin1Char('m')) {
            out += (afterHour || isTime) ? rep : QString(run, QLatin1Char('M'));
            // Only the first m run after an hour is taken as minutes. In a date pattern, a later m
            // run reads as months again.
            afterHour = false;
        } else {
            out += QLatin1Char('\'') + format.mid(i, run) + QLatin1Char('\'');
        }
        i += run;
    }
    return out;
}

// Grids format thousands of values with a handful of patterns.
const QString& cachedPattern(const QString& format, bool isTime)
{
    // Keeps one cache per kind, because the same pattern translates differently for dates and
    // times: "mm" is months in one and minutes in the other. The cache grows by one entry for each
    // distinct pattern.
    static QHash<QString, QString> cache[2];
    QHash<QString, QString>& c = cache[isTime ? 1 : 0];
    auto it = c.find(format);
    if (it == c.end())
        it = c.insert(format, toQtPattern(format, isTime));
    return *it;
}

// Pads with zeros only when the format is made of nothing but '0'. Any other format, or an empty
// one, gives the plain number.
QString formatNumber(qlonglong v, const QString& format)
{
    if (format.isEmpty() || format.count(QLatin1Char('0')) != format.size())
        return QString::number(v);
    // The sign stays outside the width, and longer numbers are not cut. With "00000", 42 gives
    // "00042", -7 gives "-00007" and 123456 stays "123456".
    const QString digits =
        QString::number(v < 0 ? -v : v).rightJustified(format.size(), QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace

// Float values ignore the format. Alpha and Memo values fall out of the switch and are shown as
// their plain text.
QString formatValue(const QVariant& value, FieldKind kind, const QString& format)
{
    if (value.isNull())
        return QString();
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        return formatNumber(value.toLongLong(), format);
    case FieldKind::Float:
        return QString::number(value.toDouble());
    case FieldKind::Date: {
        const QDate d = value.toDate();
        if (format.isEmpty())
            return d.toString(QStringLiteral("yyyy.MM.dd."));
        return d.toString(cachedPattern(format, false));
    }
    case FieldKind::Time: {
        const QTime t = value.toTime();
        if (format.isEmpty())
            return t.toString(QStringLiteral("H:mm:ss"));
        return t.toString(cachedPattern(format, true));
    }
    case FieldKind::Blob:
        return QStringLiteral("(BLOB)");
    case FieldKind::Alpha:
    case FieldKind::Memo:
        break;
    }
    return value.toString();
}

QString Field::displayText(const QVariant& value) const
{
    return formatValue(value, kind, displayFormat);
}

// The trimmed text is used only for parsing. A text field keeps the value as it was given, so its
// spaces stay. For every other kind, a blank string becomes null before any parsing is tried.
QVariant Field::coerce(const QVariant& value) const
{
    if (value.isNull())
        return QVariant();
    const bool isString = value.typeId() == QMetaType::QString;
    const QString text = isString ? value.toString().trimmed() : QString();
    if (isString && text.isEmpty() && !isText())
        return QVariant();
    // The lambda is declared to return QVariant only so that it can stand in the ternaries below;
    // it always throws, naming the value and the field.
    const auto fail = [this, &value]() -> QVariant {
        throw DbError(QStringLiteral("\"%1\" nem érvényes érték a(z) %2 mezőben.")
                          .arg(value.toString(), name));
    };
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::AutoInc: {
        bool ok = false;
        qlonglong v = 0;
        // A double is accepted only when it is whole: 3.0 gives 3 and 3.5 fails. Any result
        // outside the 32-bit range also fails, so 3000000000 throws even though it parses.
        if (isString) {
            v = text.toLongLong(&ok);
        } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double d = value.toDouble();
            ok = d == double(qlonglong(d));
            v = qlonglong(d);
        } else {
            v = value.toLongLong(&ok);
        }
        if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
            return fail();
        return QVariant(int(v));
    }
    case FieldKind::Float: {
        bool ok = false;
        const double d = isString ? text.toDouble(&ok) : value.toDouble(&ok);
        return ok ? QVariant(d) : fail();
    }
    case FieldKind::Date: {
        QDate d;
        if (value.typeId() == QMetaType::QDate)
            d = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else if (isString) {
            // The display form (2026.01.02 or 2026.01.02.) reads back as well as the stored one.
            for (const char* pattern :
                 {"yyyy-MM-dd", "yyyy.MM.dd", "yyyy.MM.dd.", "yyyy. MM. dd."}) {
                // The patterns are tried in order and the first valid date wins. A text that
                // matches none leaves the date invalid, and the value is then refused.
                d = QDate::fromString(text, QLatin1String(pattern));
                if (d.isValid())
                    break;
            }
        }
        return d.isValid() ? QVariant(d) : fail();
    }
    case FieldKind::Time: {
        QTime t;
        if (value.typeId() == QMetaType::QTime)
            t = value.toTime();
        else if (value.typeId() == QMetaType::QDateTime)
            t = value.toDateTime().time();
        else if (isString)
            t = QTime::fromString(text, text.size() > 5 ? QStringLiteral("H:mm:ss")
                                                        : QStringLiteral("H:mm"));
        // Text longer than five characters is read as H:mm:ss, shorter text as H:mm. So "9:05" and
        // "09:05:30" both parse, while "9:05:3" is read as H:mm:ss and fails.
        return t.isValid() ? QVariant(t) : fail();
    }
    case FieldKind::Alpha: {
        const QString s = value.toString();
        // A size of 0 means no limit. With size 25, only the first 25 characters are kept.
        return QVariant(size > 0 ? s.left(size) : s);
    }
    case FieldKind::Memo:
        return QVariant(value.toString());
    case FieldKind::Blob:
        return QVariant(value.toByteArray());
    }
    return value;
}

namespace {

// The store writes dates as YYYY-MM-DD and times as HH:MM:SS; reading those by
// hand is much faster than the general readers, and results hold thousands.
template <typename Char> int digits(const Char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // Works on both UTF-8 bytes and UTF-16 units. A negative char widens to a large value, so
        // a non-ASCII byte counts as a non-digit.
        const auto c = char16_t(p[i]);
        if (c < u'0' || c > u'9')
            return -1;
        // Any non-digit makes the whole number -1, which the callers treat as a failed read.
        v = v * 10 + (c - u'0');
    }
    return v;
}

template <typename Char> QDate isoDate(const Char* p, qsizetype n)
{
    // Ten or more characters are accepted, so a date followed by a time still reads its date part.
    // An impossible month or day, such as 13, yields the invalid QDate that the constructor
    // returns.
    if (n < 10 || char16_t(p[4]) != u'-' || char16_t(p[7]) != u'-')
        return QDate();
    const int y = digits(p, 4), m = digits(p + 5, 2), d = digits(p + 8, 2);
    return y >= 0 && m >= 0 && d >= 0 ? QDate(y, m, d) : QDate();
}

template <typename Char> QTime isoTime(const Char* p, qsizetype n)
{
    // A time must be exactly eight characters, HH:MM:SS. Anything else goes to the slower readers.
    if (n != 8 || char16_t(p[2]) != u':' || char16_t(p[5]) != u':')
        return QTime();
    const int h = digits(p, 2), m = digits(p + 3, 2), sec = digits(p + 6, 2);
    return h >= 0 && m >= 0 && sec >= 0 ? QTime(h, m, sec) : QTime();
}

QDate storedDate(const QString& s)
{
    const QDate d = isoDate(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
    // Falls back to Qt's ISO reader on the first ten characters when the fast reader fails.
    return d.isValid() ? d : QDate::fromString(s.left(10), Qt::ISODate);
}

QTime storedTime(const QString& s)
{
    // Tries the fast reader first, then ISO with milliseconds, then a plain HH:mm:ss pattern. The
    // first valid time is used.
    QTime t = isoTime(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
    if (!t.isValid())
        t = QTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
    return t;
}

} // namespace

QVariant Field::fromStoreText(const char* utf8, int bytes) const
{
    // Dates and times are first read straight from the raw bytes. If that fails, they go through
    // fromStore, which decodes the bytes and tries the general readers.
    if (kind == FieldKind::Date) {
        const QDate d = isoDate(utf8, bytes);
        if (d.isValid())
            return QVariant(d);
    } else if (kind == FieldKind::Time) {
        const QTime t = isoTime(utf8, bytes);
        if (t.isValid())
            return QVariant(t);
    } else if (isText()) {
        // Every other kind except text reaches fromStore as a decoded string. Its default branch
        // returns that string unchanged.
        return QVariant(QString::fromUtf8(utf8, bytes));
    }
    return fromStore(QVariant(QString::fromUtf8(utf8, bytes)));
}

QVariant Field::fromStore(const QVariant& stored) const
{
    if (stored.isNull())
        return QVariant();
    switch (kind) {
    case FieldKind::Date:
        if (stored.typeId() == QMetaType::QString) {
            const QDate d = storedDate(stored.toString());
            // A stored text that reads as no date is handed back as that text rather than as null,
            // so its content is not lost.
            return d.isValid() ? QVariant(d) : stored;
        }
        return stored;
    case FieldKind::Time:
        if (stored.typeId() == QMetaType::QString) {
            const QTime t = storedTime(stored.toString());
            return t.isValid() ? QVariant(t) : stored;
        }
        return stored;
    case FieldKind::Alpha:
    case FieldKind::Memo:
        // A non-text value stored in a text field, such as a number, is turned into its text.
        return stored.typeId() == QMetaType::QString ? stored : QVariant(stored.toString());
    default:
        return stored;
    }
}

FieldKind Field::kindFromDeclType(const QString& declType, int* size)
{
    // The declared type is upper-cased first, so "char(10)" matches as well. The expression takes
    // the word before the first parenthesis and the first number inside it.
    static const QRegularExpression sized(QStringLiteral("^\\s*(\\w+)\\s*\\(\\s*(\\d+)"));
    const QString t = declType.trimmed().toUpper();
    if (size)
        *size = 0;
    const auto m = sized.match(t);
    // Without parentheses, only the first word counts: "DOUBLE PRECISION" gives DOUBLE, which is
    // Float. "NUMERIC(10,2)" gives NUMERIC.
    const QString base = m.hasMatch() ? m.captured(1) : t.section(QLatin1Char(' '), 0, 0);
    if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") ||
        base == QLatin1String("SMALLINT") || base == QLatin1String("BIGINT") ||
        base == QLatin1String("LONG") || base == QLatin1String("BOOLEAN"))
        return FieldKind::Integer;
    if (base == QLatin1String("CHAR") || base == QLatin1String("VARCHAR") ||
        base == QLatin1String("ALPHA") || base == QLatin1String("NVARCHAR") ||
        base == QLatin1String("CHARACTER")) {
        if (size)
            *size = m.hasMatch() ? m.captured(2).toInt() : 255;
        return FieldKind::Alpha;
    }
    if (base == QLatin1String("DATE"))
        return FieldKind::Date;
    if (base == QLatin1String("TIME"))
        return FieldKind::Time;
    if (base == QLatin1String("MEMO") || base == QLatin1String("TEXT") ||
        base == QLatin1String("CLOB"))
        return FieldKind::Memo;
    if (base == QLatin1String("BLOB") || base == QLatin1String("BINARY") ||
        base == QLatin1String("GRAPHIC"))
        return FieldKind::Blob;
    if (base == QLatin1String("REAL") || base == QLatin1String("FLOAT") ||
        base == QLatin1String("DOUBLE") || base == QLatin1String("NUMERIC") ||
        base == QLatin1String("DECIMAL") || base == QLatin1String("MONEY"))
        return FieldKind::Float;
    // An unknown or empty declared type is treated as text of any length.
    return FieldKind::Memo;
}
