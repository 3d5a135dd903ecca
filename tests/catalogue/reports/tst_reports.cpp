/*
 * Tests the cassette list, grouped list, grid print and hand-built band reports by writing each as
 * a PDF into a temporary directory and reading it back with poppler's pdftotext and pdfinfo. The
 * checks compare texts, their order, page counts and word positions in millimetres. initTestCase
 * fills one shared database with three cassettes and four recordings that most tests read.
 * Printer, message-box and PDF-filename handlers that a test installs are reset in cleanup after
 * every test. Two tests skip the PDF: they paint single bands onto 600 dpi images and measure
 * which pixel rows hold ink.
 */
#include "catalogue/data/database.h"
#include "catalogue/data/datasetmodel.h"
#include "catalogue/data/query.h"
#include "catalogue/data/table.h"
#include "catalogue/reports/bandreport.h"
#include "catalogue/reports/gridprint.h"
#include "catalogue/reports/listreports.h"
#include "catalogue/reports/reportoutput.h"
#include "catalogue/ui/printers.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"
#include "common/messages.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The reports written as PDF and read back with poppler's pdftotext, an
// independent reader: the texts, their order and their places on the page.
class TestReports : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls initTestCase before the first test and cleanupTestCase after the last; cleanup
    // runs after each test, including ones that fail.
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void cassetteWithoutRecordingsPrintsHeaderAndStaticLabels();
    void noCassetteGivesHeadersAndFootersOnly();
    void groupedListOrdersByGroupNameCassetteAndTrack();
    void groupedListsOfTypeAndGenre_data();
    void groupedListsOfTypeAndGenre();
    void timeFormats();
    void hungarianLettersSurvive();
    void elementsStandWhereTheyBelong_data();
    void elementsStandWhereTheyBelong();

    void columnPlaces_data();
    void columnPlaces();
    void gridColumnsLandOnThePage();
    void recordingPrintOfAnEmptyCassette();
    void gridPrintLeavesTheCurrentRow();

    void bandThatDoesNotFitMovesWhole();
    void progressAndCancel();
    void stretchingPerformersMakeTheBandTaller();

    void listPrintWithoutPrinterOffersPdf_data();
    void listPrintWithoutPrinterOffersPdf();
    void pdfEntryWritesTheChosenFile();
    void exportChoiceOpensTheDelimitedExport();
    void previewShowsFirstPagesThenAll();

    void pdfTextLayerIsPlainAndNamed();
    void groupedListSaysItsGrouping_data();
    void groupedListSaysItsGrouping();
    void accentsOfCapitalsAreDrawnWhole_data();
    void accentsOfCapitalsAreDrawnWhole();
    void wrappedLinesDoNotCrowd();

private:
    // Default-constructed settings, passed to the PrintSimpleList, PrintGroupedList and
    // PrintDetailedList entry points.
    Settings settings_;
    // Only joins the name onto the temporary directory, so each test or data row uses its own file
    // name to avoid reading another test's PDF.
    QString pdfPath(const QString& name) const { return tmp_.filePath(name); }
    QString render(TqrListReport& report, const QString& name);

    // Holds every PDF written, the database directory and the two startup paths; QTemporaryDir
    // removes it when the test object is destroyed.
    QTemporaryDir tmp_;
    // Opened in initTestCase and closed in cleanupTestCase; shared by all tests, so rows a test
    // inserts stay visible to later tests unless that test deletes them.
    Database db_;
};

