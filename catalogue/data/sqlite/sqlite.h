#pragma once

#include "catalogue/data/dberror.h"
#include "catalogue/data/store.h"

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

// The one place where the engine's failures get words a user can read: a
// Hungarian line for the common ones (duplicate or empty key, locked, read-only
// or full store, a file that is not a store, a missing table or field, I/O
// errors), then the engine's own text on a second line. `code` may be an
// extended result code; an empty engine text falls back to the code's text.
QString describeError(int code, const QString& engineText);

// describeError for the last error on the connection.
QString errorText(sqlite3* db, int rc);

// The DbError for a failure `rc` on the connection: the readable text, with
// the extended code and the engine's own text kept for the SQL window.
DbError failure(sqlite3* db, int rc);

// The failure of a statement the user typed, in the SQL window's words: the
// engine's wording matched to a Hungarian sentence where one is known.
QString describeTypedFailure(int code, const QString& engineText);

// A prepared statement that finalizes itself: the SQLite side of Statement,
// and for the maintenance tool's SQLite-only work a wrapper of its own.
class Statement final : public StatementBackend
{
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql);
    // Prepares the first statement of `sql`; `tail` receives the rest (for scripts).
    Statement(sqlite3* db, const QByteArray& sql, int offset, int* tail);
    ~Statement() override;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isNull() const { return stmt_ == nullptr; }
    sqlite3_stmt* handle() const { return stmt_; }

    void bind(int index, const QVariant& value) override;
    // Binds by name without regard to case and with or without the colon;
    // returns false when the statement has no such parameter.
    bool bind(const QString& name, const QVariant& value);
    int parameterIndex(const QString& name) const override;
    void reset() override;
    // Steps once; true while a row is available. Throws on error.
    bool step() override;

    int columnCount() const override;
    QString columnName(int i) const override;
    QString columnDeclType(int i) const override;
    // SQLite's own type code (SQLITE_INTEGER ...).
    int columnType(int i) const;
    CellKind columnKind(int i) const override;
    qint64 int64(int i) const override;
    double real(int i) const override;
    const char* bytes(int i) const override;
    int size(int i) const override;
    void readCells(const int* columns, size_t count, RawCell* out) const override;
    QVariant value(int i) const; // the natural type of the stored value
    int changes() const override;
    bool isReadOnly() const override;
    QString sql() const override;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs statements that return no rows and take no parameters.
void exec(sqlite3* db, const QString& sql);

} // namespace sqlite
