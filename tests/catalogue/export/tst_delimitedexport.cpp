/*
 * Tests the delimited-text export at four levels: WriteDelimited turning rows of an in-memory data
 * set into bytes in a buffer, WriteDelimitedFile replacing a file on disk, the Tfrm_Hatarolt
 * dialog driven while ExportDelimited runs, and Cp1250Writer's byte conversion. Before each test,
 * init runs the startup step, creates a fresh folder under one shared temporary directory, and
 * routes every message box into messages_, answering Ok. Expected outputs are exact Windows-1250
 * bytes with CRLF line ends and a separator closing every line, the header included. Dialog tests
 * register their OnModal callback first, because that callback is what drives the modal dialog
 * opened by ExportDelimited.
 */
#include "catalogue/data/query.h"
#include "catalogue/export/delimitedexport.h"
#include "catalogue/export/delimitedwriter.h"
#include "catalogue/export/exportfile.h"
#include "catalogue/export/frm_hatarolt.h"
#include "catalogue/ui/settings.h"
#include "common/messages.h"
#include "common/paths.h"
#include "memorydataset.h"
#include "tests/support/modaldriver.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The test runs with LC_ALL=hu_HU.UTF-8 (see CMakeLists.txt), so the system's
// date, time and number formats are the Hungarian ones.

Q_DECLARE_METATYPE(DelimitedOptions)

namespace {

// Builds DelimitedOptions from the indexes of the fields to export. A null quote QChar is the
// no-quote mode: the data rows show that this mode encloses only values holding a double quote,
// the separator or a line break.
DelimitedOptions Opts(QList<int> fields, QChar separator = u';', QChar quote = QChar(),
                      bool multiLine = false, bool originalNames = false)
{
    DelimitedOptions o;
    o.fields = std::move(fields);
    o.separator = separator;
    o.quote = quote;
    o.multiLine = multiLine;
    o.originalNames = originalNames;
    return o;
}

// Returns the marker "<missing>" when the file cannot be opened, so a failed QCOMPARE shows a
// readable value instead of an empty array.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Holds every message box request seen since init. infos and errors split them by caption, so a
// request with any other caption lands in neither list.
struct Messages
{
    QList<MessageBoxRequest> shown;
    QStringList infos() const
    {
        QStringList r;
        for (const auto& m : shown)
            if (m.caption == QStringLiteral("Üzenet"))
                r << m.text;
        return r;
    }
    QStringList errors() const
    {
        QStringList r;
        for (const auto& m : shown)
            if (m.caption == QStringLiteral("Hiba"))
                r << m.text;
        return r;
    }
};

// Five recordings: number shown "00000", title, length.
QList<Field> RecordingFields()
{
    // The first field's display format "00000" is ignored on export: stopWritesTheRowsSoFar
    // expects row 1 to be written as "1", not padded.
    return {MakeField("vk", FieldKind::Integer, QStringLiteral("Kazetta"), QStringLiteral("00000")),
            MakeField("cim", FieldKind::Alpha, QStringLiteral("Cím")),
            MakeField("hossz", FieldKind::Integer, QStringLiteral("Hossz"))};
}
// Row i holds i, "Felvétel i" and 10*i; for example, row 3 gives 3, "Felvétel 3", 30.
QList<Row> RecordingRows(int n)
{
    QList<Row> rows;
    for (int i = 1; i <= n; ++i)
        rows << Row{i, QStringLiteral("Felvétel %1").arg(i), 10 * i};
    return rows;
}

} // namespace

class TestDelimitedExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void fileFormat_data();
    void fileFormat();
    void fileTakesItsPlaceOnlyWhenWritten();
    void readBackByAnIndependentParser_data();
    void readBackByAnIndependentParser();
    void finishedMessageCountsReplacedCharacters();
    void dialogStartsWithEverythingChecked();
    void exportFromTheDialog();
    void emptyFileName();
    void stopWritesTheRowsSoFar();
    void failedExportIsReported();
    void storedRowsWriteAsTheirValues();
    void utf8Bytes_data();
    void utf8Bytes();

