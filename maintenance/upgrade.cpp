#include "maintenance/upgrade.h"

#include "maintenance/maintsession.h"
#include "maintenance/paradoxchange.h"
#include "maintenance/paradoximport.h"

#include "catalogue/data/database.h"
#include "catalogue/data/dberror.h"
#include "catalogue/data/schema.h"
#include "common/errors.h"

#include "maintenance/sqlite_currentstore.h"
#include "maintenance/sqlite_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const QString RemarkField = QStringLiteral("megjegyzes");

bool isMemo(const QString& declaredType)
{
    static const QRegularExpression memo(QStringLiteral("^\\s*(MEMO|TEXT|CLOB|FMTMEMO)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return memo.match(declaredType).hasMatch();
}

// The remark of the old structures was a memo; now it is text of 255 characters.
void convertRemark(Database& db, const QString& table)
{
    const TableStructure s = db.structure(table);
    for (const ColumnInfo& c : s.columns) {
        if (c.name.compare(RemarkField, Qt::CaseInsensitive) != 0)
            continue;
        if (isMemo(c.declType)) {
            TParadoxChange pcsz(&db);
            pcsz.setTableName(table + QStringLiteral(".DB"));
            pcsz.ChangeType(RemarkField, ParadoxFieldKind::String);
            pcsz.ChangeSize(RemarkField, 255);
        }
        return;
    }
    throw DbError(
        QStringLiteral("A(z) %1 mező nem található a(z) %2 táblában.").arg(RemarkField, table));
}

// The statements of the added fields stand alone: an error in one is passed
// over and the next one runs, so an UPDATE runs even after its ALTER failed.
void runIgnoringErrors(Database& db, const QString& sql)
{
    try {
        db.exec(sql);
    } catch (const DbError&) {
    }
}

} // namespace

void UpgradeStore(Database& db, const MaintenanceFeedback& feedback)
{
    feedback.maximum(7);
    feedback.position(1);
    feedback.showStatus(QStringLiteral("Mezők ellenőrzése"));
    feedback.stepBar();

    convertRemark(db, QStringLiteral("vk"));
    feedback.stepBar();
    convertRemark(db, QStringLiteral("felvetel"));

    QStringList fields;
    for (const ColumnInfo& c : db.structure(QStringLiteral("vk")).columns)
        fields << c.name;
    const auto has = [&fields](const char* name) {
        return fields.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    feedback.stepBar();

    // Every text field of the store sorts with the Hungarian collation, so the
    // added ones declare it too; otherwise their indexes would tell letter case apart.
    if (!has("KOLCSONADVA")) {
        runIgnoringErrors(db, QStringLiteral("ALTER TABLE vk ADD kolcsonadva CHAR(1) COLLATE HU;"));
        runIgnoringErrors(db, QStringLiteral("UPDATE vk SET kolcsonadva='N';"));
    }
    feedback.stepBar();
    if (!has("tipus_nev")) {
        runIgnoringErrors(db, QStringLiteral("ALTER TABLE vk ADD tipus_nev CHAR(25) COLLATE HU;"));
        runIgnoringErrors(
            db, QStringLiteral("UPDATE vk SET tipus_nev=(SELECT tipus.nev FROM tipus WHERE "
                               "vk.tipus=tipus.az);"));
    }
    feedback.stepBar();
    if (!has("DAT_KOLCS"))
        runIgnoringErrors(db, QStringLiteral("ALTER TABLE vk ADD dat_kolcs DATE;"));
    feedback.stepBar();
    if (!has("KINEK"))
        runIgnoringErrors(db, QStringLiteral("ALTER TABLE vk ADD kinek CHAR(50) COLLATE HU;"));

    // The maker's program list came after the first versions; a store without
    // it gets it empty, as a new store does (its indexes follow below).
    if (const schema::TableDef* programs = schema::findTable(QStringLiteral("programok"));
        programs && !db.hasTable(programs->name))
        db.exec(programs->createSql);

    // The lists sort only by indexed fields: a field the upgrade added gets its
    // index now, not only at the next repair, and an index of an earlier
    // version its columns of today.
    schema::createMissingIndexes(db.store());

    // The statements' own errors are passed over, but an upgrade that did not
    // reach the current structure must not end in "Verzióváltás kész".
    QStringList missing;
    const QList<ColumnInfo> now = db.structure(QStringLiteral("vk")).columns;
    for (const char* name : {"kolcsonadva", "tipus_nev", "dat_kolcs", "kinek"}) {
        const bool there = std::any_of(now.begin(), now.end(), [name](const ColumnInfo& c) {
            return c.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        });
        if (!there)
            missing << QLatin1String(name);
    }
    if (!missing.isEmpty())
        throw ZelmoError(
            QStringLiteral("A verzióváltás nem sikerült: a vk táblához nem adható hozzá: %1")
                .arg(missing.join(QStringLiteral(", "))));
}

namespace {

// The store while it is upgraded: a copy (or an import) in a folder of its
// own inside the data folder, so that it can take the store's name with one
// rename on the same disk. Whatever an upgrade that was cut short left there
// is thrown away by the next one.
class WorkFolder
{
public:
    explicit WorkFolder(const QString& folder) : path_(pathIn(folder))
    {
        QDir(path_).removeRecursively();
        if (!QDir().mkpath(path_))
            throw ZelmoError(QStringLiteral("A verzióváltás munkamappája nem hozható létre: %1")
                                 .arg(QDir::toNativeSeparators(path_)));
    }
    ~WorkFolder() { QDir(path_).removeRecursively(); }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    static QString pathIn(const QString& folder)
    {
        return QDir(folder).filePath(QStringLiteral(".zelmo-verziovaltas"));
    }
    // What a killed upgrade left, also when it was killed after its rename.
    static void discardLeftovers(const QString& folder)
    {
        QDir(pathIn(folder)).removeRecursively();
    }

    QString path() const { return path_; }
    QString storeFile() const { return QDir(path_).filePath(QLatin1String(Database::FileName)); }

private:
    QString path_;
};

// Everything the upgrade would change is in place: every table and field of
// the data model, the remarks as text, and every index.
bool isCurrent(const CurrentStore& store)
{
    if (!store.structure().current())
        return false;
    for (const schema::TableDef& t : schema::tables())
        for (const schema::IndexDef& index : t.indexes)
            if (!store.hasIndex(schema::storeIndexName(t.name, index.name)))
                return false;
    for (const char* table : {"vk", "felvetel"})
        if (isMemo(store.declaredType(QLatin1String(table), RemarkField)))
            return false;
    return true;
}

// The upgraded store must have the whole structure of the data model before
// the upgrade may say it is done. `tablesOnly`: the tables the upgrade cannot
// make, checked before it starts (the program catalogue it makes itself).
void requireCurrentStructure(schema::StructureCheck check, bool tablesOnly = false)
{
    if (tablesOnly) {
        check.missingTables.removeAll(QStringLiteral("programok"));
        check.missingFields.clear();
    }
    if (check.current())
        return;
    QStringList lacks;
    for (const QString& t : check.missingTables)
        lacks << QStringLiteral("a(z) %1 tábla").arg(t);
    for (const QString& f : check.missingFields)
        lacks << QStringLiteral("a(z) %1 mező").arg(f);
    throw ZelmoError(QStringLiteral("A verzióváltás nem sikerült, az adatbázis nem változott.\n"
                                    "Az adatbázisból hiányzik: %1")
                         .arg(lacks.join(QStringLiteral(", "))));
}

// What the store lacks, for the message of an upgrade that could not even start.
QString lacking(const CurrentStore& store)
{
    try {
        const schema::StructureCheck check = store.structure();
        const QStringList all = check.missingTables + check.missingFields;
        return all.isEmpty() ? QString()
                             : QStringLiteral("\nHiányzik: ") + all.join(QStringLiteral(", "));
    } catch (const DbError&) {
        return QString();
    }
}

} // namespace

void RunVersionUpgrade(const QString& pathText, const MaintenanceFeedback& feedback)
{
    const QString folder = CheckDataFolder(pathText);
    // Nobody else may use the folder from the first look to the last step.
    const UpgradeFolderHold hold(folder);
    WorkFolder::discardLeftovers(folder);
    const QString storeFile = QDir(folder).filePath(QLatin1String(Database::FileName));
    const ParadoxFolder old = FindParadoxTables(folder);

    std::optional<CurrentStore> current;
    bool import = false;
    if (HasStore(folder)) {
        current.emplace(storeFile);
        try {
            current->hold();
        } catch (const DbError& e) {
            throw ZelmoError(
                QStringLiteral("A verzióváltás nem sikerült, az adatbázis nem változott.%1\n%2")
                    .arg(lacking(*current), e.message()));
        }
        // A store beside old tables that holds nothing was made before the
        // old catalogue was brought over: the old tables come in now.
        import = !old.isEmpty() && current->isEmpty();
        if (!import)
            requireCurrentStructure(current->structure(), true);
        if (!import && isCurrent(*current)) {
            current.reset();
            feedback.maximum(7);
            feedback.position(7);
            feedback.showStatus(QStringLiteral("Mezők ellenőrzése"));
            feedback.showInfo(QStringLiteral("Verzióváltás kész"));
            feedback.position(0);
            feedback.showStatus(QString());
            return;
        }
    } else if (old.isEmpty()) {
        throw ZelmoError(
            QStringLiteral("A mappában nincs adatbázis: %1").arg(QDir::toNativeSeparators(folder)));
    } else {
        import = true;
    }

    // Import and every upgrade step run on a store of their own, which takes
    // the store's name only when it has the current structure: a program
    // killed at any point leaves the folder as it was or upgraded, never half.
    const WorkFolder work(folder);
    if (import)
        ImportParadoxTables(old, work.storeFile(), feedback);
    else
        current->copyTo(work.storeFile());
    {
        Database db;
        db.open(work.path(), Database::LockMode::Exclusive);
        sqlitestore::useStrictIdentifiers(db);
        // A store nobody uses yet: it is written to disk once, before the
        // rename, and thrown away whole if anything stops on the way.
        db.exec(QStringLiteral("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;"));
        UpgradeStore(db, feedback);
        requireCurrentStructure(schema::checkStructure(db.store()));
        db.close();
    }
    if (!syncPath(work.storeFile()))
        throw ZelmoError(QStringLiteral("Az új adatbázis nem írható lemezre: %1")
                             .arg(QDir::toNativeSeparators(work.storeFile())));
    if (::rename(QFile::encodeName(work.storeFile()).constData(),
                 QFile::encodeName(storeFile).constData()) != 0)
        throw ZelmoError(
            QStringLiteral("Az új adatbázis nem kaphatja meg a(z) %1 nevet: %2")
                .arg(QDir::toNativeSeparators(storeFile), QString::fromLocal8Bit(strerror(errno))));
    syncPath(folder);
    current.reset();
    feedback.showInfo(QStringLiteral("Verzióváltás kész"));
    feedback.position(0);
    feedback.showStatus(QString());
}
