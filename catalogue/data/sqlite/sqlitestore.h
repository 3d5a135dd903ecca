#pragma once

#include "catalogue/data/dialect.h"
#include "catalogue/data/sqlite/folderlock.h"
#include "catalogue/data/store.h"

#include <functional>
#include <memory>

struct sqlite3;

// How the store's connection reads: temporary results in memory, a 64 MB page
// cache. A benchmark's own connection takes the same, so that it measures the
// same reads.
inline constexpr char StoreReadPragmas[] = "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-65536;";

// SQLite's pieces of SQL.
class SqliteDialect final : public Dialect
{
public:
    QString nullSafeEquals(const QString& a, const QString& b) const override;
    QString keyArray(const QString& parameter) const override;
    QVariant keyArrayValue(const QVariantList& values) const override;
    using Dialect::keyArrayValue;
    QString rowHandle() const override;
    QString tableNamesSql() const override;
    QString tableDefinitionSql() const override;
    QString columnListSql() const override;
    QString indexListSql() const override;
    QString indexColumnsSql() const override;
    QString collatedIndexTablesSql() const override;
    QString reindexTableSql(const QString& table) const override;
    // One writer at a time holds the whole file: the transaction is the lock.
    void lockCassette(Store&, int) const override {}
};

// One connection to a store file, with the Hungarian collation and functions
// registered, and while it is a catalogue's store, the lock on its folder.
class SqliteStore final : public Store
{
public:
    // Opens `file` as the catalogue's store: extended result codes, strict
    // identifiers, a busy timeout, the rollback journal and the read pragmas.
    // Throws DbError (the engine's words made readable).
    static std::unique_ptr<SqliteStore> open(const QString& file);
    // A store over a connection that stays its owner's: the store never closes it.
    static std::unique_ptr<SqliteStore> borrow(sqlite3* db);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // For the maintenance tool's SQLite-only work (the old-format import, the
    // table rebuild), which speaks to the engine itself.
    sqlite3* handle() const { return db_; }
    // Held as long as the store is open, released after the connection is closed.
    void holdFolderLock(FolderLock lock) { lock_ = std::move(lock); }

    // The authorizer as SQLite calls it (action code, its two names, the
    // schema): for callers that still speak SQLite's codes. Asked after the
    // action guard allowed the action.
    using NativeGuard =
        std::function<int(int action, const char* arg1, const char* arg2, const char* schema)>;
    void setNativeGuard(NativeGuard guard);

    const Dialect& dialect() const override;
    QString location() const override;
    std::unique_ptr<StatementBackend> prepareBackend(const QString& sql) override;
    Statement prepareNext(const QByteArray& utf8, int offset, int* tail) override;
    void exec(const QString& sql) override;
    qint64 lastInsertKey() const override;
    bool inTransaction() const override;
    void setChangeFeed(ChangeFeed feed) override;
    void setActionGuard(ActionGuard guard, GuardScope scope = GuardScope::Everything) override;
    void setProgressHandler(int steps, std::function<bool()> tick) override;
    void interrupt() override;
    void copyTo(const QString& file) override;
    QStringList keywords() const override;
    bool isCompleteStatement(const QByteArray& utf8) const override;
    QString describeTypedFailure(const DbError& error) const override;

private:
    SqliteStore(sqlite3* db, bool owned);
    void installAuthorizer();
    static int authorizer(void* self, int action, const char* a3, const char* a4,
                          const char* schema, const char* trigger);
    static void updateHook(void* self, int op, const char* dbName, const char* table,
                           long long rowid);
    static int progress(void* self);

    FolderLock lock_; // released only after the connection is closed
    sqlite3* db_ = nullptr;
    bool owned_ = true;
    ChangeFeed feed_;
    ActionGuard guard_;
    GuardScope scope_ = GuardScope::Everything;
    NativeGuard native_;
    std::function<bool()> tick_;
};