private:
    Settings settings_;
    QTemporaryDir tmp_;
    // Never opened here; it is only handed to each MemoryDataSet. storedRowsWriteAsTheirValues
    // opens its own Database.
    Database db_;
    Messages messages_;
    // Counts init calls so each test gets its own folder (run1, run2, …), because tmp_ lives as
    // long as the test object and is shared.
    int run_ = 0;
    QString folder_;
};

void TestDelimitedExport::init()
{
    RunStartupStep(tmp_.filePath(QStringLiteral("prog")), tmp_.filePath(QStringLiteral("home")));
    // Pre-increment, so the first folder is run1.
    folder_ = tmp_.filePath(QStringLiteral("run%1").arg(++run_));
    QVERIFY(QDir().mkpath(folder_));
    messages_ = {};
    // Replaces the real message box: the request is recorded and Ok returned at once, so no box
    // blocks the test.
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        messages_.shown << r;
        return QMessageBox::Ok;
    });
}

void TestDelimitedExport::cleanup()
{
    // Removes the handler so the lambda capturing this cannot outlive the test.
    SetMessageBoxHandler({});
}

void TestDelimitedExport::fileFormat_data()
{
    QTest::addColumn<QList<Field>>("fields");
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<DelimitedOptions>("options");
    QTest::addColumn<QByteArray>("expected");

    const QList<Field> two{MakeField("s1", FieldKind::Alpha), MakeField("s2", FieldKind::Alpha)};
    const QList<Field> one{MakeField("s", FieldKind::Alpha)};
    const QList<Field> memo{MakeField("m", FieldKind::Memo)};

    // The header uses each field's label, or its name when the label is empty, and both header and
    // rows end with the separator.
    QTest::newRow("«a;b;», every line closed by the separator")
        << two << QList<Row>{{QStringLiteral("a"), QStringLiteral("b")}} << Opts({0, 1})
        << QByteArray("s1;s2;\r\na;b;\r\n");
    // With tab as separator, "x;y" is not enclosed. The value with double quotes is enclosed, and
    // each inner quote is doubled.
    QTest::newRow("no quote: a double quote inside encloses the value, another separator not")
        << two << QList<Row>{{QStringLiteral("say \"hi\""), QStringLiteral("x;y")}}
        << Opts({0, 1}, u'\t') << QByteArray("s1\ts2\t\r\n\"say \"\"hi\"\"\"\tx;y\t\r\n");
    // The header name "a;b" is enclosed like a value. Each memo line is closed by "|" before
    // enclosing, so the single quote becomes `"""|"`. The null memo writes nothing.
    QTest::newRow("no quote: the separator and line breaks enclose the value, only that one")
        << QList<Field>{MakeField("a;b", FieldKind::Alpha), MakeField("c", FieldKind::Alpha),
                        MakeField("m", FieldKind::Memo)}
        << QList<Row>{{QStringLiteral("x;y"), QStringLiteral("két\r\nsor"), QStringLiteral("\"")},
                      {QStringLiteral("x,y"), QStringLiteral("egy\nsor"), QVariant()}}
        << Opts({0, 1, 2}, u';', QChar(), true)
        << QByteArray("\"a;b\";c;m;\r\n\"x;y\";\"k\xe9t\r\nsor\";\"\"\"|\";\r\n"
                      "x,y;\"egy\nsor\";;\r\n");
    // The float is written with the locale's decimal comma, and is enclosed only because the comma
    // is also the separator.
    QTest::newRow("no quote: a decimal comma under the comma separator")
        << QList<Field>{MakeField("ar", FieldKind::Float), MakeField("n", FieldKind::Integer)}
        << QList<Row>{{1234.5, -3}} << Opts({0, 1}, u',')
        << QByteArray("ar,n,\r\n\"1234,5\",-3,\r\n");
    // A quote character encloses every value, header included; the separator inside an enclosed
    // value needs nothing more.
    QTest::newRow("double quote doubled inside the value")
        << one << QList<Row>{{QStringLiteral("say \"hi\"; now")}} << Opts({0}, u';', u'"')
        << QByteArray("\"s\";\r\n\"say \"\"hi\"\"; now\";\r\n");
    QTest::newRow("apostrophe doubled inside the value")
        << one << QList<Row>{{QStringLiteral("O'Neil")}} << Opts({0}, u',', u'\'')
        << QByteArray("'s',\r\n'O''Neil',\r\n");
    // Display formats are ignored: 12 is not padded, while the time, date and float follow the
    // test locale's short formats. Null values give empty values.
    QTest::newRow("plain values without display formats")
        << QList<Field>{MakeField("vk", FieldKind::Integer, QStringLiteral("Kazetta"),
                                  QStringLiteral("00000")),
                        MakeField("tol", FieldKind::Time, QString(), QStringLiteral("hh:mm")),
                        MakeField("datum", FieldKind::Date, QString(),
                                  QStringLiteral("yyyy.mm.dd")),
                        MakeField("ar", FieldKind::Float)}
        << QList<Row>{{12, QTime(9, 5, 7), QDate(2024, 3, 5), 1234.5},
                      {QVariant(), QVariant(), QVariant(), QVariant()}}
        << Opts({0, 1, 2, 3})
        << QByteArray("Kazetta;tol;datum;ar;\r\n12;9:05:07;2024. 03. 05.;1234,5;\r\n;;;;\r\n");
    // With originalNames the header is the field name "vk" rather than the label "Kazetta". A
    // string stored in an Integer field is written unchanged.
    QTest::newRow("original names; text in a number field kept")
        << QList<Field>{MakeField("vk", FieldKind::Integer, QStringLiteral("Kazetta"))}
        << QList<Row>{{7}, {QStringLiteral("n/a")}} << Opts({0}, u';', QChar(), false, true)
        << QByteArray("vk;\r\n7;\r\nn/a;\r\n");
    // Options {0, 2} skip the middle field, giving two values per line.
    QTest::newRow("only the checked fields, in field order")
        << QList<Field>{MakeField("a", FieldKind::Alpha), MakeField("b", FieldKind::Alpha),
                        MakeField("c", FieldKind::Alpha)}
        << QList<Row>{{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}}
        << Opts({0, 2}) << QByteArray("a;c;\r\n1;3;\r\n");
    // With no fields the header and each row are bare CRLFs: three lines for two rows.
    QTest::newRow("no field checked: empty lines")
        << two
        << QList<Row>{{QStringLiteral("a"), QStringLiteral("b")},
                      {QStringLiteral("c"), QStringLiteral("d")}}
        << Opts({}) << QByteArray("\r\n\r\n\r\n");
    // With no rows only the header is written, and fileFormat expects r.rows to be 0.
    QTest::newRow("no rows: the header alone")
        << two << QList<Row>{} << Opts({0, 1}) << QByteArray("s1;s2;\r\n");
    // When the separator is "|", memo lines are closed by "," instead, so "a\r\nb" becomes "a,b,".
    QTest::newRow("memo joined with «|», separator «|» replaced too")
        << memo << QList<Row>{{QStringLiteral("a\r\nb")}} << Opts({0}, u'|', QChar(), true)
        << QByteArray("m|\r\na,b,|\r\n");
    // "a\nb" becomes "a|b|"; the null memo writes an empty value.
    QTest::newRow("memo joined with «|», separator «;»")
        << memo << QList<Row>{{QStringLiteral("a\nb")}, {QVariant()}}
        << Opts({0}, u';', QChar(), true) << QByteArray("m;\r\na|b|;\r\n;\r\n");
    // Without multiLine a memo writes the placeholder BLOB, and a Blob field writes BLOB whatever
    // its bytes.
    QTest::newRow("memo without the box, and raw bytes")
        << QList<Field>{MakeField("m", FieldKind::Memo), MakeField("b", FieldKind::Blob)}
        << QList<Row>{{QStringLiteral("a\nb"), QByteArray("\x01\x02")}} << Opts({0, 1})
        << QByteArray("m;b;\r\nBLOB;BLOB;\r\n");
    // Characters without a Windows-1250 form are written as "?"; the others become their code-page
    // bytes.
    QTest::newRow("Hungarian letters in Windows-1250, others as «?»")
        << one << QList<Row>{{QStringLiteral("Őrült ű ✓ Ü")}} << Opts({0})
        << QByteArray("s;\r\n\xd5r\xfclt \xfb ? \xdc;\r\n");
}

