/*
 * Drives the program-list window Tfrm_Programok against a local TestServer to check its refresh.
 * Each case sets the server's mode and body, writes the server's address into the ini file's
 * Internet/Honlap key and triggers aFrissit. It then inspects the message boxes caught by the
 * handler set in init, the programok rows and the files left behind. zipOf and programTableFiles
 * build the archives the server hands out; the failure cases add bad entries to the good table.
 * init gives every test a fresh folder and a store holding one row, 9 'Régi', which every failing
 * or stopped refresh must leave alone.
 */
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/table.h"
#include "catalogue/extras/frm_programok.h"
#include "catalogue/extras/programcatalogue.h"
#include "catalogue/ui/opendocument.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/errors.h"
#include "common/inifile.h"
#include "common/messages.h"
#include "common/paths.h"
#include "formats/paradoxwriter.h"
#include "tests/maintenance/fixtures.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <zip.h>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// A small web server on 127.0.0.1 that answers every GET the way a test wants.
class TestServer : public QTcpServer
{
public:
    enum class Mode
    {
        Serve,    // 200 with the body
        Cut,      // announces the body, sends half of it, closes
        Redirect, // 302 to another host
        NotFound, // 404
        Trickle,  // announces the body, then sends one byte every trickleMs
    };
    // Read in answer() when a request arrives, so a test sets mode and body before the window
    // connects.
    Mode mode = Mode::Serve;
    QByteArray body;
    // The request target of each GET, in order of arrival; refresh checks it to see which URL the
    // window asked for.
    QStringList paths;
    // Only Trickle uses this delay between bytes.
    int trickleMs = 100;

    TestServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket* s = nextPendingConnection()) {
                // A buffer per socket, because a request may arrive over several readyRead
                // signals; it is deleted once the header is complete.
                auto* request = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
                    request->append(s->readAll());
                    // Waits for the blank line that ends the HTTP header; any request body is
                    // ignored.
                    if (!request->contains("\r\n\r\n"))
                        return;
                    // The second space-separated token of the request line is the target, e.g.
                    // "GET /programok/programok.zip HTTP/1.1" gives "/programok/programok.zip".
                    paths << QString::fromLatin1(request->split(' ').value(1));
                    delete request;
                    answer(s);
                });
                // The socket deletes itself once the client or answer() ends the connection.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    void answer(QTcpSocket* s)
    {
        QByteArray head;
        // Serve sends body unchanged; the other modes overwrite or clear this copy.
        QByteArray sent = body;
        switch (mode) {
        case Mode::Serve:
            head = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n";
            break;
        case Mode::Cut:
            head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
            // Content-Length announces the full size but only the first half goes out, e.g. 1000
            // of 2000 bytes, so the client sees the connection end early.
            sent = body.left(body.size() / 2);
            break;
        case Mode::Redirect:
            head = "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.2:" +
                   QByteArray::number(serverPort()) +
                   "/programok/programok.zip\r\nContent-Length: 0\r\n";
            sent.clear();
            break;
        case Mode::NotFound:
            head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
            sent.clear();
            break;
        case Mode::Trickle: {
            // Trickle writes the header with the full length at once and returns without closing,
            // so the connection stays open until the client drops it.
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\n\r\n");
            // Parented to the socket, so the timer stops and goes away with it.
            auto* timer = new QTimer(s);
            // Position of the next byte, shared by the timer lambda and freed when the socket is
            // destroyed.
            auto* next = new qsizetype(0);
            connect(timer, &QTimer::timeout, s, [s, next, this] {
                // After the last byte the timer keeps firing but writes nothing, so the server
                // itself never closes the connection.
                if (*next < body.size())
                    s->write(body.mid((*next)++, 1));
            });
            connect(s, &QObject::destroyed, [next] { delete next; });
            timer->start(trickleMs);
            return;
        }
        }
        // Every non-trickle answer asks the client to close, flushes and disconnects, which
        // reaches the deleteLater connected above.
        s->write(head + "Connection: close\r\n\r\n" + sent);
        s->flush();
        s->disconnectFromHost();
    }
};

