#include "common/application.h"
#include "common/paths.h"

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Every desktop icon must be installed as a PNG of each of these pixel sizes, and the compiled-in
// program icon must offer each of them too.
const QList<int> IconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// The [Desktop Entry] group of a desktop file as key/value pairs.
QMap<QString, QString> readDesktopEntry(const QString& path)
{
    // Keys of other groups are dropped; a repeated key keeps its last value, since QMap::insert
    // replaces.
    QMap<QString, QString> entry;
    QFile file(path);
    // An unreadable file gives an empty map, which desktopEntries reports as a failure.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Any group header resets inGroup, and only the exact [Desktop Entry] header sets it, so
        // keys of later groups such as desktop actions are not read.
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // eq > 0 drops lines without '=' (index -1) and lines starting with it (index 0);
        // localized keys keep their suffix, so "Name[hu]=..." is stored under "Name[hu]".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inGroup && eq > 0 && !line.startsWith(QLatin1Char('#')))
            entry.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return entry;
}

// The path is relative to the source tree compiled in as ZELMO_SOURCE_DIR; a missing file gives an
// empty string, so the contains checks on it then fail.
QString readSource(const QString& relativePath)
{
    QFile file(QStringLiteral(ZELMO_SOURCE_DIR "/") + relativePath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs a validator; its exit code and what it printed.
std::pair<int, QString> runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Validators print to both channels; merged, one read collects everything for the failure
    // message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Two minutes at most; a tool that hangs or never starts comes back as exit code -1.
    if (!process.waitForFinished(120000))
        return {-1, QStringLiteral("did not finish")};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

} // namespace

// m_prefix is the install prefix, removed with the test object after the last test.
class TestPackaging : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;

    // Maps a prefix-relative path such as "bin/Zelmo" to <prefix>/bin/Zelmo without checking that
    // it exists.
    QString installed(const QString& relativePath) const { return m_prefix.filePath(relativePath); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        // The same install step that cpack runs, into a prefix of our own.
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DESTDIR")); // would move the copy out of our prefix
        install.setProcessEnvironment(environment);
        // Runs the configured cmake's install step on the build directory; a five-minute timeout
        // or a nonzero exit fails the whole case, with the merged output as the message.
        install.start(QStringLiteral(ZELMO_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(ZELMO_BINARY_DIR),
                       QStringLiteral("--prefix"), m_prefix.path()});
        QVERIFY(install.waitForFinished(300000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    // Only the two programs and their files: nothing that the tests or the
    // benchmarks build, no libraries or headers.
    void installsOnlyThePrograms()
    {
        // entryList sorts by name, so the comparison is exact: any extra file in bin fails.
        QCOMPARE(QDir(installed(QStringLiteral("bin")))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("Zelmo"), QStringLiteral("Zelmo_Upd")}));
        for (const QString& program :
             {QStringLiteral("bin/Zelmo"), QStringLiteral("bin/Zelmo_Upd")})
            QVERIFY2(QFileInfo(installed(program)).isExecutable(), qPrintable(program));
        // The prefix top level must hold exactly these three entries.
        QCOMPARE(
            QDir(m_prefix.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList({QStringLiteral("bin"), QStringLiteral("lib"), QStringLiteral("share")}));
        // Besides them only the store's collation for other tools (lib/zelmo/zelmo_hu.so).
        QCOMPARE(QDir(installed(QStringLiteral("lib/zelmo")))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("zelmo_hu.so")});
        // lib holds nothing but the zelmo folder checked just above.
        QCOMPARE(QDir(installed(QStringLiteral("lib")))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("zelmo")});
        const QStringList shared = QDir(installed(QStringLiteral("share")))
                                       .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Each entry under share must be one of the allowed names; a missing one is not a failure
        // here.
        for (const QString& name : shared)
            QVERIFY2(QStringList({QStringLiteral("applications"), QStringLiteral("doc"),
                                  QStringLiteral("icons"), QStringLiteral("lintian"),
                                  QStringLiteral("man"), QStringLiteral("metainfo"),
                                  QStringLiteral("zelmo")})
                         .contains(name),
                     qPrintable(name));
    }

    // Every file the program ships (help pages, the information text) is found
    // by a program in <prefix>/bin, as the installed copy under share/zelmo.
    void programFilesFoundFromBin_data()
    {
        QTest::addColumn<QString>("relativePath");
        const QDir source(QStringLiteral(ZELMO_SOURCE_DIR "/share"));
        // One row per file anywhere under the source share folder, named by its path relative to
        // it.
        QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = source.relativeFilePath(it.next());
            QTest::newRow(qPrintable(relative)) << relative;
        }
        // Without a source share folder, a single empty row keeps the data table from being empty;
        // the test skips on it.
        if (!source.exists())
            QTest::newRow("none") << QString();
    }
    void programFilesFoundFromBin()
    {
        QFETCH(QString, relativePath);
        if (relativePath.isEmpty())
            QSKIP("the program ships no files of its own yet");
        const QString bin = installed(QStringLiteral("bin"));
        // Given only the bin folder, FindProgramFile must resolve the path to the copy under the
        // sibling share/zelmo.
        QCOMPARE(FindProgramFile(bin, relativePath),
                 installed(QStringLiteral("share/zelmo/") + relativePath));
    }

    void desktopEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("mainSource");
        // Each row: desktop file base name, installed program name, and main source relative to
        // the source tree.
        QTest::newRow("catalogue") << "zelmo"
                                   << "Zelmo"
                                   << "catalogue/main/main.cpp";
        QTest::newRow("maintenance") << "zelmo-upd"
                                     << "Zelmo_Upd"
                                     << "maintenance/main.cpp";
    }
    // The entry starts an installed program and names an installed icon; the
    // desktop ties a window to its entry by the desktop file name (Wayland) or
    // the window class, which Qt takes from the application name (X11), so both
    // must be what the program sets.
    void desktopEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, program);
        QFETCH(QString, mainSource);
        const QString file = installed(QStringLiteral("share/applications/%1.desktop").arg(entry));
        const QMap<QString, QString> keys = readDesktopEntry(file);
        QVERIFY2(!keys.isEmpty(), qPrintable(file));

        // Exec must be the bare program name, which must also be an executable in bin.
        QCOMPARE(keys.value(QStringLiteral("Exec")), program);
        QVERIFY(QFileInfo(installed(QStringLiteral("bin/") + program)).isExecutable());
        // The window class must equal the program name, the same value checked in
        // setApplicationName below.
        QCOMPARE(keys.value(QStringLiteral("StartupWMClass")), program);
        for (const QString& key : {QStringLiteral("Name"), QStringLiteral("Name[hu]"),
                                   QStringLiteral("Comment"), QStringLiteral("Comment[hu]")})
            QVERIFY2(!keys.value(key).isEmpty(), qPrintable(key));
        // A trailing ';' leaves an empty last element, which the contains checks ignore.
        const QStringList categories =
            keys.value(QStringLiteral("Categories")).split(QLatin1Char(';'));
        QVERIFY(categories.contains(QStringLiteral("Office")));
        QVERIFY(categories.contains(QStringLiteral("Database")));

        const QString source = readSource(mainSource);
        // These look for the literal call text in the main source, so a differently written call
        // with the same effect fails.
        QVERIFY(source.contains(
            QStringLiteral("setDesktopFileName(QStringLiteral(\"%1\"))").arg(entry)));
        QVERIFY(source.contains(
            QStringLiteral("setApplicationName(QStringLiteral(\"%1\"))").arg(program)));
        // The Icon key must be the name the program passes to ProgramIcon.
        QVERIFY(source.contains(QStringLiteral("ProgramIcon(QStringLiteral(\"%1\"))")
                                    .arg(keys.value(QStringLiteral("Icon")))));

        const QString icon = keys.value(QStringLiteral("Icon"));
        for (int size : IconSizes) {
            const QString png = installed(
                QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(icon));
            // For a missing PNG QImageReader gives an invalid size, so absence fails this
            // comparison as well as a wrong size.
            QCOMPARE(QImageReader(png).size(), QSize(size, size));
        }
        // Besides the PNGs a scalable SVG of the same name must be installed.
        QVERIFY(QFileInfo::exists(
            installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(icon))));
    }

    void catalogueTitleInMenu()
    {
        const auto keys =
            readDesktopEntry(installed(QStringLiteral("share/applications/zelmo.desktop")));
        // The exact Hungarian menu title, dash included.
        QCOMPARE(keys.value(QStringLiteral("Name[hu]")),
                 QStringLiteral("Zelmo – Videokazetta nyilvántartás"));
    }

    void validateDesktopEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("catalogue") << "zelmo";
        QTest::newRow("maintenance") << "zelmo-upd";
    }
    void validateDesktopEntries()
    {
        QFETCH(QString, entry);
        const QString tool =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (tool.isEmpty())
            QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");
        // The tool gets the installed desktop file as its only argument.
        const auto [code, output] =
            runTool(tool, {installed(QStringLiteral("share/applications/%1.desktop").arg(entry))});
        // Hints are printed too; errors and warnings both fail.
        QVERIFY2(code == 0 && !output.contains(QLatin1String("error:")) &&
                     !output.contains(QLatin1String("warning:")),
                 qPrintable(output));
    }

    void validateMetainfo()
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
        if (tool.isEmpty())
            QSKIP("appstreamcli is not installed (Debian package appstream)");
        const QString file =
            installed(QStringLiteral("share/metainfo/hu.zelmo.Zelmo.metainfo.xml"));
        QVERIFY(QFileInfo::exists(file));
        // --no-net keeps validation offline; only the exit code decides the result.
        const auto [code, output] =
            runTool(tool, {QStringLiteral("validate"), QStringLiteral("--pedantic"),
                           QStringLiteral("--no-net"), file});
        QVERIFY2(code == 0, qPrintable(output));
    }

    // What Debian asks of every package: the copyright file in the
    // machine-readable format, the changelog and a manual page for each program,
    // compressed without a name or a time stamp (gzip -9n).
    void debianDocuments()
    {
        QFile copyright(installed(QStringLiteral("share/doc/zelmo/copyright")));
        QVERIFY(copyright.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(copyright.readAll());
        // The first line must be exactly the machine-readable format header, with its newline.
        QVERIFY(text.startsWith(QStringLiteral(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
        // A "Files: *" stanza and at least one License field must follow.
        QVERIFY(text.contains(QStringLiteral("\nFiles: *\n")));
        QVERIFY(text.contains(QStringLiteral("\nLicense: ")));

        const QStringList compressed{QStringLiteral("share/doc/zelmo/changelog.gz"),
                                     QStringLiteral("share/man/man1/Zelmo.1.gz"),
                                     QStringLiteral("share/man/man1/Zelmo_Upd.1.gz")};
        for (const QString& name : compressed) {
            QFile f(installed(name));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
            // The first 10 bytes are the gzip header: magic 1f 8b, method 8 (deflate), flags, a
            // 4-byte time stamp, extra flags and system.
            const QByteArray head = f.read(10);
            QVERIFY2(head.size() == 10 && head.startsWith("\x1f\x8b\x08"), qPrintable(name));
            // Flag bit 0x08 marks a stored original file name.
            QCOMPARE(head.at(3) & 0x08, 0);                // no file name
            QCOMPARE(head.mid(4, 4), QByteArray(4, '\0')); // no time stamp
            // Extra flags 2 means the slowest, best compression, as gzip -9 writes.
            QCOMPARE(quint8(head.at(8)), quint8(2));       // best compression
        }

        const QString parse = QStandardPaths::findExecutable(QStringLiteral("dpkg-parsechangelog"));
        // When dpkg-parsechangelog is present, the changelog's newest entry must carry the project
        // version; "-l -" reads the text zcat pipes in, "-S Version" prints only that field.
        if (!parse.isEmpty()) {
            const auto [code, output] =
                runTool(QStringLiteral("sh"),
                        {QStringLiteral("-c"), QStringLiteral("zcat '%1' | '%2' -l - -S Version")
                                                   .arg(installed(compressed.first()), parse)});
            QVERIFY2(code == 0, qPrintable(output));
            QCOMPARE(output.trimmed(), QStringLiteral(ZELMO_PROJECT_VERSION));
        }
        // Skipping here still leaves the header and changelog checks above counted.
        const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
        if (man.isEmpty())
            QSKIP("man is not installed (Debian package man-db)");
        for (const QString& page : compressed.mid(1)) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // A fixed width and UTF-8 locale make the rendering reproducible; --warnings sends
            // formatter complaints to stderr, which must stay empty, and -l reads the argument as
            // a file, not a page name.
            environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
            environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
            process.setProcessEnvironment(environment);
            process.start(man, {QStringLiteral("--warnings"), QStringLiteral("-E"),
                                QStringLiteral("UTF-8"), QStringLiteral("-l"), installed(page)});
            QVERIFY(process.waitForFinished(60000));
            const QString warnings = QString::fromUtf8(process.readAllStandardError());
            const QString shown = QString::fromUtf8(process.readAllStandardOutput());
            QVERIFY2(process.exitCode() == 0 && warnings.isEmpty(), qPrintable(warnings));
            // The rendered page must contain the section heading NÉV, with its accented letter
            // intact.
            QVERIFY2(shown.contains(QStringLiteral("NÉV")), qPrintable(shown.left(200)));
        }
    }

    // The metainfo names what the package installs, and its newest release is
    // the version being built.
    void metainfoMatchesPackage()
    {
        QFile file(installed(QStringLiteral("share/metainfo/hu.zelmo.Zelmo.metainfo.xml")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList launchables, binaries, releases;
        // Only start elements matter; readElementText reads on through the matching end element.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // Release versions are gathered in document order, so the first is the topmost
            // release, which must be the version being built.
            if (xml.name() == QLatin1String("release"))
                releases << xml.attributes().value(QLatin1String("version")).toString();
            else if (xml.name() == QLatin1String("launchable"))
                launchables << xml.readElementText();
            else if (xml.name() == QLatin1String("binary"))
                binaries << xml.readElementText();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Exactly one launchable, the catalogue's desktop file, and that file must be installed.
        QCOMPARE(launchables, QStringList(QStringLiteral("zelmo.desktop")));
        QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/applications/zelmo.desktop"))));
        // Exactly these two binaries, in this order.
        QCOMPARE(binaries, QStringList({QStringLiteral("Zelmo"), QStringLiteral("Zelmo_Upd")}));
        QVERIFY(!releases.isEmpty());
        QCOMPARE(releases.first(), QStringLiteral(ZELMO_PROJECT_VERSION));
    }

    // Where the icon theme holds the installed icon, the program takes that one.
    void windowIconFromInstalledTheme()
    {
        // The theme lookup needs an index.theme, so the system's hicolor index is copied into the
        // prefix's icon folder.
        const QString index = QStringLiteral("/usr/share/icons/hicolor/index.theme");
        if (!QFileInfo::exists(index))
            QSKIP("no hicolor theme index (Debian package hicolor-icon-theme)");
        QVERIFY(QFile::copy(index, installed(QStringLiteral("share/icons/hicolor/index.theme"))));
        // Qt's icon theme settings are global; they are saved here and restored before any check,
        // since a failing check returns at once.
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString themeName = QIcon::themeName();
        QIcon::setThemeSearchPaths({installed(QStringLiteral("share/icons"))});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        const QIcon icon = ProgramIcon(QStringLiteral("zelmo"));
        const QString name = icon.name();
        const QList<QSize> sizes = icon.availableSizes();
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(themeName);
        // The theme name on the icon shows it came from the installed theme, with a 48x48 size
        // among its PNGs.
        QCOMPARE(name, QStringLiteral("zelmo"));
        QVERIFY(sizes.contains(QSize(48, 48)));
    }

    // Without the theme's copy (a program run from the build folder) the window
    // still has the icon, in every size, from the program itself.
    void windowIconCompiledIn()
    {
        // An empty folder as the only search path, so no theme can supply the icon.
        QTemporaryDir noThemes;
        const QStringList searchPaths = QIcon::themeSearchPaths();
        QIcon::setThemeSearchPaths({noThemes.path()});
        const QIcon icon = ProgramIcon(QStringLiteral("zelmo"));
        QIcon::setThemeSearchPaths(searchPaths);
        QVERIFY(!icon.isNull());
        for (int size : IconSizes)
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                     qPrintable(QString::number(size)));
        // An unknown name gives a null icon: the built-in fallback covers only the program's own
        // icons.
        QVERIFY(ProgramIcon(QStringLiteral("no-such-icon")).isNull());
    }
};

// QTEST_MAIN creates the application object that the icon and image tests need.
QTEST_MAIN(TestPackaging)
#include "tst_packaging.moc"
