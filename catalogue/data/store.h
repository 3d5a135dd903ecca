#pragma once

#include "catalogue/data/dberror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <functional>
#include <memory>

class Dialect;

// What a result cell holds, as the engine hands it over. The data layer's own
// kinds: no engine's numbers travel above the store.
enum class CellKind : quint8
{
    Null,
    Integer,
    Real,
    Text,
    Blob,
};

// A value as the store holds it, for the rows kept as bytes and for exports
// that write hundreds of thousands of them: valid while its row stays read.
struct RawCell
{
    CellKind type = CellKind::Null;
    qint64 integer = 0;
    double real = 0;
    const char* data = nullptr; // text as UTF-8, or the blob's bytes
    int bytes = 0;
};

// The engine's side of one prepared statement. Only a backend implements it;
// everything else holds a Statement.
class StatementBackend
{
public:
    virtual ~StatementBackend() = default;

    virtual void bind(int index, const QVariant& value) = 0;
    // The 1-based index of a named parameter (with or without the colon,
    // without regard to case), 0 when the statement has none of that name.
    virtual int parameterIndex(const QString& name) const = 0;
    virtual void reset() = 0;
    // Steps once; true while a row is available. Throws DbError on failure.
    virtual bool step() = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    virtual QString columnDeclType(int i) const = 0;
    virtual CellKind columnKind(int i) const = 0;
    virtual qint64 int64(int i) const = 0;
    virtual double real(int i) const = 0;
    // Text as UTF-8 or a blob's bytes, valid until the next step; size in bytes.
    virtual const char* bytes(int i) const = 0;
    virtual int size(int i) const = 0;
    // The current row's cells of `columns` at once, text and blobs pointing into
    // the engine's row: one call per row where a long result is kept.
    virtual void readCells(const int* columns, size_t count, RawCell* out) const
    {
        for (size_t c = 0; c < count; ++c) {
            const int i = columns[c];
            RawCell& cell = out[c];
            cell.type = columnKind(i);
            switch (cell.type) {
            case CellKind::Integer:
                cell.integer = int64(i);
                break;
            case CellKind::Real:
                cell.real = real(i);
                break;
            case CellKind::Text:
            case CellKind::Blob:
                cell.data = bytes(i);
                cell.bytes = size(i);
                break;
            case CellKind::Null:
                break;
            }
        }
    }

    // Rows the last step of an INSERT, UPDATE or DELETE changed.
    virtual int changes() const = 0;
    virtual bool isReadOnly() const = 0;
    virtual QString sql() const = 0;
};

// A prepared statement of the store: bind, step, read the current row.
class Statement
{
public:
    Statement() = default;
    explicit Statement(std::unique_ptr<StatementBackend> backend) : p_(std::move(backend)) {}
    // Prepares `sql` on `store`; throws DbError with the engine's words made readable.
    Statement(class Store& store, const QString& sql);

    bool isNull() const { return !p_; }

    void bind(int index, const QVariant& value) { p_->bind(index, value); }
    // Returns false when the statement has no such parameter.
    bool bind(const QString& name, const QVariant& value);
    void reset() { p_->reset(); }
    bool step() { return p_->step(); }

    int columnCount() const { return p_->columnCount(); }
    QString columnName(int i) const { return p_->columnName(i); }
    QString columnDeclType(int i) const { return p_->columnDeclType(i); }
    CellKind columnKind(int i) const { return p_->columnKind(i); }
    qint64 int64(int i) const { return p_->int64(i); }
    double real(int i) const { return p_->real(i); }
    const char* bytes(int i) const { return p_->bytes(i); }
    int size(int i) const { return p_->size(i); }
    QString text(int i) const { return QString::fromUtf8(p_->bytes(i), p_->size(i)); }
    void readCells(const int* columns, size_t count, RawCell* out) const
    {
        p_->readCells(columns, count, out);
    }
    // The cell in its natural type: int (or qint64 when it does not fit), double,
    // QString, QByteArray, or a null QVariant.
    QVariant value(int i) const;

    int changes() const { return p_->changes(); }
    bool isReadOnly() const { return p_->isReadOnly(); }
    QString sql() const { return p_->sql(); }

private:
    std::unique_ptr<StatementBackend> p_;
};

