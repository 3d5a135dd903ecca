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
    // A subquery that yields the keys handed over in one parameter, in order:
    // "SELECT value FROM json_each(:p)" on one engine, unnest on another.
    virtual QString keyArray(const QString& parameter) const = 0;
    // The value to bind to that parameter.
    virtual QVariant keyArrayValue(const QList<qint64>& keys) const = 0;
    // The stable handle of a recording's row ("rowid").
    virtual QString rowHandle() const = 0;

    // Introspection: the names of the user's tables; the indexes of a table
    // with name and unique flag; an index's columns in order (parameter ?1).
    virtual QString tableNamesSql() const = 0;
    virtual QString indexListSql() const = 0;
    virtual QString indexColumnsSql() const = 0;

    // Takes the lock on one cassette's rows for the rest of the transaction, so
    // that a rule reading and then writing them runs alone. Nothing to do where
    // the whole store is written by one writer at a time.
    virtual void lockCassette(Store& store, int cassette) const = 0;
};