// A ZIP archive of the named entries (a null value: a symbolic link to "/etc").
QByteArray zipOf(const QList<QPair<QString, QByteArray>>& entries)
{
    // The archive is built in a file because zip_open takes a path; the folder and its file vanish
    // when dir goes out of scope, after the bytes are read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Holds each entry's bytes until zip_close: zip_source_buffer with a zero freep only refers to
    // the memory, and libzip reads it when the archive is written at close.
    QList<QByteArray> keep;
    for (const auto& [name, data] : entries) {
        // A null QByteArray marks a symbolic link whose stored content is the target path.
        keep << (data.isNull() ? QByteArray("/etc") : data);
        zip_source_t* src =
            zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        const zip_int64_t index = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE);
        // 0120777 is the Unix mode of a symbolic link with all permissions; external attributes
        // keep that mode in their upper 16 bits, so unpackers honouring Unix modes see a link.
        if (data.isNull())
            zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             (0120777u << 16));
    }
    // Nothing reaches the file before this call.
    zip_close(z);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Empty when the file cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The maker's table with three programs: one with a picture, descriptions of 67 and 68 characters.
QList<QPair<QString, QByteArray>> programTableFiles()
{
    using namespace paradox;
    // The table files are written here, read back into memory, and the folder removed on return.
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("programok.DB"));
    {
        // Scoped so the writer is gone before fileBytes reads the files it produced.
        TableWriter t(db,
                      {{QStringLiteral("programok"), Long, 4},
                       {QStringLiteral("programok_nev"), Alpha, 50},
                       {QStringLiteral("link"), Alpha, 255},
                       {QStringLiteral("letoltlink"), Alpha, 255},
                       {QStringLiteral("kategoria"), Alpha, 50},
                       {QStringLiteral("ingyenes"), Alpha, 1},
                       {QStringLiteral("leiras"), Alpha, 255},
                       {QStringLiteral("kep"), Blob, 10}},
                      1);
        const QVariant null;
        // Row 1 is the only one with links and a picture; windowShowsPicturesAndSorts opens its
        // two links and expects no placeholder for it.
        t.append({1, QStringLiteral("Árvíztűrő"), QStringLiteral("http://example.hu/a"),
                  QStringLiteral("http://example.hu/a.zip"), QStringLiteral("Nyilvántartás"),
                  QStringLiteral("I"), QString(67, QChar(u'ő')), fixture::jpeg(false)});
        t.append({2, QStringLiteral("Betű"), null, null, QStringLiteral("Egyéb"),
                  QStringLiteral("N"), QString(68, QChar(u'x')), null});
        t.append({3, QStringLiteral("Cica"), null, null, null, QStringLiteral("I"), null, null});
    }
    QList<QPair<QString, QByteArray>> files{{QStringLiteral("programok.DB"), fileBytes(db)}};
    // The blob file is added only when the writer names one, so the archive lists programok.MB
    // only then.
    const QString mb = paradox::blobFileFor(db);
    if (!mb.isEmpty())
        files.append({QStringLiteral("programok.MB"), fileBytes(mb)});
    return files;
}

} // namespace

class TestProgramok : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void refresh_data();
    void refresh();
    void descriptionIsCutAfter67();
    void windowShowsPicturesAndSorts();
    void tricklingServerIsCutOff_data();
    void tricklingServerIsCutOff();
    void refreshCanBeStopped_data();
    void refreshCanBeStopped();
    void fullDiskIsNamed_data();
    void fullDiskIsNamed();

private:
    Settings settings_;
    QStringList rows();
    QTemporaryDir* tmp_ = nullptr;
    Database* db_ = nullptr;
    QList<QPair<QString, QString>> boxes_;
};

void TestProgramok::init()
{
    // Each test gets its own temporary folder, so nothing carries over between tests.
    tmp_ = new QTemporaryDir;
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")),
                   tmp_->filePath(QStringLiteral("common")));
    db_ = new Database;
    // The store opened here is the one rows() reads and the windows are built on.
    db_->open(AppDataDir + QStringLiteral("/Data"));
    // 'Régi' is the state before any refresh: a failing refresh must leave exactly this row, a
    // good one replaces it with the three programs.
    db_->exec(
        QStringLiteral("INSERT INTO programok (programok, programok_nev) VALUES (9, 'Régi')"));
    boxes_.clear();
    // Every message box is recorded instead of shown and answered Ok, so nothing modal blocks the
    // test; the tests count these entries.
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_.append({r.caption, r.text});
        return QMessageBox::Ok;
    });
}

