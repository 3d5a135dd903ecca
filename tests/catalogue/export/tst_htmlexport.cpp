/*
 * Exercises the HTML export of a catalogue browser grid. A memory dataset with three fields is
 * wrapped in a DataSetModel and shown in a themed grid, whose column widths Shape fixes.
 * GridColumns then turns the grid's visible columns into HtmlColumn entries, and WriteHtmlPage
 * writes the page, which is checked line by line against reference files. Other tests check
 * WidthPercent's rounding and drive ExportHtml's modal dialog through OnModal. init points the
 * document opener, mail starter and message box hooks at lists the tests read back, and gives each
 * test a folder path of its own; cleanup resets the hooks so none outlives its test.
 */
#include "catalogue/data/datasetmodel.h"
#include "catalogue/export/frm_roza2veze.h"
#include "catalogue/export/htmlexport.h"
#include "catalogue/export/htmlpage.h"
#include "catalogue/export/mapimail.h"
#include "catalogue/ui/opendocument.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/codepage.h"
#include "common/messages.h"
#include "common/paths.h"
#include "memorydataset.h"
#include "tests/support/modaldriver.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Recordings as the browser shows them: title, length shown "000", genre.
QList<Field> BrowserFields()
{
    // The order here is the grid's logical column order (title 0, length 1, genre 2), which
    // columnsAsTheGridShowsThem relies on when it checks the field indexes.
    return {
        MakeField("cim", FieldKind::Alpha, QStringLiteral("Cím")),
        MakeField("felvhossz", FieldKind::Integer, QStringLiteral("Hossz"), QStringLiteral("000")),
        MakeField("mufaj_nev", FieldKind::Alpha, QStringLiteral("Műfaj"))};
}

// Starts without a genre, changes genre twice, and ends on an empty one again.
QList<Row> BrowserRows()
{
    // The first row's genre is a null QVariant and the last row's an empty string, so both kinds
    // of missing genre reach the grouping. The markup, ampersand, quotes, emoji and null length
    // fix in the expected files how each is escaped or written.
    return {
        {QStringLiteral("Első"), 45, QVariant()},
        {QStringLiteral("<b>Tom & Jerry</b>"), 7, QStringLiteral("Rajzfilm")},
        {QStringLiteral("Ő és ✓ 😀"), 120, QStringLiteral("Rajzfilm")},
        {QStringLiteral("Dráma \"idézet\""), QVariant(), QStringLiteral("Dráma")},
        {QStringLiteral("Vége"), 5, QString()},
    };
}

// A grid 400 pixels wide whose columns take 25, 12.5 and 37.5 per cent of it.
void Shape(TThemeDBGrid& grid)
{
    // 100, 50 and 150 of 400 pixels give 25, 12.5 and 37.5 per cent. WidthPercent rounds these to
    // 25, 12 and 38.
    grid.resize(400, 200);
    grid.setColumnWidth(0, 100);
    grid.setColumnWidth(1, 50);
    grid.setColumnWidth(2, 150);
}

// Reads a reference page from EXPECTED_DIR as UTF-8 lines. A missing file yields one line naming
// it, so the comparison fails and shows the name rather than passing on two empty lists.
QStringList ExpectedLines(const QString& name)
{
    QFile f(QStringLiteral(EXPECTED_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no expected file %1>").arg(name)};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The reference files must end with a newline: split leaves an empty element after it, and
    // this drops it.
    lines.removeLast(); // after the last line's end
    return lines;
}

} // namespace

class TestHtmlExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void page_data();
    void page();
    void widthPercent_data();
    void widthPercent();
    void columnsAsTheGridShowsThem();
    void dialogWritesIntoMissingFolders_data();
    void dialogWritesIntoMissingFolders();
    void eMailUnticksTheBoxAndAttachesThePage();
    void failedWriteKeepsTheDialogOpen();

private:
    Settings settings_;
    QTemporaryDir tmp_;
    Database db_;
    QString folder_;
    // Counts init calls so each test gets the path run1, run2 and so on; init does not create that
    // folder.
    int run_ = 0;
    // Targets passed to the document opener hook, in call order.
    QStringList opened_;
    // Each started mail as the program name followed by its arguments.
    QList<QStringList> mails_;
    // Each message box as caption, colon and text.
    QStringList errors_;
};

