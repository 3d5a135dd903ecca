#include "catalogue/export/sqlfile.h"

#include "common/codepage.h"
#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>

namespace {
const QByteArray Utf8Bom("\xEF\xBB\xBF");
}

QString DetectLineBreak(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n')
            return QStringLiteral("\n");
        if (bytes.at(i) == '\r')
            return i + 1 < bytes.size() && bytes.at(i + 1) == '\n' ? QStringLiteral("\r\n")
                                                                   : QStringLiteral("\r");
    }
    return QStringLiteral("\r\n");
}

SqlFileText ReadSqlFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ZelmoError(QStringLiteral("A fájl nem olvasható: %1\n%2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    SqlFileText result;
    result.lineBreak = DetectLineBreak(bytes);
    result.text = bytes.startsWith(Utf8Bom) ? QString::fromUtf8(bytes.mid(Utf8Bom.size()))
                                            : FromCp1250(bytes);
    result.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

void WriteSqlFile(const QString& path, const SqlFileText& file)
{
    QString text = file.text;
    text.replace(QLatin1Char('\n'), file.lineBreak);
    const QByteArray bytes = FitsCp1250(text) ? ToCp1250(text) : Utf8Bom + text.toUtf8();
    // Written beside the old file and put in its place whole: a failed write
    // keeps it. Unbuffered, so that a full disk shows in the write itself and
    // not in a flush inside the commit; never written over the old file where
    // no file can be made beside it.
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ZelmoError(QStringLiteral("A fájl nem hozható létre: %1\n%2")
                             .arg(shown, WriteFailureText(errno, out.errorString())));
    errno = 0;
    if (out.write(bytes) != bytes.size()) {
        const QString why = WriteFailureText(errno, out.errorString());
        out.cancelWriting();
        throw ZelmoError(QStringLiteral("A fájl nem írható: %1\n%2").arg(shown, why));
    }
    errno = 0;
    if (!out.commit())
        throw ZelmoError(QStringLiteral("A fájl nem írható: %1\n%2")
                             .arg(shown, WriteFailureText(errno, out.errorString())));
}