void TestProgramok::cleanup()
{
    // The handler is reset first, then db_ is deleted before tmp_, whose destructor removes the
    // folder the database lives in.
    SetMessageBoxHandler({});
    delete db_;
    delete tmp_;
}

QStringList TestProgramok::rows()
{
    // Ordered by the programok key, so the expected lists compare in a fixed order.
    Query q(*db_, QStringLiteral("SELECT programok_nev FROM programok ORDER BY programok"));
    q.open();
    QStringList names;
    for (q.first(); !q.eof(); q.next())
        names << q.value(0).toString();
    return names;
}

void TestProgramok::refresh_data()
{
    // mode holds a TestServer::Mode as int; after is the expected list of names once the refresh
    // is over.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("after");
    // Only the start of the box text is compared, so these three are prefixes.
    const QString done = QStringLiteral("Lista frissítése kész.");
    const QString download = QStringLiteral("Hiba letöltés közben");
    const QString unpack = QStringLiteral("Hiba az archívum kibontása közben");
    const QStringList old{QStringLiteral("Régi")};
    // The good archive, built once and shared by several rows.
    const QByteArray good = zipOf(programTableFiles());
    using M = TestServer::Mode;
    QTest::newRow("a good archive")
        << int(M::Serve) << good << true << done << QStringList{"Árvíztűrő", "Betű", "Cica"};
    QTest::newRow("no server") << int(M::Serve) << good << false << download << old;
    QTest::newRow("the server stops mid-transfer")
        << int(M::Cut) << good << true << download << old;
    QTest::newRow("not found") << int(M::NotFound) << QByteArray() << true << download << old;
    QTest::newRow("a redirect to another host")
        << int(M::Redirect) << QByteArray() << true << download << old;
    QTest::newRow("not a ZIP") << int(M::Serve) << QByteArray("<html>hiba</html>") << true << unpack
                               << old;
    // Each bad archive is the good table with one thing added or spoiled, so only that thing can
    // make the unpacking fail.
    QList<QPair<QString, QByteArray>> escaping = programTableFiles();
    // An entry name that climbs two folders up; the end of refresh checks that no x appears in the
    // data folder or the temporary folder.
    escaping.append({QStringLiteral("../../x"), QByteArray("kívül")});
    QTest::newRow("an entry leaving the folder")
        << int(M::Serve) << zipOf(escaping) << true << unpack << old;
    QList<QPair<QString, QByteArray>> linked = programTableFiles();
    // programok.PX stored as a symbolic link (see zipOf).
    linked.append({QStringLiteral("programok.PX"), QByteArray()});
    QTest::newRow("a symbolic link") << int(M::Serve) << zipOf(linked) << true << unpack << old;
    QList<QPair<QString, QByteArray>> damaged = programTableFiles();
    // Keeps only the first 100 bytes of programok.DB, which the archive still holds as a sound ZIP
    // entry.
    damaged.first().second.truncate(100);
    QTest::newRow("a damaged programok.DB")
        << int(M::Serve) << zipOf(damaged) << true << unpack << old;
}

