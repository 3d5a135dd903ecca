#pragma once

#include <QList>
#include <QString>

#include <functional>

class Database;

// What a series of SQL commands did: how many ran, and the store's message for
// the one that failed (empty when all ran).
struct SqlSeriesResult
{
    int executed = 0;
    QString error;
};

// Executes the statements one by one, each on its own (a statement of the
// series may itself begin or end a transaction). Stops at the first failure;
// the statements before it keep their effect. `afterEach` is called with the
// count executed so far, before the next one runs.
//
// The lists showing the tables are told of the changes once, when the series
// ends: re-reading them after every statement would cost more than the
// statements.
SqlSeriesResult RunSqlSeries(Database& db, const QList<QString>& statements,
                             const std::function<void(int executed)>& afterEach = {});
