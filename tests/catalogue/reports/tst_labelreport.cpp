// The labels sheet, the loans print and the XLSX choice of "Nyomtatás
// típusa", written as files and read back: PDF with poppler's pdftotext, the
// workbook with Python's zipfile.
#include "catalogue/data/database.h"
#include "catalogue/data/loans.h"
#include "catalogue/data/query.h"
#include "catalogue/reports/bandreport.h"
#include "catalogue/reports/labelreport.h"
#include "catalogue/reports/listreports.h"
#include "catalogue/reports/loansreport.h"
#include "catalogue/reports/reportoutput.h"
#include "catalogue/ui/printers.h"
#include "catalogue/ui/settings.h"
#include "common/application.h"
#include "common/filedialogs.h"
#include "common/messages.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Each slot renders a report into a file under tmp_ and checks what pdftotext, pdfinfo or Python
// reads back from it. db_ holds the shared catalogue, filled once in initTestCase; the tests that
// need other rows open their own Database.
class TestLabelReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void detailBandsFillColumnsThenRows_data();
    void detailBandsFillColumnsThenRows();
    void rowIsAsTallAsItsTallestBand();
    void labelsOfACassetteWithRecordings();
    void labelsOfACassetteWithoutRecordings();
    void longListsFitOrSayHowManyMore_data();
    void longListsFitOrSayHowManyMore();
    void sheetOfMoreCassettesThanOnePageHolds();
    void loansPrintKeepsTheRowsOrder();
    void xlsxChoiceWritesTheReportsRows();

private:
    // Passed to PrintLoans and PrintLabels; nothing here sets a value in it.
    Settings settings_;
    // Output files live in tmp_, so each run writes into its own directory, which is removed when
    // the test object is destroyed.
    QString pdfPath(const QString& name) const { return tmp_.filePath(name); }
    // Lays out the labels of one cassette of db, writes them as a PDF named name in tmp_ and
    // returns its path.
    QString renderLabels(Database& db, int cassette, const QString& name);

    // Declared before db_, so it is created first and destroyed last: the database files opened
    // under it in initTestCase stay in place until db_ is gone.
    QTemporaryDir tmp_;
    Database db_;
};

