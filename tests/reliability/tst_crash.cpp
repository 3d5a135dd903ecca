#include "../support/childprocess.h"

#include "catalogue/data/database.h"
#include "catalogue/data/operations.h"
#include "catalogue/data/schema.h"
#include "catalogue/data/sqlite/sqlitestore.h"
#include "catalogue/data/store.h"
#include "catalogue/data/table.h"
#include "catalogue/editors/recordeditors_logic.h"
#include "catalogue/export/sqlfile.h"
#include "catalogue/export/xlsxwriter.h"
#include "catalogue/extras/backup.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <poll.h>
#include <sqlite3.h>

// Edits of the catalogue applied through the data layer by a child process
// that is killed at random points; after every kill the store must hold every
// edit the child had seen committed, no half of one, and open again at once.
namespace {

struct Cassette
{
    int hossz = 0;
    bool lent = false;
    QString kinek;
    QList<QPair<QString, int>> recordings; // title and length, in track order
};
using Model = QMap<int, Cassette>;

enum class Kind
{
    NewCassette,
    NewRecording,
    DeleteRecording,
    Lend,
    Length,
};

struct Edit
{
    Kind kind = Kind::NewCassette;
    int cassette = 0;
    int track = 0;  // 1-based
    int number = 0; // length, or the new cassette's number
    QString text;
};

// The i-th edit of the stream, drawn from i alone and the catalogue as it
// stands, so that the child and the checker agree on it.
Edit choose(quint64 seed, int i, const Model& m)
{
    QRandomGenerator rng(quint32(seed * 1000003u + quint64(i)));
    Edit e;
    e.text = QStringLiteral("e%1 Ő").arg(i);
    const int roll = rng.bounded(100);
    QList<int> numbers = m.keys();
    if (numbers.isEmpty() || roll < 12 || (numbers.size() < 3 && roll < 40)) {
        e.kind = Kind::NewCassette;
        e.cassette = numbers.isEmpty() ? 1 : numbers.last() + 1;
        e.number = 60 + 30 * rng.bounded(7);
        return e;
    }
    e.cassette = numbers.at(rng.bounded(int(numbers.size())));
    const Cassette& c = m.value(e.cassette);
    if (roll < 55 || (roll < 75 && c.recordings.isEmpty())) {
        e.kind = Kind::NewRecording;
        e.number = 5 + rng.bounded(40);
    } else if (roll < 75) {
        e.kind = Kind::DeleteRecording;
        e.track = 1 + rng.bounded(int(c.recordings.size()));
    } else if (roll < 87) {
        e.kind = Kind::Lend;
    } else {
        e.kind = Kind::Length;
        e.number = 60 + 30 * rng.bounded(7);
    }
    return e;
}

void applyToModel(const Edit& e, Model& m)
{
    switch (e.kind) {
    case Kind::NewCassette:
        m[e.cassette].hossz = e.number;
        break;
    case Kind::NewRecording:
        m[e.cassette].recordings.append({e.text, e.number});
        break;
    case Kind::DeleteRecording:
        m[e.cassette].recordings.removeAt(e.track - 1);
        break;
    case Kind::Lend: {
        Cassette& c = m[e.cassette];
        c.lent = !c.lent;
        c.kinek = c.lent ? e.text : QString();
        break;
    }
    case Kind::Length:
        m[e.cassette].hossz = e.number;
        break;
    }
}

// The edit as the windows make it: the editors' OK, the main window's delete
// and lending.
void applyToStore(const Edit& e, Database& db, Table& tblVK, Table& tblFelvetel)
{
    switch (e.kind) {
    case Kind::NewCassette: {
        catalogue::StartNewCassette(tblVK);
        catalogue::PostCassette(tblVK, {e.number, e.text, QStringLiteral("VHS")});
        break;
    }
    case Kind::NewRecording: {
        catalogue::StartNewRecording(tblFelvetel, e.cassette);
        catalogue::RecordingInput in;
        in.cim = e.text;
        in.hossz = e.number;
        in.start = QTime(0, 0);
        in.end = QTime(0, e.number);
        in.quality = QStringLiteral("jó");
        in.genre = QStringLiteral("film");
        catalogue::PostRecording(tblFelvetel, in);
        break;
    }
    case Kind::DeleteRecording:
        catalogue::DeleteRecording(db, e.cassette, e.track);
        break;
    case Kind::Lend: {
        if (!tblVK.locate(QStringLiteral("vk"), e.cassette))
            throw DbError(QStringLiteral("no cassette %1").arg(e.cassette));
        const bool lent =
            tblVK.value(QStringLiteral("kolcsonadva")).toString() == QLatin1String("I");
        tblVK.edit();
        tblVK.setValue(QStringLiteral("kolcsonadva"),
                       lent ? QStringLiteral("N") : QStringLiteral("I"));
        tblVK.setValue(QStringLiteral("kinek"), lent ? QVariant() : QVariant(e.text));
        tblVK.setValue(QStringLiteral("dat_kolcs"),
                       lent ? QVariant() : QVariant(QDate(2026, 12, 13)));
        catalogue::PostOrCancel(tblVK);
        break;
    }
    case Kind::Length: {
        if (!tblVK.locate(QStringLiteral("vk"), e.cassette))
            throw DbError(QStringLiteral("no cassette %1").arg(e.cassette));
        tblVK.edit();
        catalogue::PostCassette(tblVK,
                                {e.number, tblVK.value(QStringLiteral("megjegyzes")).toString(),
                                 QStringLiteral("VHS")});
        break;
    }
    }
}

// The catalogue as text, from the model or from the store, to compare whole.
QString canon(const Model& m)
{
    QString s;
    for (auto it = m.begin(); it != m.end(); ++it) {
        int sum = 0;
        for (const auto& r : it->recordings)
            sum += r.second;
        s += QStringLiteral("%1|%2|%3|%4|%5\n")
                 .arg(it.key())
                 .arg(it->hossz)
                 .arg(it->hossz - sum)
                 .arg(it->lent ? QStringLiteral("I") : QStringLiteral("N"), it->kinek);
        for (int t = 0; t < it->recordings.size(); ++t)
            s += QStringLiteral("  %1|%2|%3\n")
                     .arg(t + 1)
                     .arg(it->recordings.at(t).first)
                     .arg(it->recordings.at(t).second);
    }
    return s;
}

QString canon(Database& db)
{
    QMap<int, QString> recordings;
    {
        Statement st(
            db.store(),
            QStringLiteral("SELECT vk, felvetel, cim, hossz FROM felvetel ORDER BY vk, felvetel"));
        while (st.step())
            recordings[st.value(0).toInt()] += QStringLiteral("  %1|%2|%3\n")
                                                   .arg(st.value(1).toInt())
                                                   .arg(st.value(2).toString())
                                                   .arg(st.value(3).toInt());
    }
    QString s;
    Statement st(
        db.store(),
        QStringLiteral("SELECT vk, hossz, szabad, kolcsonadva, kinek FROM vk ORDER BY vk"));
    while (st.step()) {
        s += QStringLiteral("%1|%2|%3|%4|%5\n")
                 .arg(st.value(0).toInt())
                 .arg(st.value(1).toInt())
                 .arg(st.value(2).toInt())
                 .arg(st.value(3).toString(), st.value(4).toString());
        s += recordings.take(st.value(0).toInt());
    }
    for (const QString& orphans : recordings)
        s += QStringLiteral("without a cassette: ") + orphans;
    return s;
}

// What must hold whatever the history: free tape follows the recordings,
// tracks are 1..n, and the engine finds the file sound.
QString invariantsBroken(Database& db)
{
    {
        Statement st(db.store(), QStringLiteral("PRAGMA integrity_check"));
        st.step();
        if (st.value(0).toString() != QLatin1String("ok"))
            return QStringLiteral("integrity_check: ") + st.value(0).toString();
    }
    {
        Statement st(
            db.store(),
            QStringLiteral("SELECT vk.vk, vk.szabad, vk.hossz - coalesce((SELECT sum(hossz) "
                           "FROM felvetel WHERE felvetel.vk = vk.vk), 0) FROM vk "
                           "WHERE vk.szabad IS NOT vk.hossz - coalesce((SELECT sum(hossz) "
                           "FROM felvetel WHERE felvetel.vk = vk.vk), 0)"));
        if (st.step())
            return QStringLiteral("cassette %1: free tape %2 instead of %3")
                .arg(st.value(0).toInt())
                .arg(st.value(1).toInt())
                .arg(st.value(2).toInt());
    }
    Statement st(db.store(), QStringLiteral("SELECT vk, count(*), min(felvetel), max(felvetel) "
                                            "FROM felvetel GROUP BY vk"));
    while (st.step())
        if (st.value(2).toInt() != 1 || st.value(3).toInt() != st.value(1).toInt())
            return QStringLiteral("cassette %1: tracks %2..%3 for %4 recordings")
                .arg(st.value(0).toInt())
                .arg(st.value(2).toInt())
                .arg(st.value(3).toInt())
                .arg(st.value(1).toInt());
    return QString();
}

// Reads the child's reports until it says it has opened the store (or a
// second has passed); what was read is handed back.
QByteArray readUntilReady(int fd)
{
    QByteArray read;
    QElapsedTimer waited;
    waited.start();
    while (!read.contains("ready\n") && waited.elapsed() < 1000) {
        pollfd pfd = {fd, POLLIN, 0};
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        read.append(buf, n);
    }
    return read;
}

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedAtRandomPointsLosesNothingCommitted();
    void killedDuringFirstStartLeavesNoStoreOrAWholeOne();
    void killedWriterLeavesTheOldFileOrAWholeOne_data();
    void killedWriterLeavesTheOldFileOrAWholeOne();
    void sqlFileSaveKilledKeepsAWholeFile();
};

