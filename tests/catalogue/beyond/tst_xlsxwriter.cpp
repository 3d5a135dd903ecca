// The XLSX writer, read back by an independent reader (Python's zipfile and
// the sheet's XML): types, formats, letters, header, widths, frozen row.
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/table.h"
#include "catalogue/export/xlsxexport.h"
#include "catalogue/export/xlsxwriter.h"
#include "common/errors.h"
#include "common/filedialogs.h"
#include "common/messages.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Each slot gets a new database in the temporary folder: cassette 7 and two recordings, one with
// an unknown genre and no date. read() hands the written file to the external reader.
class TestXlsxWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void cellsAreTypedAndLettersKept();
    void emptyDataSetGivesHeaderOnly();
    void overlongTextIsCutNotLost();
    void failedWriteKeepsOldFile();
    void linesAndPropertiesReadByOpenpyxl();
    void staleTemporariesAreRemoved();
    void exportAsksForTheFile();

private:
    QJsonObject read(const QString& path);
    QTemporaryDir* tmp_ = nullptr;
    Database* db_ = nullptr;
};

void TestXlsxWriter::init()
{
    tmp_ = new QTemporaryDir;
    db_ = new Database;
    db_->open(tmp_->filePath(QStringLiteral("data")));
    // Recording 2 has genre 9, which has no row in mufaj, so its genre name is empty, as is its
    // date.
    db_->exec(QStringLiteral(
        "INSERT INTO mufaj (az, nev) VALUES (1, 'Dráma');"
        "INSERT INTO vk (vk, azonosito, hossz, szabad, kolcsonadva) VALUES (7, '00007', 180, 60, "
        "'N');"
        "INSERT INTO felvetel (vk, felvetel, cim, hossz, mufaj, datum, szamlalo_tol, szamlalo_ig, "
        "megjegyzes) VALUES "
        "(7, 1, 'Árvíztűrő tükörfúrógép – ŐŰ', 95, 1, '2004-02-29', '00:00:00', '01:35:00', NULL),"
        "(7, 2, 'Ő és ű', 25, 9, NULL, '01:35:00', '02:00:00', 'megjegyzés')"));
}

void TestXlsxWriter::cleanup()
{
    SetSaveFileHandler({});
    SetMessageBoxHandler({});
    delete db_;
    delete tmp_;
}

