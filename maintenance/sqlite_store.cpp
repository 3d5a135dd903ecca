/*
 * Gives the maintenance tool the SQLite connection under a catalogue Database and the engine
 * features it needs: strict quoting of names, a busy timeout, the integrity check, VACUUM, a list
 * of the indexes made by statements, and a SQL function that converts a column value while a table
 * is rebuilt. Each public function goes through handleOf, so a store of another kind ends in
 * DbError before anything runs. The helpers in the anonymous namespace serve only convertField.
 * That function is reachable from SQL only after registerFieldConversion has put it on the
 * connection.
 */
#include "maintenance/sqlite_store.h"

#include "catalogue/data/database.h"
#include "catalogue/data/dberror.h"
#include "catalogue/data/sqlite/sqlite.h"
#include "catalogue/data/sqlite/sqlitestore.h"

#include <QDateTime>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Reads the value as UTF-8 text together with its byte length, so an embedded NUL byte does not
// end the string early.
QString textOf(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which it must, because `u` is destroyed when
    // this function returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Integer of any storage class. Floats and numeric text are rounded to the nearest integer, with
// halves going away from zero: 2.5 gives 3, and "1,5" gives 2 because the comma is read as a
// decimal point. Non-finite values and values beyond ±9.2e18, just inside qint64, give nullopt, so
// llround cannot overflow. NULL and blobs also give nullopt.
std::optional<qint64> integerOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v);
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            return std::nullopt;
        return qint64(std::llround(d));
    }
    case SQLITE_TEXT: {
        const QString t = textOf(v).trimmed();
        bool ok = false;
        // Plain integer text is tried first, so a large integer keeps every digit instead of
        // passing through a double.
        const qint64 i = t.toLongLong(&ok);
        if (ok)
            return i;
        const double d = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok && std::isfinite(d) && std::fabs(d) <= 9.2e18)
            return qint64(std::llround(d));
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Integers are widened to double. Text accepts a comma as the decimal point, the same as
// integerOf. NULL and blobs give nullopt.
std::optional<double> doubleOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT: {
        bool ok = false;
        const double d =
            textOf(v).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Tries the formats in turn and returns the first valid parse. An invalid QTime means none fitted.
QTime timeOf(const QString& text)
{
    for (const char* f : {"HH:mm:ss.zzz", "HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
        const QTime t = QTime::fromString(text, QLatin1String(f));
        if (t.isValid())
            return t;
    }
    return QTime();
}

QString timeText(const QTime& t)
{
    // Milliseconds are written only when non-zero: 08:05:00 stays short, while a quarter second
    // more gives 08:05:00.250.
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

// zelmo_convert_field(value, conversion, size): the value as the changed field
// holds it. What cannot be converted becomes empty, as a restructure without a
// problem table leaves it.
void convertField(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    const QByteArray kind(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    const int size = sqlite3_value_int(argv[2]);
    const int type = sqlite3_value_type(v);
    // NULL stays NULL under every conversion, and SAME passes the value through with its storage
    // class unchanged.
    if (type == SQLITE_NULL || kind == "SAME") {
        sqlite3_result_value(ctx, v);
        return;
    }
    if (kind == "TEXT" || kind == "MEMO") {
        // A blob is not read as text: it becomes NULL.
        if (type == SQLITE_BLOB)
            return sqlite3_result_null(ctx);
        QString s = textOf(v);
        // Only TEXT with a positive size is cut, and MEMO never is. The cut counts UTF-16 units,
        // so a cut that splits a surrogate pair drops the lone high half. With size 3, "ab"
        // followed by an emoji (a, b, high, low) keeps "ab".
        if (kind == "TEXT" && size > 0 && s.size() > size) {
            s.truncate(size);
            if (s.back().isHighSurrogate())
                s.chop(1);
        }
        return resultText(ctx, s);
    }
    if (kind == "INTEGER" || kind == "BIGINT" || kind == "SMALLINT" || kind == "WORD" ||
        kind == "BOOLEAN") {
        const std::optional<qint64> i = integerOf(v);
        if (!i)
            return sqlite3_result_null(ctx);
        // INTEGER is limited to 32 bits, SMALLINT to 16 bits signed and WORD to 0..65535, while
        // BIGINT keeps the full qint64 range. A value outside the range becomes NULL and is not
        // clamped: 70000 converted to SMALLINT gives NULL.
        qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
        if (kind == "INTEGER")
            lo = std::numeric_limits<qint32>::min(), hi = std::numeric_limits<qint32>::max();
        else if (kind == "SMALLINT")
            lo = -32768, hi = 32767;
        else if (kind == "WORD")
            lo = 0, hi = 65535;
        // BOOLEAN skips the range test and works on the rounded value: "2,7" rounds to 3 and gives
        // 1, while "0,4" rounds to 0 and gives 0.
        if (kind == "BOOLEAN")
            return sqlite3_result_int(ctx, *i != 0 ? 1 : 0);
        if (*i < lo || *i > hi)
            return sqlite3_result_null(ctx);
        return sqlite3_result_int64(ctx, *i);
    }
    if (kind == "FLOAT") {
        const std::optional<double> d = doubleOf(v);
        return d ? sqlite3_result_double(ctx, *d) : sqlite3_result_null(ctx);
    }
    // The date comes from the first ten characters read as ISO. The time is read from the text
    // after the first space or T, or from the whole text when there is neither.
    if (kind == "DATE" || kind == "TIME" || kind == "TIMESTAMP") {
        if (type != SQLITE_TEXT)
            return sqlite3_result_null(ctx);
        const QString s = textOf(v).trimmed();
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        const qsizetype gap = s.indexOf(QRegularExpression(QStringLiteral("[ T]")));
        const QTime t = timeOf(gap >= 0 ? s.mid(gap + 1) : s);
        if (kind == "DATE")
            return d.isValid() ? resultText(ctx, d.toString(Qt::ISODate))
                               : sqlite3_result_null(ctx);
        // A time is accepted after a separator, or on its own when the text is not a date. A bare
        // "8:30:00" gives "08:30:00", while a bare date gives NULL.
        if (kind == "TIME")
            return t.isValid() && (gap >= 0 || !d.isValid()) ? resultText(ctx, timeText(t))
                                                             : sqlite3_result_null(ctx);
        // TIMESTAMP needs a valid date. A missing or unreadable time becomes midnight, written as
        // "00:00:00" after the date and a space.
        if (!d.isValid())
            return sqlite3_result_null(ctx);
        return resultText(ctx, d.toString(Qt::ISODate) + QLatin1Char(' ') +
                                   timeText(t.isValid() ? t : QTime(0, 0)));
    }
    // Blob and text bytes are kept as a blob. Numbers become NULL.
    if (kind == "BLOB") {
        if (type == SQLITE_BLOB || type == SQLITE_TEXT)
            return sqlite3_result_blob(ctx, sqlite3_value_blob(v), sqlite3_value_bytes(v),
                                       SQLITE_TRANSIENT);
        return sqlite3_result_null(ctx);
    }
    // An unknown conversion name returns the value unchanged.
    sqlite3_result_value(ctx, v);
}

} // namespace

namespace sqlitestore {

// The dynamic_cast is the store-type check that every public function here relies on.
sqlite3* handleOf(Database& db)
{
    auto* store = dynamic_cast<SqliteStore*>(&db.store());
    if (!store)
        throw DbError(QStringLiteral("Ez a művelet csak SQLite adatbázison végezhető el."));
    return store->handle();
}

void useStrictIdentifiers(sqlite3* db)
{
    // By default SQLite takes a double-quoted name that matches no column for a
    // text constant, so an index on a missing field would quietly index a
    // constant. The tool quotes names and wants the error instead.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Both switches are needed: the DDL one covers CREATE INDEX and other schema statements, and
    // the DML one covers queries and updates.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
}

void useStrictIdentifiers(Database& db)
{
    useStrictIdentifiers(handleOf(db));
}

void setBusyWait(Database& db, int ms)
{
    // In SQLite, an `ms` of zero or less removes the busy handler, so a locked file fails at once.
    sqlite3_busy_timeout(handleOf(db), ms);
}

QStringList integrityProblems(Database& db)
{
    QStringList problems;
    sqlite::Statement st(handleOf(db), QStringLiteral("PRAGMA integrity_check"));
    while (st.step()) {
        const QString line = st.value(0).toString();
        // A whole file yields a single row "ok". Any other row is one complaint.
        if (line != QLatin1String("ok"))
            problems << line;
    }
    return problems;
}

void compact(Database& db)
{
    // VACUUM fails when a transaction is open on the connection.
    sqlite::exec(handleOf(db), QStringLiteral("VACUUM"));
}

QStringList madeIndexes(Database& db, const QString& table)
{
    QStringList names;
    // Indexes made automatically for PRIMARY KEY and UNIQUE constraints have a NULL sql, so this
    // keeps only the ones made by CREATE INDEX. NOCASE matches the table name whatever its ASCII
    // case.
    sqlite::Statement st(handleOf(db),
                         QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND "
                                        "tbl_name=?1 COLLATE NOCASE AND sql IS NOT NULL"));
    st.bind(1, table);
    while (st.step())
        names << st.value(0).toString();
    return names;
}

void registerFieldConversion(Database& db)
{
    sqlite3* h = handleOf(db);
    // The function is registered on this one connection only. Three arguments are required, and
    // SQLite rejects a call with any other count. SQLITE_DETERMINISTIC allows its use where SQLite
    // demands a repeatable function.
    const int rc =
        sqlite3_create_function_v2(h, "zelmo_convert_field", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, &convertField, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(sqlite::errorText(h, rc));
}

} // namespace sqlitestore
