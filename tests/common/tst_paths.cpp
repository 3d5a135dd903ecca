/*
 * Tests how start-up picks the program folder, the per-user data folder, its Temp subfolder and
 * the settings file. It also covers the case-blind file lookup and the search for program files
 * found beside the binary or installed apart from it. RunStartupStep takes the program folder and
 * the system data folder and sets the global ProgramDir and AppDataDir, which IniFileName then
 * builds on. Each test calls it anew after init has emptied the temporary tree.
 */
#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Creates an empty file, or truncates an existing one; opening it for writing is enough.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

class TestPaths : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void programDirKeepsCase();
    void specialFolders();
    void freshHomeGetsTemp();
    void existingHomeIsLeftAlone();
    void uncreatableHomeFallsBackToProgramDir();
    void noAppDataFolderUsesProgramDir();
    void portableSettingsFileIsChosenAtStart();
    void findFileNoCase();
    void programFilesBesideOrInstalled();

private:
    QTemporaryDir m_dir;
    QString m_programDir;
};

void TestPaths::init()
{
    QVERIFY(m_dir.isValid());
    // Mixed case on purpose: the program folder must be kept as it is spelt.
    m_programDir = m_dir.filePath(QStringLiteral("Program Files/ZelmoApp"));
    // Removes the whole temporary folder, the folder itself included, and mkpath builds it again
    // with only the program folder under it.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_programDir));
}

void TestPaths::programDirKeepsCase()
{
    const QString dir = GetProgramDir();
    // The path is used as Qt reports it: case unchanged and no trailing slash.
    QCOMPARE(dir, QCoreApplication::applicationDirPath());
    QVERIFY(!dir.endsWith(QLatin1Char('/')));
    QVERIFY(QFileInfo(dir).isDir());
}

void TestPaths::specialFolders()
{
    QCOMPARE(GetCommonAppDataDir(),
             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QVERIFY(!GetCommonAppDataDir().isEmpty());
    // GetSpecialFolder gives an empty string for 26.
    QCOMPARE(GetSpecialFolder(26), QString());
}

void TestPaths::freshHomeGetsTemp()
{
    const QString appData = m_dir.filePath(QStringLiteral("share/deep"));
    // Neither share nor share/deep exists yet, and start-up creates the Zelmo folder beneath them
    // along with Temp.
    RunStartupStep(m_programDir, appData);
    QCOMPARE(ProgramDir, m_programDir);
    QCOMPARE(AppDataDir, appData + QStringLiteral("/Zelmo"));
    QCOMPARE(IniFileName(), appData + QStringLiteral("/Zelmo/Zelmo.ini"));
    QVERIFY(QFileInfo(AppDataDir + QStringLiteral("/Temp")).isDir());
    QVERIFY(!QFile::exists(IniFileName())); // the settings file is left to the program
}

void TestPaths::existingHomeIsLeftAlone()
{
    const QString appData = m_dir.filePath(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(appData + QStringLiteral("/Zelmo")));
    RunStartupStep(m_programDir, appData);
    QCOMPARE(AppDataDir, appData + QStringLiteral("/Zelmo"));
    // When the Zelmo folder already exists, no Temp folder is made in it.
    QVERIFY(!QFile::exists(AppDataDir + QStringLiteral("/Temp")));
}

void TestPaths::uncreatableHomeFallsBackToProgramDir()
{
    // A plain file where the parent folder should be: no permission trick, so
    // this holds when the tests run as root too.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    touch(blocker);
    // blocker is a file, so making a folder under it fails and start-up falls back to the program
    // folder.
    RunStartupStep(m_programDir, blocker);
    QCOMPARE(AppDataDir, m_programDir);
    QCOMPARE(IniFileName(), m_programDir + QStringLiteral("/Zelmo.ini"));
    // After this fallback a Temp folder is made inside the program folder, unlike the
    // empty-argument case below.
    QVERIFY(QFileInfo(m_programDir + QStringLiteral("/Temp")).isDir());
}

void TestPaths::noAppDataFolderUsesProgramDir()
{
    RunStartupStep(m_programDir, QString());
    QCOMPARE(AppDataDir, m_programDir);
    QCOMPARE(IniFileName(), m_programDir + QStringLiteral("/Zelmo.ini"));
    QVERIFY(!QFile::exists(m_programDir + QStringLiteral("/Temp"))); // the folder already existed
}

void TestPaths::portableSettingsFileIsChosenAtStart()
{
    // Both programs take the file start-up chose; none picks its own later.
    touch(m_programDir + QStringLiteral("/ZELMO.INI"));
    RunStartupStep(m_programDir, m_dir.filePath(QStringLiteral("share")));
    // The file found keeps its upper-case spelling and is chosen over the data folder, even though
    // share could have been created.
    QCOMPARE(IniFileName(), m_programDir + QStringLiteral("/ZELMO.INI"));
}

void TestPaths::findFileNoCase()
{
    const QString dir = m_programDir;
    QCOMPARE(FindFileNoCase(dir, QStringLiteral("zelmo.ini")), QString());

    touch(dir + QStringLiteral("/ZELMO.INI"));
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/zelmo.INI.d")));
    QCOMPARE(FindFileNoCase(dir, QStringLiteral("zelmo.ini")), dir + QStringLiteral("/ZELMO.INI"));
    // With a single candidate file, any spelling of the name finds it.
    QCOMPARE(FindFileNoCase(dir, QStringLiteral("Zelmo.ini")), dir + QStringLiteral("/ZELMO.INI"));

    touch(dir + QStringLiteral("/Zelmo.ini"));
    // Once a file with the exact case asked for exists, it is preferred over the other spelling.
    QCOMPARE(FindFileNoCase(dir, QStringLiteral("Zelmo.ini")), dir + QStringLiteral("/Zelmo.ini"));

    // A folder of that name is not the settings file.
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/sub/Data.ini")));
    QCOMPARE(FindFileNoCase(dir + QStringLiteral("/sub"), QStringLiteral("data.ini")), QString());
    // A folder that does not exist gives an empty string rather than an error.
    QCOMPARE(FindFileNoCase(dir + QStringLiteral("/nincs"), QStringLiteral("zelmo.ini")),
             QString());
}

void TestPaths::programFilesBesideOrInstalled()
{
    QTemporaryDir tmp;
    const QString bin = tmp.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin + QStringLiteral("/Help"));
    QDir().mkpath(tmp.filePath(QStringLiteral("share/zelmo/Help")));
    touch(tmp.filePath(QStringLiteral("share/zelmo/Help/index.htm")));
    // With no file beside the binary, the installed copy under share/zelmo is found; an empty Help
    // folder beside bin does not count.
    QCOMPARE(FindProgramFile(bin, QStringLiteral("Help/index.htm")),
             tmp.filePath(QStringLiteral("share/zelmo/Help/index.htm")));
    touch(bin + QStringLiteral("/Help/index.htm"));
    // A file beside the binary wins over the installed copy.
    QCOMPARE(FindProgramFile(bin, QStringLiteral("Help/index.htm")),
             bin + QStringLiteral("/Help/index.htm"));
    QCOMPARE(FindProgramFile(bin, QStringLiteral("nincs.txt")), QString());
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
