#include "catalogue/data/sqlite/sqlitestore.h"

#include "catalogue/data/sqlite/hungarian.h"
#include "catalogue/data/sqlite/sqlite.h"
#include "common/errors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sqlite3.h>

// ---- SqliteDialect

QString SqliteDialect::nullSafeEquals(const QString& a, const QString& b) const
{
    // IS compares like = but treats two NULLs as equal, and NULL against a value as unequal. For a
    // and b it yields "(a IS b)".
    return QStringLiteral("(%1 IS %2)").arg(a, b);
}

QString SqliteDialect::keyArray(const QString& parameter) const
{
    // json_each turns a JSON array parameter into rows whose key is the array position: "[7,3]"
    // yields (0,7) and (1,3).
    return QStringLiteral("(SELECT key AS place, value FROM json_each(%1))").arg(parameter);
}

QVariant SqliteDialect::keyArrayValue(const QVariantList& values) const
{
    // Keys are by far the common case: written straight, without a JSON document.
    QByteArray list = "[";
    // The fast path applies only while every value is an Int or LongLong. A single value of
    // another type sends the whole list through QJsonValue. An empty list yields "[]", and [4,9]
    // yields "[4,9]".
    bool plain = true;
    for (const QVariant& v : values) {
        const int type = v.typeId();
        if (type != QMetaType::Int && type != QMetaType::LongLong) {
            plain = false;
            break;
        }
        if (list.size() > 1)
            list += ',';
        list += QByteArray::number(v.toLongLong());
    }
    if (plain)
        return QString::fromLatin1(list + ']');
    QJsonArray array;
    for (const QVariant& v : values)
        array.append(QJsonValue::fromVariant(v));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString SqliteDialect::rowHandle() const
{
    return QStringLiteral("rowid");
}

QString SqliteDialect::tableNamesSql() const
{
    // Tables named with the sqlite_ prefix belong to the engine and are left out.
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                          "name NOT LIKE 'sqlite_%' ORDER BY name");
}

QString SqliteDialect::tableDefinitionSql() const
{
    // Both sides are lowered, so the table name is matched without regard to ASCII case.
    return QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND "
                          "lower(name)=lower(?1)");
}

QString SqliteDialect::columnListSql() const
{
    // "notnull" is quoted because NOTNULL is an SQL keyword; ?1 is the table name.
    return QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
}

QString SqliteDialect::indexListSql() const
{
    // "unique" is quoted because it is a keyword.
    return QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?1)");
}

QString SqliteDialect::indexColumnsSql() const
{
    return QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
}

QString SqliteDialect::collatedIndexTablesSql() const
{
    return QStringLiteral("SELECT DISTINCT m.tbl_name FROM sqlite_master m, "
                          "pragma_index_xinfo(m.name) x WHERE m.type='index' AND x.key=1 "
                          "AND x.coll=?1 ORDER BY m.tbl_name");
}

QString SqliteDialect::reindexTableSql(const QString& table) const
{
    return QStringLiteral("REINDEX \"%1\"").arg(table);
}

// ---- SqliteStore

