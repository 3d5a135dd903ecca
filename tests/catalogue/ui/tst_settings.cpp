/*
 * Tests the settings layer through its free functions and the Settings object. ReadSettings fills
 * a TBeallRecord and WindowBounds from an INI path, falling back to defaults under the given home
 * folder. WriteSettings stores them in a fixed section order, encoded by ToCp1250 with CRLF line
 * ends, and keeps sections and comments it does not own. ChooseSettingsFile prefers an INI file in
 * the first folder over the second path, and CheckDataDir resets a data folder that is not usable.
 * Each file test works in its own QTemporaryDir, so no file carries over between tests or data
 * rows.
 */
#include "catalogue/ui/settings.h"
#include "common/codepage.h"
#include "common/inifile.h"
#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultsWhenNothingIsStored();
    void roundTripInOrder();
    void readsWithProfileSemantics();
    void portableFileTakesPrecedence_data();
    void portableFileTakesPrecedence();
    void missingDataFolderFallsBack_data();
    void missingDataFolderFallsBack();
    void folderOutsideTheCodePageComesBack();
    void settingsSignalOnlyRealChanges();
};

void TestSettings::settingsSignalOnlyRealChanges()
{
    // The record is given in field order: data folder, HTML folder, font size, full-screen flag,
    // the same order values() is compared in below.
    Settings settings({QStringLiteral("/adat"), QStringLiteral("/html"), 9, false});
    QSignalSpy changed(&settings, &Settings::changed);
    QSignalSpy font(&settings, &Settings::fontSizeChanged);
    // Both setters receive the values already held, so neither may emit a signal.
    settings.setFontSize(9);
    settings.setDataDir(QStringLiteral("/adat"));
    QCOMPARE(changed.count(), 0);
    settings.setHtmlDir(QStringLiteral("/mashol"));
    QCOMPARE(changed.count(), 1);
    // A change to the HTML folder raises changed but not fontSizeChanged.
    QCOMPARE(font.count(), 0);
    settings.setFontSize(10);
    QCOMPARE(font.count(), 1);
    // The signal's first argument carries the new size.
    QCOMPARE(font.at(0).at(0).toInt(), 10);
    QCOMPARE(settings.values(),
             (TBeallRecord{QStringLiteral("/adat"), QStringLiteral("/mashol"), 10, false}));
    // A size the file holds that is no size: windows take the default.
    settings.setFontSize(0);
    // fontSize() reports the stored 0 as it is, while windowFontSize() substitutes 9, the same
    // default ReadSettings uses when nothing is stored.
    QCOMPARE(settings.fontSize(), 0);
    QCOMPARE(settings.windowFontSize(), 9);
}

// Returns the file's raw bytes, or an empty array if it cannot be opened, so comparisons see the
// exact encoding and line ends.
static QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestSettings::defaultsWhenNothingIsStored()
{
    QTemporaryDir tmp;
    TBeallRecord s;
    // Non-default bounds show that ReadSettings overwrites them with its own defaults instead of
    // leaving them as they are.
    WindowBounds b{1, 2, 3, 4};
    ReadSettings(tmp.filePath(QStringLiteral("nincs.ini")), QStringLiteral("/home/z"), s, b);
    QCOMPARE(s.DataDir, QStringLiteral("/home/z/Data"));
    QCOMPARE(s.HtmlDir, QStringLiteral("/home/z/Html"));
    QCOMPARE(s.FontSize, 9);
    QCOMPARE(s.FullScreenStart, false);
    QCOMPARE(b.left, 10);
    QCOMPARE(b.top, 10);
    QCOMPARE(b.width, 790);
    QCOMPARE(b.height, 500);
    // Reading a settings file that is not there must not create it.
    QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("nincs.ini"))));
}

void TestSettings::roundTripInOrder()
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath(QStringLiteral("Zelmo.ini"));
    const TBeallRecord s{QStringLiteral("/adat/Kazetták"), QStringLiteral("/adat/html"), 14, true};
    WriteSettings(ini, s, {0, 0, 1024, 740});
    // The exact bytes fix the section order Database, Screen, Export, Font, the CRLF line ends,
    // FullScreen stored as 1, and the accented folder name passed through ToCp1250.
    QCOMPARE(readAll(ini),
             ToCp1250(QStringLiteral("[Database]\r\nPath=/adat/Kazetták\r\n"
                                     "[Screen]\r\nFullScreen=1\r\nLeft=0\r\nTop=0\r\nWidth=1024\r\n"
                                     "Height=740\r\n"
                                     "[Export]\r\nHtml=/adat/html\r\n"
                                     "[Font]\r\nSize=14\r\n")));
    TBeallRecord r;
    WindowBounds b;
    ReadSettings(ini, QStringLiteral("/x"), r, b);
    QCOMPARE(r.DataDir, s.DataDir);
    QCOMPARE(r.HtmlDir, s.HtmlDir);
    QCOMPARE(r.FontSize, 14);
    QCOMPARE(r.FullScreenStart, true);
    QCOMPARE(b.width, 1024);
    QCOMPARE(b.height, 740);

    // Writing again, even unchanged, keeps what others stored in the file.
    IniFile(ini).writeInteger(QStringLiteral("frm_Kazetta"), QStringLiteral("Left"), 33);
    // WriteSettings does not write frm_Kazetta itself, so the read must still find 33 rather than
    // the fallback 10.
    WriteSettings(ini, r, b);
    QCOMPARE(IniFile(ini).readInteger(QStringLiteral("frm_Kazetta"), QStringLiteral("Left"), 10),
             33);
}

