#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QVariant>

// Field values from the data layer are either null (QVariant::isNull()) or a
// value of the field's type. The numeric conversions take numbers and numeric
// text (surrounding blanks allowed); anything else throws ZelmoError rather
// than passing for 0.

QString NullToStr(const QVariant& value, const QString& def);
int NullToInt(const QVariant& value, int def);
double NullToFloat(const QVariant& value, double def);
double NullToZero(const QVariant& value);
// Empty text for null.
QString NullToStrReplace(const QVariant& value, QChar find, QChar replacement);
QVariant IifVar(bool condition, const QVariant& whenTrue, const QVariant& whenFalse);

// The system's formats for dates, times and numbers, except under a C or POSIX
// locale (no language chosen), where they would be English: then Hungarian.
QLocale ProgramLocale();

// The long time format of `locale` without the time-zone name it may end in
// ("09:05:07 UTC"): a time of day from the catalogue (a tape counter position)
// has no zone.
QString LongTimeFormat(const QLocale& locale);
