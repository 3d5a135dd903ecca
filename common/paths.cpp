/*
 * Works out the program's folders once at start: RunStartupStep fills ProgramDir and AppDataDir
 * and picks the settings file that IniFileName returns for the rest of the run. The home is a
 * Zelmo folder under the generic data location, or the program folder when that location is empty
 * or cannot be created.
 */
#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ProgramDir;
QString AppDataDir;

namespace {
constexpr int CsidlCommonAppData = 35;
const QString HomeFolderName = QStringLiteral("Zelmo");
QString settingsFile;
} // namespace

QString IniFileName()
{
    return settingsFile;
}

QString GetProgramDir()
{
    QString dir;
    // applicationDirPath needs the application object; before it exists the folder comes from the
    // link to the running executable.
    if (QCoreApplication::instance()) {
        dir = QCoreApplication::applicationDirPath();
    } else {
        // Works before the application object exists as well.
        dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        dir = QFileInfo(dir).absolutePath();
    }
    // The size check keeps the root "/" whole while dropping a trailing slash anywhere else.
    if (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString GetSpecialFolder(int csidl)
{
    if (csidl == CsidlCommonAppData)
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return {};
}

QString GetCommonAppDataDir()
{
    return GetSpecialFolder(CsidlCommonAppData);
}

void RunStartupStep()
{
    RunStartupStep(GetProgramDir(), GetCommonAppDataDir());
}

void RunStartupStep(const QString& programDir, const QString& commonAppDataDir)
{
    ProgramDir = programDir;
    // An empty data location gives AppDataDir = ProgramDir; "/home/u/.local/share" gives
    // "/home/u/.local/share/Zelmo".
    AppDataDir = commonAppDataDir.isEmpty() ? ProgramDir
                                            : commonAppDataDir + QLatin1Char('/') + HomeFolderName;

    // An existing home is trusted as it is; only a fresh one gets its Temp folder.
    if (!QFileInfo(AppDataDir).isDir()) {
        // A home that cannot be created falls back to the program folder, and the Temp folder is
        // then made there.
        if (!QDir().mkpath(AppDataDir))
            AppDataDir = ProgramDir;
        QDir().mkpath(AppDataDir + QStringLiteral("/Temp")); // without it only the download fails
    }

    // The home settings file is Zelmo.ini inside AppDataDir, even when AppDataDir fell back to the
    // program folder.
    settingsFile = ChooseSettingsFile(ProgramDir, AppDataDir + QLatin1Char('/') + HomeFolderName +
                                                      QStringLiteral(".ini"));
}

QString ChooseSettingsFile(const QString& programDir, const QString& homeSettingsFile)
{
    const QString portable = FindFileNoCase(programDir, QStringLiteral("zelmo.ini"));
    return portable.isEmpty() ? homeSettingsFile : portable;
}

QString FindFileNoCase(const QString& dir, const QString& name)
{
    const QDir folder(dir);
    if (QFileInfo(folder.filePath(name)).isFile())
        return folder.filePath(name);
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files) {
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(file);
    }
    return {};
}

QString FindProgramFile(const QString& relativePath)
{
    return FindProgramFile(ProgramDir, relativePath);
}

QString FindProgramFile(const QString& programDir, const QString& relativePath)
{
    const QDir dir(programDir);
    for (const QString& candidate :
         {dir.filePath(relativePath),
          dir.filePath(QStringLiteral("../share/zelmo/") + relativePath)})
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    return QString();
}
