#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class Store;

// The pieces of SQL that differ between engines. Statements above the store
// are written once with these pieces in them.
class Dialect
{
public:
    virtual ~Dialect() = default;

    // `a` equals `b`, nulls equal to each other ("a IS b").
    virtual QString nullSafeEquals(const QString& a, const QString& b) const = 0;
    // A table of the values handed over in one parameter (":keys"), to stand
    // after FROM or in "IN (SELECT value FROM ...)": the column "value", and
    // "place", each value's 0-based place in the list. From json_each on one
    // engine, unnest on another.
    virtual QString keyArray(const QString& parameter) const = 0;
    // The value to bind to that parameter: keys, or the values of a column
    // (numbers or texts).
    virtual QVariant keyArrayValue(const QVariantList& values) const = 0;
    QVariant keyArrayValue(const QList<qint64>& keys) const
    {
        QVariantList values;
        values.reserve(keys.size());
        for (const qint64 k : keys)
            values << k;
        return keyArrayValue(values);
    }
    // The stable handle of a recording's row ("rowid").
    virtual QString rowHandle() const = 0;

    // Introspection: the names of the user's tables; the indexes of a table
    // with name and unique flag; an index's columns in order (parameter ?1).
    virtual QString tableNamesSql() const = 0;
    // The statement that made table ?1, as the store keeps it (one row, one
    // column; no row when there is no such table).
    virtual QString tableDefinitionSql() const = 0;
    // The columns of table ?1 in order: name, declared type, not-null flag,
    // place in the primary key (0 for none).
    virtual QString columnListSql() const = 0;
    virtual QString indexListSql() const = 0;
    virtual QString indexColumnsSql() const = 0;
    // The tables that have an index ordering by the collation named ?1.
    virtual QString collatedIndexTablesSql() const = 0;
    // Rebuilds the indexes of `table` (after the collation's rules changed).
    virtual QString reindexTableSql(const QString& table) const = 0;

    // Takes the lock on one cassette's rows for the rest of the transaction, so
    // that a rule reading and then writing them runs alone. Nothing to do where
    // the whole store is written by one writer at a time.
    virtual void lockCassette(Store& store, int cassette) const = 0;
};
