// The settings file as any bytes: reading must give a value or the default,
// and a write over whatever the file holds must read back as written and
// leave the other entries as they were.
#include "fuzzsupport.h"

#include "common/errors.h"
#include "common/inifile.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniFile ini(fuzz::writeFile(QStringLiteral("zelmo.ini"), bytes));

    // Names the file may hold, and names taken from it.
    QStringList sections{QStringLiteral("Zelmo"), QStringLiteral("Beállítások")};
    QStringList keys{QStringLiteral("Mappa"), QStringLiteral("Ablak")};
    const QString text = QString::fromLatin1(bytes.left(64));
    for (const QString& part :
         text.split(QRegularExpression(QStringLiteral("[\\[\\]=\\r\\n]")), Qt::SkipEmptyParts)) {
        if (sections.size() < 4)
            sections << part.trimmed();
        else if (keys.size() < 4)
            keys << part.trimmed();
    }
    for (const QString& s : sections) {
        for (const QString& k : keys) {
            ini.readString(s, k, QString());
            ini.readInteger(s, k, -1);
            ini.readBool(s, k, true);
        }
    }

    // A value from the input's end, kept to one line.
    QString value = QString::fromUtf8(bytes.right(24));
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    try {
        const QString other = ini.readString(QStringLiteral("Zelmo"), QStringLiteral("Masik"),
                                             QStringLiteral("<nincs>"));
        ini.writeString(QStringLiteral("Zelmo"), QStringLiteral("Kulcs"), value);
        fuzz::check(ini.readString(QStringLiteral("Zelmo"), QStringLiteral("Kulcs"),
                                   QStringLiteral("<nincs>")) == value);
        fuzz::check(ini.readString(QStringLiteral("Zelmo"), QStringLiteral("Masik"),
                                   QStringLiteral("<nincs>")) == other);
        ini.writeInteger(QStringLiteral("Zelmo"), QStringLiteral("Masik"), -42);
        fuzz::check(ini.readInteger(QStringLiteral("Zelmo"), QStringLiteral("Masik"), 0) == -42);
        fuzz::check(ini.readString(QStringLiteral("Zelmo"), QStringLiteral("Kulcs"),
                                   QStringLiteral("<nincs>")) == value);
    } catch (const ZelmoError&) {
        std::abort(); // the folder is ours and writable
    }
    return 0;
}
