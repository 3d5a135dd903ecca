/*
 * Tests the settings file reader and writer against a fixture in Windows-1250 with CRLF line ends,
 * comments, blank lines and an unknown key. Each test starts after init has removed the file, then
 * writes bytes, calls IniFile and compares either the values read or the exact bytes written back.
 * Comparing exact bytes shows that a write changes only the lines it must. Later tests cover the
 * switch to UTF-8 for characters the code page lacks, values that need protecting, folder
 * creation, error messages, replacing the whole file, and the form position helpers built on the
 * same file.
 */
#include "common/errors.h"
#include "common/formpos.h"
#include "common/inifile.h"
#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// QVERIFY here returns only from this helper on failure; the calling test goes on, though the
// failure is still recorded.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file as a user or an older version may have left it, in Windows-1250.
const QByteArray Fixture = "; Zelmo settings\r\n"
                           "[Database]\r\n"
                           "Path=/home/kov\xE1"
                           "cs/Data\r\n"
                           "Unknown = kept\r\n"
                           "\r\n"
                           "; font comment\r\n"
                           "[Font]\r\n"
                           "Size=12\r\n"
                           "Quoted=\"  spaced  \"\r\n"
                           "Bad=abc\r\n"
                           "Signed= -7 \r\n"
                           "\r\n"
                           "[Screen]\r\n"
                           "FullScreen=2\r\n";

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void readsFixture_data();
    void readsFixture();
    void readIntegerAndBool_data();
    void readIntegerAndBool();
    void missingFileGivesDefaults();
    void replacingKeepsEverythingElse();
    void newKeyGoesAfterLastKeyOfSection();
    void newSectionAtEnd();
    void writesWindows1250();
    void characterOutsideCodePageRoundTrips();
    void valuesThatReadingWouldAlterRoundTrip_data();
    void valuesThatReadingWouldAlterRoundTrip();
    void createsMissingParentFolder();
    void unwritableFileRaisesNamingTheFile();
    void twoObjectsDoNotUndoEachOther();
    void writeReplacesTheFileWhole();
    void formPositions();

private:
    // One folder serves the whole test object; init clears only the settings file between tests,
    // not the folder.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestIniFile::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("Zelmo.ini"));
    // Each test starts with no settings file, so one test's writes never reach the next.
    QFile::remove(m_path);
}

void TestIniFile::readsFixture_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // The rows cover case-blind section and key names, trimmed spaces around '=', and outer quotes
    // stripped with the inner spaces kept. They also cover the default returned for a missing key,
    // for a key found only in another section, and for an absent section.
    QTest::newRow("plain") << "Database"
                           << "Path"
                           << "/home/kovács/Data";
    QTest::newRow("any case") << "dataBASE"
                              << "PATH"
                              << "/home/kovács/Data";
    QTest::newRow("spaces around =") << "Database"
                                     << "unknown"
                                     << "kept";
    QTest::newRow("quotes stripped") << "Font"
                                     << "Quoted"
                                     << "  spaced  ";
    QTest::newRow("missing key") << "Font"
                                 << "Name"
                                 << "default";
    QTest::newRow("key of other section") << "Font"
                                          << "Path"
                                          << "default";
    QTest::newRow("missing section") << "Export"
                                     << "Html"
                                     << "default";
}

void TestIniFile::readsFixture()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    writeBytes(m_path, Fixture);
    // A fresh IniFile for each row reads the file exactly as it was just written.
    QCOMPARE(IniFile(m_path).readString(section, key, QStringLiteral("default")), expected);
}

