#include "maintenance/sqlite_tablerebuild.h"

#include "maintenance/sqlite_store.h"

#include "catalogue/data/dberror.h"
#include "catalogue/data/sqlite/sqlite.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>

namespace rebuild {

int Definition::indexOf(const QString& column) const
{
    // A linear search that returns the first match.
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns.at(i).name.compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int Definition::rowidColumn() const
{
    // Only a single-column key in a rowid table can be the row id.
    if (withoutRowid || primaryKey.size() != 1)
        return -1;
    const int i = indexOf(primaryKey.first());
    // The declared type must be exactly INTEGER, in any case. An INT or BIGINT key stays an
    // ordinary column beside a separate rowid.
    return i >= 0 && columns.at(i).type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0
               ? i
               : -1;
}

QString quoteId(const QString& name)
{
    QString q = name;
    // Embedded quotes are doubled, so a"b becomes "a""b".
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool isTextType(const QString& declaredType)
{
    static const QRegularExpression text(
        QStringLiteral("^\\s*(CHAR|VARCHAR|NVARCHAR|CHARACTER|ALPHA|MEMO|FMTMEMO|TEXT|CLOB)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // The \b lets CHAR(25) match but not a name that merely starts with CHAR. Leading spaces are
    // allowed.
    return text.match(declaredType).hasMatch();
}

Definition read(sqlite3* db, const QString& table)
{
    Definition def;
    QString createText;
    {
        sqlite::Statement st(
            db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND "
                               "name=?1 COLLATE NOCASE"));
        st.bind(1, table);
        if (!st.step())
            throw DbError(
                QStringLiteral("A(z) %1 tábla nem található az adatbázisban.").arg(table));
        // The stored spelling of the name is kept, so the later queries and the rebuild use the
        // table's real case.
        def.name = st.value(0).toString();
        createText = st.value(1).toString();
    }
    // simplified() collapses runs of whitespace, so WITHOUT and ROWID separated by several spaces
    // or a line break still match.
    def.withoutRowid =
        createText.simplified().contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);

    QList<QPair<int, QString>> keys;
    // notnull is quoted because NOTNULL is an SQL keyword.
    sqlite::Statement st(db, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                            "pragma_table_info(?1)"));
    st.bind(1, def.name);
    const QByteArray tableUtf8 = def.name.toUtf8();
    while (st.step()) {
        Column c;
        c.name = st.value(0).toString();
        c.type = st.value(1).toString();
        c.notNull = st.value(2).toInt() != 0;
        c.defaultSql = st.value(3).toString();
        const char* collation = nullptr;
        int autoinc = 0;
        const QByteArray colUtf8 = c.name.toUtf8();
        // Only this call reports the collation and AUTOINCREMENT. On failure the collation stays
        // empty. The flag is per column, and any column sets it for the table.
        if (sqlite3_table_column_metadata(db, "main", tableUtf8.constData(), colUtf8.constData(),
                                          nullptr, &collation, nullptr, nullptr,
                                          &autoinc) == SQLITE_OK) {
            c.collation = QString::fromUtf8(collation);
            def.autoIncrement = def.autoIncrement || autoinc != 0;
        }
        // BINARY is the default collation, so it is cleared and createSql writes no COLLATE for
        // it.
        if (c.collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0)
            c.collation.clear();
        // pk is the column's 1-based position in the key, or 0 for a non-key column. Sorting on it
        // restores the key order: b with pk 2 and a with pk 1 give the key (a, b).
        if (st.value(4).toInt() > 0)
            keys.append({st.value(4).toInt(), c.name});
        def.columns.append(c);
    }
    std::sort(keys.begin(), keys.end());
    for (const auto& k : keys)
        def.primaryKey << k.second;
    return def;
}

QString createSql(const Definition& def, const QString& name)
{
    const int rowid = def.rowidColumn();
    QStringList parts;
    for (qsizetype i = 0; i < def.columns.size(); ++i) {
        const Column& c = def.columns.at(i);
        QString part = quoteId(c.name);
        if (!c.type.isEmpty())
            part += QLatin1Char(' ') + c.type;
        // The row-id column gets an inline PRIMARY KEY, the only place AUTOINCREMENT is allowed,
        // and its NOT NULL is not written. For example, az INTEGER as the key and nev CHAR(25)
        // COLLATE HU give ("az" INTEGER PRIMARY KEY, "nev" CHAR(25) COLLATE HU).
        if (i == rowid)
            part += def.autoIncrement ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT")
                                      : QStringLiteral(" PRIMARY KEY");
        else if (c.notNull)
            part += QStringLiteral(" NOT NULL");
        if (!c.defaultSql.isEmpty())
            part += QStringLiteral(" DEFAULT ") + c.defaultSql;
        if (!c.collation.isEmpty())
            part += QStringLiteral(" COLLATE ") + c.collation;
        parts << part;
    }
    // Any other key becomes a table constraint in key order.
    if (rowid < 0 && !def.primaryKey.isEmpty()) {
        QStringList keys;
        for (const QString& k : def.primaryKey)
            keys << quoteId(k);
        parts << QStringLiteral("PRIMARY KEY (") + keys.join(QStringLiteral(", ")) +
                     QLatin1Char(')');
    }
    return QStringLiteral("CREATE TABLE ") + quoteId(name) + QStringLiteral(" (") +
           parts.join(QStringLiteral(", ")) + QLatin1Char(')') +
           (def.withoutRowid ? QStringLiteral(" WITHOUT ROWID") : QString());
}

namespace {

bool hasSequenceTable(sqlite3* db)
{
    // sqlite_sequence exists only once some AUTOINCREMENT table has been made, and a query on it
    // before then would fail.
    sqlite::Statement st(
        db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name='sqlite_sequence'"));
    return st.step();
}

} // namespace

void replace(sqlite3* db, const Definition& old, const Definition& target,
             const QStringList& select, bool keepIndexes)
{
    Q_ASSERT(select.size() == target.columns.size());
    const QString scratch = QStringLiteral("zelmo_rebuild_") + old.name;

    QStringList recreate;
    // The index and trigger SQL is saved before the drop, because DROP TABLE removes them. The
    // automatic indexes (NULL sql) come back with the new CREATE. ORDER BY type runs the indexes
    // before the triggers.
    if (keepIndexes) {
        sqlite::Statement st(
            db, QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name=?1 COLLATE NOCASE "
                               "AND type IN ('index','trigger') AND sql IS NOT NULL "
                               "ORDER BY type, name"));
        st.bind(1, old.name);
        while (st.step())
            recreate << st.value(0).toString();
    }
    QVariant sequence;
    // The counter is read now because dropping the table deletes its row in sqlite_sequence.
    if (hasSequenceTable(db)) {
        sqlite::Statement st(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?1"));
        st.bind(1, old.name);
        if (st.step())
            sequence = st.value(0);
    }

    // A scratch table left by a run that was cut short is removed first.
    sqlite::exec(db, QStringLiteral("DROP TABLE IF EXISTS ") + quoteId(scratch));
    sqlite::exec(db, createSql(target, scratch));

    QStringList columns;
    for (const Column& c : target.columns)
        columns << quoteId(c.name);
    QStringList values = select;
    // Rows keep their ids, so that nothing that remembered a row loses it;
    // a key column that is the row id carries it by itself.
    if (!old.withoutRowid && !target.withoutRowid && target.rowidColumn() < 0) {
        columns.prepend(QStringLiteral("rowid"));
        values.prepend(QStringLiteral("rowid"));
    }
    // The column list is written out so that each select expression, evaluated over the old table,
    // lands in its target column.
    sqlite::exec(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                         .arg(quoteId(scratch), columns.join(QStringLiteral(", ")),
                              values.join(QStringLiteral(", ")), quoteId(old.name)));
    // The old table must go before the rename, or the two names would clash.
    sqlite::exec(db, QStringLiteral("DROP TABLE ") + quoteId(old.name));
    // With the modern rename SQLite re-checks every view and trigger of the
    // file against the half-changed schema; the plain rename is what is meant.
    sqlite::exec(db, QStringLiteral("PRAGMA legacy_alter_table=ON"));
    try {
        sqlite::exec(
            db,
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteId(scratch), quoteId(old.name)));
    } catch (...) {
        // The raw call ignores its own result, so a failed reset cannot replace the rename's
        // exception, which is then rethrown.
        sqlite3_exec(db, "PRAGMA legacy_alter_table=OFF", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite::exec(db, QStringLiteral("PRAGMA legacy_alter_table=OFF"));

    // These run after the rename, since the saved statements name the table by its old name.
    for (const QString& sql : recreate)
        sqlite::exec(db, sql);

    // max() keeps the larger of the counter the copied rows left and the saved one. If the old
    // counter was 120 after deletions and the highest copied id is 95, the counter stays 120. With
    // no row to update, such as after an empty copy, one is inserted.
    if (target.autoIncrement && !sequence.isNull()) {
        sqlite::Statement up(
            db, QStringLiteral("UPDATE sqlite_sequence SET seq=max(seq, ?2) WHERE name=?1"));
        up.bind(1, old.name);
        up.bind(2, sequence);
        up.step();
        if (up.changes() == 0) {
            sqlite::Statement ins(
                db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"));
            ins.bind(1, old.name);
            ins.bind(2, sequence);
            ins.step();
        }
    }
}

Definition read(Database& db, const QString& table)
{
    // The Database overloads only resolve the connection and throw DbError for a store that is not
    // SQLite.
    return read(sqlitestore::handleOf(db), table);
}

void replace(Database& db, const Definition& old, const Definition& target,
             const QStringList& select, bool keepIndexes)
{
    replace(sqlitestore::handleOf(db), old, target, select, keepIndexes);
}

} // namespace rebuild
