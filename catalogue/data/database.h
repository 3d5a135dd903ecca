#pragma once

#include "catalogue/data/dberror.h"
#include "catalogue/data/store.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

// Declared structure of a table as the store file holds it.
struct ColumnInfo
{
    QString name;
    QString declType;
    int primaryKeyPosition = 0; // 1-based position in the primary key, 0 when not a key field
    bool notNull = false;
};

struct IndexInfo
{
    QString name;
    bool unique = false;
    QStringList columns;
};

struct TableStructure
{
    QString name;
    QList<ColumnInfo> columns;
    QStringList primaryKey;
    QList<IndexInfo> indexes;
    bool hasAutoIncrement = false;
    bool hungarianText = false; // text columns declare the Hungarian collation
    bool rowidIsKey = false;    // the single integer key is the row id
};

// The connection to one data folder (the alias "vk"): the store file
// zelmo.sqlite in the folder, and a lock file that tells the catalogue program
// and the maintenance tool about each other.
class Database : public QObject
{
    Q_OBJECT
public:
    // What the connection holds of the folder while it is open.
    using LockMode = StoreAccess;

    static constexpr const char* AliasName = "vk";
    static constexpr const char* FileName = "zelmo.sqlite";
    static constexpr const char* LockFileName = "zelmo.lck";

    explicit Database(QObject* parent = nullptr);
    ~Database() override;

    // Opens the store in `folder`, creating the folder and an empty store with the
    // full structure when there is none. A folder that holds the old version's
    // tables and no store is refused instead: an empty store beside them would
    // hide the old catalogue (the maintenance tool brings it over). Throws
    // DbError with a clear message.
    void open(const QString& folder, LockMode mode = LockMode::Shared);
    void close();
    bool isOpen() const { return store_ != nullptr; }
    QString folder() const { return folder_; }
    QString filePath() const;
    // The connection, refused with a message while none is open or while a
    // statement stands paused (see PausedScope).
    Store& store() const;
    const Dialect& dialect() const { return store().dialect(); }

    // Runs one or more statements that take no parameters.
    void exec(const QString& sql, QObject* originator = nullptr);

    // Refuses a store older than the data model (a field that the current
    // structure has is missing): the program would fail on it at the first
    // list or window. DbError tells the user to run the maintenance tool's
    // version upgrade. Refuses what checkTables() refuses first.
    void checkStructure() const;
    // Refuses a store that lacks whole tables of the catalogue (damaged), or
    // all of them (a foreign SQLite file), with one message: the windows
    // would otherwise greet the user with a box for every table.
    void checkTables() const;

    bool hasTable(const QString& name) const;
    QStringList tableNames() const;
    TableStructure structure(const QString& table) const;

    bool inTransaction() const;

    // Tells every open table which tables were written since the last call, so
    // that the lists showing them stay true. The originator handles its own change.
    void notifyChanges(QObject* originator);

    // Rows of one table changed in place, in the named columns only.
    struct RowChanges
    {
        QSet<qint64> rows;
        QSet<QString> columns;
    };
    // While it lives, the updates of `table` are known to change only
    // `columns` of existing rows, so a list of that table that neither orders
    // nor filters by them re-reads those rows instead of all its keys.
    class RowUpdateScope
    {
    public:
        RowUpdateScope(Database& db, const QString& table, const QStringList& columns);
        ~RowUpdateScope();
        RowUpdateScope(const RowUpdateScope&) = delete;
        RowUpdateScope& operator=(const RowUpdateScope&) = delete;

    private:
        Database& db_;
    };
    // A say over what statements may do, for statements the user typed: while
    // set, every action a statement is about to take is put to the guard, and
    // its verdict is the engine's. An empty guard ends it.
    void setStatementGuard(Store::ActionGuard guard);

    // While it lives, a statement of this connection stands paused inside its
    // progress handler so that the windows can take their events, and the engine
    // forbids the connection any other use until it goes on: store() refuses
    // with a message instead of letting a repaint or a timer step into it.
    class PausedScope
    {
    public:
        explicit PausedScope(Database& db) : db_(db), was_(db.paused_) { db_.paused_ = true; }
        ~PausedScope() { db_.paused_ = was_; }
        PausedScope(const PausedScope&) = delete;
        PausedScope& operator=(const PausedScope&) = delete;

    private:
        Database& db_;
        bool was_;
    };
    bool isPaused() const { return paused_; }

    // While tablesChanged is delivered: what changed in `table`, when all that
    // changed there were in-place updates made in a RowUpdateScope.
    std::optional<RowChanges> rowChanges(const QString& table) const;

Q_SIGNALS:
    void tablesChanged(const QSet<QString>& tables, QObject* originator);
    void aboutToClose();

private:
    void installGuard();
    Verdict noteAction(const StatementAction& action);
    void noteRow(Store::RowOp op, const QString& table, qint64 row);

    std::unique_ptr<Store> store_;
    QString folder_;
    QSet<QString> changed_;
    QString scopeTable_;
    QSet<QString> scopeColumns_;
    QHash<QString, RowChanges> rowChanges_; // collected since the last notice
    QSet<QString> wholeChanges_;            // tables changed otherwise
    QHash<QString, RowChanges> noticeRows_; // what the notice being delivered says
    bool deferred_ = false;
    QObject* deferredOriginator_ = nullptr;
    Store::ActionGuard guard_;
    bool paused_ = false;
    friend class Transaction;
};

// One transaction; nested ones become savepoints. Rolls back unless committed.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& db_;
    QString name_;
    bool done_ = false;
};
