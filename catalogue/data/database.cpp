#include "catalogue/data/database.h"

#include "catalogue/data/hungarian.h"
#include "catalogue/data/schema.h"
#include "catalogue/data/sqlite.h"
#include "common/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio> // renameat2
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database()
{
    close();
}

QString Database::filePath() const
{
    return QDir(folder_).filePath(QLatin1String(FileName));
}

sqlite3* Database::handle() const
{
    if (!db_)
        throw DbError(QStringLiteral("Az adatbázis nincs megnyitva."));
    if (paused_)
        throw DbError(QStringLiteral("Az adatbázison egy SQL utasítás fut; várja meg a végét, "
                                     "vagy állítsa le."));
    return db_;
}

namespace {

// A store killed during its very first start could lie there as a 0-byte
// file (before the store was made under a name of its own): it holds nothing
// and is taken as no store at all.
bool isEmptyFile(const QString& file)
{
    const QFileInfo fi(file);
    return fi.isFile() && fi.size() == 0;
}

constexpr char NewStorePrefix[] = ".zelmo-uj-";

void removeStoreFiles(const QString& file)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
}

bool syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// Makes the empty store with the full structure under a name of its own and
// gives it the store's name only when it is whole, so that a start killed
// half-way leaves no store rather than a broken one.
void createStore(const QString& folder, const QString& file)
{
    QDir dir(folder);
    // Left by a start that was killed: nobody finishes them.
    for (const QString& stale : dir.entryList({QLatin1String(NewStorePrefix) + QLatin1Char('*')},
                                              QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(stale));
    const QString temp = dir.filePath(QLatin1String(NewStorePrefix) +
                                      QString::number(QCoreApplication::applicationPid()) +
                                      QStringLiteral(".sqlite"));
    removeStoreFiles(temp);
    const auto fail = [&](const QString& why) {
        removeStoreFiles(temp);
        throw DbError(QStringLiteral("Az adatbázis nem hozható létre: %1\n%2")
                          .arg(QDir::toNativeSeparators(file), why));
    };

    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(temp.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = sqlite::errorText(db, rc);
        sqlite3_close(db);
        fail(msg);
    }
    try {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        hungarian::registerOn(db);
        // The file is thrown away if anything stops on the way; the commit
        // still writes it to disk before it takes the store's name.
        sqlite::exec(db, QStringLiteral("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=FULL; "
                                        "BEGIN IMMEDIATE"));
        schema::createAll(db);
        sqlite::exec(db, QStringLiteral("COMMIT"));
    } catch (const DbError& e) {
        sqlite3_close(db);
        fail(e.message());
    }
    if (sqlite3_close(db) != SQLITE_OK)
        fail(QStringLiteral("Az adatbázis nem zárható le."));

    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(file);
    // Never over a store another program made meanwhile.
    int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        // A file system without that kind of rename (a network share).
        moved = QFileInfo::exists(file) ? -1 : ::rename(from.constData(), to.constData());
        if (moved != 0 && QFileInfo::exists(file))
            errno = EEXIST;
    }
    if (moved != 0) {
        const int error = errno;
        removeStoreFiles(temp);
        if (error == EEXIST)
            return;
        fail(WriteFailureText(error, QString::fromLocal8Bit(strerror(error))));
    }
    syncFolder(folder);
}

} // namespace

