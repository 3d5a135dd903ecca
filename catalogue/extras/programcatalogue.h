#pragma once

#include <QString>
#include <QStringList>

class Database;
class QIODevice;

// The maker's catalogue of programs: where it is fetched from, how its archive
// is opened and how its table replaces the store's `programok` rows.
namespace programs {

// The maker's web site (ReadMakerContact), without a trailing "/".
QString HomePage();
// The archive on the web site: Honlap + "/programok/programok.zip".
QString ArchiveUrl(const QString& homePage);

// The largest archive accepted: the real one is about 230 KB.
inline constexpr qint64 MaxArchiveBytes = 5 * 1024 * 1024;

// The files an archive may bring: the program table and its memo and index
// files. Nothing else of the data folder can be replaced by a download.
bool IsCatalogueFile(const QString& entryName);

// Writes all `size` bytes, however many calls it takes; false when a write
// fails (the device then tells why).
bool WriteWhole(QIODevice& out, const char* data, qint64 size);

// Extracts the catalogue's files from the ZIP archive into `folder` and returns
// their paths. An entry whose name leaves the folder (.., an absolute path, a
// drive letter, a symbolic link) makes the whole archive refused: ZelmoError,
// and nothing is written; other entries are skipped.
QStringList ExtractCatalogueArchive(const QString& zipPath, const QString& folder);

// Replaces the rows of the store's `programok` table by those of the old-format
// table `programok.DB` in `folder`, in one transaction: a damaged table leaves
// the old rows as they were. Throws ZelmoError or DbError.
int ImportProgramTable(Database& db, const QString& folder);

} // namespace programs
