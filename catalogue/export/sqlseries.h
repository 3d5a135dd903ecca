#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Database;

// A statement of a series that would drop or alter tables of the catalogue.
struct SqlStatementRisk
{
    int number = 0;     // 1-based place in the series
    QString statement;  // its text
    QStringList tables; // the catalogue tables it drops or alters
    QString what;       // in words: "törli a(z) felvetel táblát"
};

struct SqlSeriesOptions
{
    // Called with the count executed so far, before the next one runs.
    std::function<void(int executed)> afterEach;
    // Asked before a statement that drops or alters a catalogue table; a copy
    // of the store is put into the data folder's Archiv first when it says
    // yes. No answer, or false, stops the series before that statement.
    std::function<bool(const SqlStatementRisk&)> confirm;
    // True once the user has asked the series to stop; checked before each
    // statement (the running one is interrupted by the caller).
    std::function<bool()> stopRequested;
};

// What a series of SQL commands did.
struct SqlSeriesResult
{
    int executed = 0;
    // The whole message for the statement that failed (its number and first
    // words, why, and what stays done); empty when none failed.
    QString error;
    bool stopped = false; // the user stopped it, or declined a statement
    // Stopping the statement rolled back the transaction it ran in (the
    // engine does so for a write cut short inside the user's BEGIN).
    bool transactionRolledBack = false;
    bool rowsWritten = false; // an INSERT, UPDATE or DELETE ran
    qint64 changedRows = 0;   // the rows those statements changed
    QStringList copies;       // the archive copies made before risky statements
    QStringList written;      // files outside the data folder: ATTACH, VACUUM INTO
    // Where those went, in words for the user: one line each.
    QStringList notes;
};

// Executes the statements one by one, each on its own (a statement of the
// series may itself begin or end a transaction). Stops at the first failure;
// the statements before it keep their effect.
//
// Statements that write the schema directly (PRAGMA writable_schema and the
// schema version) are refused, as are ATTACH and VACUUM INTO onto a file of
// the data folder itself or onto a name computed while running.
//
// The lists showing the tables are told of the changes once, when the series
// ends: re-reading them after every statement would cost more than the
// statements.
SqlSeriesResult RunSqlSeries(Database& db, const QList<QString>& statements,
                             const SqlSeriesOptions& options = {});

// The Hungarian message when `text` (one statement) cannot be prepared on
// the store; empty when it can.
QString SqlPrepareFailure(Database& db, const QString& text);

// Copies the store as it stands (inside an open transaction: with what the
// transaction wrote so far) to the data folder's "Archiv" folder, named by the
// time ("zelmo-20261213-101502.sqlite"); the copy's path. Throws ZelmoError.
QString CopyStoreToArchive(Database& db);

// The first words of a statement for a message, white space simplified.
QString SqlStatementOpening(const QString& statement);
