/*
 * Gives the version upgrade direct access to a data folder's store. UpgradeFolderHold keeps the
 * folder lock in exclusive mode for as long as it lives. CurrentStore opens the existing store
 * file on a raw SQLite handle. After hold() opens a write transaction, which nothing here commits,
 * the query methods read a store that no other writer can change, and copyTo duplicates the file
 * byte for byte. The handle, and the open transaction with it, ends only in the destructor.
 */
#include "maintenance/sqlite_currentstore.h"

#include "maintenance/sqlite_tablerebuild.h"

#include "catalogue/data/dberror.h"
#include "catalogue/data/sqlite/folderlock.h"
#include "catalogue/data/sqlite/hungarian.h"
#include "catalogue/data/sqlite/sqlite.h"
#include "catalogue/data/sqlite/sqlitestore.h"
#include "common/errors.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <memory>

UpgradeFolderHold::UpgradeFolderHold(const QString& folder)
    : lock_(std::make_unique<FolderLock>(folder, FolderLock::Mode::Exclusive))
{
}

UpgradeFolderHold::~UpgradeFolderHold() = default;

CurrentStore::CurrentStore(const QString& file)
{
    // The file is opened read-write without create, so a missing file is an error rather than a
    // new empty store. SQLite can return a handle even when opening fails, so its message is read
    // and the handle closed before the throw.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        const QString why = sqlite::errorText(db_, sqlite3_errcode(db_));
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(QStringLiteral("Az adatbázis nem nyitható meg: %1\n%2")
                          .arg(QDir::toNativeSeparators(file), why));
    }
    sqlite3_extended_result_codes(db_, 1);
    // A lock held by another connection is waited on for up to 2000 ms before a statement reports
    // busy.
    sqlite3_busy_timeout(db_, 2000);
    hungarian::registerOn(db_);
}

CurrentStore::~CurrentStore()
{
    if (db_)
        sqlite3_close_v2(db_);
}

void CurrentStore::hold()
{
    // BEGIN IMMEDIATE takes the write lock at once, and reading sqlite_master makes the file be
    // read under that lock. The transaction stays open until the handle is closed.
    sqlite::exec(db_, QStringLiteral("BEGIN IMMEDIATE; SELECT count(*) FROM sqlite_master;"));
}

bool CurrentStore::isEmpty() const
{
    // Tables the store lacks are skipped, so a store with none of the catalogue's tables counts as
    // empty.
    for (const schema::TableDef& t : schema::tables()) {
        if (t.name == QLatin1String("programok")) // the maker's list, fetched again at will
            continue;
        sqlite::Statement exists(
            db_, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1"));
        exists.bind(1, t.name);
        if (!exists.step())
            continue;
        sqlite::Statement rows(
            db_, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(rebuild::quoteId(t.name)));
        if (rows.step())
            return false;
    }
    return true;
}

schema::StructureCheck CurrentStore::structure() const
{
    // The SqliteStore wraps this same handle for checkStructure and is destroyed when the function
    // returns.
    const std::unique_ptr<SqliteStore> store = SqliteStore::borrow(db_);
    return schema::checkStructure(*store);
}

bool CurrentStore::hasIndex(const QString& name) const
{
    sqlite::Statement st(db_, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND "
                                             "lower(name)=lower(?1)"));
    st.bind(1, name);
    return st.step();
}

QString CurrentStore::declaredType(const QString& table, const QString& field) const
{
    // Only the stored name is lowered, so field must be passed in lower case to match.
    sqlite::Statement st(
        db_, QStringLiteral("SELECT type FROM pragma_table_info(?1) WHERE lower(name)=?2"));
    st.bind(1, table);
    st.bind(2, field);
    return st.step() ? st.value(0).toString() : QString();
}

void CurrentStore::copyTo(const QString& file) const
{
    QFile source(QString::fromUtf8(sqlite3_db_filename(db_, "main")));
    QFile target(file);
    // errno is cleared so the failure text belongs to this copy. The file is copied in 1 MiB
    // blocks. An empty read before the end, a short write or a final size mismatch each count as
    // failure, and the partial copy is then removed.
    errno = 0;
    bool copied = source.open(QIODevice::ReadOnly) &&
                  target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    while (copied && !source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        copied = !block.isEmpty() && target.write(block) == block.size();
    }
    if (copied && target.size() == source.size()) {
        target.close();
        return;
    }
    const QString why =
        WriteFailureText(errno, target.error() != QFileDevice::NoError ? target.errorString()
                                                                       : source.errorString());
    target.close();
    QFile::remove(file);
    throw ZelmoError(QStringLiteral("Az adatbázis nem másolható a verzióváltáshoz (betelt a lemez, "
                                    "vagy a mappa nem írható): %1\n%2")
                         .arg(QDir::toNativeSeparators(file), why));
}