void TestProgramok::refresh()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, body);
    QFETCH(bool, serverUp);
    QFETCH(QString, message);
    QFETCH(QStringList, after);

    TestServer server;
    server.mode = TestServer::Mode(mode);
    server.body = body;
    // Listening without a port picks a free one, which address() then reports.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString address = server.address();
    // The address was taken while listening, so the port is real but nothing answers once the
    // server is closed.
    if (!serverUp)
        server.close();
    // Creates the ini file's folder so writeString has somewhere to write.
    QDir().mkpath(QFileInfo(IniFileName()).path());
    IniFile(IniFileName())
        .writeString(QStringLiteral("Internet"), QStringLiteral("Honlap"), address + "/");
    // Checksums of the data folder before the refresh, compared by file name afterwards.
    const QMap<QString, QByteArray> dataBefore =
        fixture::checksums(AppDataDir + QStringLiteral("/Data"));

    Tfrm_Programok window(*db_, settings_);
    window.FormCreate();
    window.show();
    window.aFrissit->trigger();

    // Exactly one box per refresh, whether it succeeds or fails.
    QCOMPARE(boxes_.size(), 1);
    QVERIFY2(boxes_.first().second.startsWith(message), qPrintable(boxes_.first().second));
    QCOMPARE(rows(), after);
    // The request path is checked only where the server was up and in Serve mode.
    if (serverUp && mode == int(TestServer::Mode::Serve))
        QCOMPARE(server.paths, QStringList{QStringLiteral("/programok/programok.zip")});
    // Nothing lands outside the temporary folder, and no file of the data folder but the store
    // changes.
    QVERIFY(!QFileInfo::exists(AppDataDir + QStringLiteral("/x")));
    QVERIFY(!QFileInfo::exists(tmp_->filePath(QStringLiteral("x"))));
    QMap<QString, QByteArray> dataAfter = fixture::checksums(AppDataDir + QStringLiteral("/Data"));
    // The store file is expected to change and is taken out of both sides.
    dataAfter.remove(QStringLiteral("zelmo.sqlite"));
    QMap<QString, QByteArray> expected = dataBefore;
    expected.remove(QStringLiteral("zelmo.sqlite"));
    // Only the file names are compared, so this catches files added or removed in the data folder,
    // not changed contents.
    QCOMPARE(dataAfter.keys(), expected.keys());
    // The list on the screen is what the store holds.
    QCOMPARE(window.TblProgramok->recordCount(), after.size());
    // The refresh action must be usable again after every outcome.
    QVERIFY(window.aFrissit->isEnabled());
}

void TestProgramok::descriptionIsCutAfter67()
{
    // Row 1 has 67 characters; row 2 has 66 x, a space, yy and a trailing space, 70 in all; row 3
    // has NULL for both description and free flag.
    db_->exec(
        QStringLiteral("INSERT INTO programok (programok, programok_nev, leiras, ingyenes) VALUES "
                       "(1, 'a', '%1', 'I'), (2, 'b', '%2 ', 'N'), (3, 'c', NULL, NULL)")
            .arg(QString(67, QChar(u'ő')), QString(66, QChar(u'x')) + QStringLiteral(" yy")));
    Table t(*db_, QStringLiteral("programok"));
    t.open();
    QVERIFY(t.locate(QStringLiteral("programok"), 1));
    // rovid and ingyenesstr are read from the table, not inserted: exactly 67 characters come back
    // whole.
    QCOMPARE(t.value(QStringLiteral("rovid")).toString(), QString(67, QChar(u'ő')));
    QCOMPARE(t.value(QStringLiteral("ingyenesstr")).toString(), QStringLiteral("igen"));
    // For row 2 the first 67 characters are 66 x and a space; trimming drops the space, giving 66
    // x followed by three dots.
    QVERIFY(t.locate(QStringLiteral("programok"), 2));
    // 68 and more: the first 67 trimmed, then the dots.
    QCOMPARE(t.value(QStringLiteral("rovid")).toString(),
             QString(66, QChar(u'x')) + QStringLiteral("..."));
    // ingyenes 'N' reads nem, as 'I' reads igen above.
    QCOMPARE(t.value(QStringLiteral("ingyenesstr")).toString(), QStringLiteral("nem"));
    QVERIFY(t.locate(QStringLiteral("programok"), 3));
    // A NULL description gives an empty short text, and a NULL free flag counts as nem.
    QCOMPARE(t.value(QStringLiteral("rovid")).toString(), QString());
    QCOMPARE(t.value(QStringLiteral("ingyenesstr")).toString(), QStringLiteral("nem"));
}