void TestDelimitedExport::fileFormat()
{
    QFETCH(QList<Field>, fields);
    QFETCH(QList<Row>, rows);
    QFETCH(DelimitedOptions, options);
    QFETCH(QByteArray, expected);
    // The data set reads rows from memory; db_ is only passed along.
    MemoryDataSet ds(db_, fields, rows);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const DelimitedResult r = WriteDelimited(ds, options, out);
    QCOMPARE(out.data(), expected);
    // r.rows counts data rows only, not the header.
    QCOMPARE(r.rows, int(rows.size()));
    QVERIFY(!r.stopped);
}

void TestDelimitedExport::fileTakesItsPlaceOnlyWhenWritten()
{
    const QString path = QDir(folder_).filePath(QStringLiteral("Felvételek.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents\r\n");
    }
    MemoryDataSet ds(db_, RecordingFields(), RecordingRows(5));
    // Makes reading fail partway through, so WriteDelimitedFile throws DbError after some rows
    // have been written.
    ds.failAt(3);
    QVERIFY_THROWS_EXCEPTION(DbError, WriteDelimitedFile(ds, Opts({0, 1, 2}), path));
    // The old file must be untouched, and the directory listing, hidden files included, shows that
    // no partial or temporary file was left beside it.
    QCOMPARE(ReadAll(path), QByteArray("old contents\r\n"));
    QCOMPARE(QDir(folder_).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Felvételek.csv")});

    // Stopped after two rows: those rows, complete, replace the old file.
    MemoryDataSet good(db_, RecordingFields(), RecordingRows(5));
    // The callback gets the row index and the export continues while it returns true: rows 0 and 1
    // are written, and the call for row 2 stops it. The header plus those two rows still replace
    // the old file.
    const DelimitedResult r =
        WriteDelimitedFile(good, Opts({0, 2}), path, [](int row) { return row < 2; });
    QVERIFY(r.stopped);
    QCOMPARE(r.rows, 2);
    QCOMPARE(ReadAll(path), QByteArray("Kazetta;Hossz;\r\n1;10;\r\n2;20;\r\n"));
}

void TestDelimitedExport::readBackByAnIndependentParser_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QChar>("quote");
    QTest::newRow("«;», no quote (the dialog's default)") << QChar(u';') << QChar();
    QTest::newRow("«,», no quote") << QChar(u',') << QChar();
    QTest::newRow("tab, no quote") << QChar(u'\t') << QChar();
    QTest::newRow("«;», double quote") << QChar(u';') << QChar(u'"');
}

