/*
 * Wraps the SQLite C API for the rest of the program. Engine result codes and messages become
 * Hungarian text and DbError values, and Statement owns one prepared statement through binding,
 * stepping, column reads and finalization. Every failing call goes through extendedCode and
 * failure, so a thrown DbError carries the extended code, a cause, the engine's raw text and the
 * readable text built by describeError. describeTypedFailure matches the engine's English wording
 * for statements a user typed, and falls back on describeError when no pattern fits. Column reads
 * refer to the current row, so they only make sense after step returned true and before the next
 * step or reset.
 */
#include "catalogue/data/sqlite/sqlite.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <limits>

#include <optional>
#include <sqlite3.h>

namespace sqlite {

QString describeError(int code, const QString& engineText)
{
    // When the caller has no message, the library's generic wording for the code takes its place
    // as the raw text added to every result.
    const QString raw = engineText.isEmpty() ? QString::fromUtf8(sqlite3_errstr(code)) : engineText;
    // said puts the Hungarian sentence first and the raw engine text on the line after it.
    // describeTypedFailure relies on exactly this single newline to split the two apart again.
    const auto said = [&raw](const QString& hungarian) {
        return hungarian + QLatin1Char('\n') + raw;
    };
    // The name after "no such table: " and the like.
    const auto named = [&raw](QLatin1StringView prefix) -> std::optional<QString> {
        if (!raw.startsWith(prefix, Qt::CaseInsensitive))
            return std::nullopt;
        // For "no such table: items" this returns "items". The prefix is matched without regard to
        // case, and the rest is trimmed of spaces.
        return raw.mid(prefix.size()).trimmed();
    };
    // This first switch looks at full extended codes, because the duplicate key and the empty key
    // share the primary code SQLITE_CONSTRAINT and could not be told apart after masking. Other
    // constraint kinds, such as CHECK, reach the second switch, which has no constraint case, so
    // they come back as raw text.
    switch (code) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        return said(QStringLiteral("Kulcs megsértése: ilyen kulcsú sor már létezik."));
    case SQLITE_CONSTRAINT_NOTNULL:
        return said(QStringLiteral("A kulcsmező nem maradhat üresen."));
    default:
        break;
    }
    // Masking with 0xff keeps only the primary code, so every extended variant of a code, for
    // example each kind of SQLITE_IOERR, lands on the same message.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return said(QStringLiteral("Az adatbázist egy másik program használja."));
    case SQLITE_READONLY:
        return said(
            QStringLiteral("Az adatbázis csak olvasható: a fájl vagy a mappája nem írható."));
    case SQLITE_FULL:
        return said(QStringLiteral("Betelt a lemez: az adatbázisba nem írható több adat."));
    case SQLITE_NOTADB:
        return said(QStringLiteral("A fájl nem adatbázis, vagy sérült."));
    case SQLITE_CORRUPT:
        return said(QStringLiteral("Az adatbázis fájl sérült vagy nem adatbázis."));
    case SQLITE_CANTOPEN:
        return said(QStringLiteral("Az adatbázis fájl nem nyitható meg: a mappa nem létezik, "
                                   "vagy nincs hozzá jogosultság."));
    case SQLITE_IOERR:
        return said(QStringLiteral("Írási vagy olvasási hiba az adatbázis fájlban "
                                   "(betelt vagy hibás lemez, elérhetetlen hálózati mappa)."));
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return said(QStringLiteral("Nincs jogosultság a művelethez."));
    case SQLITE_NOMEM:
        return said(QStringLiteral("Elfogyott a memória."));
    case SQLITE_TOOBIG:
        return said(QStringLiteral("Az érték túl nagy az adatbázis számára."));
    // SQLITE_ERROR covers many unrelated failures. Only three recognised message beginnings get a
    // Hungarian sentence; everything else returns the engine text alone, without a newline.
    case SQLITE_ERROR:
        if (const auto table = named(QLatin1StringView("no such table:")))
            return said(QStringLiteral("Az adatbázisból hiányzik a(z) %1 tábla.").arg(*table));
        if (const auto field = named(QLatin1StringView("no such column:")))
            return said(QStringLiteral("Nincs ilyen mező: %1").arg(*field));
        if (raw.startsWith(QLatin1String("no such collation sequence"), Qt::CaseInsensitive))
            return said(QStringLiteral("Az adatbázis a program saját rendezését használja, "
                                       "ezt csak a Zelmo tudja olvasni."));
        return raw;
    default:
        return raw;
    }
}