void TestCrash::killedAtRandomPointsLosesNothingCommitted()
{
    // A kill loses nothing the system has been handed, synced or not: memory
    // is as good a disk as any here, and keeps the run quick on a busy machine.
    const bool memory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir tmp(memory ? QStringLiteral("/dev/shm/zelmo-crash-XXXXXX") : QString());
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("Data"));
    {
        Database db;
        db.open(folder);
    }
    const quint64 seed = QRandomGenerator::global()->generate();
    qInfo("seed %llu", static_cast<unsigned long long>(seed));
    QRandomGenerator delays(quint32(seed ^ 0x5a5a5a5a));

    constexpr int Kills = 220;
    Model model;
    int next = 0; // the first edit the next child makes
    int unreported = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < Kills; ++round) {
        child::Process p = child::start([&](int fd) {
            Database db;
            db.open(folder, Database::LockMode::Catalogue);
            Table tblVK(db, QStringLiteral("vk.DB"));
            tblVK.open();
            Table tblFelvetel(db, QStringLiteral("felvetel.DB"));
            tblFelvetel.open();
            child::report(fd, QByteArrayLiteral("ready"));
            Model mine = model;
            for (int i = next;; ++i) {
                const Edit e = choose(seed, i, mine);
                applyToStore(e, db, tblVK, tblFelvetel);
                applyToModel(e, mine);
                child::report(fd, QByteArray::number(i));
            }
        });
        QVERIFY(p.pid > 0);
        // Most kills fall among the edits, however long the start takes on a
        // busy machine; some fall into the start itself.
        QByteArray early;
        if (round % 8 != 0)
            early = readUntilReady(p.reports);
        QThread::usleep(unsigned(delays.bounded(8000)));
        child::kill(p);
        QList<QByteArray> lines = (early + child::readAll(p)).split('\n');
        lines.removeAll(QByteArrayLiteral("ready"));
        const int status = child::wait(p);
        QVERIFY2(WIFSIGNALED(status), lines.join(' ').constData());

        int reported = next - 1;
        for (const QByteArray& line : lines) {
            if (line.isEmpty())
                continue;
            bool ok = false;
            const int i = line.toInt(&ok);
            QVERIFY2(ok && i == reported + 1, line.constData());
            reported = i;
        }
        for (; next <= reported; ++next)
            applyToModel(choose(seed, next, model), model);

        // The next start must not be held up by the killed one.
        Database db;
        db.open(folder, Database::LockMode::Catalogue);
        const QString broken = invariantsBroken(db);
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + broken));
        const QString stored = canon(db);
        if (stored != canon(model)) {
            // Killed after the commit and before the report: that edit is there whole.
            Model after = model;
            applyToModel(choose(seed, next, after), after);
            QCOMPARE(stored, canon(after));
            model = after;
            ++next;
            ++unreported;
        }
    }
    qInfo("%d kills, %d edits committed (%d of them unreported), %lld ms", Kills, next, unreported,
          static_cast<long long>(clock.elapsed()));
    QVERIFY(next > Kills / 2); // the kills fell among the edits, not only before them
}