namespace {

// Starts a helper program and returns its standard output. After a 60 s timeout or a nonzero exit
// it only logs the arguments and standard error, so the caller gets empty or partial text and its
// own comparison fails with that output shown.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page 0 extracts every page. A positive page limits pdftotext to that one page by giving equal
// first and last page options, which are 1-based like the loop in
// sheetOfMoreCassettesThanOnePageHolds. -layout keeps the text of one printed line on one output
// line, which the regular expressions below depend on, and "-" sends the text to standard output.
QString pdfText(const QString& path, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
}

// Reads the page count from pdfinfo's "Pages:" line. It gives -1 when that line is missing, for
// instance when pdfinfo cannot run, since initTestCase only checks that pdftotext exists.
int pdfPages(const QString& path)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(run(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// QString::count counts possibly overlapping occurrences, and a match inside a longer word counts
// too: "VHS" is found once in "S-VHS".
int count(const QString& text, const QString& what)
{
    return int(text.count(what));
}

// Answers "Nyomtatás típusa" with the item `choice` (0-based) and, for
// printing, the PDF file entry.
void chooseInPrintDialog(int choice)
{
    // This only registers the handler; it runs when the next frm_NyomValaszt dialog is shown, so
    // it must be called before the print function that opens the dialog.
    OnModal(QStringLiteral("frm_NyomValaszt"), [choice](QWidget* w) {
        // The radio buttons are named from RadioButton1, so choice 0 clicks RadioButton1.
        w->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(choice + 1))->click();
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        // The entry is chosen by its text rather than its index, since it comes after however many
        // printers are listed.
        combo->setCurrentIndex(combo->findText(report::PdfPrinterName));
        // Return accepts the dialog with the choice just made.
        QTest::keyClick(w, Qt::Key_Return);
    });
}

} // namespace

void TestLabelReport::initTestCase()
{
    // Done once, before any report is laid out or written.
    RegisterPlatformFonts();
    // Both the program and the home directory given to the startup step lie inside tmp_.
    RunStartupStep(tmp_.filePath(QStringLiteral("prog")), tmp_.filePath(QStringLiteral("home")));
    // Every check that reads a PDF goes through pdftotext, so the whole case stops here without
    // it.
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty());
    // db_ lives in tmp_/Data and stays open until cleanupTestCase; the label, loans and XLSX tests
    // share it.
    db_.open(tmp_.filePath(QStringLiteral("Data")));
    // Cassette 1 has three recordings (the last without counter positions)
    // entered out of track order; cassette 2 has none.
    db_.exec(QStringLiteral(
        "INSERT INTO tipus (az, nev) VALUES (1,'VHS'), (2,'S-VHS');"
        "INSERT INTO vk (vk, azonosito, hossz, szabad, tipus, tipus_nev, kolcsonadva, kinek,"
        " dat_kolcs) VALUES (1,'00001',180,35,1,'VHS','I','Zöld Ödön','2026-12-01'),"
        " (2,'00002',120,120,2,'S-VHS','I','Árva Győző','2026-10-02'),"
        " (3,'00003',240,240,1,'VHS','N',NULL,NULL),"
        " (4,'00004',240,240,1,'VHS','I','Bíró Éva','2026-11-20');"
        "INSERT INTO felvetel (vk, felvetel, cim, hossz, szamlalo_tol, szamlalo_ig) VALUES"
        " (1,2,'Ábel a rengetegben',60,'01:30:00','02:30:00'),"
        " (1,1,'Őszi fűzfák',90,'00:00:00','01:30:00'),"
        " (1,3,'Tündérkert',-5,NULL,NULL);"));
}

void TestLabelReport::cleanupTestCase()
{
    db_.close();
}

void TestLabelReport::cleanup()
{
    // Puts back the printer list and the three handlers that a test may set, so an answer prepared
    // for one test's dialog or message never answers the next test's. nullopt returns to the real
    // printer list.
    SetPrinterListOverride(std::nullopt);
    SetMessageBoxHandler({});
    SetSaveFileHandler({});
    report::SetPdfFileNameHandler({});
}

QString TestLabelReport::renderLabels(Database& db, int cassette, const QString& name)
{
    // The cassette is set before open(), and the layout is written before close().
    // sheetOfMoreCassettesThanOnePageHolds passes -1 and expects every cassette of the database on
    // the sheet.
    TqrCimkek report(db);
    report.setCassette(cassette);
    report.open();
    const QString path = pdfPath(name);
    report::WritePdf(report.layout(), path);
    report.close();
    return path;
}

void TestLabelReport::detailBandsFillColumnsThenRows_data()
{
    // "rows" is how many rows the query yields; "columns" and "height" go into the Definition.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("height");
    // Each band as page/left/top (millimetres).
    QTest::addColumn<QStringList>("places");
    // Worked example: bands are 95 mm wide and 100 mm tall. The first row takes lefts 0 and 95,
    // and the second row starts at top 100. A third row would need 200 + 100 mm, more than the
    // page gives, so the fifth band opens page 1 at its top left.
    QTest::newRow("two columns, the last row half full")
        << 5 << 2 << 100.0 << QStringList{"0/0/0", "0/95/0", "0/0/100", "0/95/100", "1/0/0"};
    // A 277 mm band fills the page height. The first row's three bands sit at 0, 95 and 190, and
    // the fourth band cannot start at 277 on the same page.
    QTest::newRow("three columns, a band filling the page")
        << 4 << 3 << 277.0 << QStringList{"0/0/0", "0/95/0", "0/190/0", "1/0/0"};
    // With one column every band keeps left 0, and the bands simply follow each other downwards.
    QTest::newRow("one column stays as it was")
        << 3 << 1 << 100.0 << QStringList{"0/0/0", "0/0/100", "1/0/0"};
}