void TestHtmlExport::init()
{
    RunStartupStep(tmp_.filePath(QStringLiteral("prog")), tmp_.filePath(QStringLiteral("home")));
    // Empty settings, so an HTML folder set by an earlier test does not carry over.
    settings_.setValues({});
    folder_ = tmp_.filePath(QStringLiteral("run%1").arg(++run_));
    opened_.clear();
    mails_.clear();
    errors_.clear();
    // The hooks record their calls instead of opening documents or mail programs, and report
    // success by returning true.
    SetDocumentOpener([this](const QString& target) {
        opened_ << target;
        return true;
    });
    SetMailStarter([this](const QString& program, const QStringList& arguments) {
        mails_ << (QStringList{program} + arguments);
        return true;
    });
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        errors_ << r.caption + QStringLiteral(": ") + r.text;
        // Answering Ok at once keeps a box from blocking the test.
        return QMessageBox::Ok;
    });
}

void TestHtmlExport::cleanup()
{
    // Empty functions clear the hooks, so the next test or the program's own code sees no lambda
    // capturing this finished test object.
    SetDocumentOpener({});
    SetMailStarter({});
    SetMessageBoxHandler({});
}

void TestHtmlExport::page_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("groupField");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouped by genre")
        << BrowserRows() << QStringLiteral("mufaj_nev") << QStringLiteral("grouped.htm");
    QTest::newRow("sorted by another field: no group rows")
        << BrowserRows() << QString() << QStringLiteral("ungrouped.htm");
    QTest::newRow("no rows") << QList<Row>{} << QStringLiteral("mufaj_nev")
                             << QStringLiteral("empty.htm");
}

// WriteHtmlPage must return the number of data rows (5, 5 and 0 here), so any group rows it writes
// are not counted.
void TestHtmlExport::page()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QString, groupField);
    QFETCH(QString, expected);
    MemoryDataSet ds(db_, BrowserFields(), rows);
    DataSetModel model(&ds);
    TThemeDBGrid grid;
    grid.setModel(&model);
    Shape(grid);

    HtmlPageOptions options;
    options.title = QStringLiteral("Böngésző & <társai>");
    options.subtitle = QStringLiteral("\"műfaj\" szerint");
    options.groupField = groupField;
    options.written = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The page is collected in memory as raw bytes, before any decoding.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(WriteHtmlPage(out, ds, GridColumns(&grid), options), int(rows.size()));

    const QByteArray bytes = out.data();
    QVERIFY(bytes.startsWith("<html>\r\n"));
    QVERIFY(bytes.endsWith("</html>\r\n"));
    // Every LF must belong to a CR LF pair: the page uses Windows line ends throughout, with no
    // bare LF.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QVERIFY(bytes.contains("\xd6sszesen")); // a single Windows-1250 byte
    // The bytes are decoded from Windows-1250 before comparison with the UTF-8 reference files.
    // removeLast drops the empty piece after the final CR LF.
    QStringList lines = FromCp1250(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast();
    const QStringList want = ExpectedLines(expected);
    // Comparing up to the shorter length makes the first differing line show in the failure; the
    // line counts are compared after that.
    for (qsizetype i = 0; i < std::min(lines.size(), want.size()); ++i)
        QCOMPARE(lines.at(i), want.at(i));
    QCOMPARE(lines.size(), want.size());
}

// Each row gives a column width, a grid width and the expected whole percentage.
void TestHtmlExport::widthPercent_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("percent");
    QTest::newRow("a quarter") << 100 << 400 << 25;
    // 1 of 8 is exactly 12.5, and halves round to the even neighbour, so the result is 12.
    QTest::newRow("12.5 to the even 12") << 1 << 8 << 12;
    // 3 of 8 is 37.5, which rounds to the even 38, not down.
    QTest::newRow("37.5 to the even 38") << 3 << 8 << 38;
    QTest::newRow("66.67 up") << 2 << 3 << 67;
    // A grid of width 0 gives 0 rather than a division by zero.
    QTest::newRow("grid without width") << 50 << 0 << 0;
}