// The very first start makes the store; a kill anywhere in it leaves either no
// store or a whole one, never a file the next start takes for a broken store.
void TestCrash::killedDuringFirstStartLeavesNoStoreOrAWholeOne()
{
    const bool memory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir tmp(memory ? QStringLiteral("/dev/shm/zelmo-first-XXXXXX") : QString());
    QVERIFY(tmp.isValid());
    // How long a first start takes here, so that the kills spread over it.
    QElapsedTimer clock;
    clock.start();
    {
        Database db;
        db.open(tmp.filePath(QStringLiteral("measure")), Database::LockMode::Catalogue);
    }
    const int span = int(qMax<qint64>(2000, clock.nsecsElapsed() / 1000 * 3)); // microseconds
    const quint64 seed = QRandomGenerator::global()->generate();
    qInfo("seed %llu, kills spread over %d us", static_cast<unsigned long long>(seed), span);
    QRandomGenerator delays{quint32(seed)};

    constexpr int Kills = 60;
    int absent = 0;
    for (int round = 0; round < Kills; ++round) {
        const QString folder = tmp.filePath(QStringLiteral("Data%1").arg(round));
        const QString store = QDir(folder).filePath(QLatin1String(Database::FileName));
        child::Process p = child::start([&](int fd) {
            Database db;
            db.open(folder, Database::LockMode::Catalogue);
            child::report(fd, QByteArrayLiteral("opened"));
            ::pause();
        });
        QVERIFY(p.pid > 0);
        QThread::usleep(unsigned(delays.bounded(span)));
        child::kill(p);
        child::readAll(p);
        child::wait(p);

        if (!QFileInfo::exists(store)) {
            ++absent;
        } else {
            // Whole as it lies, before any start could mend it.
            sqlite3* raw = nullptr;
            QCOMPARE(
                sqlite3_open_v2(store.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
                SQLITE_OK);
            const auto closeRaw = qScopeGuard([raw] { sqlite3_close(raw); });
            QVERIFY2(schema::checkStructure(*SqliteStore::borrow(raw)).current(),
                     qPrintable(QStringLiteral("round %1: a store of %2 bytes lacks tables")
                                    .arg(round)
                                    .arg(QFileInfo(store).size())));
        }
        // The next start opens a whole empty catalogue and leaves no litter.
        Database db;
        db.open(folder, Database::LockMode::Catalogue);
        db.checkStructure();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("zelmo.lck"), QStringLiteral("zelmo.sqlite")}));
    }
    qInfo("%d kills during the first start: %d left no store, %d a whole one", Kills, absent,
          Kills - absent);
}