void TestLabelReport::detailBandsFillColumnsThenRows()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(double, height);
    QFETCH(QStringList, places);
    // A recursive CTE yields the numbers 1 to rows, each with the title "sor x" in the field cim.
    Query data(db_, QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM "
                                   "n WHERE x < %1) SELECT x AS nr, 'sor ' || x AS cim FROM n")
                        .arg(rows));
    data.open();
    report::Definition d;
    d.columns = columns;
    d.columnWidth = 95;
    d.detail.height = height;
    // Every band keeps the same fixed height, since the field neither stretches nor wraps.
    d.detail.elements << report::DataField(QStringLiteral("cim"), 0, 0, 50, 5);
    report::Layout layout(d, data);
    // layOutAll must run before pageCount and page are read.
    layout.layOutAll();
    QStringList got;
    for (int p = 0; p < layout.pageCount(); ++p)
        for (const report::PlacedBand& b : layout.page(p))
            got << QStringLiteral("%1/%2/%3").arg(p).arg(b.left).arg(b.top);
    QCOMPARE(got, places);
}

void TestLabelReport::rowIsAsTallAsItsTallestBand()
{
    // The second band of the first row stretches over five lines: the next
    // row starts below it, not below the first band.
    Query data(db_, QStringLiteral("SELECT 1 AS nr, 'egy' AS cim UNION ALL SELECT 2, "
                                   "'a' || char(10) || 'b' || char(10) || 'c' || char(10) || 'd'"
                                   " || char(10) || 'e' UNION ALL SELECT 3, 'három'"));
    data.open();
    report::Definition d;
    d.columns = 2;
    d.detail.height = 6;
    report::Element e = report::DataField(QStringLiteral("cim"), 0, 0, 50, 5);
    // stretch and wordWrap let a band grow past its 6 mm height to fit its text.
    e.stretch = true;
    e.wordWrap = true;
    d.detail.elements << e;
    report::Layout layout(d, data);
    layout.layOutAll();
    const QList<report::PlacedBand> bands = layout.page(0);
    QCOMPARE(bands.size(), 3);
    // The first band keeps the definition's height because its text fits on one line.
    QCOMPARE(bands.at(0).height, 6.0f);
    QVERIFY(bands.at(1).height > 15);
    // With no columnWidth set, the second column starts at half the page width.
    QCOMPARE(bands.at(1).left, float(d.pageWidth() / 2));
    QCOMPARE(bands.at(2).left, 0.0f);
    // The first row starts at top 0, so the second row's top equals the height of the tallest band
    // in the first row, the second one.
    QCOMPARE(bands.at(2).top, bands.at(1).height);
    // What the third band prints stands below the fifth line of the second.
    const QString path = pdfPath(QStringLiteral("sorok.pdf"));
    report::WritePdf(layout, path);
    // In the text, "egy" and "a" share a line, and "három" comes on the line after "e".
    QVERIFY(QRegularExpression(QStringLiteral("egy\\s+a\\n[\\s\\S]*e\\n\\s*három"))
                .match(pdfText(path))
                .hasMatch());
}

void TestLabelReport::labelsOfACassetteWithRecordings()
{
    const QString path = renderLabels(db_, 1, QStringLiteral("cimke1.pdf"));
    QCOMPARE(pdfPages(path), 1);
    const QString text = pdfText(path);
    // The number on the spine and on the box label, the type on both.
    QCOMPARE(count(text, QStringLiteral("00001")), 2);
    // Counting "VHS" would also catch "S-VHS", but cassette 2 is not on this sheet, so exactly two
    // hits remain.
    QCOMPARE(count(text, QStringLiteral("VHS")), 2);
    QVERIFY(!text.contains(QStringLiteral("00002")));
    // The cassette's hossz of 180 appears as "180 perc".
    QVERIFY2(text.contains(QStringLiteral("180 perc")), qPrintable(text));
    // The box label: each recording's counter range and title, in track order;
    // one without counter positions has its title alone.
    static const QRegularExpression lines(QStringLiteral(
        "00:00–01:30\\s+Őszi fűzfák[\\s\\S]*01:30–02:30\\s+Ábel a rengetegben[\\s\\S]*\\n\\s*"
        "Tündérkert"));
    QVERIFY2(lines.match(text).hasMatch(), qPrintable(text));
    // The spine names them too.
    QCOMPARE(count(text, QStringLiteral("Őszi fűzfák")), 2);
    QCOMPARE(count(text, QStringLiteral("Tündérkert")), 2);
}