void TestHtmlExport::widthPercent()
{
    QFETCH(int, column);
    QFETCH(int, grid);
    QFETCH(int, percent);
    QCOMPARE(WidthPercent(column, grid), percent);
}

// GridColumns must follow the header's visual order, leave hidden columns out, and keep each
// column's logical index as its field.
void TestHtmlExport::columnsAsTheGridShowsThem()
{
    MemoryDataSet ds(db_, BrowserFields(), BrowserRows());
    DataSetModel model(&ds);
    TThemeDBGrid grid;
    grid.setModel(&model);
    Shape(grid);
    // The user dragged the genre to the front; the title column is hidden.
    grid.horizontalHeader()->moveSection(2, 0);
    grid.setColumnHidden(0, true);
    const QList<HtmlColumn> columns = GridColumns(&grid);
    // Only genre and length remain, in their visual order.
    QCOMPARE(columns.size(), 2);
    QCOMPARE(columns.at(0).field, 2);
    QCOMPARE(columns.at(0).caption, QStringLiteral("Műfaj"));
    // Genre keeps its 150 of 400 pixels after the move: 37.5 rounds to 38.
    QCOMPARE(columns.at(0).widthPercent, 38);
    // The alpha field is aligned left and the integer length field right, so alignment follows the
    // field kind.
    QCOMPARE(columns.at(0).alignment, Qt::AlignLeft);
    QCOMPARE(columns.at(1).field, 1);
    QCOMPARE(columns.at(1).alignment, Qt::AlignRight);
}

void TestHtmlExport::dialogWritesIntoMissingFolders_data()
{
    QTest::addColumn<bool>("openAfterSaving");
    QTest::newRow("opened after saving") << true;
    QTest::newRow("not opened") << false;
}

// Checks that ExportHtml creates missing folders, writes the whole dataset and honours the
// open-after-saving box.
void TestHtmlExport::dialogWritesIntoMissingFolders()
{
    QFETCH(bool, openAfterSaving);
    // Two folder levels below a folder that does not exist yet.
    settings_.setHtmlDir(QDir(folder_).filePath(QStringLiteral("html/export")));
    MemoryDataSet ds(db_, BrowserFields(), BrowserRows());
    // The dataset cursor is moved away from the first row to check that the export puts it back.
    ds.moveTo(2);
    DataSetModel model(&ds);
    TThemeDBGrid grid;
    grid.setModel(&model);
    Shape(grid);
    // For the title Böngésző the proposed name is b_ng_sz_.htm: lower case, with each accented
    // letter replaced by an underscore.
    const QString path = settings_.htmlDir() + QStringLiteral("/b_ng_sz_.htm");
    QString proposed;
    // The handler runs when ExportHtml shows the dialog with this object name modally. Return in
    // the name field confirms the dialog.
    OnModal(QStringLiteral("frm_Roza2Veze"), [&](QWidget* w) {
        auto* d = qobject_cast<Tfrm_Roza2Veze*>(w);
        QCOMPARE(d->windowTitle(), QStringLiteral("HTML export"));
        // The open-after-saving box starts ticked.
        QVERIFY(d->CheckBox1->isChecked());
        proposed = d->Edit1->text();
        d->CheckBox1->setChecked(openAfterSaving);
        QTest::keyClick(d->Edit1, Qt::Key_Return);
    });
    ExportHtml(&grid, QStringLiteral("Böngésző"), QString(), QStringLiteral("mufaj_nev"),
               settings_);
    QCOMPARE(proposed, path);
    QFile page(path);
    QVERIFY(page.open(QIODevice::ReadOnly));
    // The closing text counts 5 rows, the whole dataset, even though the cursor stood on row 2
    // before the export.
    QVERIFY(page.readAll().contains("\xd6sszesen 5 sor."));
    QCOMPARE(opened_, openAfterSaving ? QStringList{path} : QStringList{});
    // The export walks the dataset but leaves its cursor where it found it.
    QCOMPARE(ds.currentRow(), 2);
    QVERIFY(errors_.isEmpty());
}

