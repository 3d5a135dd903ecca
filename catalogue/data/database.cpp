/*
 * Wraps one open store of a data folder and turns what its statements write into a tablesChanged
 * signal, sent once per statement or once per outermost transaction. The store reports each row it
 * touches through the change feed, and each action a statement prepares through the action guard.
 * noteRow and noteAction collect the table names in changed_ and sort them into in-place row
 * updates (inside a RowUpdateScope) or whole-table changes. notifyChanges delivers the collected
 * set but holds it back while a transaction is open. Transaction releases or rolls back a
 * savepoint and then sends what waited.
 */
#include "catalogue/data/database.h"

#include "catalogue/data/dialect.h"
#include "catalogue/data/schema.h"

#include <QDir>

#include <algorithm>

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database()
{
    // Closing here emits aboutToClose while the object still exists, and it detaches the callbacks
    // that capture this before the store goes.
    close();
}

QString Database::filePath() const
{
    return QDir(folder_).filePath(QLatin1String(FileName));
}

Store& Database::store() const
{
    // Every data access passes through here, so a closed connection or a paused statement surfaces
    // as DbError rather than a null dereference or a reentry into the engine.
    if (!store_)
        throw DbError(QStringLiteral("Az adatbázis nincs megnyitva."));
    if (paused_)
        throw DbError(QStringLiteral("Az adatbázison egy SQL utasítás fut; várja meg a végét, "
                                     "vagy állítsa le."));
    return *store_;
}

void Database::open(const QString& folder, LockMode mode)
{
    // Closing first signals aboutToClose and drops any pending change lists of the previous
    // folder; if opening then throws, the object stays closed with an empty folder.
    close();
    store_ = OpenCatalogueStore(folder, mode);
    folder_ = QDir::cleanPath(folder);
    // The feed's lambda captures this; close() clears the feed before the store is released.
    store_->setChangeFeed(
        [this](Store::RowOp op, const QString& table, qint64 row) { noteRow(op, table, row); });
    // The change feed misses "DELETE FROM t" without a condition (SQLite empties
    // the table wholesale); the guard sees every statement that may write.
    installGuard();
}

// Setting the guard again replaces the store's guard. With a caller's guard present, every action
// is routed through noteAction so the caller can rule on all of them; otherwise only changing
// actions are.
void Database::installGuard()
{
    // Without a guard of the caller's, only what changes matters here.
    store_->setActionGuard([this](const StatementAction& action) { return noteAction(action); },
                           guard_ ? Store::GuardScope::Everything : Store::GuardScope::Changes);
}

void Database::setStatementGuard(Store::ActionGuard guard)
{
    guard_ = std::move(guard);
    // While closed, the guard waits in guard_ until open() installs it; while open, installing it
    // again also switches the scope between everything and changes.
    if (store_)
        installGuard();
}

void Database::close()
{
    if (!store_)
        return;
    // Listeners hear aboutToClose while the store is still usable.
    Q_EMIT aboutToClose();
    store_->setChangeFeed({});
    store_->setActionGuard({});
    store_.reset();
    // Changes collected but not yet delivered are discarded, not announced.
    changed_.clear();
    rowChanges_.clear();
    wholeChanges_.clear();
    deferred_ = false;
    deferredOriginator_ = nullptr;
    folder_.clear();
}

void Database::exec(const QString& sql, QObject* originator)
{
    try {
        store().exec(sql);
    } catch (...) {
        // A failed run may still have written some of its statements. That is announced with no
        // originator, so even the caller's own list re-reads, and the error then propagates
        // unchanged.
        notifyChanges(nullptr);
        throw;
    }
    notifyChanges(originator);
}

void Database::checkTables() const
{
    QStringList missing = schema::checkStructure(store()).missingTables;
    // When every catalogue table is missing, the file belongs to something else, and this is
    // reported with one message instead of a list.
    if (missing.size() == schema::tables().size())
        throw DbError(QStringLiteral("A(z) %1 nem a Zelmo adatbázisa: a katalógus táblái közül "
                                     "egy sincs meg benne.\nVálasszon másik adatbázis mappát, "
                                     "vagy tegye félre ezt a fájlt.")
                          .arg(QDir::toNativeSeparators(filePath())));
    // The program catalogue came with a later version; the upgrade makes it.
    missing.removeAll(QStringLiteral("programok"));
    // Any remaining gap, such as two tables missing, lists their names joined by commas.
    if (!missing.isEmpty())
        throw DbError(
            QStringLiteral("Az adatbázis hiányos, így nem használható: %1\n"
                           "Hiányzó táblák: %2\n"
                           "Állítsa vissza az adatbázist egy mentésből.")
                .arg(QDir::toNativeSeparators(filePath()), missing.join(QStringLiteral(", "))));
}