QJsonObject TestXlsxWriter::read(const QString& path)
{
    QProcess py;
    // readxlsx.py is found beside the test by QFINDTESTDATA. Its output is a JSON object with
    // sheet, frozen, cells keyed by reference, and cols.
    py.start(QStringLiteral("python3"), {QFINDTESTDATA("readxlsx.py"), path});
    if (!py.waitForFinished(30000) || py.exitCode() != 0)
        qFatal("reader failed: %s", py.readAllStandardError().constData());
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

void TestXlsxWriter::cellsAreTypedAndLettersKept()
{
    Table t(*db_, QStringLiteral("felvetel"));
    t.open();
    const QString path = tmp_->filePath(QStringLiteral("Felvételek.xlsx"));
    XlsxOptions options;
    options.sheetName = QStringLiteral("Felvételek");
    // The writer returns the number of data rows, here the two recordings.
    QCOMPARE(WriteXlsxFile(t, path, options), 2);
    const QJsonObject book = read(path);
    QCOMPARE(book.value(QStringLiteral("sheet")).toString(), QStringLiteral("Felvételek"));
    QVERIFY(book.value(QStringLiteral("frozen")).toBool());
    const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
    const auto cell = [&](const char* ref) { return cells.value(QLatin1String(ref)).toObject(); };

    // Header: the fields' titles, bold, in the table's field order.
    QStringList header;
    for (int c = 0; c < t.fieldCount(); ++c) {
        // Column letters built as 'A' + index hold only for tables of at most 26 fields.
        const QString ref = QString(QChar(u'A' + c)) + QLatin1Char('1');
        QVERIFY(cells.value(ref).toObject().value(QStringLiteral("bold")).toBool());
        header << cells.value(ref).toObject().value(QStringLiteral("value")).toString();
    }
    QCOMPARE(header.at(t.indexOf(QStringLiteral("cim"))), QStringLiteral("cím"));
    QCOMPARE(header.at(t.indexOf(QStringLiteral("datum"))), QStringLiteral("dátum"));

    const auto col = [&](const char* field) {
        return QString(QChar(u'A' + t.indexOf(QLatin1String(field))));
    };
    // Row 1 is the header, so the first recording sits in row 2.
    const auto at = [&](const char* field, int row) {
        return cell(qPrintable(col(field) + QString::number(row)));
    };

    // Numbers are numbers, not text; the cassette number without its zeros.
    QCOMPARE(at("vk", 2).value(QStringLiteral("type")).toString(), QStringLiteral("n"));
    QCOMPARE(at("vk", 2).value(QStringLiteral("value")).toDouble(), 7.0);
    QCOMPARE(at("hossz", 2).value(QStringLiteral("value")).toDouble(), 95.0);
    // Dates are serial days with the Hungarian format: 2004-02-29 is day 38046.
    QCOMPARE(at("datum", 2).value(QStringLiteral("type")).toString(), QStringLiteral("n"));
    // Serial days count from 1899-12-30: 2004-01-01 is 37987, plus 59 days to February 29 gives
    // 38046.
    QCOMPARE(at("datum", 2).value(QStringLiteral("value")).toDouble(), 38046.0);
    QCOMPARE(at("datum", 2).value(QStringLiteral("format")).toString(),
             QStringLiteral("yyyy.mm.dd"));
    // Counter times are fractions of a day shown hh:mm.
    QCOMPARE(at("szamlalo_ig", 2).value(QStringLiteral("value")).toDouble(), 95.0 / 1440.0);
    QCOMPARE(at("szamlalo_ig", 2).value(QStringLiteral("format")).toString(),
             QStringLiteral("hh:mm"));
    // Every Hungarian letter arrives, in text cells.
    QCOMPARE(at("cim", 2).value(QStringLiteral("type")).toString(), QStringLiteral("s"));
    QCOMPARE(at("cim", 2).value(QStringLiteral("value")).toString(),
             QStringLiteral("Árvíztűrő tükörfúrógép – ŐŰ"));
    QCOMPARE(at("cim", 3).value(QStringLiteral("value")).toString(), QStringLiteral("Ő és ű"));
    QCOMPARE(at("mufaj_nev", 2).value(QStringLiteral("value")).toString(), QStringLiteral("Dráma"));
    // Empty values leave the cell empty.
    QVERIFY(!cells.contains(col("datum") + QStringLiteral("3")));
    QVERIFY(!cells.contains(col("mufaj_nev") + QStringLiteral("3")));

    // Widths follow the content: the title column is wider than the track's.
    const QJsonArray cols = book.value(QStringLiteral("cols")).toArray();
    QCOMPARE(cols.size(), t.fieldCount());
    QVERIFY(cols.at(t.indexOf(QStringLiteral("cim"))).toDouble() >
            cols.at(t.indexOf(QStringLiteral("felvetel"))).toDouble() + 10);
}

void TestXlsxWriter::emptyDataSetGivesHeaderOnly()
{
    // No recording belongs to cassette 0, so the result has no rows and the sheet holds only the
    // two header cells.
    Query q(*db_, QStringLiteral("SELECT vk, cim FROM felvetel WHERE vk = 0"));
    q.open();
    const QString path = tmp_->filePath(QStringLiteral("üres.xlsx"));
    QCOMPARE(WriteXlsxFile(q, path), 0);
    const QJsonObject cells = read(path).value(QStringLiteral("cells")).toObject();
    QCOMPARE(cells.keys(), (QStringList{QStringLiteral("A1"), QStringLiteral("B1")}));
}

void TestXlsxWriter::overlongTextIsCutNotLost()
{
    // A memo longer than a cell can hold (the SQL window's results can have one).
    Query q(*db_, QStringLiteral("SELECT CAST(:ptext AS TEXT) AS hosszu"));
    // 40000 characters is more than the 32767 an XLSX cell can hold.
    q.setParam(QStringLiteral("ptext"), QString(40000, u'ő'));
    q.open();
    const QString path = tmp_->filePath(QStringLiteral("hosszu.xlsx"));
    QCOMPARE(WriteXlsxFile(q, path), 1);
    const QJsonObject cells = read(path).value(QStringLiteral("cells")).toObject();
    const QString cell =
        cells.value(QStringLiteral("A2")).toObject().value(QStringLiteral("value")).toString();
    // As much as the cell takes, cut between two letters.
    QVERIFY(cell.size() > 16000);
    // Every character is still 'ő', so the cut did not split a character.
    QCOMPARE(cell, QString(cell.size(), u'ő'));
}

void TestXlsxWriter::failedWriteKeepsOldFile()
{
    Table t(*db_, QStringLiteral("vk"));
    t.open();
    // The writer throws its error type when the target's folder does not exist.
    QVERIFY_THROWS_EXCEPTION(
        ZelmoError, WriteXlsxFile(t, tmp_->filePath(QStringLiteral("nincs/ilyen/a.xlsx"))));
    // A folder in the way of the file: nothing is written, the folder stays.
    const QString blocked = tmp_->filePath(QStringLiteral("foglalt.xlsx"));
    // A folder stands at the file's path. The write must fail and leave the folder and its content
    // as they were.
    QVERIFY(QDir().mkpath(blocked + QStringLiteral("/benne")));
    QVERIFY_THROWS_EXCEPTION(ZelmoError, WriteXlsxFile(t, blocked));
    QVERIFY(QFileInfo(blocked + QStringLiteral("/benne")).isDir());
    // No temporary file is left behind.
    QCOMPARE(QDir(tmp_->path())
                 .entryList({QStringLiteral(".zelmo-*")}, QDir::Hidden | QDir::Files)
                 .size(),
             0);
}

void TestXlsxWriter::linesAndPropertiesReadByOpenpyxl()
{
    // Debian's interpreter, which the set-up gives openpyxl.
    const QString python =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty() ||
        QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
        QSKIP("python3-openpyxl is not installed");
    Query q(*db_,
            QStringLiteral("SELECT CAST(:p1 AS TEXT) AS megjegyzes, CAST(:p2 AS TEXT) AS cim"));
    // CRLF, lone CR and lone LF in one value, all expected to arrive as LF.
    q.setParam(QStringLiteral("p1"), QStringLiteral("első sor\r\nmásodik sor\rharmadik\nnegyedik"));
    q.setParam(QStringLiteral("p2"), QStringLiteral("egy sor"));
    q.open();
    const QString path = tmp_->filePath(QStringLiteral("sorok.xlsx"));
    QCOMPARE(WriteXlsxFile(q, path), 1);
    QProcess py;
    py.start(python,
             {QStringLiteral("-c"),
              QStringLiteral(
                  "import json, sys, zipfile, openpyxl\n"
                  "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                  "app = zipfile.ZipFile(sys.argv[1]).read('docProps/app.xml').decode()\n"
                  "print(json.dumps({'a2': ws['A2'].value, 'wrap': ws['A2'].alignment.wrap_text,\n"
                  "  'b2': ws['B2'].value, 'b2wrap': bool(ws['B2'].alignment.wrap_text),\n"
                  "  'app': app[app.find('<Application>'):app.find('</Application>')]}))\n"),
              path});
    QVERIFY(py.waitForFinished(30000));
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    const QJsonObject read = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    // LF alone between the lines, no "_x000D_" escape, and the cell wraps.
    QCOMPARE(read.value(QStringLiteral("a2")).toString(),
             QStringLiteral("első sor\nmásodik sor\nharmadik\nnegyedik"));
    QVERIFY(read.value(QStringLiteral("wrap")).toBool());
    QCOMPARE(read.value(QStringLiteral("b2")).toString(), QStringLiteral("egy sor"));
    // A single-line value must not be set to wrap.
    QVERIFY(!read.value(QStringLiteral("b2wrap")).toBool());
    // The slice of app.xml runs from <Application> up to its closing tag, so it ends with the
    // application name.
    QCOMPARE(read.value(QStringLiteral("app")).toString(), QStringLiteral("<Application>Zelmo"));
}

void TestXlsxWriter::staleTemporariesAreRemoved()
{
    Table t(*db_, QStringLiteral("vk"));
    t.open();
    const QDir dir(tmp_->path());
    const auto make = [&dir](const QString& name) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        // "PK" gives each planted file the first bytes of a zip archive.
        f.write("PK");
    };
    // Left by killed exports: the workbook and libzip's copy of one.
    make(QStringLiteral(".zelmo-Ab12Cd.xlsx"));
    make(QStringLiteral(".zelmo-Ef34Gh.xlsx.Ij56Kl"));
    // An export of another catalogue still writing into the folder holds its file.
    make(QStringLiteral(".zelmo-Fut123.xlsx"));
    make(QStringLiteral(".zelmo-Fut123.xlsx.Zz99Yy"));
    // An open descriptor with an exclusive flock stands in for an export still writing. Its file
    // and its companion copy must survive the cleanup.
    const int held =
        ::open(QFile::encodeName(dir.filePath(QStringLiteral(".zelmo-Fut123.xlsx"))).constData(),
               O_RDONLY);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    // Names that are not ours stay.
    make(QStringLiteral(".zelmo-jegyzet.xlsx"));
    make(QStringLiteral("zelmo-Ab12Cd.xlsx"));

    // With umask 027 a new file gets 0666 & ~027 = 0640: owner read-write, group read. The user
    // bits are masked out of the comparison.
    const mode_t mask = ::umask(027);
    QCOMPARE(WriteXlsxFile(t, dir.filePath(QStringLiteral("Kazetták.xlsx"))), 1);
    ::umask(mask);
    ::close(held);
    // A new file's permissions, not those of a private temporary one.
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("Kazetták.xlsx"))).permissions() &
                 ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // The two unlocked stale temporaries are gone. The locked pair, the names outside the pattern
    // and the new workbook remain.
    QStringList left = dir.entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, (QStringList{".zelmo-Fut123.xlsx", ".zelmo-Fut123.xlsx.Zz99Yy",
                                ".zelmo-jegyzet.xlsx", "Kazetták.xlsx", "zelmo-Ab12Cd.xlsx"}));
}

