#include "catalogue/export/sqlstatements.h"

#include "catalogue/data/store.h"

#include <QByteArray>

namespace {

// Skips white space, semicolons and comments from `i`; returns where something
// else begins, or the end. An unclosed block comment runs to the end.
qsizetype skipNothing(const QByteArray& s, qsizetype i)
{
    const qsizetype n = s.size();
    while (i < n) {
        const char c = s.at(i);
        if (c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '-' && i + 1 < n && s.at(i + 1) == '-') {
            while (i < n && s.at(i) != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && s.at(i + 1) == '*') {
            const qsizetype end = s.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

bool isEmptyPiece(const QByteArray& piece)
{
    return skipNothing(piece, 0) >= piece.size();
}

} // namespace

QList<QString> SplitSqlStatements(const QString& text, const StatementEnds& ends)
{
    QList<QString> statements;
    // A NUL would end the engine's view of the text early: it counts as a space.
    QByteArray utf8 = text.toUtf8();
    utf8.replace('\0', ' ');
    const auto take = [&](qsizetype from, qsizetype to) {
        const QByteArray piece = utf8.mid(from, to - from);
        if (!isEmptyPiece(piece))
            statements << QString::fromUtf8(piece).trimmed();
    };
    qsizetype start = 0;
    qsizetype semicolon = utf8.indexOf(';', start);
    while (semicolon >= 0) {
        // The engine's own tokenizer decides whether this semicolon ends the statement.
        const QByteArray candidate = utf8.mid(start, semicolon + 1 - start);
        if (ends(candidate)) {
            take(start, semicolon + 1);
            start = semicolon + 1;
        }
        semicolon = utf8.indexOf(';', semicolon + 1);
    }
    take(start, utf8.size());
    return statements;
}

QList<QString> SplitSqlStatements(const Store& store, const QString& text)
{
    return SplitSqlStatements(
        text, [&store](const QByteArray& utf8) { return store.isCompleteStatement(utf8); });
}

bool IsEmptySqlText(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    utf8.replace('\0', ' ');
    return isEmptyPiece(utf8);
}

bool IsSelectText(const QString& text)
{
    return text.trimmed().toUpper().startsWith(QLatin1String("SELECT"));
}