// One action a statement is about to take, as the store's guard sees it.
struct StatementAction
{
    enum class Kind
    {
        Read,
        Insert,
        Update,
        Delete,
        CreateTable,
        DropTable,
        AlterTable,
        CreateIndex,
        DropIndex,
        Pragma,
        Attach,
        Detach,
        Transaction,
        Other,
    };
    Kind kind = Kind::Other;
    QString object; // the table (index, pragma, file attached) it touches
    QString detail; // the column of a Read or Update, a pragma's value, an attached name
    QString schema; // the schema or attached database, empty for the main one
    // The engine's own bookkeeping (its catalogue of tables), no table of the user's.
    bool engineInternal = false;
};

enum class Verdict
{
    Allow,
    Deny,   // the statement fails with "not authorized"
    Ignore, // a column read gives null, a write of it is skipped
};

// One connection to a catalogue's store. The engine is chosen where a store is
// opened; above this line the code does not know which engine it speaks to.
class Store
{
public:
    virtual ~Store() = default;

    virtual const Dialect& dialect() const = 0;
    // Where the store lives, for messages and the windows that name it.
    virtual QString location() const = 0;

    virtual std::unique_ptr<StatementBackend> prepareBackend(const QString& sql) = 0;
    // Prepares the first statement of `utf8` from byte `offset` on; `tail`
    // receives the offset after it. A null Statement when only blanks and
    // comments were left (scripts typed by the user).
    virtual Statement prepareNext(const QByteArray& utf8, int offset, int* tail) = 0;
    // Runs statements that take no parameters and return no rows.
    virtual void exec(const QString& sql) = 0;

    virtual qint64 lastInsertKey() const = 0;
    virtual bool inTransaction() const = 0;

    // The change feed: every row this connection inserts, updates or deletes.
    enum class RowOp
    {
        Insert,
        Update,
        Delete,
    };
    using ChangeFeed = std::function<void(RowOp op, const QString& table, qint64 row)>;
    virtual void setChangeFeed(ChangeFeed feed) = 0;
    // Every action a statement is about to take is put to the guard first; an
    // empty guard allows everything. A guard that only follows what changes
    // (Changes) is not asked about reads, selects and function calls: those
    // come by the dozen with every statement prepared.
    using ActionGuard = std::function<Verdict(const StatementAction& action)>;
    enum class GuardScope
    {
        Everything,
        Changes,
    };
    virtual void setActionGuard(ActionGuard guard, GuardScope scope = GuardScope::Everything) = 0;
    // While set, the engine calls `tick` every `steps` steps of a running
    // statement; a tick that returns false stops the statement. Null ends it.
    virtual void setProgressHandler(int steps, std::function<bool()> tick) = 0;
    // Stops the running statement from another place (the SQL window's Stop).
    virtual void interrupt() = 0;

    // A whole copy of the store as one self-contained SQLite file at `file`,
    // read from one consistent state (the backup, the SQL window's archive).
    virtual void copyTo(const QString& file) = 0;
    // Reserved words, for the SQL window's highlighter.
    virtual QStringList keywords() const = 0;
    // True when `sql` ends with a whole statement (the splitter of typed scripts).
    virtual bool isCompleteStatement(const QByteArray& utf8) const = 0;
    // The user's words for a failure of a statement the user typed (the SQL
    // window): the Hungarian reason first, the engine's own text after it.
    virtual QString describeTypedFailure(const DbError& error) const = 0;
};

inline Statement::Statement(Store& store, const QString& sql) : p_(store.prepareBackend(sql)) {}

// How a connection takes its data folder (see the folder lock of the store).
enum class StoreAccess
{
    Shared,    // in use, beside others
    Catalogue, // the catalogue program, for its whole run, alone
    Exclusive, // the maintenance tool, for one operation
};

// The one place where the engine is chosen: opens the catalogue's store for
// the data folder `folder`, creating the folder and an empty store with the
// full structure when there is none. A folder that holds the old version's
// tables and no store is refused instead: an empty store beside them would
// hide the old catalogue (the maintenance tool brings it over). Throws
// DbError with a clear message.
std::unique_ptr<Store> OpenCatalogueStore(const QString& folder, StoreAccess access);