void TestCrash::killedWriterLeavesTheOldFileOrAWholeOne_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("backup") << QStringLiteral("backup");
    QTest::newRow("xlsx export") << QStringLiteral("xlsx export");
}

// A writer killed anywhere leaves the file it replaces as it was, or the new
// one whole; what it left beside it goes at the writer's next run.
void TestCrash::killedWriterLeavesTheOldFileOrAWholeOne()
{
    QFETCH(QString, writer);
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        QSKIP("unzip tests the archives");
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("Data"));
    {
        Database db;
        db.open(data);
        db.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO vk (vk, azonosito, hossz, szabad, megjegyzes) SELECT i, printf('%05d', "
            "i), 180, 180, 'Őszi felvételek ' || i FROM n"));
    }
    const QString out = tmp.filePath(QStringLiteral("ki"));
    QVERIFY(QDir().mkpath(out));
    const QString target =
        QDir(out).filePath(writer == QLatin1String("backup") ? QStringLiteral("régi.zip")
                                                             : QStringLiteral("régi.xlsx"));
    const QByteArray old("régi tartalom\r\n");
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    const auto write = [&] {
        Database db;
        db.open(data);
        if (writer == QLatin1String("backup")) {
            WriteBackupArchive(db, target);
        } else {
            Table vk(db, QStringLiteral("vk.DB"));
            vk.open();
            WriteXlsxFile(vk, target);
        }
    };
    const quint64 seed = QRandomGenerator::global()->generate();
    qInfo("seed %llu", static_cast<unsigned long long>(seed));
    QRandomGenerator delays{quint32(seed)};
    int whole = 0;
    for (int round = 0; round < 12; ++round) {
        child::Process p = child::start([&](int fd) {
            child::report(fd, QByteArrayLiteral("ready"));
            for (;;)
                write();
        });
        QVERIFY(p.pid > 0);
        readUntilReady(p.reports);
        QThread::usleep(unsigned(delays.bounded(300000)));
        child::kill(p);
        child::readAll(p);
        child::wait(p);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        if (f.readAll() == old)
            continue;
        ++whole;
        QVERIFY2(QProcess::execute(unzip, {QStringLiteral("-tqq"), target}) == 0,
                 qPrintable(QStringLiteral("round %1: a broken file").arg(round)));
    }
    qInfo("%d of 12 kills after a whole file", whole);
    write();
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(target).fileName()});
}

