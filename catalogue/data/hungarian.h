#pragma once

#include <QString>

// Hungarian text rules shared by the store and the code around it. The store
// orders and compares by the same rules (the backend registers them with its
// engine).
namespace hungarian {

// Name of the collation that every text column and index of the store declares.
inline constexpr char CollationName[] = "HU";

// The version of the rules the collation orders by (ICU's collator version,
// "153.112.32.8"): an index built under another version may be out of order.
QString collatorVersion();

// The collation's order: negative, 0 or positive. Null texts sort first.
int compare(const QString& a, const QString& b);

// True when `value` begins with `prefix`, ignoring letter case.
bool startsWithIgnoringCase(const QString& value, const QString& prefix);

// A text that sorts after every text beginning with `prefix`: the letter of
// the alphabet after the prefix's first letter (c -> d, so "cs" words stay
// below it; o and ó -> ö; ö and ő -> p). Empty when there is none (z, or a
// prefix that starts with no letter or digit).
QString prefixUpperBound(const QString& prefix);

// LIKE with % and _ that ignores letter case for every alphabet.
bool like(const QString& value, const QString& pattern, QChar escape = QChar());

} // namespace hungarian