namespace {

// The extended code tells a duplicate key from an empty one.
int extendedCode(sqlite3* db, int rc)
{
    // The connection's extended code is used only when its primary part equals rc, so a leftover
    // code from an earlier error is not reported. For rc = SQLITE_CONSTRAINT (19) with extended
    // SQLITE_CONSTRAINT_UNIQUE (2067), 2067 & 0xff is 19, so 2067 is returned. With a null db, rc
    // is returned unchanged.
    return db && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff) ? sqlite3_extended_errcode(db)
                                                                      : rc;
}

// Classifies by primary code only, so callers can react to an interrupt, a constraint breach or a
// lock without knowing any extended codes.
DbError::Cause causeOf(int code)
{
    switch (code & 0xff) {
    case SQLITE_INTERRUPT:
        return DbError::Cause::Interrupted;
    case SQLITE_CONSTRAINT:
        return DbError::Cause::Constraint;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError::Cause::Busy;
    default:
        return DbError::Cause::Other;
    }
}

DbError failureWith(int code, const QString& engineText)
{
    // The fallback text is settled here, so the DbError stores the same raw text that
    // describeError appended to its message.
    const QString raw = engineText.isEmpty() ? QString::fromUtf8(sqlite3_errstr(code)) : engineText;
    return DbError(describeError(code, raw), causeOf(code), code, raw);
}

} // namespace