namespace {

// Waits up to 60 s; on timeout or a nonzero exit it only logs stderr, so callers get whatever
// stdout was read, possibly empty, and the failure shows up as a failed comparison.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page 0 means the whole document; a positive page is 1-based and limits output to that one page
// through -f and -l.
QString pdfText(const QString& path, int page = 0)
{
    // -layout keeps words of one printed line on one text line, which the line-based regexes in
    // the tests rely on.
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    // "-" sends the text to standard output instead of a file.
    return run(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
}

// Returns -1 when pdfinfo prints no "Pages:" line, for example when it failed, so a comparison
// with any real page count fails.
int pdfPages(const QString& path)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(run(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Each word's left edge in millimetres from the paper's left edge.
QMultiHash<QString, double> wordLefts(const QString& path)
{
    // -bbox makes pdftotext emit HTML with each word's bounding box in PDF points.
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QMultiHash<QString, double> lefts;
    // Captures only xMin and the word text; static so the pattern is compiled once for all calls.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Points to millimetres: 72 points per inch and 25.4 mm per inch, so xMin 28.35 gives 10.0
        // mm. A word printed several times keeps one value per occurrence.
        lefts.insert(m.captured(2), m.captured(1).toDouble() * 25.4 / 72.0);
    }
    return lefts;
}

// A band of the elements over one row whose field "t" holds `text`,
// painted alone on an image of 600 dots per inch.
QImage paintBand(Database& db, const QList<report::Element>& elements, double height,
                 const QString& text)
{
    // Binding :t gives exactly one row with a column named t, which the elements' data fields
    // read.
    Query row(db, QStringLiteral("SELECT :t AS t"));
    row.setParam(QStringLiteral("t"), text);
    row.open();
    report::Definition d;
    d.detail.height = height;
    d.detail.elements = elements;
    report::Layout layout(d, row);
    layout.layOutAll();
    // 600 dots per inch is 600 / 0.0254 ≈ 23622 dots per metre; it is set on the image so its
    // reported resolution matches the pixel sizes chosen below.
    const int dpm = int(std::lround(600 / 0.0254));
    // 100 mm wide and the band height plus 2 mm tall: a 10 mm band gives int(12 * 600 / 25.4) =
    // 283 pixel rows.
    QImage image(int(100 * 600 / 25.4), int((height + 2) * 600 / 25.4), QImage::Format_RGB32);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Antialiasing leaves grey fringes; inkRows counts only pixels darker than grey level 128, so
    // faint edges do not shift the measured rows.
    painter.setRenderHint(QPainter::Antialiasing);
    // Page 0 is the only page a single row of a short band can produce.
    report::Painter(layout).paintPage(painter, 0);
    painter.end();
    row.close();
    return image;
}

// The rows of an image that hold ink (dark pixels).
QList<bool> inkRows(const QImage& image)
{
    // One flag per pixel row, false until a dark pixel is seen.
    QList<bool> rows(image.height(), false);
    for (int y = 0; y < image.height(); ++y) {
        // Reading a scan line as QRgb values relies on the 32-bit RGB32 format that paintBand
        // creates.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Stops scanning a row at its first dark pixel.
        for (int x = 0; x < image.width() && !rows[y]; ++x)
            rows[y] = qGray(line[x]) < 128;
    }
    return rows;
}

int firstInkRow(const QImage& image)
{
    // -1 when no row holds ink.
    return int(inkRows(image).indexOf(true));
}

// QString::count counts possibly overlapping, case-sensitive occurrences.
int count(const QString& text, const QString& what)
{
    return int(text.count(what));
}

} // namespace

void TestReports::initTestCase()
{
    // Fonts are registered before any report is laid out, so text is measured with them.
    RegisterPlatformFonts();
    // The startup step is given a program and a home path inside the temporary directory.
    RunStartupStep(tmp_.filePath(QStringLiteral("prog")), tmp_.filePath(QStringLiteral("home")));
    // Without pdftotext every text check would compare empty output, so the suite stops here.
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty());
    // Cassette 3 has lengths 120 and 120 and no recordings; recording 2 of cassette 2 has no
    // performers or director, and only the first recording has a date.
    db_.open(tmp_.filePath(QStringLiteral("Data")));
    // Cassette 1 and 2 share the quality "kiváló"; "jó" is two qualities of
    // the same name; cassette 3 has no recordings.
    db_.exec(
        QStringLiteral("INSERT INTO tipus (az, nev) VALUES (1,'VHS'), (2,'S-VHS');"
                       "INSERT INTO mufaj (az, nev) VALUES (1,'Dráma'), (2,'Vígjáték');"
                       "INSERT INTO minoseg (az, nev) VALUES (1,'jó'), (2,'jó'), (3,'kiváló');"
                       "INSERT INTO vk (vk, azonosito, hossz, szabad, tipus) VALUES "
                       "(1,'00001',180,60,1), (2,'00002',240,140,2),"
                       " (3,'00003',120,120,1);"
                       "INSERT INTO felvetel (vk, felvetel, cim, hossz, mufaj, minoseg, szereplok, "
                       "rendezte, datum,"
                       " szamlalo_tol, szamlalo_ig) VALUES"
                       " (1,1,'Őszi fűzfák',60,1,3,'Kovács Béla, Nagy "
                       "Éva','Fábri','2026-01-05','00:00:00','01:00:00'),"
                       " (1,2,'Ábel',60,2,1,'Nagy Éva','Bacsó',NULL,'01:00:00','02:00:00'),"
                       " (2,1,'Zebra',40,1,2,'Őrsi Ödön','Fűzy Ünige',NULL,'00:00:00','00:40:00'),"
                       " (2,2,'Ürge',60,2,3,NULL,NULL,NULL,'00:40:00','01:40:00');"));
}

void TestReports::cleanupTestCase()
{
    // Runs after the last test; the temporary directory goes only after the object is destroyed.
    db_.close();
}

void TestReports::cleanup()
{
    // Restores the real printer list so a test without printers does not leak into the next one.
    SetPrinterListOverride(std::nullopt);
    SetMessageBoxHandler({});
    report::SetPdfFileNameHandler({});
}

QString TestReports::render(TqrListReport& report, const QString& name)
{
    // The report's query is opened before the layout is written and closed afterwards; WritePdf's
    // result is not checked, a failed write shows up as empty text.
    report.open();
    const QString path = pdfPath(name);
    report::WritePdf(report.layout(), path);
    report.close();
    return path;
}

void TestReports::cassetteWithoutRecordingsPrintsHeaderAndStaticLabels()
{
    TqrLista report(db_);
    // Cassette 3 is the one without recordings.
    report.setCassette(3);
    const QString text = pdfText(render(report, QStringLiteral("lista3.pdf")));
    // The whole extracted text is printed if the check fails.
    QVERIFY2(text.contains(QStringLiteral("00003")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("VHS")));
    // 120 is both the length and the free time of cassette 3.
    QVERIFY(text.contains(QStringLiteral("120")));
    // One detail line: its two static labels once each, and nothing of the others.
    QCOMPARE(count(text, QStringLiteral("rendezte")), 1);
    QCOMPARE(count(text, QStringLiteral("szereplők")), 1);
    // The absence of cassette 1's id and director shows that the selection keeps out the other
    // cassettes.
    QVERIFY(!text.contains(QStringLiteral("00001")));
    QVERIFY(!text.contains(QStringLiteral("Fábri")));
}

void TestReports::noCassetteGivesHeadersAndFootersOnly()
{
    TqrLista report(db_);
    // The data holds cassettes 1 to 3, so 0 selects nothing and only fixed bands remain.
    report.setCassette(0);
    const QString path = render(report, QStringLiteral("lista0.pdf"));
    const QString text = pdfText(path);
    // Headers and footers of an empty report still take exactly one page.
    QCOMPARE(pdfPages(path), 1);
    QCOMPARE(count(text, QStringLiteral("Kazetta lista")), 3); // title, second title line, footer
    // Every column heading and the footer's page number are printed even with no rows.
    for (const char* heading : {"track", "kezdete", "vége", "cím", "hossz", "minőség", "műfaj",
                                "Zelmo", "qrLista", "oldal: 1"})
        QVERIFY2(text.contains(QString::fromUtf8(heading)), heading);
    // Both labels belong to the detail line, which never appears when there are no rows.
    QVERIFY(!text.contains(QStringLiteral("rendezte")));
    QVERIFY(!text.contains(QStringLiteral("típus")));
}

void TestReports::groupedListOrdersByGroupNameCassetteAndTrack()
{
    // Grouping 0 groups by quality, as groupedListSaysItsGrouping_data shows.
    TqrLista3 report(db_, 0);
    const QString text = pdfText(render(report, QStringLiteral("quality.pdf")));
    QStringList order; // group names and cassette/track of the rows, as printed
    // A five-digit cassette id at the start of a line, optionally followed by a two-digit track; a
    // missing track leaves capture 2 empty, giving "00003/".
    static const QRegularExpression row(QStringLiteral("^\\s*(\\d{5})(?:\\s+(\\d{2})\\s)?"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        // A group header is a line holding only the group's name.
        if (t == QStringLiteral("jó") || t == QStringLiteral("kiváló")) {
            order << t;
            continue;
        }
        const auto m = row.match(line);
        if (m.hasMatch())
            order << m.captured(1) + QLatin1Char('/') + m.captured(2);
    }
    // The cassette without recordings forms a row under the empty name first;
    // the two "jó" qualities stay apart; "kiváló" holds two cassettes in order.
    const QStringList expected = {QStringLiteral("00003/"),   QStringLiteral("jó"),
                                  QStringLiteral("00001/02"), QStringLiteral("jó"),
                                  QStringLiteral("00002/01"), QStringLiteral("kiváló"),
                                  QStringLiteral("00001/01"), QStringLiteral("00002/02")};
    QCOMPARE(order, expected);
}

void TestReports::groupedListsOfTypeAndGenre_data()
{
    // 1 groups by type, 2 by genre; headers lists the group names in the order they must be
    // printed.
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QStringList>("headers");
    QTest::newRow("type") << 1 << QStringList{QStringLiteral("S-VHS"), QStringLiteral("VHS")};
    QTest::newRow("genre") << 2 << QStringList{QStringLiteral("Dráma"), QStringLiteral("Vígjáték")};
}

void TestReports::groupedListsOfTypeAndGenre()
{
    QFETCH(int, grouping);
    QFETCH(QStringList, headers);
    TqrLista3 report(db_, grouping);
    // The query is opened directly to check its sort order before the report renders it.
    report.Qry.open();
    QStringList names;
    // hasRow walks the rows from 0 until the first missing one.
    for (int r = 0; report.Qry.hasRow(r); ++r)
        names << report.Qry.displayTextAt(r, report.Qry.indexOf(grouping == 1
                                                                    ? QStringLiteral("tipus_nev")
                                                                    : QStringLiteral("mufaj_nev")));
    report.Qry.close();
    QStringList sorted = names;
    // A stable sort with locale-aware comparison; names equals sorted only if the query already
    // returns the group names in the system locale's order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    QCOMPARE(names, sorted);
    // render reopens the same query for the PDF.
    const QString text = pdfText(render(report, QStringLiteral("grouped%1.pdf").arg(grouping)));
    qsizetype at = 0;
    for (const QString& h : headers) {
        const qsizetype found =
            text.indexOf(QRegularExpression(QStringLiteral("\\n\\s*%1\\s*\\n").arg(h)), at);
        // The first header only has to exist; each later one must be found strictly after the
        // previous one.
        QVERIFY2(found > at || (at == 0 && found >= 0), qPrintable(h));
        at = found;
    }
}

void TestReports::timeFormats()
{
    // The simple list prints the system's long time; the others hours and minutes.
    TqrLista simple(db_);
    // Cassette 2 holds Zebra from 00:00:00 to 00:40:00 and Ürge from 00:40:00 to 01:40:00.
    simple.setCassette(2);
    const QString longText = pdfText(render(simple, QStringLiteral("time1.pdf")));
    // The optional leading zero accepts both 0:40:00 and 00:40:00, since the system's long time
    // format may drop it.
    QVERIFY2(longText.contains(QRegularExpression(QStringLiteral("\\b0?0:40:00\\b"))),
             qPrintable(longText));
    TqrLista2 detailed(db_);
    detailed.setCassette(2);
    const QString shortText = pdfText(render(detailed, QStringLiteral("time2.pdf")));
    QVERIFY(shortText.contains(QStringLiteral("00:40")));
    QVERIFY(shortText.contains(QStringLiteral("01:40")));
    // Hours and minutes only: no seconds may follow.
    QVERIFY(!shortText.contains(QStringLiteral("00:40:00")));
    // Grouped by genre over all cassettes, so cassette 2's times are among the rows.
    TqrLista3 grouped(db_, 2);
    const QString groupedText = pdfText(render(grouped, QStringLiteral("time3.pdf")));
    QVERIFY(groupedText.contains(QStringLiteral("01:40")));
    QVERIFY(!groupedText.contains(QStringLiteral("01:40:00")));
}

void TestReports::hungarianLettersSurvive()
{
    TqrLista2 report(db_);
    // The checks below expect recordings of both cassette 1 and cassette 2 in this output.
    report.setCassette(-1);
    const QString text = pdfText(render(report, QStringLiteral("hu.pdf")));
    for (const char* s :
         {"Részletes lista", "Őszi fűzfák", "Őrsi Ödön", "Fűzy Ünige", "minőség", "szereplők"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
}

void TestReports::elementsStandWhereTheyBelong_data()
{
    // Left-aligned words start at their element's left edge plus the 10 mm margin.
    QTest::addColumn<int>("kind"); // 1 simple, 2 detailed, 3 grouped by genre
    QTest::addColumn<QString>("word");
    QTest::addColumn<double>("left");
    QTest::newRow("simple: title heading") << 1 << QStringLiteral("cím") << 56.3;
    QTest::newRow("simple: genre heading") << 1 << QStringLiteral("műfaj") << 178.0;
    QTest::newRow("simple: title") << 1 << QStringLiteral("Ábel") << 56.3;
    QTest::newRow("simple: director") << 1 << QStringLiteral("Bacsó") << 37.8;
    QTest::newRow("simple: performers") << 1 << QStringLiteral("Nagy") << 97.3;
    QTest::newRow("simple: type name") << 1 << QStringLiteral("S-VHS") << 117.2;
    QTest::newRow("detailed: performers") << 2 << QStringLiteral("Nagy") << 36.5;
    QTest::newRow("detailed: director") << 2 << QStringLiteral("Bacsó") << 162.1;
    // The grouped list's cassette heading and group name share the same left edge, 11.3 mm.
    QTest::newRow("grouped: cassette heading") << 3 << QStringLiteral("kazetta") << 11.3;
    QTest::newRow("grouped: title heading") << 3 << QStringLiteral("cím") << 74.8;
    QTest::newRow("grouped: title") << 3 << QStringLiteral("Ábel") << 73.5;
    QTest::newRow("grouped: group name") << 3 << QStringLiteral("Dráma") << 11.3;
}

void TestReports::elementsStandWhereTheyBelong()
{
    QFETCH(int, kind);
    QFETCH(QString, word);
    QFETCH(double, left);
    // A pointer to the common base lets one render call serve all three kinds; kind 3 is grouped
    // by genre.
    std::unique_ptr<TqrListReport> report;
    if (kind == 1)
        report = std::make_unique<TqrLista>(db_);
    else if (kind == 2)
        report = std::make_unique<TqrLista2>(db_);
    else
        report = std::make_unique<TqrLista3>(db_, 2);
    const QString path = render(*report, QStringLiteral("places%1.pdf").arg(kind));
    // Every left edge at which the word is printed, anywhere in the document.
    const QList<double> lefts = wordLefts(path).values(word);
    QVERIFY2(!lefts.isEmpty(), qPrintable(word));
    // The group name also stands at the right of detail lines: the leftmost counts.
    QVERIFY2(qAbs(*std::min_element(lefts.cbegin(), lefts.cend()) - left) < 0.4,
             qPrintable(QString::number(*std::min_element(lefts.cbegin(), lefts.cend()))));
}

void TestReports::columnPlaces_data()
{
    // Column widths in grid pixels, the grid's width and the orientation go in; each column's left
    // and width in print units come out.
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<QList<int>>("lefts");
    QTest::addColumn<QList<int>>("placed");
    QTest::newRow("half of the grid, portrait")
        << QList<int>{100} << 200 << true << QList<int>{0} << QList<int>{288};
    QTest::newRow("half of the grid, landscape")
        << QList<int>{100} << 200 << false << QList<int>{0} << QList<int>{419};
    QTest::newRow("a half down to the even")
        << QList<int>{30} << 100 << true << QList<int>{0} << QList<int>{172};
    QTest::newRow("gaps of four") << QList<int>{64, 17, 120} << 250 << true
                                  << QList<int>{0, 151, 194} << QList<int>{147, 39, 276};
    QTest::newRow("beyond the page, nothing moves")
        << QList<int>{300, 300} << 400 << true << QList<int>{0, 435} << QList<int>{431, 431};
    QTest::newRow("zero width grid")
        << QList<int>{10} << 0 << true << QList<int>{0} << QList<int>{0};
}

void TestReports::columnPlaces()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, gridWidth);
    QFETCH(bool, portrait);
    QFETCH(QList<int>, lefts);
    QFETCH(QList<int>, placed);
    // One place per input width, in the same order.
    const QList<GridPrintPlace> places = GridPrintPlaces(widths, gridWidth, portrait);
    QCOMPARE(places.size(), widths.size());
    for (qsizetype i = 0; i < places.size(); ++i) {
        QCOMPARE(places.at(i).left, lefts.at(i));
        QCOMPARE(places.at(i).width, placed.at(i));
    }
}

void TestReports::gridColumnsLandOnThePage()
{
    Table vk(db_, QStringLiteral("vk"));
    vk.open();
    TThemeDBGrid grid;
    DataSetModel model(&vk);
    // Two columns: the cassette id and the length.
    model.setColumns({QStringLiteral("azonosito"), QStringLiteral("hossz")});
    grid.setModel(&model);
    grid.resize(200, 100);
    grid.setColumnWidth(0, 100);
    grid.setColumnWidth(1, 50);
    // Built from the grid's own data set, columns and width, portrait, as the fourth argument of
    // GridPrintPlaces suggests.
    TqrGridPrint report(GridDataSet(&grid), GridPrintColumns(&grid), grid.width(), true,
                        QStringLiteral("Kazetták"), 9, QString());
    const QString path = pdfPath(QStringLiteral("grid.pdf"));
    report::WritePdf(report.layout(), path);
    // Left-aligned text starts at its column's left edge: the margin, then
    // 288 units and a 4-unit gap before the second column.
    const QMultiHash<QString, double> lefts = wordLefts(path);
    // The caption is taken from the model so the test does not depend on its wording.
    const QString first = model.headerData(0, Qt::Horizontal).toString();
    QVERIFY(lefts.contains(first));
    QVERIFY(qAbs(lefts.value(first) - 10.0) < 0.5);
    const double secondColumn = 10.0 + 292 * GridUnitMm; // 106.6 mm
    const double secondWidth = 144 * GridUnitMm; // right-aligned: ends at the column's right edge
    const QList<double> numbers = lefts.values(QStringLiteral("120"));
    QVERIFY(!numbers.isEmpty());
    // The length column is right-aligned, so "120" must start within 10 mm to the left of the
    // second column's right edge.
    for (double x : numbers)
        QVERIFY2(x > secondColumn + secondWidth - 10 && x < secondColumn + secondWidth,
                 qPrintable(QString::number(x)));
    for (const QString& id :
         {QStringLiteral("00001"), QStringLiteral("00002"), QStringLiteral("00003")}) {
        QVERIFY2(lefts.contains(id), qPrintable(id));
        QVERIFY(qAbs(lefts.value(id) - 10.0) < 0.5);
    }
    // The page carries the marker text "qrGridPrint".
    QVERIFY(pdfText(path).contains(QStringLiteral("qrGridPrint")));
}

void TestReports::recordingPrintOfAnEmptyCassette()
{
    Table felvetel(db_, QStringLiteral("felvetel"));
    // Cassette 3 has no recordings, so the grid has columns but no rows.
    felvetel.setFilter({QStringLiteral("vk"), 3});
    felvetel.open();
    TThemeDBGrid grid;
    DataSetModel model(&felvetel);
    grid.setModel(&model);
    grid.resize(600, 200);
    TqrGridPrint report(GridDataSet(&grid), GridPrintColumns(&grid), grid.width(), true,
                        QStringLiteral("Felvételek"), 8, QStringLiteral("Kazetta: 00003"));
    const QString path = pdfPath(QStringLiteral("empty.pdf"));
    report::WritePdf(report.layout(), path);
    // Zero rows still produce exactly one page.
    QCOMPARE(pdfPages(path), 1);
    const QString text = pdfText(path);
    QCOMPARE(count(text, QStringLiteral("Felvételek")), 2); // title and footer
    QVERIFY(text.contains(QStringLiteral("Kazetta: 00003")));
    QVERIFY(text.contains(QStringLiteral("Videokazetta nyilvántartás")));
    // Column headers print even without rows.
    QVERIFY(text.contains(model.headerData(0, Qt::Horizontal).toString()));
    // Zebra belongs to cassette 2, which the filter leaves out.
    QVERIFY(!text.contains(QStringLiteral("Zebra")));
}

void TestReports::gridPrintLeavesTheCurrentRow()
{
    // No printer: the print says so, offers the PDF file, and the grid's
    // current row stays where the user left it.
    SetPrinterListOverride(PrinterListOverride{});
    QString asked;
    // Records the question and answers Yes, accepting the offered PDF.
    SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        asked = r.text;
        return QMessageBox::Yes;
    });
    const QString path = pdfPath(QStringLiteral("Kazetták.pdf"));
    QString proposed;
    // Records the proposed file name and writes to the temporary directory instead.
    report::SetPdfFileNameHandler([&](const QString& p) {
        proposed = p;
        return path;
    });
    Table vk(db_, QStringLiteral("vk"));
    vk.open();
    TThemeDBGrid grid;
    DataSetModel model(&vk);
    grid.setModel(&model);
    // Links the grid's current row to the table's, so moving through rows while printing would
    // show in both.
    LinkToDataSet(&grid, &vk);
    grid.resize(500, 200);
    // Second row; the print goes through all rows, as the three ids in the PDF show, and must put
    // the cursor back.
    vk.moveTo(1);
    PrintGrid(&grid, true, false, QStringLiteral("Kazetták"), 9, QString());
    QVERIFY(asked.contains(QStringLiteral("Nincs telepített nyomtató")));
    // The proposal is the title plus ".pdf" in the home directory.
    QCOMPARE(proposed, QDir::home().filePath(QStringLiteral("Kazetták.pdf")));
    QCOMPARE(vk.currentRow(), 1);
    QCOMPARE(grid.currentIndex().row(), 1);
    const QString text = pdfText(path);
    for (const QString& id :
         {QStringLiteral("00001"), QStringLiteral("00002"), QStringLiteral("00003")})
        QVERIFY(text.contains(id));
}

