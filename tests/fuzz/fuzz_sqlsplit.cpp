// An SQL text as any bytes: the splitter must end statements where SQLite
// does, keep them in the text's order and never hand out an empty one.
#include "fuzzsupport.h"

#include "catalogue/export/sqlstatements.h"

#include <sqlite3.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QString> statements = SplitSqlStatements(
        text, [](const QByteArray& utf8) { return sqlite3_complete(utf8.constData()) != 0; });
    // The splitter reads a NUL as a space (SQLite would stop at it); so do the checks.
    const QString seen = QString(text).replace(QChar(0), QLatin1Char(' '));
    qsizetype from = 0;
    for (const QString& s : statements) {
        fuzz::check(!s.trimmed().isEmpty());
        fuzz::check(!IsEmptySqlText(s));
        // Each piece stands in the text, after the one before it.
        const qsizetype at = seen.indexOf(s, from);
        fuzz::check(at >= 0);
        from = at + s.size();
    }
    if (IsEmptySqlText(text))
        fuzz::check(statements.isEmpty());
    // Every piece but the last ended where SQLite calls the statement complete;
    // the last is what remains (an unclosed quote may swallow its semicolons).
    for (qsizetype i = 0; i + 1 < statements.size(); ++i)
        fuzz::check(sqlite3_complete(statements.at(i).toUtf8().constData()) != 0);
    return 0;
}