void TestDelimitedExport::readBackByAnIndependentParser()
{
    QFETCH(QChar, separator);
    QFETCH(QChar, quote);
    // Python's csv module serves as a parser independent of this code; the test is skipped where
    // python3 is missing.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    // The values mix every separator on test, double quotes, apostrophes, CRLF, LF, a tab and an
    // empty string.
    const QList<QStringList> values{
        {QStringLiteral("Árvíztűrő tükörfúrógép"), QStringLiteral("ŐSZ, ŰR; \"idézet\""),
         QStringLiteral("1")},
        {QStringLiteral("két\r\nsor"), QStringLiteral("'aposztróf'"), QStringLiteral("2")},
        {QString(), QStringLiteral("Kovács Béla"), QStringLiteral("3")},
        {QStringLiteral("\"Idézőjellel\" kezdődik"), QStringLiteral("egy\nsor\tés ;,|"),
         QStringLiteral("4")},
    };
    QList<Row> rows;
    for (const QStringList& v : values)
        rows << Row{v.at(0), v.at(1), v.at(2).toInt()};
    MemoryDataSet ds(db_,
                     {MakeField("cim", FieldKind::Alpha, QStringLiteral("Cím")),
                      MakeField("megjegyzes", FieldKind::Alpha, QStringLiteral("Megjegyzés")),
                      MakeField("vk", FieldKind::Integer, QStringLiteral("Kazetta"))},
                     rows);
    const QString path = QDir(folder_).filePath(QStringLiteral("videokazetták.csv"));
    const DelimitedResult r = WriteDelimitedFile(ds, Opts({0, 1, 2}, separator, quote), path);
    // Every character in these values is expected to have a Windows-1250 form, so the read-back
    // can compare exactly.
    QCOMPARE(r.replaced, 0);

    QProcess py;
    // The script decodes as cp1250 with newline='' so line breaks inside enclosed values survive.
    // The separator is passed as argv[2], and csv's default double-quote quoting matches both
    // quote settings used here.
    py.start(python,
             {QStringLiteral("-c"),
              QStringLiteral("import csv, json, sys\n"
                             "with open(sys.argv[1], encoding='cp1250', newline='') as f:\n"
                             "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n"),
              path, QString(separator)});
    // Waits at most 30 seconds for the script.
    QVERIFY(py.waitForFinished(30000));
    QCOMPARE(py.exitCode(), 0);
    const QJsonArray read = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    // One header line plus one line per row.
    QCOMPARE(read.size(), values.size() + 1);
    // Each line's closing separator reads as one more, empty, value.
    QCOMPARE(read.at(0).toArray().toVariantList(),
             QVariantList({QStringLiteral("Cím"), QStringLiteral("Megjegyzés"),
                           QStringLiteral("Kazetta"), QString()}));
    for (qsizetype i = 0; i < values.size(); ++i)
        QCOMPARE(
            read.at(i + 1).toArray().toVariantList(),
            QVariantList({values.at(i).at(0), values.at(i).at(1), values.at(i).at(2), QString()}));
}