void TestIniFile::readIntegerAndBool_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean");
    // 99 and false are the defaults passed in readIntegerAndBool, so a row expecting them means
    // the value was rejected. The boolean follows the integer: any non-zero number is true, and
    // text that is not a number gives the default.
    QTest::newRow("number") << "Font"
                            << "Size" << 12 << true;
    QTest::newRow("signed, padded") << "Font"
                                    << "Signed" << -7 << true;
    QTest::newRow("not a number") << "Font"
                                  << "Bad" << 99 << false;
    QTest::newRow("text value") << "Database"
                                << "Path" << 99 << false;
    QTest::newRow("missing") << "Font"
                             << "Nothing" << 99 << false;
    QTest::newRow("any non-zero is true") << "Screen"
                                          << "FullScreen" << 2 << true;
}

void TestIniFile::readIntegerAndBool()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    writeBytes(m_path, Fixture);
    const IniFile ini(m_path);
    // For "Signed= -7 " the padding is trimmed and the sign kept, giving -7.
    QCOMPARE(ini.readInteger(section, key, 99), integer);
    QCOMPARE(ini.readBool(section, key, false), boolean);
}

void TestIniFile::missingFileGivesDefaults()
{
    const IniFile ini(m_dir.filePath(QStringLiteral("nincs/ilyen.ini")));
    QCOMPARE(
        ini.readString(QStringLiteral("Database"), QStringLiteral("Path"), QStringLiteral("d")),
        QStringLiteral("d"));
    QCOMPARE(ini.readInteger(QStringLiteral("Font"), QStringLiteral("Size"), 9), 9);
    QCOMPARE(ini.readBool(QStringLiteral("Screen"), QStringLiteral("FullScreen"), true), true);
}

void TestIniFile::replacingKeepsEverythingElse()
{
    writeBytes(m_path, Fixture);
    // The section and key are written in a different case from the file's, yet they hit the
    // existing line. Every other byte, comments and CRLF included, must come back unchanged.
    IniFile(m_path).writeInteger(QStringLiteral("FONT"), QStringLiteral("size"), 14);
    QByteArray expected = Fixture;
    expected.replace("Size=12\r\n", "Size=14\r\n"); // the key keeps its spelling
    QCOMPARE(readBytes(m_path), expected);
}

void TestIniFile::newKeyGoesAfterLastKeyOfSection()
{
    writeBytes(m_path, Fixture);
    IniFile(m_path).writeString(QStringLiteral("Database"), QStringLiteral("Backup"),
                                QStringLiteral("x"));
    QByteArray expected = Fixture;
    // Backup lands right after Unknown, the last key of Database, and so ahead of the blank line
    // and comment that follow it.
    expected.replace("Unknown = kept\r\n", "Unknown = kept\r\nBackup=x\r\n");
    QCOMPARE(readBytes(m_path), expected);

    // A section without keys takes the new key right under its header.
    writeBytes(m_path, "[Empty]\r\n\r\n[Other]\r\na=1\r\n");
    IniFile(m_path).writeBool(QStringLiteral("Empty"), QStringLiteral("On"), true);
    // The blank line that ended the section stays below the new key, and true is written as 1.
    QCOMPARE(readBytes(m_path), QByteArray("[Empty]\r\nOn=1\r\n\r\n[Other]\r\na=1\r\n"));
}

void TestIniFile::newSectionAtEnd()
{
    writeBytes(m_path, Fixture);
    IniFile ini(m_path);
    ini.writeString(QStringLiteral("Export"), QStringLiteral("Html"), QStringLiteral("/h"));
    // Both writes share one object, and the second finds the section the first just appended, so
    // there is only one Export header. false is written as 0.
    ini.writeBool(QStringLiteral("Export"), QStringLiteral("Open"), false);
    QCOMPARE(readBytes(m_path), Fixture + "[Export]\r\nHtml=/h\r\nOpen=0\r\n");
}

void TestIniFile::writesWindows1250()
{
    IniFile ini(m_path);
    ini.writeString(QStringLiteral("Database"), QStringLiteral("Owner"),
                    QStringLiteral("Kovács Éva"));
    // The bytes are checked exactly: a new file starts straight with the section header, uses
    // CRLF, and stores each accented letter as one byte. Reading decodes them back.
    QCOMPARE(readBytes(m_path), QByteArray("[Database]\r\nOwner=Kov\xE1"
                                           "cs \xC9va\r\n"));
    QCOMPARE(ini.readString(QStringLiteral("Database"), QStringLiteral("Owner"), QString()),
             QStringLiteral("Kovács Éva"));
}

