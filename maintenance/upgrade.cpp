#include "maintenance/upgrade.h"

#include "maintenance/maintsession.h"
#include "maintenance/paradoxchange.h"
#include "maintenance/paradoximport.h"

#include "catalogue/data/database.h"
#include "catalogue/data/dberror.h"
#include "catalogue/data/schema.h"
#include "common/errors.h"

#include "catalogue/data/hungarian.h"
#include "catalogue/data/sqlite.h"
#include "maintenance/tablerebuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sqlite3.h>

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
    schema::createMissingIndexes(db.handle());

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

// The folder's store as it is, held against other writers from the first
// look until the upgraded store has replaced it.
class CurrentStore
{
public:
    explicit CurrentStore(const QString& file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK) {
            const QString why = sqlite::errorText(db_, sqlite3_errcode(db_));
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError(QStringLiteral("Az adatbázis nem nyitható meg: %1\n%2")
                              .arg(QDir::toNativeSeparators(file), why));
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 2000);
        hungarian::registerOn(db_);
    }
    ~CurrentStore()
    {
        if (db_)
            sqlite3_close_v2(db_);
    }
    CurrentStore(const CurrentStore&) = delete;
    CurrentStore& operator=(const CurrentStore&) = delete;

    sqlite3* handle() const { return db_; }

    // Keeps other writers out (a hot journal of a killed program is rolled back here).
    void hold()
    {
        sqlite::exec(db_, QStringLiteral("BEGIN IMMEDIATE; SELECT count(*) FROM sqlite_master;"));
    }

    bool isEmpty() const
    {
        for (const schema::TableDef& t : schema::tables()) {
            if (t.name == QLatin1String("programok")) // the maker's list, fetched again at will
                continue;
            sqlite::Statement exists(
                db_, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1"));
            exists.bind(1, t.name);
            if (!exists.step())
                continue;
            sqlite::Statement rows(
                db_, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(rebuild::quoteId(t.name)));
            if (rows.step())
                return false;
        }
        return true;
    }

    // Everything the upgrade would change is in place: every table and field
    // of the data model, the remarks as text, and every index.
    bool isCurrent() const
    {
        if (!schema::checkStructure(db_).current())
            return false;
        for (const schema::TableDef& t : schema::tables()) {
            for (const schema::IndexDef& index : t.indexes) {
                sqlite::Statement st(
                    db_, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND "
                                        "lower(name)=lower(?1)"));
                st.bind(1, schema::storeIndexName(t.name, index.name));
                if (!st.step())
                    return false;
            }
        }
        for (const char* table : {"vk", "felvetel"}) {
            sqlite::Statement st(
                db_, QStringLiteral("SELECT type FROM pragma_table_info(?1) WHERE lower(name)=?2"));
            st.bind(1, QLatin1String(table));
            st.bind(2, RemarkField);
            if (st.step() && isMemo(st.value(0).toString()))
                return false;
        }
        return true;
    }

    // A copy of the store file. While the store is held no other program can
    // write it, and a journal left by a killed program has been rolled back
    // by the hold, so the file as it lies is the whole store.
    void copyTo(const QString& file) const
    {
        QFile source(QString::fromUtf8(sqlite3_db_filename(db_, "main")));
        QFile target(file);
        errno = 0;
        bool copied =
            source.open(QIODevice::ReadOnly) &&
            target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        while (copied && !source.atEnd()) {
            const QByteArray block = source.read(1 << 20);
            copied = !block.isEmpty() && target.write(block) == block.size();
        }
        if (copied && target.size() == source.size()) {
            target.close();
            return;
        }
        const QString why =
            WriteFailureText(errno, target.error() != QFileDevice::NoError ? target.errorString()
                                                                           : source.errorString());
        target.close();
        QFile::remove(file);
        throw ZelmoError(
            QStringLiteral("Az adatbázis nem másolható a verzióváltáshoz (betelt a lemez, "
                           "vagy a mappa nem írható): %1\n%2")
                .arg(QDir::toNativeSeparators(file), why));
    }

private:
    sqlite3* db_ = nullptr;
};

// The upgraded store must have the whole structure of the data model before
// the upgrade may say it is done. `tablesOnly`: the tables the upgrade cannot
// make, checked before it starts (the program catalogue it makes itself).
void requireCurrentStructure(sqlite3* db, bool tablesOnly = false)
{
    schema::StructureCheck check = schema::checkStructure(db);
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
QString lacking(sqlite3* db)
{
    try {
        const schema::StructureCheck check = schema::checkStructure(db);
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
    const FolderLock lock(folder, FolderLock::Mode::Exclusive);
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
                    .arg(lacking(current->handle()), e.message()));
        }
        // A store beside old tables that holds nothing was made before the
        // old catalogue was brought over: the old tables come in now.
        import = !old.isEmpty() && current->isEmpty();
        if (!import)
            requireCurrentStructure(current->handle(), true);
        if (!import && current->isCurrent()) {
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
        UseStrictIdentifiers(db.handle());
        // A store nobody uses yet: it is written to disk once, before the
        // rename, and thrown away whole if anything stops on the way.
        db.exec(QStringLiteral("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;"));
        UpgradeStore(db, feedback);
        requireCurrentStructure(db.handle());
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
