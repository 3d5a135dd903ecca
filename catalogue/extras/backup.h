#pragma once

#include <QDate>
#include <QString>

#include <functional>

class Database;
class QWidget;

// "Adatbázis mentése": every file of the data folder in one ZIP archive.

// <appDataDir>/Archiv/<yyyymmdd>.zip
QString ProposedBackupPath(const QString& appDataDir, const QDate& day);

// Writes the archive of the open store's data folder to zipPath (Deflate,
// level 6, names relative to the folder, hidden files too). The store goes in
// as a consistent copy that SQLite takes inside one read transaction (in
// memory, or through its online backup into a scratch file when memory is
// short), so the lists stay open and no write can tear it; the store's journal
// stays out (it belongs to the live file, not to the copy). The archive is written
// under a temporary name and takes its name only when complete: a failure
// leaves no archive and an older one of the same name as it was. `progress`
// gets the share done (0 to 1) while the archive is written.
// Throws ZelmoError with the reason.
void WriteBackupArchive(Database& db, const QString& zipPath,
                        const std::function<void(double)>& progress = {});

// The action: the save dialog in AppDataDir/Archiv proposing today's name,
// then the archive. A failure is shown as "Hiba az archiválás közben" with the
// reason. True when an archive was written.
bool BackupDatabase(Database& db, QWidget* parent);
