#include "catalogue/export/exportfile.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "common/text.h"

#include <QDir>
#include <QIODevice>
#include <QSaveFile>

#include <array>
#include <cerrno>
#include <charconv>

namespace {

constexpr qsizetype FlushAt = 64 * 1024;

// The Windows-1250 byte of every UTF-16 code unit from 0x80 on; 0 where
// there is none. Built from the code page's own
// decoder, and a byte counts only when its character encodes back to it, so
// the undefined positions of the code page are never produced.
const std::array<unsigned char, 65536>& byteTable()
{
    static const std::array<unsigned char, 65536> table = [] {
        std::array<unsigned char, 65536> t{};
        for (int b = 1; b < 256; ++b) {
            const QByteArray byte(1, char(b));
            const QString c = FromCp1250(byte);
            if (c.size() == 1 && FitsCp1250(c) && ToCp1250(c) == byte)
                t[c.at(0).unicode()] = static_cast<unsigned char>(b);
        }
        return t;
    }();
    return table;
}

} // namespace

Cp1250Writer::Cp1250Writer(QIODevice& device, Unmappable unmappable)
    : device_(device), unmappable_(unmappable)
{
    buffer_.resize(FlushAt + 4096);
}

Cp1250Writer::~Cp1250Writer() = default;

char* Cp1250Writer::room(qsizetype bytes)
{
    if (used_ + bytes > qsizetype(buffer_.size())) {
        flush();
        if (bytes > qsizetype(buffer_.size()))
            buffer_.resize(size_t(bytes));
    }
    return buffer_.data() + used_;
}

void Cp1250Writer::wrote(char* end)
{
    used_ = end - buffer_.data();
    if (used_ >= FlushAt)
        flush();
}

char* Cp1250Writer::unmappable(char* out, char32_t code)
{
    ++replaced_;
    if (unmappable_ != Unmappable::CharacterReference) {
        *out++ = '?';
        return out;
    }
    *out++ = '&';
    *out++ = '#';
    out = std::to_chars(out, out + 8, quint32(code)).ptr;
    *out++ = ';';
    return out;
}

void Cp1250Writer::write(QStringView text)
{
    const auto& table = byteTable();
    const qsizetype n = text.size();
    // A reference ("&#1114111;") is the longest a code unit can become.
    char* out = room(n * (unmappable_ == Unmappable::CharacterReference ? 10 : 1));
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            *out++ = char(u);
            continue;
        }
        const unsigned char b = table[u];
        if (b != 0) {
            *out++ = char(b);
            continue;
        }
        // One replacement per character, not per UTF-16 unit.
        char32_t code = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            code = QChar::surrogateToUcs4(u, text[i + 1].unicode());
            ++i;
        }
        out = unmappable(out, code);
    }
    wrote(out);
}

void Cp1250Writer::writeUtf8(const char* text, qsizetype bytes, char doubled)
{
    const auto& table = byteTable();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // Every byte at most doubled; a reference ("&#65533;" for a broken byte)
    // at most eight bytes a byte.
    char* out = room(bytes * (unmappable_ == Unmappable::CharacterReference ? 8 : 2));
    for (qsizetype i = 0; i < bytes;) {
        if (p[i] < 0x80) {
            *out++ = char(p[i]);
            if (doubled && p[i] == static_cast<unsigned char>(doubled))
                *out++ = doubled;
            ++i;
            continue;
        }
        const char32_t code = NextUtf8(p, bytes, i);
        const unsigned char b = code < 0x10000 ? table[code] : 0;
        if (b != 0)
            *out++ = char(b);
        else
            out = unmappable(out, code);
    }
    wrote(out);
}

void Cp1250Writer::writeAscii(char c)
{
    char* out = room(1);
    *out++ = c;
    wrote(out);
}

void Cp1250Writer::writeNumber(qlonglong value)
{
    char* out = room(24);
    wrote(std::to_chars(out, out + 24, value).ptr);
}

void Cp1250Writer::writeLine(QStringView text)
{
    write(text);
    char* out = room(2);
    *out++ = '\r';
    *out++ = '\n';
    wrote(out);
}

void Cp1250Writer::flush()
{
    if (used_ == 0)
        return;
    errno = 0;
    const qsizetype n = used_;
    used_ = 0;
    if (device_.write(buffer_.data(), n) != n)
        throw ZelmoError(QStringLiteral("Az írás nem sikerült: %1")
                             .arg(WriteFailureText(errno, device_.errorString())));
}

void SaveExportFile(const QString& path, const std::function<void(QIODevice&)>& write)
{
    if (path.trimmed().isEmpty())
        throw ZelmoError(QStringLiteral("Nincs filenév megadva."));
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    // Never fall back to writing over the old file where no temporary file can be made.
    file.setDirectWriteFallback(false);
    // Unbuffered: the writer buffers itself, and every refused write then
    // shows at once instead of in a flush that the commit might not report.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ZelmoError(QStringLiteral("A(z) %1 file nem hozható létre: %2")
                             .arg(shown, WriteFailureText(errno, file.errorString())));
    try {
        write(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    errno = 0;
    if (!file.commit())
        throw ZelmoError(QStringLiteral("A(z) %1 file nem írható: %2")
                             .arg(shown, WriteFailureText(errno, file.errorString())));
}