namespace {

const SqliteDialect& sqliteDialect()
{
    // One shared, stateless dialect serves every store.
    static const SqliteDialect dialect;
    return dialect;
}

QString name(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

StatementAction translate(int action, const char* a3, const char* a4, const char* schema)
{
    using K = StatementAction::Kind;
    StatementAction a;
    a.object = name(a3);
    a.detail = name(a4);
    // The main schema is left empty, so only attached or temp schemas are named in the action.
    if (schema && std::strcmp(schema, "main") != 0)
        a.schema = QString::fromUtf8(schema);
    bool table = true;
    switch (action) {
    case SQLITE_READ:
        a.kind = K::Read;
        break;
    case SQLITE_INSERT:
        a.kind = K::Insert;
        break;
    case SQLITE_UPDATE:
        a.kind = K::Update;
        break;
    case SQLITE_DELETE:
        a.kind = K::Delete;
        break;
    case SQLITE_CREATE_TEMP_TABLE:
        // Temp variants report the schema as temp and then share the kind of the plain action.
        a.schema = QStringLiteral("temp");
        [[fallthrough]];
    case SQLITE_CREATE_TABLE:
        a.kind = K::CreateTable;
        break;
    case SQLITE_DROP_TEMP_TABLE:
        a.schema = QStringLiteral("temp");
        [[fallthrough]];
    case SQLITE_DROP_TABLE:
        a.kind = K::DropTable;
        break;
    case SQLITE_ALTER_TABLE:
        // The engine names the schema first, then the table.
        a.kind = K::AlterTable;
        a.object = name(a4);
        a.detail.clear();
        if (a3 && std::strcmp(a3, "main") != 0)
            a.schema = QString::fromUtf8(a3);
        break;
    case SQLITE_CREATE_TEMP_INDEX:
        a.schema = QStringLiteral("temp");
        [[fallthrough]];
    case SQLITE_CREATE_INDEX:
        a.kind = K::CreateIndex;
        table = false;
        break;
    case SQLITE_DROP_TEMP_INDEX:
        a.schema = QStringLiteral("temp");
        [[fallthrough]];
    case SQLITE_DROP_INDEX:
        a.kind = K::DropIndex;
        table = false;
        break;
    case SQLITE_PRAGMA:
        a.kind = K::Pragma;
        table = false;
        break;
    case SQLITE_ATTACH:
        a.kind = K::Attach;
        table = false;
        break;
    case SQLITE_DETACH:
        a.kind = K::Detach;
        table = false;
        break;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        a.kind = K::Transaction;
        table = false;
        break;
    default:
        a.kind = K::Other;
        table = false;
        break;
    }
    a.engineInternal = table && a.object.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
    return a;
}

// Allow maps to SQLITE_OK, which lets the authorizer go on to ask the native guard.
int verdictCode(Verdict v)
{
    switch (v) {
    case Verdict::Deny:
        return SQLITE_DENY;
    case Verdict::Ignore:
        return SQLITE_IGNORE;
    case Verdict::Allow:
        break;
    }
    return SQLITE_OK;
}

} // namespace

SqliteStore::SqliteStore(sqlite3* db, bool owned) : db_(db), owned_(owned) {}

std::unique_ptr<SqliteStore> SqliteStore::open(const QString& file)
{
    sqlite3* db = nullptr;
    // A connection serves one thread: without SQLite's own mutex, reading a value costs no lock.
    // The store exists by now; the create flag is for the files the user's SQL attaches,
    // which take the main file's flags.
    const int rc =
        sqlite3_open_v2(file.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The store takes ownership before rc is checked, because sqlite3_open_v2 usually returns a
    // handle even on failure. The throw builds the DbError from that handle first; unwinding then
    // destroys the store and closes the connection.
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, true));
    if (rc != SQLITE_OK)
        throw sqlite::failure(db, rc);
    // Extended codes let describeError tell a duplicate key from an empty one.
    sqlite3_extended_result_codes(db, 1);
    // A double-quoted name that matches no column must be an error, not
    // quietly a text constant (an index on a misspelt field would index nothing).
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    // A locked database is retried for up to 2000 ms before the call fails with SQLITE_BUSY.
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
    return store;
}

std::unique_ptr<SqliteStore> SqliteStore::borrow(sqlite3* db)
{
    // A borrowed connection is never closed by the store, but its callbacks are still removed on
    // destruction.
    return std::unique_ptr<SqliteStore>(new SqliteStore(db, false));
}

SqliteStore::~SqliteStore()
{
    if (!db_)
        return;
    // Each callback carries this as its user data. Removing them matters most for a borrowed
    // connection, which outlives the store and would otherwise call into a destroyed object.
    if (feed_)
        sqlite3_update_hook(db_, nullptr, nullptr);
    if (guard_ || native_)
        sqlite3_set_authorizer(db_, nullptr, nullptr);
    if (tick_)
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    if (owned_)
        sqlite3_close_v2(db_);
}

const Dialect& SqliteStore::dialect() const
{
    return sqliteDialect();
}

QString SqliteStore::location() const
{
    const char* file = sqlite3_db_filename(db_, "main");
    return file ? QString::fromUtf8(file) : QString();
}

std::unique_ptr<StatementBackend> SqliteStore::prepareBackend(const QString& sql)
{
    return std::make_unique<sqlite::Statement>(db_, sql);
}

Statement SqliteStore::prepareNext(const QByteArray& utf8, int offset, int* tail)
{
    sqlite::Statement st(db_, utf8, offset, tail);
    // A null statement means only whitespace or comments remained; *tail still tells the caller
    // where the text ended.
    if (st.isNull())
        return Statement();
    return Statement(std::make_unique<sqlite::Statement>(std::move(st)));
}

void SqliteStore::exec(const QString& sql)
{
    sqlite::exec(db_, sql);
}

qint64 SqliteStore::lastInsertKey() const
{
    // The rowid of the last successful insert on the whole connection, whichever statement made
    // it.
    return sqlite3_last_insert_rowid(db_);
}

bool SqliteStore::inTransaction() const
{
    // Autocommit is off exactly while an explicit transaction is open.
    return sqlite3_get_autocommit(db_) == 0;
}

void SqliteStore::setChangeFeed(ChangeFeed feed)
{
    feed_ = std::move(feed);
    // An empty feed removes the hook, so updateHook is never called with no function to forward
    // to.
    if (feed_)
        sqlite3_update_hook(db_, &SqliteStore::updateHook, this);
    else
        sqlite3_update_hook(db_, nullptr, nullptr);
}

void SqliteStore::setActionGuard(ActionGuard guard, GuardScope scope)
{
    guard_ = std::move(guard);
    scope_ = scope;
    installAuthorizer();
}

void SqliteStore::setNativeGuard(NativeGuard guard)
{
    native_ = std::move(guard);
    installAuthorizer();
}

void SqliteStore::installAuthorizer()
{
    // One SQLite authorizer serves both guards, and it stays installed while either one is set.
    if (guard_ || native_)
        sqlite3_set_authorizer(db_, &SqliteStore::authorizer, this);
    else
        sqlite3_set_authorizer(db_, nullptr, nullptr);
}