void TestSettings::readsWithProfileSemantics()
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath(QStringLiteral("Zelmo.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A hand-written file with a leading comment, section and key names in other letter cases, a
    // width that is not a number, a size padded with spaces, and an extra section.
    f.write("; megjegyzes\r\n[DATABASE]\r\npath=/d\r\n[screen]\r\nFULLSCREEN=7\r\nWidth=szeles\r\n"
            "[Font]\r\nSize= 12 \r\n[Adatbazis]\r\nUtvonal=/regi\r\n");
    f.close();
    TBeallRecord s;
    WindowBounds b;
    ReadSettings(ini, QStringLiteral("/h"), s, b);
    QCOMPARE(s.DataDir, QStringLiteral("/d"));
    QCOMPARE(s.FullScreenStart, true); // any integer but 0
    QCOMPARE(b.width, 790);            // not a number: the default
    // The spaces around 12 do not stop it from being read as a number.
    QCOMPARE(s.FontSize, 12);
    WriteSettings(ini, s, b);
    const QByteArray after = readAll(ini);
    // After rewriting, the comment line and the existing [DATABASE] header stay at the top with
    // their original spelling.
    QVERIFY(after.startsWith("; megjegyzes\r\n[DATABASE]\r\n"));
    QVERIFY(after.contains("[Adatbazis]\r\nUtvonal=/regi\r\n"));
}

void TestSettings::portableFileTakesPrecedence_data()
{
    QTest::addColumn<QString>("portableName");
    // An empty name means no file is created in the first folder.
    QTest::newRow("none") << QString();
    QTest::newRow("lower case") << "zelmo.ini";
    QTest::newRow("capitalised") << "Zelmo.ini";
    QTest::newRow("upper case") << "ZELMO.INI";
}

void TestSettings::portableFileTakesPrecedence()
{
    QFETCH(QString, portableName);
    QTemporaryDir tmp;
    const QString home = tmp.filePath(QStringLiteral("home/Zelmo.ini"));
    if (!portableName.isEmpty()) {
        QFile f(tmp.filePath(portableName));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // If the first folder holds the name in any letter case, that file is returned with its own
    // spelling; otherwise the home path is returned, even though it does not exist.
    const QString chosen = ChooseSettingsFile(tmp.path(), home);
    QCOMPARE(chosen, portableName.isEmpty() ? home : tmp.filePath(portableName));
}

void TestSettings::missingDataFolderFallsBack_data()
{
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<bool>("kept");
    // EXISTING and FILE are markers, which the test replaces with a real folder and a real file
    // inside the temporary folder.
    QTest::newRow("existing folder") << "EXISTING" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("missing folder") << "/nincs/ilyen/mappa" << false;
    QTest::newRow("a file, not a folder") << "FILE" << false;
}

void TestSettings::missingDataFolderFallsBack()
{
    QFETCH(QString, dataDir);
    QFETCH(bool, kept);
    QTemporaryDir tmp;
    if (dataDir == QLatin1String("EXISTING"))
        dataDir = tmp.path();
    if (dataDir == QLatin1String("FILE")) {
        dataDir = tmp.filePath(QStringLiteral("fajl"));
        QFile f(dataDir);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    TBeallRecord s;
    s.DataDir = dataDir;
    CheckDataDir(s, QStringLiteral("/home/z"));
    // Any rejected value is replaced by Data under the given home folder, the same default
    // ReadSettings uses.
    QCOMPARE(s.DataDir, kept ? dataDir : QStringLiteral("/home/z/Data"));
}

void TestSettings::folderOutsideTheCodePageComesBack()
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath(QStringLiteral("Zelmo.ini"));
    // The folder name includes ideographs, which CP1250 cannot encode, yet it must come back
    // unchanged after a write and a read.
    TBeallRecord s{QStringLiteral("/adat/映画 Ωmega"), QStringLiteral("/adat/html"), 9, false};
    WriteSettings(ini, s, {});
    TBeallRecord r;
    WindowBounds b;
    ReadSettings(ini, QStringLiteral("/x"), r, b);
    QCOMPARE(r.DataDir, s.DataDir);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
