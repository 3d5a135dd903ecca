// The ways in for code that still speaks SQLite itself, beside the seam.
#include "catalogue/data/database.h"
#include "catalogue/data/schema.h"
#include "catalogue/data/sqlite/sqlitestore.h"

namespace {

// A static_cast, so these entry points hold only for a Database whose store is a SqliteStore.
SqliteStore& sqliteStore(const Database& db)
{
    return static_cast<SqliteStore&>(db.store());
}

} // namespace

sqlite3* Database::handle() const
{
    return sqliteStore(*this).handle();
}

void Database::setStatementGuard(StatementGuard guard)
{
    sqliteStore(*this).setNativeGuard(std::move(guard));
}

// Passes an empty guard through the other overload, then clears the SQLite store's native guard as
// well when a store is open.
void Database::setStatementGuard(std::nullptr_t)
{
    setStatementGuard(Store::ActionGuard());
    if (store_)
        static_cast<SqliteStore&>(*store_).setNativeGuard({});
}

namespace schema {

// Each wrapper borrows the raw connection as a Store for one call and forwards to the Store-based
// function of the same name.
void createAll(sqlite3* db)
{
    createAll(*SqliteStore::borrow(db));
}

void createMissingIndexes(sqlite3* db, const IndexProgress& progress)
{
    createMissingIndexes(*SqliteStore::borrow(db), progress);
}

QString rebuildStaleCollatedIndexes(sqlite3* db, const IndexProgress& progress)
{
    return rebuildStaleCollatedIndexes(*SqliteStore::borrow(db), progress);
}

QString recordedCollationVersion(sqlite3* db)
{
    return recordedCollationVersion(*SqliteStore::borrow(db));
}

StructureCheck checkStructure(sqlite3* db)
{
    return checkStructure(*SqliteStore::borrow(db));
}

} // namespace schema
