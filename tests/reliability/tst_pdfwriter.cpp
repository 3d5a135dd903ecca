#include "../support/childprocess.h"

#include "catalogue/data/database.h"
#include "catalogue/reports/listreports.h"
#include "catalogue/reports/reportoutput.h"
#include "common/application.h"
#include "common/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>

// A report written as a PDF file onto a full disk, into a folder it may not
// write, and killed halfway: the old file stays as it was until a whole new
// one takes its place, the user reads why in Hungarian, and what a kill left
// behind is cleared by the next run.
namespace {

QByteArray checksum(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("absent");
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
}

// Every file of the folder, hidden ones too, with checksums.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> all;
    for (const QString& name :
         QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        all.insert(name, checksum(QDir(folder).filePath(name)));
    return all;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A PDF is whole when it ends with its end-of-file mark after a cross
// reference, as poppler also requires of it.
bool isWholePdf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 64)
        return false;
    const QByteArray head = f.read(8);
    f.seek(f.size() - 32);
    const QByteArray tail = f.readAll();
    return head.startsWith("%PDF-") && tail.contains("startxref") &&
           tail.trimmed().endsWith("%%EOF");
}

// The detailed list of the catalogue in `data`, written to `path`; the
// message of the failure, empty when written.
QString writeDetailedList(const QString& data, const QString& path)
{
    try {
        Database db;
        db.open(data, Database::LockMode::Catalogue);
        TqrLista2 report(db);
        report.open();
        report::WritePdf(report.layout(), path);
        report.close();
        return QString();
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    }
}

bool isOurLeftover(const QString& name)
{
    return name.startsWith(QLatin1String(".zelmo-pdf-")) && name.endsWith(QLatin1String(".part"));
}

} // namespace

class TestPdfWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void realFullDisk();
    void killWhileWritingLeavesOldOrWhole();

private:
    QTemporaryDir tmp_;
    QString data_;
    QByteArray oldPdf_;
};

void TestPdfWriter::initTestCase()
{
    RegisterPlatformFonts();
    QVERIFY(tmp_.isValid());
    ::chmod(QFile::encodeName(tmp_.path()).constData(), 0755);
    data_ = tmp_.filePath(QStringLiteral("data"));
    Database db;
    db.open(data_);
    db.exec(QStringLiteral("INSERT INTO tipus (az, nev) VALUES (1, 'VHS');"
                           "INSERT INTO mufaj (az, nev) VALUES (1, 'Dráma')"));
    // Enough recordings for a report of many pages.
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO vk (vk, azonosito, hossz, szabad, tipus) "
        "SELECT i, printf('%05d', i), 240, 0, 1 FROM n"));
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1600) "
        "INSERT INTO felvetel (vk, felvetel, cim, hossz, mufaj, szereplok, rendezte) "
        "SELECT (i - 1) / 4 + 1, (i - 1) % 4 + 1, 'Őszi film ' || i, 60, 1,"
        " 'Kovács Béla, Nagy Éva, Őrsi Ödön, Fűzy Ünige, Bíró Ágnes, Szűcs Ilona, Tóth Ferenc',"
        " 'Fábri Zoltán' FROM n"));
    db.close();
    // The fonts are found before any child is started.
    const QString pdf = tmp_.filePath(QStringLiteral("lista.pdf"));
    QCOMPARE(writeDetailedList(data_, pdf), QString());
    QCOMPARE(writeDetailedList(data_, pdf), QString());
    QVERIFY(isWholePdf(pdf));
    QFile old(pdf);
    QVERIFY(old.open(QIODevice::ReadOnly));
    oldPdf_ = old.readAll();
    // The catalogue the report reads stays open to the unprivileged writer
    // of the read-only case: its folder lock included.
    ::chmod(QFile::encodeName(data_).constData(), 0777);
    for (const QString& name : QDir(data_).entryList(QDir::Files | QDir::Hidden))
        ::chmod(QFile::encodeName(QDir(data_).filePath(name)).constData(), 0666);
}

void TestPdfWriter::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<qint64>("limit"); // bytes a file may grow to; 0: a read-only folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk at once") << qint64(1) << QStringLiteral("Betelt a lemez");
    QTest::newRow("full disk in the first pages")
        << qint64(20 * 1024) << QStringLiteral("Betelt a lemez");
    // The pages carry the time they were printed: the size varies by a few
    // hundred bytes from run to run.
    QTest::newRow("full disk near the document's end")
        << qint64(oldPdf_.size() * 9 / 10) << QStringLiteral("Betelt a lemez");
    QTest::newRow("read-only folder") << qint64(0) << QStringLiteral("Nincs írási jogosultság");
}