// BitBtn3 writes the page and starts the mail while the dialog stays open. It also unticks the
// box, so the OK pressed afterwards does not open the page.
void TestHtmlExport::eMailUnticksTheBoxAndAttachesThePage()
{
    settings_.setHtmlDir(folder_);
    MemoryDataSet ds(db_, BrowserFields(), BrowserRows());
    DataSetModel model(&ds);
    TThemeDBGrid grid;
    grid.setModel(&model);
    Shape(grid);
    // With the HTML folder set directly, the proposed file goes straight into it.
    const QString path = QDir(folder_).filePath(QStringLiteral("b_ng_sz_.htm"));
    bool ticked = true;
    bool openAfterMail = false;
    OnModal(QStringLiteral("frm_Roza2Veze"), [&](QWidget* w) {
        auto* d = qobject_cast<Tfrm_Roza2Veze*>(w);
        d->BitBtn3->click();
        ticked = d->CheckBox1->isChecked();
        // The mail button leaves the dialog open; its visibility is read right after the click.
        openAfterMail = d->isVisible();
        QVERIFY(QFileInfo::exists(path));
        d->BitBtn1->click();
    });
    ExportHtml(&grid, QStringLiteral("Böngésző"), QString(), QString(), settings_);
    QVERIFY(!ticked);
    QVERIFY(openAfterMail);
    QCOMPARE(mails_.size(), 1);
    // The mail goes through xdg-email with UTF-8 arguments, the same text as subject and body, and
    // the written page attached.
    QCOMPARE(mails_.at(0), QStringList({QStringLiteral("xdg-email"), QStringLiteral("--utf8"),
                                        QStringLiteral("--subject"), QStringLiteral("Html küldés"),
                                        QStringLiteral("--body"), QStringLiteral("Html küldés"),
                                        QStringLiteral("--attach"), path}));
    QVERIFY(opened_.isEmpty()); // neither after the mail nor after the OK that followed
    QVERIFY(errors_.isEmpty());
}

// A plain file stands where a folder is needed, so writing blocker/sub/page.htm fails. Both OK and
// the mail button must then report an error and keep the dialog open; BitBtn2 finally closes it.
void TestHtmlExport::failedWriteKeepsTheDialogOpen()
{
    MemoryDataSet ds(db_, BrowserFields(), BrowserRows());
    DataSetModel model(&ds);
    TThemeDBGrid grid;
    grid.setModel(&model);
    // The run folder has to exist before the blocking file can be created inside it.
    QVERIFY(QDir().mkpath(folder_));
    const QString blocker = QDir(folder_).filePath(QStringLiteral("file"));
    {
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    bool openAfterOk = false;
    bool openAfterMail = false;
    OnModal(QStringLiteral("frm_Roza2Veze"), [&](QWidget* w) {
        auto* d = qobject_cast<Tfrm_Roza2Veze*>(w);
        d->Edit1->setText(blocker + QStringLiteral("/sub/page.htm"));
        d->BitBtn1->click();
        openAfterOk = d->isVisible();
        d->BitBtn3->click();
        openAfterMail = d->isVisible();
        d->BitBtn2->click();
    });
    ExportHtml(&grid, QStringLiteral("Böngésző"), QString(), QString(), settings_);
    QVERIFY(openAfterOk);
    QVERIFY(openAfterMail);
    // One error box for the failed OK and one for the failed mail.
    QCOMPARE(errors_.size(), 2);
    QVERIFY2(errors_.at(0).startsWith(QStringLiteral("Hiba: ")), qPrintable(errors_.at(0)));
    QVERIFY(opened_.isEmpty());
    QVERIFY(mails_.isEmpty()); // no mail without a page
}

QTEST_MAIN(TestHtmlExport)
#include "tst_htmlexport.moc"
