/*
 * Builds a new SQLite store from the old Paradox table files of a data folder. FindParadoxTables
 * locates the seven table files. ImportParadoxFolder builds the store under a temporary name
 * beside the final one and renames it into place, while ImportParadoxTables does the build itself.
 * A ScratchStore holds one unjournalled transaction, and importTable recreates each old table's
 * columns, key, rows, indexes and counter inside it. Catalogue tables the folder lacked are then
 * created empty from the schema. Any failure throws ZelmoError, and the half-built file is deleted
 * unless finish has completed.
 */
#include "maintenance/paradoximport.h"

#include "formats/paradoxtable.h"
#include "maintenance/maintsession.h"
#include "maintenance/sqlite_store.h"
#include "maintenance/sqlite_tablerebuild.h"

#include "catalogue/data/database.h"
#include "catalogue/data/dberror.h"
#include "catalogue/data/schema.h"
#include "catalogue/data/sqlite/hungarian.h"
#include "catalogue/data/sqlite/sqlite.h"
#include "common/errors.h"
#include "common/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// One catalogue table as the import looks for it; an optional table may be absent without making
// the folder incomplete.
struct CatalogueTable
{
    const char* name;
    bool optional;
};

// In this order: the progress of the import follows it.
constexpr CatalogueTable CatalogueTables[] = {
    {"vk", false},      {"felvetel", false}, {"tipus", false},    {"mufaj", false},
    {"minoseg", false}, {"szereplo", false}, {"programok", true},
};

// feedback.alive is called once per this many rows, at zero-based rows 1999, 3999 and so on.
constexpr int RowsBetweenBreaths = 2000;

// Alpha keeps its width, so an Alpha field of length 40 becomes CHAR(40). Long and AutoInc both
// become INTEGER; the counter is carried by the definition's autoIncrement flag instead.
QString declaredType(const paradox::FieldInfo& f)
{
    using namespace paradox;
    switch (f.type) {
    case Alpha:
        return QStringLiteral("CHAR(%1)").arg(f.length);
    case Short:
        return QStringLiteral("SMALLINT");
    case Long:
    case AutoInc:
        return QStringLiteral("INTEGER");
    case Date:
        return QStringLiteral("DATE");
    case Time:
        return QStringLiteral("TIME");
    case Timestamp:
        return QStringLiteral("TIMESTAMP");
    case Number:
        return QStringLiteral("FLOAT");
    case Currency:
        return QStringLiteral("MONEY");
    case Bcd:
        return QStringLiteral("NUMERIC");
    case Logical:
        return QStringLiteral("BOOLEAN");
    case Memo:
    case FmtMemo:
        return QStringLiteral("MEMO");
    default: // blobs, pictures, OLE objects, raw bytes
        return QStringLiteral("BLOB");
    }
}

// These are the fields that get the Hungarian collation in the new table.
bool isTextField(int type)
{
    return type == paradox::Alpha || type == paradox::Memo || type == paradox::FmtMemo;
}

// The store keeps times as HH:MM:SS; a time with milliseconds keeps them.
QString timeText(const QTime& t)
{
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

// Times and timestamps are bound as text; a timestamp becomes the ISO date, a space and the time.
// Every other value is bound as the reader returned it.
QVariant storeValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QTime:
        return timeText(v.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.date().toString(Qt::ISODate) + QLatin1Char(' ') + timeText(dt.time());
    }
    default:
        return v;
    }
}