void TestLabelReport::longListsFitOrSayHowManyMore_data()
{
    QTest::addColumn<int>("recordings");
    // "shrinks" expects a point size below the element's own font size; "allShown" expects no
    // hidden items.
    QTest::addColumn<bool>("shrinks");
    QTest::addColumn<bool>("allShown");
    QTest::newRow("a few: as they are") << 3 << false << true;
    QTest::newRow("twelve: a smaller font holds them") << 12 << true << true;
    QTest::newRow("twenty-five: the rest counted") << 25 << true << false;
}

// The box label and the spine of a cassette with many recordings: every line
// whole, in a font no smaller than readable, and what did not fit counted.
void TestLabelReport::longListsFitOrSayHowManyMore()
{
    QFETCH(int, recordings);
    QFETCH(bool, shrinks);
    QFETCH(bool, allShown);
    // Its own database in a temporary directory, so cassette 7 and its recordings are the only
    // data.
    QTemporaryDir dir;
    Database db;
    db.open(dir.path());
    db.exec(QStringLiteral("INSERT INTO vk (vk, azonosito, hossz, szabad) VALUES (7, '00007', "
                           "300, 0)"));
    // Recording t runs from minute t to minute t + 1, padded to two digits: t = 9 gives '00:09:00'
    // to '00:10:00'.
    for (int t = 1; t <= recordings; ++t)
        db.exec(QStringLiteral("INSERT INTO felvetel (vk, felvetel, cim, hossz, szamlalo_tol, "
                               "szamlalo_ig) VALUES (7, %1, 'Őszi történet %1', 10, '00:%2:00', "
                               "'00:%3:00')")
                    .arg(t)
                    .arg(t, 2, 10, QLatin1Char('0'))
                    .arg(t + 1, 2, 10, QLatin1Char('0')));
    TqrCimkek report(db);
    report.setCassette(7);
    report.open();
    // The report is opened and laid out as for printing before its elements and query are read
    // below.
    report.layout().layOutAll();

    // Laid out as on a 1200 dpi page, which the PDF file is.
    QImage device(1, 1, QImage::Format_Mono);
    // 1200 dpi is 1200 / 0.0254 ≈ 47244 dots per metre. The 1×1 image only serves as a paint
    // device that carries this resolution for font metrics.
    device.setDotsPerMeterX(int(std::lround(1200 / 0.0254)));
    device.setDotsPerMeterY(int(std::lround(1200 / 0.0254)));
    // Dots per millimetre, ≈ 47.24, used to compare FitText's height in dots with element heights
    // given in millimetres.
    const double dpmm = 1200 / 25.4;
    int fitted = 0;
    for (const report::Element& e : report.definition.detail.elements) {
        // Only elements with a minimum point size are fitted lists; the check after the loop
        // expects exactly two of them.
        if (e.minPointSize <= 0)
            continue;
        ++fitted;
        // The text of row 0 for the element's field. Carriage returns become newlines, so
        // splitting by a newline separator finds each item.
        const QString text =
            report.Qry.displayTextAt(0, report.Qry.indexOf(e.field)).replace(u'\r', u'\n');
        const QStringList items = text.split(e.itemSeparator);
        // Each recording gives one item, so the split must yield exactly recordings items.
        QCOMPARE(items.size(), qsizetype(recordings));
        // The text is fitted with the element's own height as the limit.
        const report::TextBlock block = report::FitText(e, text, &device, e.height);
        // Both heights are compared in dots, with one dot of slack for rounding: a 10 mm element
        // would allow up to about 473 dots.
        QVERIFY2(block.height <= e.height * dpmm + 1, qPrintable(e.field));
        QVERIFY(block.pointSize >= 6);
        // Only this element's outcome is tied to the row's expectations. The other fitted element
        // is checked only for order, whole items and the count.
        if (e.field == QLatin1String("felvetelek")) { // the spine's titles are longer
            QCOMPARE(block.pointSize < e.font.pointSize, shrinks);
            QCOMPARE(block.hiddenItems == 0, allShown);
        }
        // What is shown is the items in order, each whole, then the count.
        QString shown = block.lines.join(QLatin1Char(' ')).simplified();
        // The expected text is the first recordings − hiddenItems items. Items separated by a
        // newline are joined with a space to match the joined lines.
        QString expected = items.mid(0, recordings - block.hiddenItems)
                               .join(e.itemSeparator == QLatin1String("\n") ? QStringLiteral(" ")
                                                                            : e.itemSeparator)
                               .simplified();
        if (block.hiddenItems > 0) {
            // The count of hidden items ends the last shown line: with 7 hidden it reads "+7
            // további".
            const QString more = QStringLiteral("+%1 további").arg(block.hiddenItems);
            QVERIFY2(block.lines.last().endsWith(more), qPrintable(block.lines.join(u'|')));
            // For a separator other than a newline, the separator also stands between the last
            // shown item and the count.
            expected = (expected + QLatin1Char(' ') +
                        (e.itemSeparator == QLatin1String("\n") ? QString() : e.itemSeparator) +
                        QLatin1Char(' ') + more)
                           .simplified();
        }
        QCOMPARE(shown, expected);
    }
    // Both the box label's list and the spine's list must carry a minimum point size.
    QCOMPARE(fitted, 2);

    // By the pixels of the sheet: nothing stands below the box label's list,
    // between its end and the label's edge.
    const int dpm = int(std::lround(600 / 0.0254));
    // A 190 × 80 mm page at 600 dpi is 4488 × 1889 pixels.
    QImage page(int(190 * 600 / 25.4), int(80 * 600 / 25.4), QImage::Format_RGB32);
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    page.fill(Qt::white);
    QPainter painter(&page);
    // Page 0 is painted straight into the image, without going through a PDF.
    report::Painter(report.layout()).paintPage(painter, 0);
    painter.end();
    const double px = 600 / 25.4;
    // 69 mm from the top is 1629.9 pixels, rounded up to 1630, and the scan starts one row below
    // that.
    const int listBottom = int(std::ceil((21 + 13 + 35) * px));
    // 71 mm is 1677 pixels, minus 0.3 mm (7 pixels), so rows 1631 to 1669 are scanned.
    const int labelEdge = int((21 + 50) * px) - int(0.3 * px);
    int ink = 0;
    // Columns from 4 to 88 mm, that is, pixels 94 to 2077.
    for (int y = listBottom + 1; y < labelEdge; ++y)
        for (int x = int(4 * px); x < int(88 * px); ++x)
            ink += qGray(page.pixel(x, y)) < 160;
    QCOMPARE(ink, 0);
    report.close();
    db.close();
}

