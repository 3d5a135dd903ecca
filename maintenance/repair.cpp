#include "maintenance/repair.h"

#include "maintenance/maintsession.h"
#include "maintenance/sqlite_store.h"
#include "maintenance/sqlite_tablerebuild.h"

#include "catalogue/data/database.h"
#include "catalogue/data/dberror.h"
#include "catalogue/data/hungarian.h"
#include "catalogue/data/schema.h"
#include "catalogue/data/store.h"

#include <QDir>

namespace {

constexpr const char* RepairOrder[] = {"felvetel", "minoseg", "mufaj", "szereplo", "tipus", "vk"};

// While the folder is held exclusively, whoever else has the store file open
// is a foreign program; waiting long for it only multiplies by six tables.
constexpr int BusyWaitMs = 250;

bool isBusy(const DbError& e)
{
    return e.cause() == DbError::Cause::Busy;
}

bool sameNames(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).compare(b.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// An index can only be as case-insensitive as its column, and a key belongs to
// the table itself: a table whose key or text collation is not the
// catalogue's is made anew with them before its indexes are built.
void fixKeyAndCollation(Database& db, const schema::TableDef& def)
{
    const rebuild::Definition current = rebuild::read(db, def.name);
    rebuild::Definition target = current;
    bool needed = false;
    if (!sameNames(current.primaryKey, def.primaryKey)) {
        target.primaryKey.clear();
        for (const QString& key : def.primaryKey) {
            const int i = current.indexOf(key);
            if (i < 0)
                throw DbError(
                    QStringLiteral("A(z) %1 kulcsmező nem található a táblában.").arg(key));
            target.primaryKey << current.columns.at(i).name;
        }
        target.autoIncrement =
            def.createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive) &&
            target.rowidColumn() >= 0;
        needed = true;
    }
    for (rebuild::Column& c : target.columns) {
        if (rebuild::isTextType(c.type) && c.collation != QLatin1String(hungarian::CollationName)) {
            c.collation = QLatin1String(hungarian::CollationName);
            needed = true;
        }
    }
    if (!needed)
        return;
    QStringList select;
    for (const rebuild::Column& c : current.columns)
        select << rebuild::quoteId(c.name);
    rebuild::replace(db, current, target, select, false);
}

void rebuildIndexes(Database& db, const schema::TableDef& def)
{
    fixKeyAndCollation(db, def);
    Store& store = db.store();
    for (const QString& name : sqlitestore::madeIndexes(db, def.name))
        store.exec(QStringLiteral("DROP INDEX ") + rebuild::quoteId(name));
    for (const schema::IndexDef& index : def.indexes)
        store.exec(schema::createIndexSql(def.name, index));
}

void repairTable(Database& database, const schema::TableDef& def,
                 const MaintenanceFeedback& feedback)
{
    Store& store = database.store();
    const QString fileName = def.name + QStringLiteral(".DB");
    const auto report = [&](bool busy, const QString& message) {
        if (busy)
            feedback.showError(
                QStringLiteral(
                    "A következő file nem törölhető, valószínüleg használatban van:\r\n") +
                QDir::toNativeSeparators(database.filePath()) + QStringLiteral(" (") + fileName +
                QLatin1Char(')'));
        else
            feedback.showError(QStringLiteral("Ismeretlen hiba: ") + fileName +
                               QStringLiteral("\r\n") + message);
    };
    try {
        // Taking the write lock first finds a foreign holder before anything is dropped.
        store.exec(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const DbError& e) {
        report(isBusy(e), e.message());
        return;
    }
    try {
        rebuildIndexes(database, def);
        store.exec(QStringLiteral("COMMIT"));
    } catch (const DbError& e) {
        try {
            store.exec(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
            // A failed COMMIT or a full disk may have rolled it back already.
        }
        report(isBusy(e), e.message());
    }
    database.notifyChanges(nullptr);
}

void checkAndCompact(Database& database, const MaintenanceFeedback& feedback)
{
    feedback.showStatus(QStringLiteral("Adatbázis ellenőrzése"));
    feedback.alive();
    QStringList problems;
    try {
        problems = sqlitestore::integrityProblems(database);
    } catch (const DbError& e) {
        problems << e.message();
    }
    if (!problems.isEmpty()) {
        // The engine's lines name pages and indexes in English: they follow
        // as details for whoever repairs the file, after what the user can do.
        constexpr int Shown = 10;
        QString text =
            QStringLiteral("Az adatbázis ellenőrzése hibát talált, ezért a tömörítés "
                           "elmaradt.\r\nAz adatbázis sérült: állítsa vissza a legutóbbi "
                           "mentésből (Archiv mappa), vagy futtassa újra a karbantartást.\r\n"
                           "Részletek:\r\n") +
            problems.mid(0, Shown).join(QStringLiteral("\r\n"));
        if (problems.size() > Shown)
            text += QStringLiteral("\r\n... és még %1 hiba.").arg(problems.size() - Shown);
        feedback.showError(text);
        return;
    }
    feedback.showStatus(QStringLiteral("Adatbázis tömörítése"));
    feedback.alive();
    try {
        sqlitestore::compact(database);
    } catch (const DbError& e) {
        feedback.showError(QStringLiteral("Az adatbázis tömörítése nem sikerült:\r\n") +
                           e.message());
    }
}

} // namespace

QString RepairStore(Database& db, const MaintenanceFeedback& feedback)
{
    sqlitestore::setBusyWait(db, BusyWaitMs);
    feedback.maximum(7);
    feedback.position(1);
    // Indexes of every table in another ICU's order, programok's too, which
    // the steps below do not build.
    QString note;
    feedback.showStatus(QStringLiteral("Rendezett indexek ellenőrzése"));
    feedback.alive();
    const QString previous = schema::rebuildStaleCollatedIndexes(db.store());
    if (!previous.isNull()) {
        db.notifyChanges(nullptr);
        note = QStringLiteral("A magyar rendezési szabály (ICU) változata eltért az adatbázisban "
                              "feljegyzettől (%1, most %2), ezért a rendezett indexek "
                              "újraépültek.")
                   .arg(previous.isEmpty() ? QStringLiteral("nincs feljegyezve") : previous,
                        hungarian::collatorVersion());
    }
    try {
        db.exec(QStringLiteral("UPDATE vk SET kolcsonadva='N' WHERE kolcsonadva IS NULL;"));
    } catch (const DbError&) {
        // An old structure without the field: the upgrade adds it.
    }
    feedback.stepBar();
    for (const char* name : RepairOrder) {
        const schema::TableDef* def = schema::findTable(QLatin1String(name));
        Q_ASSERT(def);
        feedback.showStatus(QStringLiteral("Index készítés: ") + def->name + QStringLiteral(".DB"));
        feedback.alive();
        repairTable(db, *def, feedback);
        if (def->name != QLatin1String("vk"))
            feedback.stepBar();
    }
    checkAndCompact(db, feedback);
    return note;
}

void RunTableRepair(const QString& pathText, const MaintenanceFeedback& feedback)
{
    const QString folder = CheckDataFolder(pathText);
    Database db;
    OpenStoreExclusive(db, folder);
    const QString note = RepairStore(db, feedback);
    feedback.showInfo(note.isEmpty() ? QStringLiteral("Indexek újraépítése kész.")
                                     : QStringLiteral("Indexek újraépítése kész.\r\n") + note);
    db.close();
    feedback.showStatus(QString());
    feedback.position(0);
}