void Database::open(const QString& folder, LockMode mode)
{
    close();
    const QString path = QDir::cleanPath(folder);
    if (path.isEmpty())
        throw DbError(QStringLiteral("Nincs megadva adatbázis mappa."));
    QFileInfo fi(path);
    if (fi.exists() && !fi.isDir())
        throw DbError(QStringLiteral("Az adatbázis mappa helyén egy fájl áll: %1").arg(path));
    if (!fi.exists() && !QDir().mkpath(path))
        throw DbError(QStringLiteral("Az adatbázis mappa nem hozható létre: %1").arg(path));
    lock_ = FolderLock(path, mode == LockMode::Exclusive   ? FolderLock::Mode::Exclusive
                             : mode == LockMode::Catalogue ? FolderLock::Mode::Catalogue
                                                           : FolderLock::Mode::Shared);
    folder_ = path;

    const QString file = filePath();
    const bool empty = isEmptyFile(file);
    if (empty || !QFileInfo::exists(file)) {
        const QStringList old = schema::oldTableFiles(path);
        if (!old.isEmpty()) {
            lock_.release();
            folder_.clear();
            throw DbError(
                QStringLiteral("Az adatbázis mappában a program régi változatának adatai vannak "
                               "(%1): %2\nAz átvételükhöz futtassa a Zelmo_Upd programot, és "
                               "nyomja meg a „Verzióváltás” gombot.")
                    .arg(old.join(QStringLiteral(", ")), QDir::toNativeSeparators(path)));
        }
        try {
            if (empty)
                removeStoreFiles(file);
            createStore(path, file);
        } catch (const DbError&) {
            lock_.release();
            folder_.clear();
            throw;
        }
    }
    sqlite3* db = nullptr;
    // A connection serves one thread: without SQLite's own mutex, reading a value costs no lock.
    // The store exists by now; the create flag is for the files the user's SQL attaches,
    // which take the main file's flags.
    const int rc =
        sqlite3_open_v2(file.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = sqlite::errorText(db, rc);
        sqlite3_close(db);
        lock_.release();
        folder_.clear();
        throw DbError(QStringLiteral("Az adatbázis nem nyitható meg: %1\n%2").arg(file, msg));
    }
    try {
        sqlite3_extended_result_codes(db, 1);
        // A double-quoted name that matches no column must be an error, not
        // quietly a text constant (an index on a misspelt field would index nothing).
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_busy_timeout(db, 2000);
        hungarian::registerOn(db);
        // A rollback journal rather than WAL: the folder may sit on a network share.
        // Truncating it instead of deleting it saves a file removal on every commit.
        sqlite::exec(db, QStringLiteral("PRAGMA journal_mode=TRUNCATE; PRAGMA synchronous=FULL;"));
        // Temporary results in memory and a 64 MB page cache: the lists move through
        // a large catalogue without reading its pages again.
        sqlite::exec(db, QString::fromLatin1(StoreReadPragmas));
        // Reading the schema proves the file is a database before anything relies on it.
        sqlite::exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const DbError& e) {
        sqlite3_close(db);
        lock_.release();
        folder_.clear();
        throw DbError(
            QStringLiteral("Az adatbázis nem nyitható meg: %1\n%2").arg(file, e.message()));
    }
    db_ = db;
    sqlite3_update_hook(db_, &Database::updateHook, this);
    // The update hook misses "DELETE FROM t" without a condition (SQLite empties
    // the table wholesale); the authorizer sees every statement that may write.
    sqlite3_set_authorizer(db_, &Database::authorizer, this);
}

void Database::close()
{
    if (!db_)
        return;
    Q_EMIT aboutToClose();
    sqlite3_update_hook(db_, nullptr, nullptr);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    changed_.clear();
    rowChanges_.clear();
    wholeChanges_.clear();
    deferred_ = false;
    deferredOriginator_ = nullptr;
    lock_.release();
    folder_.clear();
}

void Database::exec(const QString& sql, QObject* originator)
{
    try {
        sqlite::exec(handle(), sql);
    } catch (...) {
        notifyChanges(nullptr);
        throw;
    }
    notifyChanges(originator);
}

