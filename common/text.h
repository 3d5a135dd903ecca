#pragma once

#include <QChar>
#include <QString>

// The part of text in the given 1-based field when it is cut at every
// separator; empty text for field 0 or a field beyond the last.
QString NthField(QChar separator, const QString& text, int field);
// Every line of text (cut at CR LF, CR or LF) followed by the separator.
QString JoinLines(const QString& text, const QString& separator);
// text without any occurrence of ch.
QString RemoveChar(const QString& ch, const QString& text);
int CountChar(QChar ch, const QString& text);
// A lower-case word for a file name: marks that file systems or URLs take
// amiss become "-", accented and other non-ASCII characters "_".
QString SafeFileName(const QString& text);

// The character of the UTF-8 sequence that starts at p[i], and i past it; a
// broken sequence reads as U+FFFD. For loops over the store's bytes that make
// no string of them.
inline char32_t NextUtf8(const unsigned char* p, qsizetype bytes, qsizetype& i)
{
    const unsigned char lead = p[i++];
    if (lead < 0x80)
        return lead;
    const int extra = (lead & 0xE0) == 0xC0   ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    if (extra < 0)
        return QChar::ReplacementCharacter;
    char32_t code = lead & (0x7F >> (extra + 1));
    for (int k = 0; k < extra; ++k, ++i) {
        if (i >= bytes || (p[i] & 0xC0) != 0x80)
            return QChar::ReplacementCharacter;
        code = (code << 6) | (p[i] & 0x3F);
    }
    return code;
}