int SqliteStore::authorizer(void* self, int action, const char* a3, const char* a4,
                            const char* schema, const char*)
{
    auto* store = static_cast<SqliteStore*>(self);
    // With scope Changes, reading actions bypass the action guard and go straight to the native
    // guard, so a SELECT on a table reaches only native_.
    const bool reads = action == SQLITE_READ || action == SQLITE_SELECT ||
                       action == SQLITE_FUNCTION || action == SQLITE_RECURSIVE;
    if (store->guard_ && !(reads && store->scope_ == GuardScope::Changes)) {
        const int code = verdictCode(store->guard_(translate(action, a3, a4, schema)));
        // A Deny or Ignore from the action guard is final; only Allow lets the native guard decide
        // as well.
        if (code != SQLITE_OK)
            return code;
    }
    return store->native_ ? store->native_(action, a3, a4, schema) : SQLITE_OK;
}

void SqliteStore::updateHook(void* self, int op, const char*, const char* table, long long rowid)
{
    auto* store = static_cast<SqliteStore*>(self);
    // Any op other than an insert or a delete is reported as an update. The database name is not
    // passed on.
    const RowOp rowOp = op == SQLITE_INSERT   ? RowOp::Insert
                        : op == SQLITE_DELETE ? RowOp::Delete
                                              : RowOp::Update;
    store->feed_(rowOp, QString::fromUtf8(table), rowid);
}

int SqliteStore::progress(void* self)
{
    // A nonzero return makes SQLite abandon the statement with SQLITE_INTERRUPT, so a tick that
    // returns false stops the work.
    return static_cast<SqliteStore*>(self)->tick_() ? 0 : 1;
}

void SqliteStore::setProgressHandler(int steps, std::function<bool()> tick)
{
    tick_ = std::move(tick);
    // steps is the number of virtual machine instructions between ticks. Zero, a negative count or
    // an empty tick removes the handler.
    if (tick_ && steps > 0)
        sqlite3_progress_handler(db_, steps, &SqliteStore::progress, this);
    else
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

void SqliteStore::interrupt()
{
    // Makes the statement running on this connection fail with SQLITE_INTERRUPT, which causeOf
    // reports as Interrupted.
    sqlite3_interrupt(db_);
}

void SqliteStore::copyTo(const QString& file)
{
    // The backup API cannot read through a connection that is writing: inside
    // a transaction the copy is the connection's own image of the store, with
    // what the transaction wrote so far.
    if (inTransaction()) {
        sqlite3_int64 size = 0;
        const std::unique_ptr<unsigned char, decltype(&sqlite3_free)> image(
            sqlite3_serialize(db_, "main", &size, 0), &sqlite3_free);
        if (!image)
            throw DbError(sqlite::errorText(db_, SQLITE_NOMEM));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(reinterpret_cast<const char*>(image.get()), qint64(size)) != qint64(size) ||
            !out.flush())
            throw DbError(WriteFailureText(errno, out.errorString()));
        return;
    }
    sqlite3* copy = nullptr;
    // The target is created if it does not exist, and its main database is overwritten by the
    // backup.
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString why;
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
        if (!backup) {
            // A failed backup_init leaves its error on the destination connection, so the code is
            // read from copy.
            rc = sqlite3_errcode(copy);
        } else {
            // -1 copies every page in one step. When that step reached SQLITE_DONE, the result of
            // finish decides; otherwise the step's error is kept.
            rc = sqlite3_backup_step(backup, -1);
            const int finish = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finish : rc;
        }
    }
    if (rc != SQLITE_OK)
        why = sqlite::errorText(copy, rc);
    // The copy is closed on every path. A close failure is reported only if nothing failed before
    // it, so the first error wins.
    if (sqlite3_close(copy) != SQLITE_OK && why.isEmpty())
        why = sqlite::errorText(copy, SQLITE_IOERR);
    if (!why.isEmpty())
        throw DbError(why);
}

QStringList SqliteStore::keywords() const
{
    QStringList words;
    for (int i = 0; i < sqlite3_keyword_count(); ++i) {
        const char* word = nullptr;
        int length = 0;
        // Keyword names are not zero-terminated, so the length is passed along.
        if (sqlite3_keyword_name(i, &word, &length) == SQLITE_OK)
            words << QString::fromLatin1(word, length);
    }
    return words;
}

bool SqliteStore::isCompleteStatement(const QByteArray& utf8) const
{
    // True only when the text ends with a semicolon that closes a statement outside any string,
    // comment or trigger body. QByteArray data is zero-terminated, as sqlite3_complete needs.
    return sqlite3_complete(utf8.constData()) != 0;
}

QString SqliteStore::describeTypedFailure(const DbError& error) const
{
    // Code 0 marks an error that did not come from the engine, so its message is shown as it
    // stands.
    if (error.engineCode() == 0)
        return error.message();
    return sqlite::describeTypedFailure(error.engineCode(), error.engineText());
}