void Database::checkTables() const
{
    QStringList missing = schema::checkStructure(handle()).missingTables;
    if (missing.size() == schema::tables().size())
        throw DbError(QStringLiteral("A(z) %1 nem a Zelmo adatbázisa: a katalógus táblái közül "
                                     "egy sincs meg benne.\nVálasszon másik adatbázis mappát, "
                                     "vagy tegye félre ezt a fájlt.")
                          .arg(QDir::toNativeSeparators(filePath())));
    // The program catalogue came with a later version; the upgrade makes it.
    missing.removeAll(QStringLiteral("programok"));
    if (!missing.isEmpty())
        throw DbError(
            QStringLiteral("Az adatbázis hiányos, így nem használható: %1\n"
                           "Hiányzó táblák: %2\n"
                           "Állítsa vissza az adatbázist egy mentésből.")
                .arg(QDir::toNativeSeparators(filePath()), missing.join(QStringLiteral(", "))));
}

void Database::checkStructure() const
{
    checkTables();
    const schema::StructureCheck check = schema::checkStructure(handle());
    if (check.missingFields.isEmpty())
        return;
    throw DbError(
        QStringLiteral("Az adatbázis mappában a program régebbi változatának adatbázisa van: %1\n"
                       "Hiányzó mezők: %2\n"
                       "Futtassa a Zelmo_Upd programot, és nyomja meg a „Verzióváltás” gombot.")
            .arg(QDir::toNativeSeparators(folder_),
                 check.missingFields.join(QStringLiteral(", "))));
}

bool Database::hasTable(const QString& name) const
{
    sqlite::Statement st(handle(),
                         QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND "
                                        "lower(name)=lower(?1)"));
    st.bind(1, schema::normaliseTableName(name));
    return st.step();
}

QStringList Database::tableNames() const
{
    QStringList names;
    // The store's own record of its collation is no table of the catalogue.
    sqlite::Statement st(handle(),
                         QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                        "name NOT LIKE 'sqlite_%' AND name<>?1 ORDER BY name"));
    st.bind(1, QString::fromLatin1(schema::CollationTable));
    while (st.step())
        names << st.value(0).toString();
    return names;
}