void TestReports::bandThatDoesNotFitMovesWhole()
{
    // A recursive CTE gives rows 1 to 7 with nr and the text "sor N".
    Query rows(
        db_,
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 7)"
                       " SELECT x AS nr, 'sor ' || x AS cim FROM n"));
    rows.open();
    report::Definition d;
    d.title = QStringLiteral("Próba");
    d.pageHeader.height = 10;
    d.pageFooter.height = 10;
    d.detail.height = 50; // the body is 257 mm: five bands and 7 mm to spare
    d.detail.frame = report::FrameBottom;
    d.detail.elements << report::DataField(QStringLiteral("cim"), 0, 40, 50, 0);
    report::Layout layout(d, rows);
    layout.layOutAll();
    // Seven rows: five fit on the first page and two move to the second.
    QCOMPARE(layout.pageCount(), 2);
    QCOMPARE(layout.page(0).size(), 5);
    QCOMPARE(layout.page(1).size(), 2);
    // Row index 5 is the sixth row, "sor 6", the first band that does not fit.
    QCOMPARE(layout.page(1).first().row, 5);
    // The moved band starts at the top of the next page's body instead of being split.
    QCOMPARE(layout.page(1).first().top, 0.0f);
    const QString path = pdfPath(QStringLiteral("fit.pdf"));
    report::WritePdf(layout, path);
    // pdfText pages are 1-based.
    QVERIFY(pdfText(path, 1).contains(QStringLiteral("sor 5")));
    QVERIFY(!pdfText(path, 1).contains(QStringLiteral("sor 6")));
    QVERIFY(pdfText(path, 2).contains(QStringLiteral("sor 6")));
    // [\s\S]* crosses line breaks, so this only checks that "sor 6" comes before "sor 7" on page
    // 2.
    QVERIFY(QRegularExpression(QStringLiteral("sor 6[\\s\\S]*sor 7"))
                .match(pdfText(path, 2))
                .hasMatch());
}