QString describeTypedFailure(int code, const QString& engineText)
{
    const QString raw = engineText.isEmpty() ? QString::fromUtf8(sqlite3_errstr(code)) : engineText;
    const auto said = [&raw](const QString& hungarian) {
        // Unlike describeError, the engine text follows a labelled line and a CR-LF pair.
        return hungarian + QStringLiteral("\r\nAz adatbázis szövege: ") + raw;
    };
    struct Pattern
    {
        const char* english;
        const char* hungarian; // %1: the name or word the engine gave
    };
    // The engine's own wording, the name it gives caught where there is one.
    static const Pattern patterns[] = {
        {R"re(^no such table: (.+)$)re", "Ismeretlen tábla: %1"},
        {R"re(^no such column: (.+)$)re", "Ismeretlen mező: %1"},
        {R"re(^table (\S+) has no column named (.+)$)re", "A(z) %1 táblának nincs %2 nevű mezője."},
        {R"re(^near "(.*)": syntax error$)re", "Szintaktikai hiba a(z) „%1” szó közelében."},
        {R"re(^incomplete input$)re",
         "Befejezetlen utasítás: hiányzik a vége (például egy záró zárójel vagy idézőjel)."},
        {R"re(^unrecognized token: "?(.*?)"?$)re", "Értelmezhetetlen jel az utasításban: %1"},
        {R"re(^no such function: (.+)$)re", "Ismeretlen függvény: %1"},
        {R"re(^wrong number of arguments to function (.+)\(\)$)re",
         "Hibás a(z) %1 függvény paramétereinek száma."},
        {R"re(^ambiguous column name: (.+)$)re",
         "Nem egyértelmű mezőnév: %1 (adja meg a táblát is)."},
        {R"re(^(?:table|view|index|trigger) (\S+) already exists$)re",
         "Már létezik ilyen nevű elem: %1"},
        {R"re(^no such (?:index|view|trigger|savepoint): (.+)$)re", "Nincs ilyen nevű elem: %1"},
        {R"re(^table (\S+) has (\d+) columns but (\d+) values were supplied$)re",
         "A(z) %1 táblának %2 mezője van, de %3 érték van megadva."},
        {R"re(^(\d+) values for (\d+) columns$)re",
         "A megadott értékek száma (%1) nem egyezik a mezők számával (%2)."},
        {R"re(^table (\S+) may not be modified$)re",
         "A(z) %1 tábla az adatbázis saját szerkezetét írja le, nem módosítható."},
        {R"re(^output file already exists$)re",
         "A célfájl már létezik: a VACUUM INTO nem ír felül fájlt, adjon meg új nevet."},
        {R"re(^cannot (?:commit|rollback) - no transaction is active$)re",
         "Nincs nyitott tranzakció, amelyet le lehetne zárni."},
        {R"re(^cannot start a transaction within a transaction$)re",
         "Már van nyitott tranzakció: előbb zárja le (COMMIT vagy ROLLBACK)."},
        {R"re(^cannot VACUUM from within a transaction$)re",
         "Nyitott tranzakcióban a VACUUM nem futtatható."},
        {R"re(^not authorized$)re", "Az utasítás itt nem engedélyezett."},
        {R"re(^interrupted$)re", "Az utasítás futását leállították."},
        {R"re(^(?:database|table) (\S+) is locked$)re",
         "Az adatbázist egy másik program használja."},
        {R"re(^database (\S+) is already in use$)re", "Már van ilyen nevű csatolt adatbázis: %1"},
        {R"re(^unable to open database: (.+)$)re", "Az adatbázis fájl nem nyitható meg: %1"},
    };
    // Patterns are tried in array order and the first match wins. They are anchored at both ends
    // and matched without regard to case, so a message with extra text around it falls through to
    // the general wording below.
    for (const Pattern& p : patterns) {
        const QRegularExpression re(QString::fromUtf8(p.english),
                                    QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(raw);
        if (!m.hasMatch())
            continue;
        QString text = QString::fromUtf8(p.hungarian);
        // Each captured group fills the next placeholder in turn. For "table items has 3 columns
        // but 2 values were supplied", the groups items, 3 and 2 replace %1, %2 and %3.
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            text = text.arg(m.captured(i));
        return said(text);
    }
    // The store's common failures (a duplicate key, a full disk, a locked store...).
    const QString general = describeError(code, raw);
    // If describeError added a Hungarian line, the raw text after the first newline is dropped and
    // said puts it back in this function's own format. When describeError returned the raw text
    // alone, the comparison fails and the generic sentences below are used instead.
    const qsizetype line = general.indexOf(QLatin1Char('\n'));
    if (line > 0 && general.mid(line + 1) == raw)
        return said(general.left(line));
    // Constraint failures with no recognised message, such as a CHECK breach, get a sentence of
    // their own rather than the generic one.
    if ((code & 0xff) == SQLITE_CONSTRAINT)
        return said(QStringLiteral("A módosítás sérti a tábla valamelyik szabályát."));
    return said(QStringLiteral("Az adatbázis nem tudta végrehajtani az utasítást."));
}

QString errorText(sqlite3* db, int rc)
{
    // The message is read from the connection, so this must be called before any other call on db
    // replaces the last error.
    return describeError(extendedCode(db, rc),
                         db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString());
}

DbError failure(sqlite3* db, int rc)
{
    // Same lookup as errorText, but the result is wrapped in a DbError together with its cause,
    // code and raw text.
    return failureWith(extendedCode(db, rc),
                       db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString());
}

Statement::Statement(sqlite3* db, const QString& sql) : db_(db)
{
    const QByteArray utf8 = sql.toUtf8();
    // The byte length is passed, so SQLite stops at the end of the text. If sql holds only
    // whitespace or comments, stmt_ stays null without an error, and isNull reports it.
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        throw failure(db, rc);
}

Statement::Statement(sqlite3* db, const QByteArray& sql, int offset, int* tail) : db_(db)
{
    const char* start = sql.constData() + offset;
    const char* rest = nullptr;
    // Preparation starts at the byte offset; rest points just past the first complete statement,
    // inside the same buffer.
    const int rc = sqlite3_prepare_v2(db, start, int(sql.size() - offset), &stmt_, &rest);
    if (rc != SQLITE_OK)
        throw failure(db, rc);
    // tail is an absolute byte offset into sql, not one relative to offset, so a caller can pass
    // it straight back as the next offset. For "SELECT 1; SELECT 2" prepared from 0, it becomes 9.
    if (tail)
        *tail = rest ? int(rest - sql.constData()) : int(sql.size());
}

Statement::~Statement()
{
    // A moved-from or never-prepared Statement has a null handle and finalizes nothing.
    if (stmt_)
        sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_)
{
    // Nulling the source's handle keeps the same statement from being finalized twice.
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // The current statement is finalized before this object takes over the other's, so
        // assigning over a live Statement does not leak it. The self-check stops a self-move from
        // finalizing the very handle it is about to keep.
        if (stmt_)
            sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

void Statement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    // A null QVariant of any type binds SQL NULL. This is checked before the type switch, so a
    // null int is not bound as 0.
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULongLong:
            // Every integer-like type, bool included, is stored as a 64-bit integer through
            // toLongLong, so true becomes 1.
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        case QMetaType::QDate: {
            // Dates are stored as ISO year-month-day text.
            const QByteArray t = value.toDate().toString(Qt::ISODate).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once. This is needed because t is
            // destroyed at the end of this case block.
            rc = sqlite3_bind_text(stmt_, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QTime: {
            // Times keep hours, minutes and seconds only; milliseconds are dropped.
            const QByteArray t = value.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
            rc = sqlite3_bind_text(stmt_, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob(stmt_, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Every other type, QString and QDateTime included, is bound as its toString text in
            // UTF-8.
            const QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt_, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    // A failed bind, such as one with an index outside the statement's parameters, is thrown as a
    // DbError.
    if (rc != SQLITE_OK)
        throw failure(db_, rc);
}

int Statement::parameterIndex(const QString& name) const
{
    // SQLite reports a parameter name with its prefix character, and the loop below skips that
    // first character. So ":key", "key" and "KEY" all find a parameter written as :key.
    const QString wanted = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    const int n = sqlite3_bind_parameter_count(stmt_);
    for (int i = 1; i <= n; ++i) {
        // Anonymous ? parameters have no name and are skipped. 0 is returned when nothing matches,
        // because SQLite numbers parameters from 1.
        const char* p = sqlite3_bind_parameter_name(stmt_, i);
        if (p && *p && QString::fromUtf8(p + 1).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

bool Statement::bind(const QString& name, const QVariant& value)
{
    QString wanted = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    bool found = false;
    const int n = sqlite3_bind_parameter_count(stmt_);
    // Unlike parameterIndex, this loop does not stop at the first match. Every parameter whose
    // name matches, for example both :key and @key, receives the value.
    for (int i = 1; i <= n; ++i) {
        const char* p = sqlite3_bind_parameter_name(stmt_, i);
        if (!p || !*p)
            continue;
        const QString pname = QString::fromUtf8(p + 1);
        if (pname.compare(wanted, Qt::CaseInsensitive) == 0) {
            bind(i, value);
            found = true;
        }
    }
    return found;
}

void Statement::reset()
{
    // After reset the statement can run again from its first row. Clearing the bindings makes
    // every parameter NULL until it is bound anew, so values from the previous use never carry
    // into the next.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The DbError is built before sqlite3_reset, so it reads the message and extended code of the
    // failed step. Resetting afterwards leaves the statement ready to run again.
    const DbError error = failure(db_, rc);
    sqlite3_reset(stmt_);
    throw error;
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}

QString Statement::columnDeclType(int i) const
{
    const char* t = sqlite3_column_decltype(stmt_, i);
    return t ? QString::fromUtf8(t) : QString();
}

int Statement::columnType(int i) const
{
    return sqlite3_column_type(stmt_, i);
}

CellKind Statement::columnKind(int i) const
{
    // The type belongs to the value in the current row, so the same column can report different
    // kinds from row to row.
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return CellKind::Integer;
    case SQLITE_FLOAT:
        return CellKind::Real;
    case SQLITE_TEXT:
        return CellKind::Text;
    case SQLITE_BLOB:
        return CellKind::Blob;
    default:
        return CellKind::Null;
    }
}

qint64 Statement::int64(int i) const
{
    return sqlite3_column_int64(stmt_, i);
}

double Statement::real(int i) const
{
    return sqlite3_column_double(stmt_, i);
}

const char* Statement::bytes(int i) const
{
    // Text asked for as text, so that a number is never handed over as a blob.
    return sqlite3_column_type(stmt_, i) == SQLITE_BLOB
               ? static_cast<const char*>(sqlite3_column_blob(stmt_, i))
               : reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
}

int Statement::size(int i) const
{
    // Must be read after bytes for the same column, because the length refers to the form last
    // requested. An integer 42 read as text gives 2.
    return sqlite3_column_bytes(stmt_, i);
}

void Statement::readCells(const int* columns, size_t count, RawCell* out) const
{
    // Only the fields that belong to each cell's kind are written. Text and blob pointers point
    // into SQLite's memory and stay valid only until the next step, reset or finalization.
    for (size_t f = 0; f < count; ++f) {
        const int c = columns[f];
        RawCell& cell = out[f];
        switch (sqlite3_column_type(stmt_, c)) {
        case SQLITE_INTEGER:
            cell.type = CellKind::Integer;
            cell.integer = sqlite3_column_int64(stmt_, c);
            break;
        case SQLITE_FLOAT:
            cell.type = CellKind::Real;
            cell.real = sqlite3_column_double(stmt_, c);
            break;
        case SQLITE_TEXT:
            cell.type = CellKind::Text;
            // The text pointer is fetched before the byte count, so the count measures the text
            // just produced.
            cell.data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
            cell.bytes = sqlite3_column_bytes(stmt_, c);
            break;
        case SQLITE_BLOB:
            cell.type = CellKind::Blob;
            cell.data = static_cast<const char*>(sqlite3_column_blob(stmt_, c));
            cell.bytes = sqlite3_column_bytes(stmt_, c);
            break;
        default:
            cell.type = CellKind::Null;
            break;
        }
    }
}

QVariant Statement::value(int i) const
{
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(stmt_, i);
        // Values that fit in an int come back as int, larger ones as qint64. For example, 42 gives
        // an int and 3000000000 gives a qlonglong.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return QVariant(int(v));
        return QVariant(v);
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        // The length is passed, so embedded zero bytes are kept.
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(stmt_, i)));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
        return QVariant(QByteArray(p, sqlite3_column_bytes(stmt_, i)));
    }
    default:
        return QVariant();
    }
}

int Statement::changes() const
{
    // Counts the rows changed by the most recent INSERT, UPDATE or DELETE on the whole connection,
    // not only by this statement.
    return sqlite3_changes(db_);
}

bool Statement::isReadOnly() const
{
    return sqlite3_stmt_readonly(stmt_) != 0;
}

QString Statement::sql() const
{
    return QString::fromUtf8(sqlite3_sql(stmt_));
}

void exec(sqlite3* db, const QString& sql)
{
    char* err = nullptr;
    // sqlite3_exec runs each semicolon-separated statement in the text in turn and stops at the
    // first failure. The temporary UTF-8 array lives until the call returns.
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The message handed back in err is preferred. It is freed with sqlite3_free, which
        // accepts null.
        const QString text = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(err);
        throw failureWith(extendedCode(db, rc), text);
    }
}

} // namespace sqlite