TableStructure Database::structure(const QString& table) const
{
    TableStructure s;
    s.name = schema::normaliseTableName(table);
    {
        sqlite::Statement st(handle(),
                             QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND "
                                            "lower(name)=lower(?1)"));
        st.bind(1, s.name);
        if (!st.step())
            throw DbError(
                QStringLiteral("A(z) %1 tábla nem található az adatbázisban.").arg(s.name));
        const QString sql = st.value(0).toString();
        s.hasAutoIncrement = sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
        s.hungarianText = sql.contains(QLatin1String("COLLATE HU"), Qt::CaseInsensitive);
    }
    QList<QPair<int, QString>> keys;
    {
        sqlite::Statement st(
            handle(),
            QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)"));
        st.bind(1, s.name);
        while (st.step()) {
            ColumnInfo c{st.value(0).toString(), st.value(1).toString(), st.value(3).toInt(),
                         st.value(2).toInt() != 0};
            if (c.primaryKeyPosition > 0)
                keys.append({c.primaryKeyPosition, c.name});
            s.columns.append(c);
        }
    }
    std::sort(keys.begin(), keys.end());
    for (const auto& k : keys)
        s.primaryKey << k.second;
    if (s.primaryKey.size() == 1) {
        for (const ColumnInfo& c : s.columns)
            if (c.name == s.primaryKey.first() &&
                c.declType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                s.rowidIsKey = true;
    }
    {
        sqlite::Statement st(handle(),
                             QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?1)"));
        st.bind(1, s.name);
        while (st.step())
            s.indexes.append({st.value(0).toString(), st.value(1).toInt() != 0, {}});
    }
    for (IndexInfo& idx : s.indexes) {
        sqlite::Statement st(
            handle(), QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"));
        st.bind(1, idx.name);
        while (st.step())
            idx.columns << st.value(0).toString();
    }
    return s;
}

bool Database::inTransaction() const
{
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

void Database::updateHook(void* self, int op, const char*, const char* table, long long rowid)
{
    auto* db = static_cast<Database*>(self);
    const QString name = QString::fromUtf8(table).toLower();
    db->changed_.insert(name);
    if (op == SQLITE_UPDATE && name == db->scopeTable_) {
        RowChanges& changes = db->rowChanges_[name];
        changes.rows.insert(rowid);
        changes.columns |= db->scopeColumns_;
    } else {
        db->wholeChanges_.insert(name);
    }
}

Database::RowUpdateScope::RowUpdateScope(Database& db, const QString& table,
                                         const QStringList& columns)
    : db_(db)
{
    db_.scopeTable_ = table.toLower();
    db_.scopeColumns_ = QSet<QString>(columns.cbegin(), columns.cend());
}

Database::RowUpdateScope::~RowUpdateScope()
{
    db_.scopeTable_.clear();
    db_.scopeColumns_.clear();
}

std::optional<Database::RowChanges> Database::rowChanges(const QString& table) const
{
    const auto it = noticeRows_.constFind(table);
    if (it == noticeRows_.constEnd())
        return std::nullopt;
    return *it;
}

int Database::authorizer(void* self, int action, const char* a3, const char* a4, const char* schema,
                         const char*)
{
    const char* table = nullptr;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
        table = a3;
        break;
    case SQLITE_ALTER_TABLE:
        table = a4;
        break;
    default:
        break;
    }
    if (table && strncmp(table, "sqlite_", 7) != 0) {
        auto* db = static_cast<Database*>(self);
        const QString name = QString::fromUtf8(table).toLower();
        db->changed_.insert(name);
        // Preparing anything but an update of the scope's own columns may
        // change the table in ways a row re-read would miss.
        const bool inScope = action == SQLITE_UPDATE && name == db->scopeTable_ && a4 &&
                             db->scopeColumns_.contains(QString::fromUtf8(a4).toLower());
        if (!inScope)
            db->wholeChanges_.insert(name);
    }
    auto* db = static_cast<Database*>(self);
    return db->guard_ ? db->guard_(action, a3, a4, schema) : SQLITE_OK;
}

void Database::notifyChanges(QObject* originator)
{
    if (changed_.isEmpty())
        return;
    // Inside a transaction the lists wait for its end: a renumbering of fifty
    // tracks re-reads the list once, not fifty times.
    if (inTransaction()) {
        deferredOriginator_ = deferred_ && deferredOriginator_ != originator ? nullptr : originator;
        deferred_ = true;
        return;
    }
    if (deferred_ && deferredOriginator_ != originator)
        originator = nullptr;
    deferred_ = false;
    deferredOriginator_ = nullptr;
    const QSet<QString> tables = std::exchange(changed_, {});
    noticeRows_ = std::exchange(rowChanges_, {});
    for (const QString& t : std::exchange(wholeChanges_, {}))
        noticeRows_.remove(t);
    Q_EMIT tablesChanged(tables, originator);
    noticeRows_.clear();
}

Transaction::Transaction(Database& db) : db_(db)
{
    static int counter = 0;
    name_ = QStringLiteral("zelmo_tx%1").arg(++counter);
    sqlite::exec(db_.handle(), QStringLiteral("SAVEPOINT ") + name_);
}

Transaction::~Transaction()
{
    if (done_ || !db_.isOpen())
        return;
    const QByteArray sql =
        (QStringLiteral("ROLLBACK TO ") + name_ + QStringLiteral("; RELEASE ") + name_).toUtf8();
    sqlite3_exec(db_.handle(), sql.constData(), nullptr, nullptr, nullptr);
    // Whatever the transaction wrote is gone again: every table must re-read.
    db_.changed_.insert(QStringLiteral("*"));
    db_.rowChanges_.clear();
    db_.deferredOriginator_ = nullptr;
    db_.notifyChanges(nullptr);
}

void Transaction::commit()
{
    if (done_)
        return;
    sqlite::exec(db_.handle(), QStringLiteral("RELEASE ") + name_);
    done_ = true;
    if (!db_.inTransaction() && db_.deferred_)
        db_.notifyChanges(db_.deferredOriginator_);
}