// The SQL window's save killed at random: the file on disk is always one of
// the texts saved whole, never empty or cut short.
void TestCrash::sqlFileSaveKilledKeepsAWholeFile()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString file = tmp.filePath(QStringLiteral("lekérdezés.sql"));
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines << QStringLiteral("UPDATE vk SET megjegyzes='Őszi felvétel %1' WHERE vk=%1;").arg(i);
    const SqlFileText longText{lines.join(QLatin1Char('\n')), QStringLiteral("\r\n")};
    const SqlFileText shortText{QStringLiteral("SELECT * FROM vk;"), QStringLiteral("\n")};
    WriteSqlFile(file, shortText);
    QSet<QByteArray> whole;
    for (const SqlFileText& text : {longText, shortText}) {
        WriteSqlFile(file, text);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        whole.insert(f.readAll());
    }
    QRandomGenerator delays(QRandomGenerator::global()->generate());
    for (int round = 0; round < 40; ++round) {
        child::Process p = child::start([&](int fd) {
            child::report(fd, QByteArrayLiteral("ready"));
            for (int i = 0;; ++i)
                WriteSqlFile(file, i % 2 ? shortText : longText);
        });
        QVERIFY(p.pid > 0);
        readUntilReady(p.reports);
        QThread::usleep(unsigned(delays.bounded(20000)));
        child::kill(p);
        child::readAll(p);
        QVERIFY(WIFSIGNALED(child::wait(p)));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(whole.contains(f.readAll()), qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

QTEST_APPLESS_MAIN(TestCrash)
#include "tst_crash.moc"
