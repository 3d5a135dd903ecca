/*
 * Builds the old-format folder the maintenance tests start from and turns files and stores into
 * text that tests can compare. The folder's tables include remarks long enough to go to .MB files,
 * a Blob column of generated JPEG images, and master tables whose auto-increment counters run past
 * their rows. The text helpers read a store either through the Database's own store connection or
 * through separate read-only SQLite connections opened on its file. Recorder::feedback hands out
 * callbacks that write into the Recorder's fields, so the Recorder must outlive them.
 */
#include "fixtures.h"

#include "formats/paradoxwriter.h"

#include "catalogue/data/database.h"
#include "catalogue/data/sqlite/hungarian.h"
#include "catalogue/data/sqlite/sqlite.h"
#include "catalogue/data/store.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTime>

#include <sqlite3.h>

namespace fixture {

// Builds 300 characters from a repeated accented sentence, cut mid-piece; this is far more than
// the 20 bytes a remark keeps beside its pointer.
QString longRemark()
{
    const QString piece = QStringLiteral("Árvíztűrő tükörfúrógép, ŐSZI ÜNNEP. ");
    QString text;
    while (text.size() < 300)
        text += piece;
    return text.left(300);
}

QByteArray jpeg(bool large)
{
    const int side = large ? 96 : 8;
    QImage image(side, side, QImage::Format_RGB32);
    // Pixel colours come from fixed formulas, so every call with the same size draws the same
    // image.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(
                x, y, qRgb((x * 37 + y * 11) % 256, (x * x + y * 7) % 256, (x * y * 13) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as JPEG at quality 95; if saving fails the returned array stays empty.
    image.save(&buffer, "JPG", 95);
    return bytes;
}

void writeOldFolder(const QString& folder)
{
    using namespace paradox;
    const QDir dir(folder);
    const QVariant null;
    {
        TableWriter vk(dir.filePath(QStringLiteral("vk.DB")), OldCassetteFields(30), 1);
        vk.append({1, QStringLiteral("00001"), 180, 60, longRemark(), 1});
        // A remark of exactly the 20 bytes that fit in the record beside the pointer.
        vk.append(
            {2, QStringLiteral("00002"), 240, -15, QStringLiteral("Rövid megjegyzés ő ű"), 2});
        vk.append({3, QStringLiteral("00003"), null, null, null, 99});
    }
    {
        TableWriter felvetel(dir.filePath(QStringLiteral("felvetel.DB")), OldRecordingFields(40),
                             2);
        felvetel.append({1, 1, QStringLiteral("Árvíztűrő tükörfúrógép"), 96, 1, 2,
                         QStringLiteral("Kovács Éva, Nagy Ödön"), QStringLiteral("Bódi Géza"),
                         QDate(1998, 12, 24), QTime(0, 0), QTime(1, 35),
                         QStringLiteral("Felvétel a TV-ből, ")});
        felvetel.append({1, 2, QStringLiteral("Második"), null, null, null, null, null, null, null,
                         null, null});
        // This row's 3000-character remark is far more than a record can hold.
        felvetel.append({2, 1, QStringLiteral("Őszi hosszú"), 120, 1, 1, null, null,
                         QDate(2003, 2, 28), QTime(1, 2, 3), QTime(3, 2),
                         QString(3000, QChar(u'ő'))});
    }
    // Writes a master table of names numbered from 1, then sets its auto-increment counter to
    // lastNumber, which may exceed the row count.
    const auto master = [&dir](const char* file, const QStringList& names, int lastNumber) {
        TableWriter t(dir.filePath(QLatin1String(file)), OldMasterFields(), 1);
        for (int i = 0; i < names.size(); ++i)
            t.append({i + 1, names.at(i)});
        t.setAutoIncrement(lastNumber);
    };
    master("tipus.DB", {QStringLiteral("VHS-C Ősz"), QStringLiteral("S-VHS Ünnep")},
           5); // 3 to 5 were deleted
    master("mufaj.DB", {QStringLiteral("Dráma"), QStringLiteral("Vígjáték")}, 2);
    master("minoseg.DB", {QStringLiteral("Kiváló")}, 1);
    master("szereplo.DB", {QStringLiteral("Kovács Éva"), QStringLiteral("Nagy Ödön")}, 2);
    {
        // The kep Blob field gets a large image, a small one and a null, one per row.
        TableWriter programok(dir.filePath(QStringLiteral("programok.DB")),
                              {{QStringLiteral("programok"), Long, 4},
                               {QStringLiteral("programok_nev"), Alpha, 50},
                               {QStringLiteral("link"), Alpha, 255},
                               {QStringLiteral("letoltlink"), Alpha, 255},
                               {QStringLiteral("kategoria"), Alpha, 50},
                               {QStringLiteral("ingyenes"), Alpha, 1},
                               {QStringLiteral("leiras"), Alpha, 255},
                               {QStringLiteral("kep"), Blob, 10}},
                              1);
        programok.append({1, QStringLiteral("Zelmo"), QStringLiteral("http://example.hu/zelmo"),
                          QStringLiteral("http://example.hu/zelmo.zip"),
                          QStringLiteral("Nyilvántartás"), QStringLiteral("I"),
                          QStringLiteral("Videókazetták nyilvántartása"), jpeg(true)});
        programok.append({2, QStringLiteral("Kicsi"), null, null, QStringLiteral("Egyéb"),
                          QStringLiteral("N"), null, jpeg(false)});
        programok.append({3, QStringLiteral("Kép nélkül"), null, null, null, null, null, null});
    }
}

// Maps each file name in the folder to the SHA-1 of its contents in hex. Subfolders are not
// listed, and a file that cannot be opened is left out rather than failing the call.
QMap<QString, QByteArray> checksums(const QString& folder)
{
    QMap<QString, QByteArray> sums;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            sums.insert(name,
                        QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
    }
    return sums;
}

QString dump(const QString& storeFile)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storeFile).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure, so it is closed on this path too;
        // closing a null handle does nothing.
        sqlite3_close(db);
        return QStringLiteral("<cannot open>");
    }
    // The store's collation is registered on this connection before any of its statements run.
    hungarian::registerOn(db);
    QString out;
    QStringList tables;
    {
        // The schema comes first, sorted by type and name, so the text does not depend on the
        // order in which objects were created.
        sqlite::Statement st(
            db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
        while (st.step()) {
            out += st.value(0).toString() + QLatin1Char(' ') + st.value(1).toString() +
                   QLatin1Char(' ') + st.value(2).toString() + QLatin1Char('\n');
            if (st.value(0).toString() == QLatin1String("table"))
                tables << st.value(1).toString();
        }
    }
    for (const QString& t : tables) {
        // Each table's rows are listed in rowid order with the rowid included, and the table name
        // is quoted as an identifier.
        sqlite::Statement st(db,
                             QStringLiteral("SELECT rowid, * FROM \"%1\" ORDER BY rowid").arg(t));
        while (st.step()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i) {
                const QVariant v = st.value(i);
                // Each value is prefixed with the number columnType reports, and byte arrays are
                // shown as hex. So the same text under a different type, or binary content, reads
                // differently in the dump.
                row << QString::number(st.columnType(i)) + QLatin1Char(':') +
                           (v.typeId() == QMetaType::QByteArray
                                ? QString::fromLatin1(v.toByteArray().toHex())
                                : v.toString());
            }
            out += t + QStringLiteral(": ") + row.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    sqlite3_close(db);
    return out;
}

// Returns the first column of the first row, or a null QVariant when the query returns no row.
QVariant value(Database& db, const QString& sql)
{
    Statement st(db.store(), sql);
    return st.step() ? st.value(0) : QVariant();
}

QStringList indexes(Database& db, const QString& table)
{
    QStringList out;
    Statement list(db.store(), QStringLiteral("SELECT name FROM pragma_index_list(?1)"));
    list.bind(1, table);
    while (list.step()) {
        const QString name = list.value(0).toString();
        Statement info(
            db.store(),
            QStringLiteral(
                "SELECT name, coll FROM pragma_index_xinfo(?1) WHERE key=1 ORDER BY seqno"));
        info.bind(1, name);
        QStringList cols;
        while (info.step())
            cols << info.value(0).toString() + QLatin1Char(' ') + info.value(1).toString();
        // SQLite generates sqlite_autoindex names for the indexes behind key constraints, so these
        // are shown as <key> instead of by name.
        out << (name.startsWith(QLatin1String("sqlite_autoindex")) ? QStringLiteral("<key>")
                                                                   : name) +
                   QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    out.sort();
    return out;
}

QStringList columns(Database& db, const QString& table)
{
    // The declared collations are read from the file, beside the tool's connection.
    sqlite3* file = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(db.filePath()).constData(), &file, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        // A failed open is reported as a single <cannot open> entry, after closing whatever handle
        // was returned.
        sqlite3_close(file);
        return {QStringLiteral("<cannot open>")};
    }
    QStringList out;
    {
        sqlite::Statement st(file,
                             QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1)"));
        st.bind(1, table);
        const QByteArray t = table.toUtf8();
        while (st.step()) {
            const QByteArray col = st.value(0).toString().toUtf8();
            const char* coll = nullptr;
            // Fetches the declared collation sequence of the column. coll stays null if the call
            // fails, and fromUtf8 then gives an empty name.
            sqlite3_table_column_metadata(file, "main", t.constData(), col.constData(), nullptr,
                                          &coll, nullptr, nullptr, nullptr);
            // pk is the column's 1-based position in the primary key and 0 when the column is not
            // part of it; only nonzero positions are printed.
            out << st.value(0).toString() + QLatin1Char(' ') + st.value(1).toString() +
                       QLatin1Char(' ') + QString::fromUtf8(coll) +
                       (st.value(2).toInt() ? QStringLiteral(" key%1").arg(st.value(2).toInt())
                                            : QString());
        }
    }
    sqlite3_close(file);
    out.sort();
    return out;
}

MaintenanceFeedback Recorder::feedback()
{
    MaintenanceFeedback fb;
    // Every callback captures this, so the Recorder must outlive every copy of the returned
    // feedback.
    fb.status = [this](const QString& s) { statuses << s; };
    fb.setMaximum = [this](int v) { maximum = v; };
    fb.setPosition = [this](int v) { position = v; };
    // step counts on from the last value setPosition gave.
    fb.step = [this] { ++position; };
    fb.error = [this](const QString& s) { errors << s; };
    fb.info = [this](const QString& s) { infos << s; };
    fb.keepAlive = [this] { ++alive; };
    return fb;
}

} // namespace fixture