void TestReports::progressAndCancel()
{
    // Progress climbs to its end; a cancelled file leaves nothing behind,
    // not even the file it was to replace.
    Query rows(db_,
               QStringLiteral(
                   "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000)"
                   " SELECT x AS nr, 'sor ' || x AS cim FROM n"));
    rows.open();
    report::Definition d;
    // No header or footer heights, so all 277 mm of the body hold detail bands.
    d.detail.height = 5;
    d.detail.elements << report::DataField(QStringLiteral("cim"), 0, 0, 50, 0);
    const QString path = pdfPath(QStringLiteral("progress.pdf"));
    {
        report::Layout layout(d, rows);
        QList<int> seen;
        int total = 0;
        // The callback gets the steps done and the total and returns true to go on; WritePdf
        // returns true when the whole file is written.
        QVERIFY(report::WritePdf(layout, path, [&](int done, int all) {
            seen << done;
            total = all;
            return true;
        }));
        QVERIFY(seen.size() > 2);
        // Progress never goes backwards and ends exactly at the total.
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
        QCOMPARE(seen.last(), total);
        QCOMPARE(pdfPages(path), 37); // 55 bands of 5 mm on each 277 mm page
    }
    // The finished file's bytes, to check that a cancelled run leaves it untouched.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // 0 stops at the first report, before any page is written; 3000 is beyond the 2000 rows, so
    // progress is expected to pass 3000 before it stops.
    for (int stopAt : {0, 3000}) { // while laying out, while painting
        report::Layout layout(d, rows);
        // A fresh layout per run; returning false cancels, and WritePdf must then report failure.
        QVERIFY(!report::WritePdf(layout, path, [&](int done, int) { return done < stopAt; }));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // No temporary file with this prefix may remain, hidden files included.
        QVERIFY(QDir(tmp_.path())
                    .entryList({QStringLiteral(".zelmo-pdf-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    }
}

void TestReports::stretchingPerformersMakeTheBandTaller()
{
    // Long performer lists grow the detailed list's bands; no band crosses
    // the page footer and the text arrives whole.
    Database db;
    // A separate database in its own directory, so the 40 recordings below never reach db_.
    QTemporaryDir dir;
    db.open(dir.path());
    QStringList names;
    for (int i = 0; i < 30; ++i)
        names << QStringLiteral("Szereplő%1 Hosszúnevű").arg(i);
    // Each of names 0 to 9 takes 20 characters plus the 2-character separator, 220 in all; name 10
    // ends at 240, so left(255) keeps only the start of name 11 and never reaches Szereplő29.
    const QString cast = names.join(QStringLiteral(", ")).left(255);
    db.exec(QStringLiteral("INSERT INTO vk (vk, hossz, szabad) VALUES (1, 240, 0)"));
    // Odd tracks get the long cast and even ones a short name, so 20 of the 40 bands stretch.
    for (int t = 1; t <= 40; ++t)
        db.exec(QStringLiteral("INSERT INTO felvetel (vk, felvetel, cim, szereplok) VALUES (1, %1, "
                               "'Film %1', '%2')")
                    .arg(t)
                    .arg(t % 2 ? cast : QStringLiteral("Egy Színész")));
    TqrLista2 report(db);
    report.open();
    report::Layout& layout = report.layout();
    layout.layOutAll();
    // The band tops and heights below are checked against this body height.
    const double body = report.definition.pageHeight() - 18.2 - 14.6;
    bool grew = false;
    for (int p = 0; p < layout.pageCount(); ++p) {
        for (const report::PlacedBand& b : layout.page(p)) {
            // Every band must end inside the body, allowing 0.001 mm for rounding.
            QVERIFY(b.top + b.height <= body + 1e-3);
            if (b.kind == report::PlacedBand::Detail)
                grew = grew || b.height > 9.3 + 3;
        }
    }
    QVERIFY(grew);
    // At least two pages, so bands are placed across a page break.
    QVERIFY(layout.pageCount() >= 2);
    const QString path = pdfPath(QStringLiteral("stretch.pdf"));
    report::WritePdf(layout, path);
    report.close();
    const QString text = pdfText(path);
    QCOMPARE(count(text, QStringLiteral("Szereplő29")), 0); // cut at 255 characters by the store
    // The trailing space keeps "Szereplő10" and later names from matching: one match per odd
    // track, 20 in all.
    QCOMPARE(count(text, QStringLiteral("Szereplő0 ")), 20);
    // Each of the 40 titles is printed once and whole.
    QCOMPARE(count(text, QStringLiteral("Film ")), 40);
    db.close();
}

void TestReports::listPrintWithoutPrinterOffersPdf_data()
{
    // Each row sets whether the proposed file name is cleared, what the no-printer question is
    // answered and whether a PDF must exist.
    QTest::addColumn<bool>("clearBox"); // the user empties the proposed "PDF fájl"
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("the PDF file proposed, no question") << false << false << true;
    QTest::newRow("emptied box, yes writes the PDF") << true << true << true;
    QTest::newRow("emptied box, no writes nothing") << true << false << false;
}

void TestReports::listPrintWithoutPrinterOffersPdf()
{
    QFETCH(bool, clearBox);
    QFETCH(bool, answer);
    QFETCH(bool, written);
    // No printers installed.
    SetPrinterListOverride(PrinterListOverride{});
    QString asked;
    // Records the question and answers it as the data row says.
    SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        asked = r.text;
        return answer ? QMessageBox::Yes : QMessageBox::No;
    });
    const QString path = pdfPath(QStringLiteral("noprinter%1%2.pdf").arg(clearBox).arg(answer));
    report::SetPdfFileNameHandler([&](const QString&) { return path; });
    // Runs when the dialog opens: picks the second radio button, clears the file box if the row
    // asks for it, then confirms with Return.
    OnModal(QStringLiteral("frm_NyomValaszt"), [clearBox](QWidget* w) {
        w->findChild<QRadioButton*>(QStringLiteral("RadioButton2"))->click();
        if (clearBox)
            w->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setEditText(QString());
        QTest::keyClick(w, Qt::Key_Return);
    });
    PrintSimpleList(db_, 1, settings_);
    // The no-printer question is asked only when the file box was emptied.
    QCOMPARE(asked.contains(QStringLiteral("Nincs telepített nyomtató")), clearBox);
    QCOMPARE(QFile::exists(path), written);
    if (written)
        QVERIFY(pdfText(path).contains(QStringLiteral("Őszi fűzfák")));
}

void TestReports::pdfEntryWritesTheChosenFile()
{
    // One printer, "Alfa", which is also the default.
    SetPrinterListOverride(PrinterListOverride{{QStringLiteral("Alfa")}, QStringLiteral("Alfa")});
    QString proposed;
    const QString path = pdfPath(QStringLiteral("chosen.pdf"));
    report::SetPdfFileNameHandler([&](const QString& p) {
        proposed = p;
        return path;
    });
    OnModal(QStringLiteral("frm_NyomValaszt"), [](QWidget* w) {
        w->findChild<QRadioButton*>(QStringLiteral("RadioButton2"))->click();
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        // The combo starts on the default printer before the PDF entry is chosen.
        QCOMPARE(combo->currentText(), QStringLiteral("Alfa"));
        combo->setCurrentIndex(combo->findText(report::PdfPrinterName));
        QTest::keyClick(w, Qt::Key_Return);
    });
    PrintGroupedList(db_, 0, settings_);
    // The proposal is the grouped list's title plus ".pdf" in the home directory.
    QCOMPARE(proposed, QDir::home().filePath(QStringLiteral("Gyorslista.pdf")));
    QVERIFY(pdfText(path).contains(QStringLiteral("Gyorslista")));
}

void TestReports::exportChoiceOpensTheDelimitedExport()
{
    bool exportShown = false;
    // The third radio button chooses export; the handler for the export dialog is registered
    // before Return so it is ready when that dialog opens.
    OnModal(QStringLiteral("frm_NyomValaszt"), [&](QWidget* w) {
        w->findChild<QRadioButton*>(QStringLiteral("RadioButton3"))->click();
        OnModal(QStringLiteral("frm_Hatarolt"), [&](QWidget* e) {
            exportShown = true;
            // Rejecting closes the export dialog without writing anything.
            static_cast<QDialog*>(e)->reject();
        });
        QTest::keyClick(w, Qt::Key_Return);
    });
    PrintDetailedList(db_, 1, settings_);
    QVERIFY(exportShown);
}

void TestReports::previewShowsFirstPagesThenAll()
{
    // Enough rows for many pages: the preview opens on the first ones and
    // takes in the rest while it is open.
    Query rows(db_,
               QStringLiteral(
                   "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000)"
                   " SELECT x AS nr, 'sor ' || x AS cim FROM n"));
    rows.open();
    report::Definition d;
    d.title = QStringLiteral("Próba");
    d.pageHeader.height = 10;
    d.pageFooter.height = 10;
    d.detail.height = 5;
    d.detail.elements << report::DataField(QStringLiteral("cim"), 0, 0, 50, 0);
    // 257 / 5 = 51.4, so 51 bands per page, and (20000 + 50) / 51 = 393 is 20000 / 51 rounded up.
    const int expected = (20000 + 50) / 51; // 51 bands of 5 mm on a 257 mm body
    report::Layout layout(d, rows);
    int first = -1;
    // Runs while the preview is open; the page count it sees first must fall short of the total.
    OnModal(QStringLiteral("PreviewDialog"), [&](QWidget* w) {
        auto* preview = w->findChild<QPrintPreviewWidget*>();
        first = preview->pageCount();
        // Waits up to 20 s for the remaining pages to arrive while the dialog stays open.
        QTRY_COMPARE_WITH_TIMEOUT(preview->pageCount(), expected, 20000);
        // A new round of pages (as when the last ones arrive, or the page
        // setup changes) while the window has to repaint: the pages shown
        // must not be painted from the pictures the new round replaces.
        for (QWidget* child : preview->findChildren<QWidget*>())
            child->update();
        preview->updatePreview();
        QCOMPARE(preview->pageCount(), expected);
        static_cast<QDialog*>(w)->reject();
    });
    // Blocks until the handler rejects the dialog.
    report::PreviewReport(layout, QString(), nullptr);
    QVERIFY(first >= 1);
    QVERIFY(first < expected);
    // By the time the preview closes, the layout has taken in all rows.
    QVERIFY(layout.done());
}

void TestReports::pdfTextLayerIsPlainAndNamed()
{
    // "fi" and "fl" come back as the letters a search types, and the file
    // says who made it and what it is.
    db_.exec(
        QStringLiteral("INSERT INTO vk (vk, azonosito, hossz, szabad) VALUES (9, '00009', 180, 60);"
                       "INSERT INTO felvetel (vk, felvetel, cim, hossz, szereplok) VALUES"
                       " (9, 1, 'Fifi filmje', 60, 'Flóra Ferenc, Fischer Ilona'),"
                       " (9, 2, 'Az official flotta', 60, 'Ruffle Éva')"));
    // Deletes cassette 9 even when a check fails, so later tests see only the rows initTestCase
    // inserted.
    const auto cleanup = qScopeGuard([this] {
        db_.exec(QStringLiteral("DELETE FROM felvetel WHERE vk = 9; DELETE FROM vk WHERE vk = 9"));
    });
    TqrLista2 report(db_);
    report.setCassette(9);
    const QString path = render(report, QStringLiteral("ligatures.pdf"));
    const QString text = pdfText(path);
    for (const char* word : {"Fifi filmje", "official flotta", "Flóra Ferenc", "Fischer", "Ruffle"})
        QVERIFY2(text.contains(QString::fromUtf8(word)), word);
    // U+FB01 and U+FB02 are the fi and fl ligature characters; neither may reach the text layer.
    QVERIFY2(!text.contains(QChar(0xFB01)) && !text.contains(QChar(0xFB02)), qPrintable(text));

    QProcess info;
    // pdfinfo prints the document's metadata and page count.
    info.start(QStringLiteral("pdfinfo"), {path});
    QVERIFY(info.waitForFinished(60000));
    const QString said = QString::fromUtf8(info.readAllStandardOutput());
    QCOMPARE(info.exitCode(), 0);
    // Empty stderr means pdfinfo printed no warnings while reading the file.
    QCOMPARE(QString::fromUtf8(info.readAllStandardError()), QString()); // no repair needed
    for (const char* line : {"Title:\\s+Részletes lista\\n", "Subject:\\s+Részletes lista\\n",
                             "Author:\\s+Zelmo\\n", "Creator:\\s+Zelmo\\n", "Pages:\\s+1\\n"})
        QVERIFY2(QRegularExpression(QString::fromUtf8(line)).match(said).hasMatch(),
                 qPrintable(QString::fromUtf8(line) + QLatin1Char('\n') + said));
}

void TestReports::groupedListSaysItsGrouping_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QString>("heading");
    QTest::newRow("quality") << 0 << QStringLiteral("Felvételek minőség szerint");
    QTest::newRow("type") << 1 << QStringLiteral("Felvételek típus szerint");
    QTest::newRow("genre") << 2 << QStringLiteral("Felvételek műfajonként");
}

void TestReports::groupedListSaysItsGrouping()
{
    QFETCH(int, grouping);
    QFETCH(QString, heading);
    TqrLista3 report(db_, grouping);
    const QString text = pdfText(render(report, QStringLiteral("heading%1.pdf").arg(grouping)));
    // The grouping's heading appears exactly once.
    QCOMPARE(count(text, heading), 1);
    // The other groupings' headings must be absent; endsWith skips the one that belongs to this
    // grouping.
    for (const QString& other : {QStringLiteral("minőség szerint"), QStringLiteral("típus szerint"),
                                 QStringLiteral("műfajonként")})
        if (!heading.endsWith(other))
            QVERIFY2(!text.contains(other), qPrintable(other));
}

void TestReports::accentsOfCapitalsAreDrawnWhole_data()
{
    // The kinds of element that printed «Őszi» as «Oszi»: a wrapped text (the
    // labels), a stretching one (the detailed list's performers) and a line
    // (the simple list), each at the top of its band.
    QTest::addColumn<int>("kind"); // 0 wrapped, 1 stretching, 2 one line
    QTest::newRow("wrapped") << 0;
    QTest::newRow("stretching over lines") << 1;
    QTest::newRow("one line") << 2;
}

void TestReports::accentsOfCapitalsAreDrawnWhole()
{
    QFETCH(int, kind);
    const report::Font tahoma{QStringLiteral("Tahoma"), 9, false, false};
    report::Element e = report::DataField(QStringLiteral("t"), 5, 2, 80, 0, Qt::AlignLeft, tahoma);
    // Kind 2 is a single line; kinds 0 and 1 wrap, and only kind 1 also stretches.
    e.wordWrap = kind != 2;
    e.stretch = kind == 1;
    // The filler makes the stretching text run over several lines; the other kinds get none.
    const QString filler = kind == 1 ? QStringLiteral(" és még sok más szereplő a folytatásban, "
                                                      "akik miatt a szöveg több sorra törik")
                                     : QString();
    // The same band painted twice, with and without accents, so any difference in the first row of
    // ink comes from the accents.
    const QImage accented = paintBand(db_, {e}, 10, QStringLiteral("ŐŰÁÉ") + filler);
    const QImage bare = paintBand(db_, {e}, 10, QStringLiteral("OUAE") + filler);
    const double dpmm = 600 / 25.4;
    const int capitalsTop = firstInkRow(bare);
    const int accentsTop = firstInkRow(accented);
    QVERIFY(capitalsTop > 0);
    // The accents stand clearly above the capitals, inside the element.
    QVERIFY2(accentsTop < capitalsTop - 9 * 0.3528 * dpmm * 0.08,
             qPrintable(QStringLiteral("accents from row %1, capitals from %2")
                            .arg(accentsTop)
                            .arg(capitalsTop)));
    // The element's top is 2 mm down, int(2 × 23.62) = 47 rows, so ink may start from row 46 but
    // no higher, allowing one row for rounding.
    QVERIFY2(accentsTop >= int(2 * dpmm) - 1, qPrintable(QString::number(accentsTop)));
}

void TestReports::wrappedLinesDoNotCrowd()
{
    // Lines of accented capitals under lines with descenders: from one line
    // to the next at least the whole height of a line's ink, so the accents
    // never reach into the line above.
    const report::Font tahoma{QStringLiteral("Tahoma"), 9, false, false};
    // A 30 mm band holds four wrapped lines.
    report::Element e = report::DataField(QStringLiteral("t"), 5, 0, 60, 30, Qt::AlignLeft, tahoma);
    e.wordWrap = true;
    // Counts rows from the first to the last ink row, inclusive.
    const auto inkExtent = [&](const QString& text) {
        const QList<bool> rows = inkRows(paintBand(db_, {e}, 30, text));
        return rows.lastIndexOf(true) - rows.indexOf(true) + 1;
    };
    const QString line = QStringLiteral("ŐŰÁÉ gyjp");
    const qsizetype one = inkExtent(line);
    // Four copies of the line, one per text line.
    const qsizetype four = inkExtent(QStringList(4, line).join(QLatin1Char('\n')));
    QVERIFY(one > 0);
    // The average step between lines, (four − one) / 3, must be at least one line's ink height: if
    // one is 80 rows, four must reach at least 320.
    QVERIFY2((four - one) / 3 >= one,
             qPrintable(QStringLiteral("step %1, one line %2").arg((four - one) / 3).arg(one)));
}

// QTEST_MAIN builds the application object and runs the slots; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