void TestLabelReport::labelsOfACassetteWithoutRecordings()
{
    // Cassette 2 has no recordings.
    const QString path = renderLabels(db_, 2, QStringLiteral("cimke2.pdf"));
    QCOMPARE(pdfPages(path), 1);
    const QString text = pdfText(path);
    QCOMPARE(count(text, QStringLiteral("00002")), 2);
    // "S-VHS" is counted as a whole here; cassette 2 is the only S-VHS cassette.
    QCOMPARE(count(text, QStringLiteral("S-VHS")), 2);
    QVERIFY(text.contains(QStringLiteral("120 perc")));
    // Every counter range, such as 01:30–02:30, contains an en dash followed by a zero, so no
    // range may appear.
    QVERIFY(!text.contains(QStringLiteral("–0")));
    // No title of cassette 1 may appear on cassette 2's labels.
    QVERIFY(!text.contains(QStringLiteral("Ábel")));
}

void TestLabelReport::sheetOfMoreCassettesThanOnePageHolds()
{
    // Six cassettes to a sheet: fourteen make three pages, in number order,
    // the last with two.
    Database db;
    // A separate database in tmp_/Sok, so db_'s cassettes are not on the sheet.
    db.open(tmp_.filePath(QStringLiteral("Sok")));
    // Fourteen cassettes numbered 00001 to 00014 through printf('%05d'), with one recording for
    // each odd-numbered cassette, so labels with and without recordings mix on each page.
    db.exec(QStringLiteral("INSERT INTO tipus (az, nev) VALUES (1,'VHS');"
                           "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                           "WHERE x < 14) INSERT INTO vk (vk, azonosito, hossz, szabad, tipus) "
                           "SELECT x, printf('%05d', x), 180, 120, 1 FROM n;"
                           "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                           "WHERE x < 14) INSERT INTO felvetel (vk, felvetel, cim, hossz, "
                           "szamlalo_tol, szamlalo_ig) SELECT x, 1, 'Film ' || x, 60, "
                           "'00:00:00', '01:00:00' FROM n WHERE x % 2 = 1;"));
    // -1 asks for every cassette of the database.
    const QString path = renderLabels(db, -1, QStringLiteral("sok.pdf"));
    db.close();
    QCOMPARE(pdfPages(path), 3);
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdfText(path, page);
        QStringList numbers;
        // Captures the last two digits of each five-digit number that starts with 000; \b keeps
        // the pattern from matching inside longer digit runs.
        static const QRegularExpression number(QStringLiteral("\\b000(\\d\\d)\\b"));
        for (auto it = number.globalMatch(text); it.hasNext();)
            numbers << it.next().captured(1);
        // Each number prints on both the spine and the box label, so duplicates are dropped while
        // the first-seen order is kept.
        numbers.removeDuplicates();
        QStringList expected;
        // Page 2 expects 07 to 12, and page 3 only 13 and 14, because min caps the range at 14.
        for (int n = (page - 1) * 6 + 1; n <= std::min(page * 6, 14); ++n)
            expected << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        QCOMPARE(numbers, expected);
        // Each page carries exactly one page footer, with its own number.
        QCOMPARE(count(text, QStringLiteral("oldal: %1").arg(page)), 1);
    }
}