void TestIniFile::characterOutsideCodePageRoundTrips()
{
    writeBytes(m_path, Fixture);
    const QString folder = QStringLiteral("/tmp/日本");
    IniFile(m_path).writeString(QStringLiteral("Export"), QStringLiteral("Html"), folder);

    const QByteArray bytes = readBytes(m_path);
    // A character Windows-1250 cannot hold makes the writer save the whole file as UTF-8, and this
    // leading marker shows it did.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const IniFile ini(m_path);
    QCOMPARE(ini.readString(QStringLiteral("Export"), QStringLiteral("Html"), QString()), folder);
    // The rest of the file, once Windows-1250, must read the same from UTF-8.
    QCOMPARE(ini.readString(QStringLiteral("Database"), QStringLiteral("Path"), QString()),
             QStringLiteral("/home/kovács/Data"));

    // Once the odd character is gone the file goes back to Windows-1250.
    IniFile(m_path).writeString(QStringLiteral("Export"), QStringLiteral("Html"),
                                QStringLiteral("/h"));
    // Back in Windows-1250, the file equals the fixture plus the new section byte for byte, so the
    // text that went through UTF-8 lost nothing.
    QCOMPARE(readBytes(m_path), Fixture + "[Export]\r\nHtml=/h\r\n");
}

void TestIniFile::valuesThatReadingWouldAlterRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    // Each row could be altered by the reading rules if written bare, for example by trimming
    // padding or stripping quotes. Writing and then reading must give it back exactly, and the
    // empty value must read as empty rather than as the default.
    QTest::newRow("empty") << "";
    QTest::newRow("trailing space") << "/home/a/Film ";
    QTest::newRow("leading space") << " x";
    QTest::newRow("quoted") << "\"idézet\"";
    QTest::newRow("equals and semicolon") << "a=b;c";
}

void TestIniFile::valuesThatReadingWouldAlterRoundTrip()
{
    QFETCH(QString, value);
    // The file does not exist yet; the first write creates it.
    IniFile ini(m_path);
    ini.writeString(QStringLiteral("S"), QStringLiteral("K"), value);
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("default")),
             value);
}

void TestIniFile::createsMissingParentFolder()
{
    const QString path = m_dir.filePath(QStringLiteral("uj/mappa/Zelmo.ini"));
    // Neither uj nor uj/mappa exists, and the write must create both before saving.
    IniFile(path).writeInteger(QStringLiteral("Font"), QStringLiteral("Size"), 10);
    QCOMPARE(IniFile(path).readInteger(QStringLiteral("Font"), QStringLiteral("Size"), 0), 10);
}

void TestIniFile::unwritableFileRaisesNamingTheFile()
{
    // Tests may run as root, so no permission bits: the parent is a plain file.
    writeBytes(m_dir.filePath(QStringLiteral("plain")), "x");
    const QString path = m_dir.filePath(QStringLiteral("plain/Zelmo.ini"));
    try {
        // Creating the folder fails because its parent is a file, so the write must throw
        // ZelmoError instead of returning.
        IniFile(path).writeInteger(QStringLiteral("Font"), QStringLiteral("Size"), 10);
        QFAIL("no error raised");
    } catch (const ZelmoError& error) {
        // The message must contain the full path so the user can tell which file could not be
        // saved.
        QVERIFY2(error.message().contains(path), qPrintable(error.message()));
    }
}