void TestProgramok::windowShowsPicturesAndSorts()
{
    // The table files are written out by hand, so the import runs without any download.
    QTemporaryDir unpacked;
    for (const auto& [name, data] : programTableFiles()) {
        QFile f(unpacked.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // The import reports the number of rows it took in, here the three programTableFiles writes.
    QCOMPARE(programs::ImportProgramTable(*db_, unpacked.path()), 3);
    QStringList opened;
    // Links are recorded instead of opened; the stub captures opened by reference, so it is
    // cleared before the test returns.
    SetDocumentOpener([&](const QString& target) {
        opened << target;
        return true;
    });
    Tfrm_Programok window(*db_, settings_);
    window.FormCreate();
    window.show();
    // The window must be on screen before its labels and picture are checked.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.TblProgramok->value(QStringLiteral("programok_nev")).toString(),
             QStringLiteral("Árvíztűrő"));
    // Row 1 carries the JPEG, so no placeholder; row 2 has none and the placeholder appears after
    // next().
    QVERIFY(!window.showsPlaceholder());
    QVERIFY(window.lblLink->text().contains(QStringLiteral("http://example.hu/a")));
    window.aMegnezem->trigger();
    window.aLetolt->trigger();
    // aMegnezem opens link and aLetolt opens letoltlink, in that order.
    QCOMPARE(opened, (QStringList{"http://example.hu/a", "http://example.hu/a.zip"}));
    window.TblProgramok->next();
    QVERIFY(window.showsPlaceholder());

    // "leírás" does not sort; "ingyenes?" sorts by the one-letter field.
    Q_EMIT window.DBGrid1->titleClick(1);
    QCOMPARE(window.TblProgramok->orderBy(), QStringLiteral("programok_nev"));
    Q_EMIT window.DBGrid1->titleClick(3);
    QCOMPARE(window.TblProgramok->orderBy(), QStringLiteral("ingyenes"));
    // 'I' sorts before 'N', so first and last show the two ends of the ingyenes order.
    window.TblProgramok->first();
    QCOMPARE(window.TblProgramok->value(QStringLiteral("ingyenes")).toString(),
             QStringLiteral("I"));
    window.TblProgramok->last();
    QCOMPARE(window.TblProgramok->value(QStringLiteral("ingyenes")).toString(),
             QStringLiteral("N"));
    SetDocumentOpener({});
}

void TestProgramok::tricklingServerIsCutOff_data()
{
    // deadlineMs and minimumRate go into the window's download limits; says is a phrase the box
    // text must contain.
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<int>("minimumRate");
    QTest::addColumn<QString>("says");
    // The stall timer restarts on every byte; only these two end such a transfer.
    QTest::newRow("the whole transfer's deadline") << 1500 << 0 << "másodperc alatt sem ért véget";
    // With a 600000 ms deadline only the rate can end it: 20 bytes per second stays far below 1024
    // in every 500 ms window.
    QTest::newRow("the minimum rate") << 600000 << 1024 << "túl lassan";
}

void TestProgramok::tricklingServerIsCutOff()
{
    QFETCH(int, deadlineMs);
    QFETCH(int, minimumRate);
    QFETCH(QString, says);
    TestServer server;
    server.mode = TestServer::Mode::Trickle;
    server.body = zipOf(programTableFiles());
    server.trickleMs = 50;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QDir().mkpath(QFileInfo(IniFileName()).path());
    IniFile(IniFileName())
        .writeString(QStringLiteral("Internet"), QStringLiteral("Honlap"), server.address());

    Tfrm_Programok window(*db_, settings_);
    window.DownloadDeadlineMs = deadlineMs;
    window.DownloadMinimumRate = minimumRate;
    // A 500 ms window lets the slow rate show within the first second.
    window.DownloadRateWindowMs = 500;
    window.FormCreate();
    window.show();
    window.aFrissit->trigger();

    QCOMPARE(boxes_.size(), 1);
    QVERIFY2(boxes_.first().second.startsWith(QStringLiteral("Hiba letöltés közben")) &&
                 boxes_.first().second.contains(says),
             qPrintable(boxes_.first().second));
    // A cut-off download leaves the old row in place.
    QCOMPARE(rows(), QStringList{QStringLiteral("Régi")});
    QVERIFY(window.aFrissit->isEnabled());
    // No partial download is left in Temp.
    QVERIFY(!QFileInfo::exists(AppDataDir + QStringLiteral("/Temp/programok.zip")));
}

void TestProgramok::refreshCanBeStopped_data()
{
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("the Stop button") << false;
    QTest::newRow("closing the window") << true;
}

// A slow server no longer holds the window: the user stops the transfer, or
// closes the window, which stops it.
void TestProgramok::refreshCanBeStopped()
{
    QFETCH(bool, byClosing);
    TestServer server;
    server.mode = TestServer::Mode::Trickle;
    server.body = zipOf(programTableFiles());
    // 20 ms per byte keeps the transfer running well past the 300 ms timer below.
    server.trickleMs = 20;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QDir().mkpath(QFileInfo(IniFileName()).path());
    IniFile(IniFileName())
        .writeString(QStringLiteral("Internet"), QStringLiteral("Honlap"), server.address());

    Tfrm_Programok window(*db_, settings_);
    window.FormCreate();
    window.show();
    bool stopShown = false;
    // Fires from inside trigger() while the transfer runs, so the Stop button can be seen and used
    // mid-refresh.
    QTimer::singleShot(300, &window, [&] {
        // Stop must be visible while the transfer runs.
        stopShown = window.btnStop->isVisible();
        if (byClosing)
            window.close();
        else
            window.btnStop->click();
    });
    window.aFrissit->trigger();

    QVERIFY(stopShown);
    // Stopping is not an error, so no box may appear; the first text, if any, is printed on
    // failure.
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.value(0).second));
    QVERIFY(!window.btnStop->isVisible());
    // Closing hides the window; Stop leaves it open.
    QCOMPARE(window.isVisible(), !byClosing);
    QCOMPARE(rows(), QStringList{QStringLiteral("Régi")});
    QVERIFY(!QFileInfo::exists(AppDataDir + QStringLiteral("/Temp/programok.zip")));
}