void TestLabelReport::loansPrintKeepsTheRowsOrder()
{
    Query loans(db_);
    catalogue::PrepareLoansQuery(loans, QDate(2026, 12, 13));
    loans.open();
    // The current row is moved off the first one, so the check after printing shows that printing
    // left it in place.
    loans.moveTo(1);
    const QString path = pdfPath(QStringLiteral("kolcsonzesek.pdf"));
    // An empty printer list, so the PDF entry is the only one the dialog offers.
    SetPrinterListOverride(PrinterListOverride{});
    // Whenever a PDF file name is asked for, the report receives this path.
    report::SetPdfFileNameHandler([&](const QString&) { return path; });
    // Every message box is answered Yes.
    SetMessageBoxHandler([](const MessageBoxRequest&) { return QMessageBox::Yes; });
    // Choice 1 is the second item, which prints on the printer chosen in the box.
    chooseInPrintDialog(1);
    PrintLoans(loans, settings_);
    QCOMPARE(loans.currentRow(), 1);
    const QString text = pdfText(path);
    QStringList order;
    // One table row per line: a name of several words ended by at least two spaces, a five-digit
    // cassette number, a type, a dotted date and a number. The multiline option anchors ^ and $ at
    // each line.
    static const QRegularExpression row(
        QStringLiteral("^\\s*(\\S.*?\\S)\\s{2,}(\\d{5})\\s+(\\S+)\\s+(\\d{4}\\.\\d\\d\\.\\d\\d)"
                       "\\s+(\\d+)\\s*$"),
        QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        order << QStringList{m.captured(1), m.captured(2), m.captured(3), m.captured(4),
                             m.captured(5)}
                     .join(QLatin1Char('|'));
    }
    // Exactly three lines must match; cassette 3 is not among them.
    QVERIFY2(order.size() == 3, qPrintable(text));
    // The rows are compared whole, in the order printed.
    QCOMPARE(order, (QStringList{QStringLiteral("Árva Győző|00002|S-VHS|2026.10.02|72"),
                                 QStringLiteral("Bíró Éva|00004|VHS|2026.11.20|23"),
                                 QStringLiteral("Zöld Ödön|00001|VHS|2026.12.01|12")}));
    // The title and the column headings.
    for (const char* heading : {"Kölcsönzések", "kinek", "kazetta", "kölcsönadva", "napja"})
        QVERIFY2(text.contains(QString::fromUtf8(heading)), heading);
}