void TestPdfWriter::failedWriteKeepsTheOldFile()
{
    QFETCH(qint64, limit);
    QFETCH(QString, reason);
    static int count = 0;
    const QString folder = tmp_.filePath(QStringLiteral("case%1").arg(++count));
    QVERIFY(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("Részletes lista.pdf"));
    writeBytes(target, oldPdf_);
    const QMap<QString, QByteArray> before = contents(folder);
    const bool readOnly = limit == 0;
    if (readOnly)
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

    child::Process p = child::start([&](int fd) {
        if (readOnly && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            child::report(fd, QByteArrayLiteral("cannot become nobody"));
        if (!readOnly)
            child::limitFileSize(rlim_t(limit));
        const QString message = writeDetailedList(data_, target);
        child::report(fd, message.isEmpty() ? QStringLiteral("written") : message);
    });
    const QString said = QString::fromUtf8(child::readAll(p)).trimmed();
    const int status = child::wait(p);
    ::chmod(QFile::encodeName(folder).constData(), 0755);

    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(said));
    QVERIFY2(said.startsWith(QStringLiteral("A PDF fájl nem írható: ")), qPrintable(said));
    QVERIFY2(said.contains(reason), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Részletes lista.pdf")), qPrintable(said));
    QCOMPARE(contents(folder), before); // the old file, nothing beside it
}

// A disk that is really full, where the system can make one (a small memory
// disk needs root): the system's ENOSPC rather than a size limit.
void TestPdfWriter::realFullDisk()
{
    const QString disk = tmp_.filePath(QStringLiteral("disk"));
    QDir().mkpath(disk);
    if (::geteuid() != 0 ||
        ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=256k") != 0)
        QSKIP("no memory disk can be mounted here; the file-size limit stands in");
    const auto unmount =
        qScopeGuard([&disk] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
    const QString target = QDir(disk).filePath(QStringLiteral("lista.pdf"));
    writeBytes(target, "%PDF-1.4 régi\n");
    {
        QFile filler(QDir(disk).filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    const QMap<QString, QByteArray> before = contents(disk);
    const QString message = writeDetailedList(data_, target);
    QVERIFY2(message.contains(QStringLiteral("Betelt a lemez")), qPrintable(message));
    QCOMPARE(contents(disk), before);
}

// A child writes the report over and over and is killed at a random moment:
// the file is always the old one or a whole new one, and the next run of the
// writer clears the unfinished file the kill left.
void TestPdfWriter::killWhileWritingLeavesOldOrWhole()
{
    const QString folder = tmp_.filePath(QStringLiteral("kills"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("lista.pdf"));
    writeBytes(target, oldPdf_);
    const QByteArray oldSum = checksum(target);
    // Someone else's file of a similar name is not ours to remove.
    const QString foreign = QDir(folder).filePath(QStringLiteral("lista.pdf.part"));
    writeBytes(foreign, "egy letöltés része");

    QRandomGenerator rng(20261213);
    int leftovers = 0;
    for (int trial = 0; trial < 12; ++trial) {
        child::Process p = child::start([&](int fd) {
            for (;;) {
                const QString message = writeDetailedList(data_, target);
                child::report(fd, message.isEmpty() ? QStringLiteral("written") : message);
            }
        });
        QThread::msleep(50 + rng.bounded(1500));
        child::kill(p);
        const QString said = QString::fromUtf8(child::readAll(p));
        child::wait(p);
        QVERIFY2(!said.contains(QStringLiteral("nem írható")), qPrintable(said));
        QVERIFY2(checksum(target) == oldSum || isWholePdf(target),
                 qPrintable(QStringLiteral("trial %1: a broken file").arg(trial)));
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        leftovers += int(std::count_if(names.cbegin(), names.cend(), isOurLeftover));
    }
    QVERIFY2(leftovers > 0, "no kill fell inside a write: the trials say nothing");

    QCOMPARE(writeDetailedList(data_, target), QString());
    QVERIFY(isWholePdf(target));
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(std::count_if(names.cbegin(), names.cend(), isOurLeftover), 0);
    QVERIFY(QFile::exists(foreign));
}

QTEST_MAIN(TestPdfWriter)
#include "tst_pdfwriter.moc"
