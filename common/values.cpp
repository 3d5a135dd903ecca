/*
 * Converts nullable field values to text and numbers, and picks the program's locale and time
 * format; null gives the caller's default, and every numeric conversion goes through toNumber.
 */
#include "common/values.h"

#include "common/errors.h"

#include <climits>
#include <cmath>

namespace {

[[noreturn]] void conversionError(const QVariant& value)
{
    throw ZelmoError(QStringLiteral("Az érték nem alakítható számmá: „%1”").arg(value.toString()));
}

double toNumber(const QVariant& value)
{
    bool ok = false;
    double number = 0;
    // Text is trimmed before parsing so " 12 " counts; other types rely on QVariant's own
    // conversion.
    if (value.metaType().id() == QMetaType::QString)
        number = value.toString().trimmed().toDouble(&ok);
    else
        number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        conversionError(value);
    return number;
}

} // namespace

QString NullToStr(const QVariant& value, const QString& def)
{
    return value.isNull() ? def : value.toString();
}

int NullToInt(const QVariant& value, int def)
{
    if (value.isNull())
        return def;
    // Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3; a result outside int throws
    // instead of wrapping.
    const double rounded = std::round(toNumber(value));
    if (rounded < INT_MIN || rounded > INT_MAX)
        conversionError(value);
    return static_cast<int>(rounded);
}

double NullToFloat(const QVariant& value, double def)
{
    return value.isNull() ? def : toNumber(value);
}

double NullToZero(const QVariant& value)
{
    return NullToFloat(value, 0.0);
}

QString NullToStrReplace(const QVariant& value, QChar find, QChar replacement)
{
    return NullToStr(value, QString()).replace(find, replacement);
}

QVariant IifVar(bool condition, const QVariant& whenTrue, const QVariant& whenFalse)
{
    return condition ? whenTrue : whenFalse;
}

QLocale ProgramLocale()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Hungarian, QLocale::Hungary);
    return system;
}

QString LongTimeFormat(const QLocale& locale)
{
    QString out;
    bool quoted = false;
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
        // Quoted literal text is copied untouched, so a 't' inside quotes stays; the quote marks
        // themselves are kept too.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    // Drops the blank left where the zone stood, so "HH:mm:ss t" becomes "HH:mm:ss".
    return out.simplified();
}