void TestLabelReport::xlsxChoiceWritesTheReportsRows()
{
    // pdfPath only builds a path in tmp_ here; the file written is an XLSX workbook.
    const QString path = pdfPath(QStringLiteral("cimkek.xlsx"));
    QString proposed;
    // Answers the save dialog with path and keeps the name it proposed.
    SetSaveFileHandler([&](const SaveFileRequest& r) {
        proposed = r.proposed;
        return path;
    });
    QStringList said;
    // Collects every message text and answers Ok.
    SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        said << r.text;
        return QMessageBox::Ok;
    });
    // Choice 3 is the fourth and last item, the XLSX export.
    chooseInPrintDialog(3);
    // Only the labels of cassette 1.
    PrintLabels(db_, 1, settings_);
    QVERIFY(proposed.endsWith(QStringLiteral("Címkék.xlsx")));
    // Exactly one message is shown, and it contains "kész".
    QCOMPARE(said.size(), 1);
    QVERIFY(said.first().contains(QStringLiteral("kész")));
    // Every text of the workbook's sheet and its strings, as a reader sees them.
    QProcess py;
    // The script prints the first sheet's name, then the text of every t element in the shared
    // strings and in the first worksheet, whichever of the two exist, one per line.
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, zipfile, xml.etree.ElementTree as ET\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
                             "wb = ET.fromstring(z.read('xl/workbook.xml'))\n"
                             "print(wb.find(ns + 'sheets/' + ns + 'sheet').get('name'))\n"
                             "names = z.namelist()\n"
                             "for n in ['xl/sharedStrings.xml', 'xl/worksheets/sheet1.xml']:\n"
                             "    if n in names:\n"
                             "        for t in ET.fromstring(z.read(n)).iter(ns + 't'):\n"
                             "            print(t.text)\n"),
              path});
    QVERIFY(py.waitForFinished(30000));
    QCOMPARE(py.exitCode(), 0);
    const QString out = QString::fromUtf8(py.readAllStandardOutput());
    // The sheet's name comes first.
    QVERIFY2(out.startsWith(QStringLiteral("Címkék\n")), qPrintable(out));
    // The headings, the titles joined into one cell with a middle dot, and a counter range
    // followed by its title.
    for (const char* text :
         {"kazetta", "felvételek", "Őszi fűzfák · Ábel a rengetegben", "00:00–01:30  Őszi fűzfák"})
        QVERIFY2(out.contains(QString::fromUtf8(text)), text);
    // Only cassette 1's rows are written, so cassette 2's type must not appear.
    QVERIFY(!out.contains(QStringLiteral("S-VHS")));
}

QTEST_MAIN(TestLabelReport)
#include "tst_labelreport.moc"
