#pragma once

#include <QString>

// An SQL text file as the free SQL window keeps it: single-byte Windows-1250
// text, or UTF-8 with a byte-order mark when the text holds a character that
// Windows-1250 has not (so nothing typed is lost). Inside the program the
// lines are separated by "\n"; the file's own line breaks are kept.
struct SqlFileText
{
    QString text;                               // lines separated by "\n"
    QString lineBreak = QStringLiteral("\r\n"); // the file's: "\r\n", "\r" or "\n"
};

// The first line break of the bytes tells the file's style; none: CR LF.
QString DetectLineBreak(const QByteArray& bytes);

// Throws ZelmoError naming the file when it cannot be read or written.
SqlFileText ReadSqlFile(const QString& path);
void WriteSqlFile(const QString& path, const SqlFileText& file);
