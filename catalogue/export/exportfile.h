#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

class QIODevice;

// What the exports share: writing Windows-1250 text with CR LF line ends, and
// putting a file in place only when it has been written whole.

// Writes text into a device as Windows-1250 bytes, a buffer at a time. The
// exports write hundreds of thousands of values, so every character goes
// through a table instead of a converter call.
class Cp1250Writer
{
public:
    enum class Unmappable
    {
        QuestionMark,       // as every other text file of the program
        CharacterReference, // "&#337;": an HTML page keeps the character
    };

    Cp1250Writer(QIODevice& device, Unmappable unmappable);
    ~Cp1250Writer();
    Cp1250Writer(const Cp1250Writer&) = delete;
    Cp1250Writer& operator=(const Cp1250Writer&) = delete;

    void write(QStringView text);
    void write(QChar c) { write(QStringView(&c, 1)); }
    // UTF-8 text as the store keeps it, with `doubled` (an ASCII character, or
    // none) written twice wherever it stands.
    void writeUtf8(const char* text, qsizetype bytes, char doubled = 0);
    // A character below 128, which is the same byte in Windows-1250.
    void writeAscii(char c);
    // A whole number in decimal.
    void writeNumber(qlonglong value);
    // The text followed by CR LF.
    void writeLine(QStringView text);
    // Hands the buffer to the device. Throws ZelmoError when the device refuses it.
    void flush();
    // Characters the code page has no byte for, written as "?" or a reference so far.
    qsizetype replaced() const { return replaced_; }

private:
    // Room for `bytes` more at the end of the buffer, which is handed to the
    // device first when they would not fit; then the end of what was written.
    char* room(qsizetype bytes);
    void wrote(char* end);
    char* unmappable(char* out, char32_t code);

    QIODevice& device_;
    Unmappable unmappable_;
    std::vector<char> buffer_;
    qsizetype used_ = 0;
    qsizetype replaced_ = 0;
};

// Writes a file through `write` into a temporary file beside `path` and puts it
// in place of `path` once `write` has returned; when `write` throws or the file
// cannot be written, the temporary file is dropped, an existing file of that
// name stays as it was, and ZelmoError (or the exception of `write`) leaves.
// A relative path is taken from the working folder.
void SaveExportFile(const QString& path, const std::function<void(QIODevice&)>& write);
