#include "catalogue/data/store.h"

#include "catalogue/data/schema.h"
#include "catalogue/data/sqlite/folderlock.h"
#include "catalogue/data/sqlite/hungarian.h"
#include "catalogue/data/sqlite/sqlite.h"
#include "catalogue/data/sqlite/sqlitestore.h"
#include "common/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio> // renameat2
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

// The catalogue's store is one SQLite file in the data folder; its folder lock
// tells the catalogue program and the maintenance tool about each other.

namespace {

constexpr char StoreFileName[] = "zelmo.sqlite";

// A store killed during its very first start could lie there as a 0-byte
// file (before the store was made under a name of its own): it holds nothing
// and is taken as no store at all.
bool isEmptyFile(const QString& file)
{
    const QFileInfo fi(file);
    return fi.isFile() && fi.size() == 0;
}

constexpr char NewStorePrefix[] = ".zelmo-uj-";

void removeStoreFiles(const QString& file)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
}

bool syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// Makes the empty store with the full structure under a name of its own and
// gives it the store's name only when it is whole, so that a start killed
// half-way leaves no store rather than a broken one.
void createStore(const QString& folder, const QString& file)
{
    QDir dir(folder);
    // Left by a start that was killed: nobody finishes them.
    for (const QString& stale : dir.entryList({QLatin1String(NewStorePrefix) + QLatin1Char('*')},
                                              QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(stale));
    const QString temp = dir.filePath(QLatin1String(NewStorePrefix) +
                                      QString::number(QCoreApplication::applicationPid()) +
                                      QStringLiteral(".sqlite"));
    removeStoreFiles(temp);
    const auto fail = [&](const QString& why) {
        removeStoreFiles(temp);
        throw DbError(QStringLiteral("Az adatbázis nem hozható létre: %1\n%2")
                          .arg(QDir::toNativeSeparators(file), why));
    };

    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(temp.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = sqlite::errorText(db, rc);
        sqlite3_close(db);
        fail(msg);
    }
    try {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        hungarian::registerOn(db);
        // The file is thrown away if anything stops on the way; the commit
        // still writes it to disk before it takes the store's name.
        sqlite::exec(db, QStringLiteral("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=FULL; "
                                        "BEGIN IMMEDIATE"));
        schema::createAll(*SqliteStore::borrow(db));
        sqlite::exec(db, QStringLiteral("COMMIT"));
    } catch (const DbError& e) {
        sqlite3_close(db);
        fail(e.message());
    }
    if (sqlite3_close(db) != SQLITE_OK)
        fail(QStringLiteral("Az adatbázis nem zárható le."));

    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(file);
    // Never over a store another program made meanwhile.
    int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        // A file system without that kind of rename (a network share).
        moved = QFileInfo::exists(file) ? -1 : ::rename(from.constData(), to.constData());
        if (moved != 0 && QFileInfo::exists(file))
            errno = EEXIST;
    }
    if (moved != 0) {
        const int error = errno;
        removeStoreFiles(temp);
        if (error == EEXIST)
            return;
        fail(WriteFailureText(error, QString::fromLocal8Bit(strerror(error))));
    }
    syncFolder(folder);
}

} // namespace

std::unique_ptr<Store> OpenCatalogueStore(const QString& folder, StoreAccess access)
{
    const QString path = QDir::cleanPath(folder);
    if (path.isEmpty())
        throw DbError(QStringLiteral("Nincs megadva adatbázis mappa."));
    QFileInfo fi(path);
    if (fi.exists() && !fi.isDir())
        throw DbError(QStringLiteral("Az adatbázis mappa helyén egy fájl áll: %1").arg(path));
    if (!fi.exists() && !QDir().mkpath(path))
        throw DbError(QStringLiteral("Az adatbázis mappa nem hozható létre: %1").arg(path));
    FolderLock lock(path, access == StoreAccess::Exclusive   ? FolderLock::Mode::Exclusive
                          : access == StoreAccess::Catalogue ? FolderLock::Mode::Catalogue
                                                             : FolderLock::Mode::Shared);
    const QString file = QDir(path).filePath(QLatin1String(StoreFileName));
    const bool empty = isEmptyFile(file);
    if (empty || !QFileInfo::exists(file)) {
        const QStringList old = schema::oldTableFiles(path);
        if (!old.isEmpty())
            throw DbError(
                QStringLiteral("Az adatbázis mappában a program régi változatának adatai vannak "
                               "(%1): %2\nAz átvételükhöz futtassa a Zelmo_Upd programot, és "
                               "nyomja meg a „Verzióváltás” gombot.")
                    .arg(old.join(QStringLiteral(", ")), QDir::toNativeSeparators(path)));
        if (empty)
            removeStoreFiles(file);
        createStore(path, file);
    }
    std::unique_ptr<SqliteStore> store;
    try {
        store = SqliteStore::open(file);
    } catch (const DbError& e) {
        throw DbError(
            QStringLiteral("Az adatbázis nem nyitható meg: %1\n%2").arg(file, e.message()));
    }
    store->holdFolderLock(std::move(lock));
    return store;
}