void TestXlsxWriter::exportAsksForTheFile()
{
    Table t(*db_, QStringLiteral("vk"));
    t.open();
    const QString path = tmp_->filePath(QStringLiteral("Kazetták.xlsx"));
    QString proposed;
    SetSaveFileHandler([&](const SaveFileRequest& r) {
        proposed = r.proposed;
        return path;
    });
    QString info;
    SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        info = r.text;
        return QMessageBox::Ok;
    });
    // Proposes the file name, names the sheet, and passes no parent window.
    ExportXlsx(t, QStringLiteral("Kazetták.xlsx"), QStringLiteral("Kazetták"), nullptr);
    QCOMPARE(proposed, QStringLiteral("Kazetták.xlsx"));
    QCOMPARE(info, path + QStringLiteral(" file kész."));
    QVERIFY(QFile::exists(path));
    // A cancelled dialog writes nothing and says nothing.
    QFile::remove(path);
    info.clear();
    // An empty path stands for a cancelled save dialog.
    SetSaveFileHandler([](const SaveFileRequest&) { return QString(); });
    ExportXlsx(t, QStringLiteral("Kazetták.xlsx"), QStringLiteral("Kazetták"), nullptr);
    QVERIFY(!QFile::exists(path));
    QVERIFY(info.isEmpty());
}

QTEST_MAIN(TestXlsxWriter)
#include "tst_xlsxwriter.moc"
