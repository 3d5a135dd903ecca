/*
 * Turns the path field's text into a data folder and opens the store found there for maintenance;
 * each failure is thrown as a ZelmoError with Hungarian text. OpenStoreExclusive uses HasStore to
 * tell a folder that still holds the old tables apart from an empty folder.
 */
#include "maintenance/maintsession.h"

#include "maintenance/paradoximport.h"
#include "maintenance/sqlite_store.h"

#include "catalogue/data/database.h"
#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString CheckDataFolder(const QString& pathText)
{
    if (pathText.isEmpty() || !QFileInfo(pathText).isDir())
        throw ZelmoError(QStringLiteral("Nem létező adatbázis mappa."));
    QString folder = pathText;
    // Removes one trailing separator, e.g. "C:\Data\" gives "C:\Data", while a lone "/" stays as
    // it is.
    if (folder.size() > 1 &&
        (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

bool HasStore(const QString& folder)
{
    // A 0-byte file is what a catalogue killed during its first start could
    // leave: no store yet (the catalogue makes an empty one in its place).
    const QFileInfo store(QDir(folder).filePath(QLatin1String(Database::FileName)));
    // A directory with the store's file name also counts as existing, since only a regular 0-byte
    // file is treated as no store.
    return store.exists() && !(store.isFile() && store.size() == 0);
}

void OpenStoreExclusive(Database& db, const QString& folder)
{
    if (!HasStore(folder)) {
        if (!FindParadoxTables(folder).isEmpty())
            throw ZelmoError(
                QStringLiteral("Az adatbázis mappában a program régi változatának táblái vannak. "
                               "Előbb nyomja meg a verzióváltás gombot."));
        throw ZelmoError(
            QStringLiteral("A mappában nincs adatbázis: %1").arg(QDir::toNativeSeparators(folder)));
    }
    db.open(folder, Database::LockMode::Exclusive);
    // If the table check fails with a DbError, the exclusively opened store is closed before the
    // error is passed on, so the folder is not left held.
    try {
        db.checkTables();
    } catch (const DbError&) {
        db.close();
        throw;
    }
    sqlitestore::useStrictIdentifiers(db);
}