void TestIniFile::twoObjectsDoNotUndoEachOther()
{
    // Two objects share one file. If either kept its own copy and wrote it back whole, first's
    // second write would drop B, or second's write would drop A's x. The expected bytes show that
    // each write starts from the file as it is on disk.
    IniFile first(m_path);
    IniFile second(m_path);
    first.writeInteger(QStringLiteral("A"), QStringLiteral("x"), 1);
    second.writeInteger(QStringLiteral("B"), QStringLiteral("y"), 2);
    first.writeInteger(QStringLiteral("A"), QStringLiteral("z"), 3);
    QCOMPARE(readBytes(m_path), QByteArray("[A]\r\nx=1\r\nz=3\r\n[B]\r\ny=2\r\n"));
}

// The new text goes into a file of its own that takes the old one's place:
// a second name of the old file still shows the old text, and nothing is left
// beside it. Rewritten in place, a full disk would cut the user's paths short.
void TestIniFile::writeReplacesTheFileWhole()
{
    IniFile(m_path).writeString(QStringLiteral("Database"), QStringLiteral("Path"),
                                QStringLiteral("/home/user/my catalogue"));
    const QByteArray before = readBytes(m_path);
    const QString second = m_dir.filePath(QStringLiteral("second-name.ini"));
    QFile::remove(second);
    // A hard link gives the file a second name, which keeps the old text only if the write puts a
    // new file in place instead of overwriting the old contents.
    QCOMPARE(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(second).constData()),
             0);
    // The listing is taken after linking, so the later comparison shows the write left no extra
    // file behind. Hidden is included so that dot files count too.
    const QStringList files = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    IniFile(m_path).writeString(QStringLiteral("Database"), QStringLiteral("Path"),
                                QStringLiteral("/x"));
    QCOMPARE(readBytes(second), before);
    QCOMPARE(
        IniFile(m_path).readString(QStringLiteral("Database"), QStringLiteral("Path"), QString()),
        QStringLiteral("/x"));
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), files);
    QFile::remove(second);
}

void TestIniFile::formPositions()
{
    // RunStartupStep decides where the settings file lives, IniFileName gives that path, and the
    // form helpers read and write it.
    RunStartupStep(m_dir.filePath(QStringLiteral("prog")),
                   m_dir.filePath(QStringLiteral("common")));
    const QString path = IniFileName();
    int left = -1, top = -1, width = 420, height = 300;
    // Nothing is stored yet, so left and top come back as 10 while width and height keep the
    // caller's values.
    LoadFormBounds(QStringLiteral("frm_SQL"), left, top, width, height);
    QCOMPARE(QList<int>({left, top, width, height}), QList<int>({10, 10, 420, 300}));

    SaveFormBounds(QStringLiteral("frm_SQL"), 5, -20, 640, 480);
    SaveFormPos(QStringLiteral("frm_Kazetta"), 100, 200);
    // Each form gets a section named after it, and SaveFormPos writes only Left and Top. A
    // negative Top is stored as it is.
    QCOMPARE(readBytes(path),
             QByteArray("[frm_SQL]\r\nLeft=5\r\nTop=-20\r\nWidth=640\r\nHeight=480\r\n"
                        "[frm_Kazetta]\r\nLeft=100\r\nTop=200\r\n"));

    // Form names match without regard to case, so frm_sql finds frm_SQL.
    LoadFormBounds(QStringLiteral("frm_sql"), left, top, width, height);
    QCOMPARE(QList<int>({left, top, width, height}), QList<int>({5, -20, 640, 480}));
    LoadFormPos(QStringLiteral("frm_Kazetta"), left, top);
    QCOMPARE(QList<int>({left, top}), QList<int>({100, 200}));
    // An unknown form gives the position 10, 10 again, as before anything was saved.
    LoadFormPos(QStringLiteral("frm_Nevjegy"), left, top);
    QCOMPARE(QList<int>({left, top}), QList<int>({10, 10}));

    // A window whose size was never stored keeps its own, even if its position was.
    width = 333;
    height = 222;
    LoadFormBounds(QStringLiteral("frm_Kazetta"), left, top, width, height);
    QCOMPARE(QList<int>({left, top, width, height}), QList<int>({100, 200, 333, 222}));
}

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
