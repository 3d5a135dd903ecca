#pragma once

#include <QString>
#include <QStringList>

class Database;
struct sqlite3;

// What the maintenance tool does that only the SQLite store has: the engine's
// own checks, its settings of the connection and the function that converts a
// field while its table is rebuilt. Everything here works on the connection
// under the catalogue's Database.
namespace sqlitestore {

// The connection under `db`; DbError when the store is not an SQLite one.
sqlite3* handleOf(Database& db);

// Makes a double-quoted name that matches nothing an error on the connection.
void useStrictIdentifiers(Database& db);
void useStrictIdentifiers(sqlite3* db);

// How long a statement waits for a foreign holder of the store file.
void setBusyWait(Database& db, int ms);

// The engine's own check of the file: its complaints, empty when it is whole.
// Throws DbError when the check cannot run at all.
QStringList integrityProblems(Database& db);

// Writes the store anew without its free pages.
void compact(Database& db);

// The indexes of `table` that were made by a statement (not the key's own).
QStringList madeIndexes(Database& db, const QString& table);

// Registers zelmo_convert_field(value, conversion, size) on the connection:
// the value as a changed field holds it (the table rebuild's select expressions).
void registerFieldConversion(Database& db);

} // namespace sqlitestore