// The store while it is being built: its own file, removed again unless the
// build finishes.
class ScratchStore
{
public:
    // Any exception in the body, including the ZelmoError from fail, is caught so the file is
    // removed before it is rethrown, because a destructor does not run when its constructor
    // throws.
    explicit ScratchStore(const QString& path) : path_(path)
    {
        // A file left by an import that was cut short is thrown away.
        QFile::remove(path_);
        // A journal left beside a cut-short file is removed as well, so it cannot be applied to
        // the fresh file.
        QFile::remove(path_ + QStringLiteral("-journal"));
        try {
            if (sqlite3_open_v2(QFile::encodeName(path_).constData(), &db_,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
                fail(sqlite::errorText(db_, sqlite3_errcode(db_)));
            sqlite3_extended_result_codes(db_, 1);
            sqlitestore::useStrictIdentifiers(db_);
            hungarian::registerOn(db_);
            // Nothing to roll back into: on any failure the file is thrown away whole.
            sqlite::exec(db_,
                         QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN"));
        } catch (...) {
            discard();
            throw;
        }
    }

    ~ScratchStore() { discard(); }

    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;

    sqlite3* handle() const { return db_; }

    // Commits, closes the file and writes it to disk.
    void finish()
    {
        // done_ is set only after the commit, the close and the disk sync all succeed. Any earlier
        // failure throws, and discard then deletes the file.
        try {
            sqlite::exec(db_, QStringLiteral("COMMIT"));
        } catch (const DbError& e) {
            fail(e.message());
        }
        // When the close fails, db_ still holds the handle, so discard closes it again.
        if (sqlite3_close(db_) != SQLITE_OK)
            fail(sqlite::errorText(db_, sqlite3_errcode(db_)));
        db_ = nullptr;
        if (!syncPath(path_))
            fail(QStringLiteral("a fájl nem írható lemezre."));
        done_ = true;
    }

private:
    void discard()
    {
        // sqlite3_close_v2 closes even while statements remain unfinalised, deferring the release
        // until they are finalised.
        if (db_)
            sqlite3_close_v2(db_);
        db_ = nullptr;
        if (!done_)
            QFile::remove(path_);
    }

    [[noreturn]] void fail(const QString& why) const
    {
        throw ZelmoError(QStringLiteral("Az új adatbázis nem hozható létre: %1\n%2")
                             .arg(QDir::toNativeSeparators(path_), why));
    }

    QString path_;
    sqlite3* db_ = nullptr;
    bool done_ = false;
};

// Only tables the schema knows get indexes, and only for fields among the imported columns. An old
// table missing a field is therefore imported without that index.
void createIndexes(sqlite3* db, const QString& table, const rebuild::Definition& def)
{
    const schema::TableDef* known = schema::findTable(table);
    if (!known)
        return;
    for (const schema::IndexDef& index : known->indexes)
        if (def.indexOf(index.field) >= 0)
            sqlite::exec(db, schema::createIndexSql(table, index));
}

void importTable(sqlite3* db, const QString& table, const QString& path,
                 const MaintenanceFeedback& feedback)
{
    paradox::TableReader reader(path);
    const QList<paradox::FieldInfo>& fields = reader.fields();

    rebuild::Definition def;
    def.name = table;
    for (const paradox::FieldInfo& f : fields) {
        rebuild::Column c;
        // The catalogue spells every name in lower case; old tables may not.
        c.name = f.name.toLower();
        c.type = declaredType(f);
        if (isTextField(f.type))
            c.collation = QLatin1String(hungarian::CollationName);
        def.columns.append(c);
    }
    // The key is made of the leading primaryKeyFields fields, capped at the number of fields.
    const int keys = qMin(reader.primaryKeyFields(), int(fields.size()));
    for (int i = 0; i < keys; ++i)
        def.primaryKey << def.columns.at(i).name;
    // A single AutoInc key becomes the store's auto-numbered key. Each column of a composite key
    // is declared NOT NULL.
    if (keys == 1 && fields.first().type == paradox::AutoInc)
        def.autoIncrement = true;
    if (keys > 1)
        for (int i = 0; i < keys; ++i)
            def.columns[i].notNull = true;
    // Negative when the definition has no row-id column; otherwise the index of the column checked
    // for empty keys below.
    const int rowidKey = def.rowidColumn();

    // The low byte of the extended code is SQLite's primary result code. Errors writing the new
    // file are reported against that file; everything else is reported against the old table file.
    const auto fail = [&reader, db](const QString& why) {
        // A full disk or a folder that cannot be written is no fault of the old table.
        switch (sqlite3_errcode(db) & 0xff) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
            throw ZelmoError(QStringLiteral("Az új adatbázis nem írható: %1\n%2")
                                 .arg(QDir::toNativeSeparators(
                                          QString::fromUtf8(sqlite3_db_filename(db, "main"))),
                                      why));
        default:
            break;
        }
        throw ZelmoError(QStringLiteral("A(z) %1 tábla nem vehető át: %2")
                             .arg(QDir::toNativeSeparators(reader.path()), why));
    };
    try {
        // Every column is named in field order and bound by position, so each record's value at i
        // goes to column i.
        sqlite::exec(db, rebuild::createSql(def, table));
        QStringList names, places;
        for (qsizetype i = 0; i < def.columns.size(); ++i) {
            names << rebuild::quoteId(def.columns.at(i).name);
            places << QStringLiteral("?%1").arg(i + 1);
        }
        sqlite::Statement insert(db,
                                 QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(rebuild::quoteId(table), names.join(QStringLiteral(", ")),
                                          places.join(QStringLiteral(", "))));
        for (int row = 0; row < reader.recordCount(); ++row) {
            const QVariantList values = reader.record(row);
            // An empty row-id key would be numbered by the store: a changed value.
            if (rowidKey >= 0 && values.at(rowidKey).isNull())
                fail(QStringLiteral("a(z) %1. sor kulcsa üres.").arg(row + 1));
            for (qsizetype i = 0; i < values.size(); ++i)
                insert.bind(int(i + 1), storeValue(values.at(i)));
            try {
                insert.step();
            } catch (const DbError& e) {
                fail(QStringLiteral("a(z) %1. sor: %2").arg(row + 1).arg(e.message()));
            }
            // Resetting lets the one prepared statement serve every row; each row's bindings
            // overwrite the previous row's.
            insert.reset();
            if (row % RowsBetweenBreaths == RowsBetweenBreaths - 1)
                feedback.alive();
        }
        createIndexes(db, table, def);
        // SQLite keeps an AUTOINCREMENT table's highest number in sqlite_sequence, and the row
        // exists only after an insert, so it is updated when present and inserted otherwise.
        // Example: keys up to 100 and an old counter of 120 give seq 120, so the next new row gets
        // 121.
        if (def.autoIncrement && reader.autoIncrement() > 0) {
            // New rows must not take numbers the old table had already handed out.
            sqlite::Statement up(db, QStringLiteral("UPDATE sqlite_sequence SET seq=max(seq, ?2) "
                                                    "WHERE name=?1"));
            up.bind(1, table);
            up.bind(2, reader.autoIncrement());
            up.step();
            if (up.changes() == 0) {
                sqlite::Statement ins(
                    db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"));
                ins.bind(1, table);
                ins.bind(2, reader.autoIncrement());
                ins.step();
            }
        }
    } catch (const DbError& e) {
        // Errors from creating the table, its indexes or its counter are classified the same way
        // as row errors.
        fail(e.message());
    }
}

} // namespace

// Tables are looked up in CatalogueTables order, which becomes the import order. An absent
// optional table is neither listed nor reported as missing.
ParadoxFolder FindParadoxTables(const QString& folder)
{
    ParadoxFolder found;
    for (const CatalogueTable& t : CatalogueTables) {
        const QString fileName = QLatin1String(t.name) + QStringLiteral(".DB");
        const QString path = FindFileNoCase(folder, fileName);
        if (!path.isEmpty())
            found.tables.append({QLatin1String(t.name), path});
        else if (!t.optional)
            found.missing << fileName;
    }
    return found;
}

// Calls fsync on a read-only descriptor. It is used on the finished store file and on the folder
// itself, so the renamed directory entry also reaches the disk.
bool syncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void ImportParadoxFolder(const QString& folder, const MaintenanceFeedback& feedback)
{
    const QDir dir(folder);
    const QString target = dir.filePath(QLatin1String(Database::FileName));
    // Any existing store, even a 0-byte one, stops the import before anything is built.
    if (QFileInfo::exists(target))
        throw ZelmoError(QStringLiteral("A mappában már van adatbázis: %1")
                             .arg(QDir::toNativeSeparators(target)));
    // The store is built beside its final name with an .import suffix; a leftover file of that
    // name is replaced by the build.
    const QString built = target + QStringLiteral(".import");
    ImportParadoxTables(FindParadoxTables(folder), built, feedback);
    // QFile::rename never replaces an existing file: a store that appeared
    // meanwhile is not overwritten.
    if (!QFile::rename(built, target)) {
        QFile::remove(built);
        throw ZelmoError(QStringLiteral("Az új adatbázis nem kaphatja meg a(z) %1 nevet.")
                             .arg(QDir::toNativeSeparators(target)));
    }
    syncPath(folder);
}

void ImportParadoxTables(const ParadoxFolder& old, const QString& storeFile,
                         const MaintenanceFeedback& feedback)
{
    // The empty case is checked first, so a folder with none of the tables is reported as having
    // no old tables rather than lacking six.
    if (old.isEmpty())
        throw ZelmoError(QStringLiteral("A mappában nincsenek régi táblák: %1")
                             .arg(QDir::toNativeSeparators(QFileInfo(storeFile).absolutePath())));
    if (!old.missing.isEmpty())
        throw ZelmoError(QStringLiteral("A régi adatbázis nem teljes, hiányzik: %1")
                             .arg(old.missing.join(QStringLiteral(", "))));
    ScratchStore store(storeFile);

    // One bar step per imported table plus a starting step: seven tables give a maximum of 8, with
    // the bar starting at 1.
    feedback.maximum(int(old.tables.size()) + 1);
    feedback.position(1);
    QStringList imported;
    for (const auto& [table, path] : old.tables) {
        feedback.showStatus(QStringLiteral("Régi tábla átvétele: ") + QFileInfo(path).fileName());
        feedback.alive();
        importTable(store.handle(), table, path, feedback);
        imported << table;
        feedback.stepBar();
    }
    // What the old folder did not have starts empty, as in a new store.
    for (const schema::TableDef& t : schema::tables()) {
        // Only schema tables the import did not bring are created, each from its own CREATE
        // statement and with all its indexes; programok is one such table when the folder has no
        // programok.DB.
        if (imported.contains(t.name))
            continue;
        try {
            sqlite::exec(store.handle(), t.createSql);
            for (const schema::IndexDef& index : t.indexes)
                sqlite::exec(store.handle(), schema::createIndexSql(t.name, index));
        } catch (const DbError& e) {
            throw ZelmoError(QStringLiteral("Az új adatbázis nem hozható létre: %1\n%2")
                                 .arg(QDir::toNativeSeparators(storeFile), e.message()));
        }
    }
    // Nothing is kept until finish returns; a throw anywhere above leaves the ScratchStore
    // destructor to delete the file.
    store.finish();
}