void TestProgramok::fullDiskIsNamed_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("heading");
    // More than the disk holds.
    QTest::newRow("the download") << QByteArray(256 * 1024, 'z') << "Hiba letöltés közben";
    // An archive that fits, with a table that does not.
    QList<QPair<QString, QByteArray>> big = programTableFiles();
    // A megabyte of zero bytes compresses to far less, so the archive fits on the 64 KiB disk
    // while the unpacked programok.DB does not.
    big.first().second.append(QByteArray(1024 * 1024, '\0'));
    QTest::newRow("the extraction") << zipOf(big) << "Hiba az archívum kibontása közben";
}

// The temporary folder on a small memory disk (that needs root).
void TestProgramok::fullDiskIsNamed()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, heading);
    // The download and unpacking under test use Temp, which is mounted as a 64 KiB memory disk
    // below.
    const QString temp = AppDataDir + QStringLiteral("/Temp");
    QDir().mkpath(temp);
    // Mounting needs an effective user id of 0; without it, or if the mount fails, the test is
    // skipped rather than failed.
    if (::geteuid() != 0 ||
        ::mount("tmpfs", QFile::encodeName(temp).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("no memory disk can be mounted here");
    // Unmounts on every exit, including a failed check; MNT_DETACH lets the unmount succeed even
    // while something still uses the folder.
    const auto unmount =
        qScopeGuard([&temp] { ::umount2(QFile::encodeName(temp).constData(), MNT_DETACH); });
    TestServer server;
    // Mode stays Serve, so the whole body is sent.
    server.body = body;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QDir().mkpath(QFileInfo(IniFileName()).path());
    IniFile(IniFileName())
        .writeString(QStringLiteral("Internet"), QStringLiteral("Honlap"), server.address());

    Tfrm_Programok window(*db_, settings_);
    window.FormCreate();
    window.show();
    window.aFrissit->trigger();

    QCOMPARE(boxes_.size(), 1);
    const QString text = boxes_.first().second;
    // The heading names the step that failed, and the text must also carry the full-disk phrase.
    QVERIFY2(text.startsWith(heading) && text.contains(QStringLiteral("Betelt a lemez")),
             qPrintable(text));
    // The old row survives a full disk.
    QCOMPARE(rows(), QStringList{QStringLiteral("Régi")});
    // Nothing of ours is left taking the room.
    QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// QTEST_MAIN builds the application object the windows need before running the slots.
QTEST_MAIN(TestProgramok)
#include "tst_programok.moc"