void Database::checkStructure() const
{
    // Table gaps are reported first, so a damaged store never gets the upgrade advice; the
    // structure is then read a second time to check the fields.
    checkTables();
    const schema::StructureCheck check = schema::checkStructure(store());
    if (check.missingFields.isEmpty())
        return;
    throw DbError(
        QStringLiteral("Az adatbázis mappában a program régebbi változatának adatbázisa van: %1\n"
                       "Hiányzó mezők: %2\n"
                       "Futtassa a Zelmo_Upd programot, és nyomja meg a „Verzióváltás” gombot.")
            .arg(QDir::toNativeSeparators(folder_),
                 check.missingFields.join(QStringLiteral(", "))));
}

namespace {

// Every table of the user's the store holds, the store's own records included.
QStringList storeTables(Store& store)
{
    QStringList names;
    Statement st(store, store.dialect().tableNamesSql());
    // Each row of the dialect's table-name query gives one name in its first column.
    while (st.step())
        names << st.text(0);
    return names;
}

} // namespace

bool Database::hasTable(const QString& name) const
{
    // The names are compared case-insensitively after the requested name is normalised, so
    // differently cased spellings find the same table.
    const QString wanted = schema::normaliseTableName(name);
    const QStringList names = storeTables(store());
    return std::any_of(names.cbegin(), names.cend(), [&](const QString& n) {
        return n.compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

QStringList Database::tableNames() const
{
    // The store's own record of its collation is no table of the catalogue.
    QStringList names = storeTables(store());
    names.removeAll(QString::fromLatin1(schema::CollationTable));
    return names;
}

TableStructure Database::structure(const QString& table) const
{
    Store& db = store();
    const Dialect& dialect = db.dialect();
    TableStructure s;
    s.name = schema::normaliseTableName(table);
    {
        Statement st(db, dialect.tableDefinitionSql());
        st.bind(1, s.name);
        // No definition row means no such table, and the table is refused by name.
        if (!st.step())
            throw DbError(
                QStringLiteral("A(z) %1 tábla nem található az adatbázisban.").arg(s.name));
        const QString sql = st.text(0);
        // Both flags are plain case-insensitive substring tests on the stored table definition.
        s.hasAutoIncrement = sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
        s.hungarianText = sql.contains(QLatin1String("COLLATE HU"), Qt::CaseInsensitive);
    }
    QList<QPair<int, QString>> keys;
    {
        Statement st(db, dialect.columnListSql());
        st.bind(1, s.name);
        while (st.step()) {
            // Each column-list row gives the name, the declared type, the not-null flag in column
            // 2 and the key position in column 3; position 0 marks a non-key column.
            ColumnInfo c{st.text(0), st.text(1), int(st.int64(3)), st.int64(2) != 0};
            if (c.primaryKeyPosition > 0)
                keys.append({c.primaryKeyPosition, c.name});
            s.columns.append(c);
        }
    }
    // Sorting the (position, name) pairs puts the key in declared order: the pairs (2,b) and (1,a)
    // give the key [a, b].
    std::sort(keys.begin(), keys.end());
    for (const auto& k : keys)
        s.primaryKey << k.second;
    // Only a single-column key whose declared type is exactly INTEGER (in any case) counts as the
    // row id; BIGINT or a two-column key leaves rowidIsKey false.
    if (s.primaryKey.size() == 1) {
        for (const ColumnInfo& c : s.columns)
            if (c.name == s.primaryKey.first() &&
                c.declType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                s.rowidIsKey = true;
    }
    {
        // Indexes are listed first, and their columns are filled in a second pass, one statement
        // per index.
        Statement st(db, dialect.indexListSql());
        st.bind(1, s.name);
        while (st.step())
            s.indexes.append({st.text(0), st.int64(1) != 0, {}});
    }
    for (IndexInfo& idx : s.indexes) {
        Statement st(db, dialect.indexColumnsSql());
        st.bind(1, idx.name);
        while (st.step())
            idx.columns << st.text(0);
    }
    return s;
}

bool Database::inTransaction() const
{
    // A closed connection is never in a transaction.
    return store_ && store_->inTransaction();
}

void Database::noteRow(Store::RowOp op, const QString& table, qint64 row)
{
    // Names are lower-cased so the sets and hashes match however the engine spelled them.
    const QString name = table.toLower();
    changed_.insert(name);
    // Only updates of the scope's table become row-level entries; an insert, a delete, or any
    // write to another table marks the whole table.
    if (op == Store::RowOp::Update && name == scopeTable_) {
        RowChanges& changes = rowChanges_[name];
        changes.rows.insert(row);
        // The columns accumulate across scopes until the next notice.
        changes.columns |= scopeColumns_;
    } else {
        wholeChanges_.insert(name);
    }
}

Database::RowUpdateScope::RowUpdateScope(Database& db, const QString& table,
                                         const QStringList& columns)
    : db_(db)
{
    // Scopes do not nest: the destructor clears the table and columns instead of restoring earlier
    // ones.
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
    // noticeRows_ is filled only while notifyChanges emits, so outside a tablesChanged delivery
    // this returns nullopt.
    const auto it = noticeRows_.constFind(table);
    if (it == noticeRows_.constEnd())
        return std::nullopt;
    return *it;
}

Verdict Database::noteAction(const StatementAction& action)
{
    using K = StatementAction::Kind;
    // Only these five kinds count as writes; every other kind passes straight to the caller's
    // guard.
    const bool writes = action.kind == K::Insert || action.kind == K::Update ||
                        action.kind == K::Delete || action.kind == K::DropTable ||
                        action.kind == K::AlterTable;
    // Actions the engine takes for itself, and those without a named object, are not recorded.
    if (writes && !action.engineInternal && !action.object.isEmpty()) {
        const QString name = action.object.toLower();
        changed_.insert(name);
        // Preparing anything but an update of the scope's own columns may
        // change the table in ways a row re-read would miss.
        const bool inScope = action.kind == K::Update && name == scopeTable_ &&
                             scopeColumns_.contains(action.detail.toLower());
        if (!inScope)
            wholeChanges_.insert(name);
    }
    // Without a caller's guard, every action is allowed.
    return guard_ ? guard_(action) : Verdict::Allow;
}

void Database::notifyChanges(QObject* originator)
{
    // When nothing was recorded, no signal is sent.
    if (changed_.isEmpty())
        return;
    // Inside a transaction the lists wait for its end: a renumbering of fifty
    // tracks re-reads the list once, not fifty times.
    if (inTransaction()) {
        // Mixed originators within one transaction collapse to nullptr. Writes by window A and
        // then by A again keep A, but a later write by B leaves nullptr, so every list re-reads.
        deferredOriginator_ = deferred_ && deferredOriginator_ != originator ? nullptr : originator;
        deferred_ = true;
        return;
    }
    // A deferred set whose originator differs from the final caller's also loses its originator.
    if (deferred_ && deferredOriginator_ != originator)
        originator = nullptr;
    deferred_ = false;
    deferredOriginator_ = nullptr;
    const QSet<QString> tables = std::exchange(changed_, {});
    // Row-level entries of a table that also changed wholesale are removed, so rowChanges()
    // reports in-place updates only for tables where nothing else changed.
    noticeRows_ = std::exchange(rowChanges_, {});
    for (const QString& t : std::exchange(wholeChanges_, {}))
        noticeRows_.remove(t);
    Q_EMIT tablesChanged(tables, originator);
    // The row details live only while the listeners run.
    noticeRows_.clear();
}

Transaction::Transaction(Database& db) : db_(db)
{
    static int counter = 0;
    // The process-wide counter gives each savepoint a distinct name, so nested transactions stack
    // as separate savepoints.
    name_ = QStringLiteral("zelmo_tx%1").arg(++counter);
    db_.store().exec(QStringLiteral("SAVEPOINT ") + name_);
}

Transaction::~Transaction()
{
    // A committed transaction, or one whose connection was closed, has nothing to undo.
    if (done_ || !db_.isOpen())
        return;
    try {
        // Even while a statement stands paused: what it wrote goes with the rest.
        db_.store_->exec(QStringLiteral("ROLLBACK TO ") + name_ + QStringLiteral("; RELEASE ") +
                         name_);
    } catch (const DbError&) {
        // Nothing more to undo: the engine ended the transaction itself.
    }
    // Whatever the transaction wrote is gone again: every table must re-read.
    db_.changed_.insert(QStringLiteral("*"));
    // Row details collected inside the transaction are dropped, since the '*' entry already asks
    // the listeners to re-read everything.
    db_.rowChanges_.clear();
    db_.deferredOriginator_ = nullptr;
    // If an outer transaction is still open, this notice waits for its end like any other.
    db_.notifyChanges(nullptr);
}

void Transaction::commit()
{
    if (done_)
        return;
    // done_ is set only after the release succeeds, so if the release throws, the destructor still
    // rolls back.
    db_.store().exec(QStringLiteral("RELEASE ") + name_);
    done_ = true;
    // Only the outermost commit sends the deferred notice, with whatever originator survived the
    // transaction.
    if (!db_.inTransaction() && db_.deferred_)
        db_.notifyChanges(db_.deferredOriginator_);
}
