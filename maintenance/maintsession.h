#pragma once

#include <QString>

class Database;

// The first steps that both maintenance operations share: the folder named in
// the path field, and the exclusive hold on it that keeps the catalogue program
// out while the tool works.

// The folder named by the path text, without one trailing separator. Throws
// ZelmoError "Nem létező adatbázis mappa." when there is no such folder.
QString CheckDataFolder(const QString& pathText);

// True when the folder holds the catalogue's store file (a 0-byte file is none).
bool HasStore(const QString& folder);

// Opens the folder's store exclusively. A folder without a store is refused
// rather than given an empty one: an old folder must be upgraded first, and
// any other folder is not a data folder at all. A store that lacks whole
// tables, or a foreign SQLite file, is refused with one message. Throws
// ZelmoError or DbError.
// The connection gets strict identifiers.
void OpenStoreExclusive(Database& db, const QString& folder);