void TestDelimitedExport::dialogStartsWithEverythingChecked()
{
    MemoryDataSet ds(db_, RecordingFields(), RecordingRows(2));
    QStringList items;
    // The callback runs when the modal dialog named "frm_Hatarolt" opens, which happens inside
    // ExportDelimited below.
    OnModal(QStringLiteral("frm_Hatarolt"), [&](QWidget* w) {
        auto* d = qobject_cast<Tfrm_Hatarolt*>(w);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Határolt szöveg export"));
        for (int i = 0; i < d->CheckListBox1->count(); ++i) {
            items << d->CheckListBox1->item(i)->text();
            QCOMPARE(d->CheckListBox1->item(i)->checkState(), Qt::Checked);
        }
        // Index 0 of the separator group and index 2 of the quote group are the dialog's defaults;
        // readBackByAnIndependentParser names the ";"-and-no-quote case as that default.
        QCOMPARE(d->separatorIndex(), 0);
        QCOMPARE(d->quoteIndex(), 2);
        QVERIFY(!d->CheckBox1->isChecked());
        QVERIFY(!d->CheckBox2->isChecked());
        // Edit1 starts with the file name passed to ExportDelimited.
        QCOMPARE(d->Edit1->text(), QStringLiteral("Kazetták.csv"));
        // The stop button is disabled until an export is running.
        QVERIFY(!d->BitBtn2->isEnabled());
        QVERIFY(d->BitBtn1->isDefault());

        // btnEgyikSem leaves no field in options(), and btnOsszes brings back all three indexes in
        // field order.
        d->btnEgyikSem->click();
        QVERIFY(d->options().fields.isEmpty());
        d->btnOsszes->click();
        QCOMPARE(d->options().fields, QList<int>({0, 1, 2}));
        // Escape closes the dialog without exporting, which is why no message is expected.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    ExportDelimited(ds, QStringLiteral("Kazetták.csv"), settings_);
    // The list shows field names, not labels.
    QCOMPARE(items,
             QStringList({QStringLiteral("vk"), QStringLiteral("cim"), QStringLiteral("hossz")}));
    QVERIFY(messages_.shown.isEmpty());
}

void TestDelimitedExport::exportFromTheDialog()
{
    // A bare name, typed or proposed, lands in the working folder.
    const QString before = QDir::currentPath();
    // Makes the bare name "Kazetták.csv" resolve inside folder_. The original directory is
    // restored right after ExportDelimited.
    QDir::setCurrent(folder_);
    MemoryDataSet ds(db_, RecordingFields(), RecordingRows(4));
    bool stillOpen = false;
    bool stopEnabledAfter = true;
    OnModal(QStringLiteral("frm_Hatarolt"), [&](QWidget* w) {
        auto* d = qobject_cast<Tfrm_Hatarolt*>(w);
        // Unchecks the third field, so only the first two are written.
        d->CheckListBox1->item(2)->setCheckState(Qt::Unchecked);
        d->findChild<QRadioButton*>(QStringLiteral("RadioGroup1_3"))->click(); // "|"
        d->findChild<QRadioButton*>(QStringLiteral("RadioGroup2_0"))->click(); // '"'
        // CheckBox2 switches to original names: the expected header is "vk" and "cim", not the
        // labels.
        d->CheckBox2->click();
        // Return in Edit1 triggers the default BitBtn1, and the export runs to completion before
        // keyClick returns.
        QTest::keyClick(d->Edit1, Qt::Key_Return); // the default button
        // The dialog stays open after an export, and the stop button is disabled again.
        stillOpen = d->isVisible();
        stopEnabledAfter = d->BitBtn2->isEnabled();
        d->BitBtn3->click();
    });
    ExportDelimited(ds, QStringLiteral("Kazetták.csv"), settings_);
    QDir::setCurrent(before);
    QCOMPARE(
        ReadAll(QDir(folder_).filePath(QStringLiteral("Kazetták.csv"))),
        QByteArray("\"vk\"|\"cim\"|\r\n\"1\"|\"Felv\xe9tel 1\"|\r\n\"2\"|\"Felv\xe9tel 2\"|\r\n"
                   "\"3\"|\"Felv\xe9tel 3\"|\r\n\"4\"|\"Felv\xe9tel 4\"|\r\n"));
    // The whole path, not the bare name that was typed.
    QCOMPARE(messages_.infos(),
             QStringList{QDir::toNativeSeparators(
                             QFileInfo(QDir(folder_).filePath(QStringLiteral("Kazetták.csv")))
                                 .absoluteFilePath()) +
                         QStringLiteral(" file kész.")});
    QVERIFY(messages_.errors().isEmpty());
    QVERIFY(stillOpen);
    QVERIFY(!stopEnabledAfter);
    // Of the four rows, index 3 is the last one written.
    QCOMPARE(ds.currentRow(), 3); // the grids follow to the last row written
}

void TestDelimitedExport::emptyFileName()
{
    MemoryDataSet ds(db_, RecordingFields(), RecordingRows(2));
    bool focused = false;
    OnModal(QStringLiteral("frm_Hatarolt"), [&](QWidget* w) {
        auto* d = qobject_cast<Tfrm_Hatarolt*>(w);
        // Moving focus away first proves that the empty-name error is what puts focus back on
        // Edit1.
        d->BitBtn3->setFocus();
        d->BitBtn1->click();
        focused = d->Edit1->hasFocus();
        d->BitBtn3->click();
    });
    // A null proposed name leaves Edit1 empty, so BitBtn1 meets an empty file name.
    ExportDelimited(ds, QString(), settings_);
    QCOMPARE(messages_.errors(), QStringList{QStringLiteral("Nincs filenév megadva.")});
    QVERIFY(messages_.infos().isEmpty());
    QVERIFY(focused);
}

void TestDelimitedExport::stopWritesTheRowsSoFar()
{
    const QString path = QDir(folder_).filePath(QStringLiteral("Felvételek.csv"));
    MemoryDataSet ds(db_, RecordingFields(), RecordingRows(50));
    bool stopEnabledDuring = false;
    bool closeEnabledDuring = true;
    OnModal(QStringLiteral("frm_Hatarolt"), [&](QWidget* w) {
        auto* d = qobject_cast<Tfrm_Hatarolt*>(w);
        // The user presses "Megállít" while the third row is being written.
        connect(d->ProgressBar1, &QProgressBar::valueChanged, d, [&, d](int value) {
            if (value != 3)
                return;
            stopEnabledDuring = d->BitBtn2->isEnabled();
            closeEnabledDuring = d->BitBtn3->isEnabled();
            QTest::keyClick(d, Qt::Key_Escape); // ignored while the export runs
            d->BitBtn2->click();
        });
        // Returns only after the export has stopped. The dialog is still open, the stop button
        // disabled again and the progress bar back at 0.
        d->BitBtn1->click();
        QVERIFY(d->isVisible());
        QVERIFY(!d->BitBtn2->isEnabled());
        QCOMPARE(d->ProgressBar1->value(), 0);
        d->BitBtn3->click();
    });
    ExportDelimited(ds, path, settings_);
    QVERIFY(stopEnabledDuring);
    QVERIFY(!closeEnabledDuring);
    QCOMPARE(ReadAll(path), QByteArray("Kazetta;C\xedm;Hossz;\r\n1;Felv\xe9tel 1;10;\r\n"
                                       "2;Felv\xe9tel 2;20;\r\n3;Felv\xe9tel 3;30;\r\n"));
    // path is already absolute, so the message repeats it unchanged.
    QCOMPARE(messages_.infos(), QStringList{path + QStringLiteral(" file kész.")});
    QCOMPARE(ds.currentRow(), 3); // where the export stopped: the first row not written
}

void TestDelimitedExport::finishedMessageCountsReplacedCharacters()
{
    const QString path = QDir(folder_).filePath(QStringLiteral("Felvételek.csv"));
    MemoryDataSet ds(db_, {MakeField("cim", FieldKind::Alpha, QStringLiteral("Cím"))},
                     {{QStringLiteral("Őrült ✓")}, {QStringLiteral("★ \U0001F600 ű")}});
    OnModal(QStringLiteral("frm_Hatarolt"), [&](QWidget* w) {
        auto* d = qobject_cast<Tfrm_Hatarolt*>(w);
        d->BitBtn1->click();
        d->BitBtn3->click();
    });
    ExportDelimited(ds, path, settings_);
    QCOMPARE(ReadAll(path), QByteArray("C\xedm;\r\n\xd5r\xfclt ?;\r\n? ? \xfb;\r\n"));
    // One for each character, the one outside the 16-bit range included.
    QCOMPARE(messages_.infos(),
             QStringList{path + QStringLiteral(" file kész.\r\n3 karakter nem írható Windows-1250 "
                                               "kódolással, a helyükön „?” áll. Az „Excelbe "
                                               "(XLSX)” export megőrzi őket.")});
}

void TestDelimitedExport::failedExportIsReported()
{
    const QString path = QDir(folder_).filePath(QStringLiteral("Felvételek.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents\r\n");
    }
    // The subfolder "nincs" is never created, so opening this file fails.
    const QString missing = QDir(folder_).filePath(QStringLiteral("nincs/ilyen.csv"));
    MemoryDataSet ds(db_, RecordingFields(), RecordingRows(5));
    // Makes the second attempt, into the valid path, fail while reading rows.
    ds.failAt(2);
    QStringList errorsAfter;
    OnModal(QStringLiteral("frm_Hatarolt"), [&](QWidget* w) {
        auto* d = qobject_cast<Tfrm_Hatarolt*>(w);
        d->Edit1->setText(missing);
        d->BitBtn1->click();
        // Snapshot of the errors after the first attempt only; the second attempt adds one more.
        errorsAfter = messages_.errors();
        d->Edit1->setText(path);
        d->BitBtn1->click();
        // After a failed export the stop button is disabled and the start button is usable again.
        QVERIFY(!d->BitBtn2->isEnabled());
        QVERIFY(d->BitBtn1->isEnabled());
        d->BitBtn3->click();
    });
    ExportDelimited(ds, path, settings_);
    QCOMPARE(errorsAfter.size(), 1);
    QVERIFY2(errorsAfter.at(0).startsWith(QStringLiteral("Hiba: ")), qPrintable(errorsAfter.at(0)));
    // The failed open leaves no file behind.
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(messages_.errors().size(), 2);
    QCOMPARE(messages_.errors().at(1), QStringLiteral("Hiba: A sor nem olvasható."));
    QVERIFY(messages_.infos().isEmpty());
    // The read failure leaves the existing file as it was.
    QCOMPARE(ReadAll(path), QByteArray("old contents\r\n"));
}

void TestDelimitedExport::storedRowsWriteAsTheirValues()
{
    // A query hands its values over as the store keeps them; the file must be
    // the one the same values give as QVariants.
    Database db;
    // A database of its own in this test's folder, apart from db_.
    db.open(folder_);
    // The rows put values of the wrong type into columns: text in an INTEGER column, text that is
    // not a date, an out-of-range time, a huge REAL, an integer beyond 32 bits, an emoji and
    // NULLs.
    db.exec(QStringLiteral(
        "CREATE TABLE t (n INTEGER, s CHAR(30), d DATE, tm TIME, r REAL, m MEMO);"
        "INSERT INTO t VALUES (7, 'Árvíztűrő \"ŐŰ\"', '2026-01-05', '01:02:03', 2.5, 'a'),"
        " (NULL, '😀 x;y', NULL, NULL, NULL, NULL), ('szöveg', '', 'nem dátum', '25:99', 1e300, "
        "'b'),"
        " (-12345678901, NULL, '2026-01-05', '01:02:03', -0.5, NULL);"));
    Query stored(db, QStringLiteral("SELECT * FROM t"));
    stored.open();
    QList<Row> rows;
    // Copies each stored row into a Row, so `values` holds the same data as plain QVariants.
    for (int r = 0; stored.hasRow(r); ++r)
        rows << stored.rowAt(r);
    MemoryDataSet values(db, stored.fields(), rows);
    // Runs the comparison under two quote settings, 0 and 2; the separator is left at
    // DelimitedOptions' default.
    for (const int quote : {0, 2}) {
        DelimitedOptions options;
        options.fields = {0, 1, 2, 3, 4, 5};
        options.quote = DelimitedQuote(quote);
        QBuffer a, b;
        a.open(QIODevice::WriteOnly);
        b.open(QIODevice::WriteOnly);
        // The query must give four rows and exactly the same bytes as the QVariant copy.
        QCOMPARE(WriteDelimited(stored, options, a).rows, 4);
        WriteDelimited(values, options, b);
        QCOMPARE(a.data(), b.data());
    }
}

void TestDelimitedExport::utf8Bytes_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<bool>("references");
    QTest::addColumn<QByteArray>("expected");
    // Each row feeds raw UTF-8 bytes to Cp1250Writer and says whether unmappable characters become
    // character references or "?".
    QTest::newRow("accents") << QByteArray("Őr ű") << false << QByteArray("\xd5r \xfb");
    QTest::newRow("quote doubled") << QByteArray("a\"b") << false << QByteArray("a\"\"b");
    // The first character has a Windows-1250 byte, and the second becomes "?".
    QTest::newRow("beyond the code page") << QByteArray("€😀") << false << QByteArray("\x80?");
    // In reference mode an unmappable character is written as a decimal character reference of its
    // code point.
    QTest::newRow("as references") << QByteArray("😀") << true << QByteArray("&#128512;");
    // A lone invalid byte and a truncated lead byte at the end each give one "?".
    QTest::newRow("broken bytes") << QByteArray("a\xff\xc3") << false << QByteArray("a??");
    // Every broken byte takes the longest reference: the buffer must hold them.
    QTest::newRow("broken bytes as references")
        << QByteArray(20000, '\xff') << true << QByteArray("&#65533;").repeated(20000);
}

void TestDelimitedExport::utf8Bytes()
{
    QFETCH(QByteArray, utf8);
    QFETCH(bool, references);
    QFETCH(QByteArray, expected);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own scope so it is flushed and destroyed before out.data() is
        // read.
        Cp1250Writer writer(out, references ? Cp1250Writer::Unmappable::CharacterReference
                                            : Cp1250Writer::Unmappable::QuestionMark);
        // The third argument is the quote character doubled inside the value, as the "quote
        // doubled" row expects.
        writer.writeUtf8(utf8.constData(), utf8.size(), '"');
        writer.flush();
    }
    QCOMPARE(out.data(), expected);
}

// QTEST_MAIN creates the application object that the dialog tests' widgets need.
QTEST_MAIN(TestDelimitedExport)
#include "tst_delimitedexport.moc"
