/*
 * Runs a list of SQL pieces on the catalogue, one after another, each of which may hold several
 * statements prepared in turn. While a Runner lives, it installs a statement guard that judges
 * each action the engine reports. The guard refuses writable_schema, setting schema_version, and
 * ATTACH or VACUUM INTO to an unnamed file or to a file in the data folder. It records catalogue
 * tables that a statement drops or alters; the user must confirm those, and the store is copied
 * into Archiv before the statement runs. RunSqlSeries stops at the first failure, refusal or stop
 * request, and returns counts, notes and an error text that tells what of the series stays.
 */
#include "catalogue/export/sqlseries.h"

#include "catalogue/data/database.h"
#include "catalogue/data/schema.h"
#include "catalogue/data/store.h"
#include "common/errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace {

// What the engine told the authorizer while a statement was prepared.
struct Findings
{
    // True only while prepareNext runs, so drops and alters reported later, while stepping or
    // while the archive copy is made, are not counted against the statement.
    bool preparing = false;
    // Catalogue tables the prepared statement drops; if this or altered is non-empty, the
    // statement needs the user's confirmation.
    QStringList dropped;
    QStringList altered;
    // Filled when judge denies an action; when prepare or step then throws, this text is shown
    // instead of the engine's own description.
    QString refused; // why the statement may not run
    // Absolute paths written by ATTACH or VACUUM INTO, each listed once; they become notes after
    // the statement has run.
    QStringList files;
};

// A table counts only in the main schema (no schema name, or "main" in any case) and only if
// schema::findTable knows it, so dropping temp.x is not recorded.
bool isCatalogueTable(const QString& name, const QString& schemaName)
{
    const bool main =
        schemaName.isEmpty() || schemaName.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0;
    return main && !name.isEmpty() && schema::findTable(name) != nullptr;
}

// A file directly in the data folder: the store, its journal, the lock.
bool inDataFolder(const QString& file, const QString& folder)
{
    // Canonical paths resolve ".." and links. An existing file is judged by its real location, a
    // new one by the folder it would be created in; a data folder that cannot be resolved matches
    // nothing.
    const QFileInfo fi(file);
    const QString store = QDir(folder).canonicalPath();
    if (store.isEmpty())
        return false;
    if (fi.exists() && QFileInfo(fi.canonicalFilePath()).absolutePath() == store)
        return true;
    return fi.absoluteDir().canonicalPath() == store;
}

// Returns the verdict for one reported action; a Deny also leaves its reason in f.refused, which
// the caller reports when preparing or stepping fails.
Verdict judge(Findings& f, const QString& folder, const StatementAction& action)
{
    using Kind = StatementAction::Kind;
    switch (action.kind) {
    case Kind::Pragma: {
        const QString name = action.object.toLower();
        if (name == QLatin1String("writable_schema")) {
            f.refused = QStringLiteral(
                "A PRAGMA writable_schema az SQL ablakban nem használható: a katalógus "
                "szerkezetének közvetlen írása az adatbázist használhatatlanná teheti.");
            return Verdict::Deny;
        }
        // A schema_version action with a non-null detail is refused; with a null detail it passes.
        if (name == QLatin1String("schema_version") && !action.detail.isNull()) {
            f.refused =
                QStringLiteral("A PRAGMA schema_version az SQL ablakban nem állítható: a szerkezet "
                               "verziószámának átírása az adatbázist használhatatlanná teheti.");
            return Verdict::Deny;
        }
        return Verdict::Allow;
    }
    case Kind::DropTable:
        // Recorded only while preparing, so a drop that happens while the statement runs is not
        // asked about again.
        if (f.preparing && isCatalogueTable(action.object, action.schema))
            f.dropped << action.object;
        return Verdict::Allow;
    case Kind::AlterTable:
        if (f.preparing && isCatalogueTable(action.object, action.schema))
            f.altered << action.object;
        return Verdict::Allow;
    case Kind::Attach: {
        // ATTACH and VACUUM INTO both name their file here, when it is written as text.
        if (action.object.isNull()) {
            f.refused = QStringLiteral(
                "Az ATTACH és a VACUUM INTO fájlnevét egyszerű szövegként ('…') adja meg, "
                "hogy a program megmondhassa, hová írt.");
            return Verdict::Deny;
        }
        const QString& file = action.object;
        // An empty name or ":memory:" creates no named file on disk, so it passes without a note.
        if (file.isEmpty() || file == QLatin1String(":memory:"))
            return Verdict::Allow;
        if (inDataFolder(file, folder)) {
            f.refused = QStringLiteral("Az adatbázis mappájába (%1) az SQL ablak nem ír "
                                       "fájlt: válasszon másik mappát.")
                            .arg(QDir::toNativeSeparators(folder));
            return Verdict::Deny;
        }
        // VACUUM INTO names its file only while it runs.
        const QString absolute = QFileInfo(file).absoluteFilePath();
        if (!f.files.contains(absolute))
            f.files << absolute;
        return Verdict::Allow;
    }
    // Every other kind of action passes.
    default:
        return Verdict::Allow;
    }
}

// The statement's first word in upper case, comments and white space skipped.
QString firstWord(const QString& sql)
{
    static const QRegularExpression word(
        QStringLiteral(R"(^(?:\s+|--[^\n]*(?:\n|$)|/\*.*?(?:\*/|$))*([A-Za-z]+))"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = word.match(sql);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// Why one statement stopped; the statement's own failure, in words.
struct Failure
{
    QString reason;
    // Set when the engine reports an interrupt; RunSqlSeries counts it as a stop only if a stop
    // was also requested.
    bool interrupted = false;
};

class Runner
{
public:
    // The guard lambda captures this, which is why copying is deleted; findings_ and folder_ are
    // filled through it.
    Runner(Database& db, const SqlSeriesOptions& options, SqlSeriesResult& result)
        : db_(db), options_(options), result_(result)
    {
        db_.setStatementGuard(
            [this](const StatementAction& action) { return judge(findings_, folder_, action); });
    }
    // Removes the guard even when an exception leaves RunSqlSeries's try block.
    ~Runner() { db_.setStatementGuard(nullptr); }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Runs one piece of the series: its failure, if any; `declined` when the
    // user said no to a statement that drops or alters a catalogue table.
    std::optional<Failure> run(int number, const QString& statement, bool& declined)
    {
        Store& store = db_.store();
        // Offsets are byte positions in the UTF-8 text; prepareNext reports in tail where the next
        // statement begins.
        const QByteArray text = statement.toUtf8();
        int start = 0;
        const int end = int(text.size());
        while (start < end) {
            findings_ = Findings{};
            findings_.preparing = true;
            // Starts at end, so a call that leaves tail unset ends the loop.
            int tail = end;
            Statement st;
            try {
                st = store.prepareNext(text, start, &tail);
            } catch (const DbError& e) {
                findings_.preparing = false;
                // A denied action makes preparing fail; the guard's reason is more exact than the
                // engine's text.
                if (!findings_.refused.isEmpty())
                    return Failure{findings_.refused};
                return Failure{store.describeTypedFailure(e)};
            }
            findings_.preparing = false;
            // A statement that ends nowhere would run the same text again.
            start = tail > start ? tail : end;
            // A piece that yields no statement is skipped without being counted.
            if (st.isNull())
                continue;
            // Asked before any row is touched; the copy is made only after a yes.
            if (!findings_.dropped.isEmpty() || !findings_.altered.isEmpty()) {
                SqlStatementRisk risk;
                risk.number = number;
                risk.statement = statement;
                QStringList what;
                for (const QString& t : std::as_const(findings_.dropped)) {
                    risk.tables << t;
                    what << QStringLiteral("törli a(z) %1 táblát").arg(t);
                }
                for (const QString& t : std::as_const(findings_.altered)) {
                    risk.tables << t;
                    what << QStringLiteral("átalakítja a(z) %1 tábla szerkezetét").arg(t);
                }
                risk.what = what.join(QStringLiteral(", "));
                // With no confirm callback set, the answer counts as no.
                const bool yes = options_.confirm && options_.confirm(risk);
                // A stop requested while the question was open also declines, and this ends the
                // series without an error.
                if (!yes || stopRequested()) {
                    declined = true;
                    return std::nullopt;
                }
                // The copy is the program's own doing, not the statement's:
                // what the guard hears meanwhile is not the statement's finding.
                const Findings kept = findings_;
                try {
                    const QString copy = CopyStoreToArchive(db_);
                    // Restores the statement's findings, which anything the copy reported to the
                    // guard would otherwise have replaced.
                    findings_ = kept;
                    result_.copies << copy;
                    result_.notes << QStringLiteral(
                                         "Másolat a katalógusról a(z) %1. utasítás előtti "
                                         "állapotban: %2")
                                         .arg(number)
                                         .arg(QDir::toNativeSeparators(copy));
                } catch (const std::exception& e) {
                    // A failed copy stops the statement before it runs, with the copy's message.
                    return Failure{ExceptionMessage(e)};
                }
            }
            const QString word = firstWord(st.sql());
            try {
                // Steps until the statement is done and discards any rows, so a SELECT inside a
                // series runs but shows nothing.
                while (st.step()) {
                }
            } catch (const DbError& e) {
                if (!findings_.refused.isEmpty())
                    return Failure{findings_.refused};
                Failure f{store.describeTypedFailure(e)};
                // Lets the caller tell an interrupt apart from a real error.
                f.interrupted = e.cause() == DbError::Cause::Interrupted;
                return f;
            }
            const QStringList files = findings_.files;
            // Only data-changing statements count as written; WITH counts only when it is not
            // read-only. An UPDATE that touches 3 rows adds 3, and CREATE TABLE adds nothing.
            if (word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") ||
                word == QLatin1String("DELETE") || word == QLatin1String("REPLACE") ||
                (word == QLatin1String("WITH") && !st.isReadOnly())) {
                result_.rowsWritten = true;
                result_.changedRows += st.changes();
            }
            result_.written << files;
            for (const QString& file : files)
                result_.notes << (word == QLatin1String("VACUUM")
                                      ? QStringLiteral("A VACUUM INTO ide írta az adatbázis "
                                                       "másolatát: %1")
                                      : QStringLiteral("Csatolt adatbázis fájl (ide ír, ami a "
                                                       "csatolt adatbázisba kerül): %1"))
                                     .arg(QDir::toNativeSeparators(file));
        }
        return std::nullopt;
    }

    // With no callback set, a stop is never requested.
    bool stopRequested() const { return options_.stopRequested && options_.stopRequested(); }

private:
    Database& db_;
    const SqlSeriesOptions& options_;
    SqlSeriesResult& result_;
    Findings findings_;
    // Declared after db_, so db_ is already bound when this initializer runs.
    QString folder_ = db_.folder();
};

// What stays of the series after statement `number` of `total` failed.
QString whatStays(int number, int total, bool wasInTransaction, bool inTransaction)
{
    QStringList lines;
    // Number 3 of 5 outside a transaction gives "2 stay executed" and "2 did not run". A rollback
    // by the engine replaces the count, and an open transaction marks the earlier statements as
    // not yet committed. Number 1 of 1 with no rollback gives an empty text.
    const int before = number - 1;
    if (wasInTransaction && !inTransaction)
        lines << QStringLiteral("Az adatbázis visszagörgette a nyitott tranzakciót: ami "
                                "benne íródott, nem maradt meg.");
    else if (before > 0 && inTransaction)
        lines << QStringLiteral("Az előtte álló %1 utasítás végrehajtva marad, de a "
                                "tranzakciójuk még nincs lezárva.")
                     .arg(before);
    else if (before > 0)
        lines << QStringLiteral("Az előtte álló %1 utasítás végrehajtva marad.").arg(before);
    if (number < total)
        lines << QStringLiteral("Az utána következő %1 utasítás nem futott.").arg(total - number);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

// Collapses white space and keeps at most 60 characters, cutting at the last space at or before
// index 60. If there is no space, or it falls before 30, the cut is made at exactly 60. For
// example, 100 characters with the last such space at 55 give the first 55 characters plus " …".
QString SqlStatementOpening(const QString& statement)
{
    constexpr int Room = 60;
    const QString simple = statement.simplified();
    if (simple.size() <= Room)
        return simple;
    qsizetype cut = simple.lastIndexOf(QLatin1Char(' '), Room);
    if (cut < Room / 2)
        cut = Room;
    return simple.left(cut) + QStringLiteral(" …");
}

SqlSeriesResult RunSqlSeries(Database& db, const QList<QString>& statements,
                             const SqlSeriesOptions& options)
{
    SqlSeriesResult result;
    try {
        Runner runner(db, options, result);
        const int total = int(statements.size());
        // Each statement that runs raises executed, so number is the statement's position in the
        // list.
        for (const QString& statement : statements) {
            if (runner.stopRequested()) {
                result.stopped = true;
                break;
            }
            const int number = result.executed + 1;
            // Taken before the statement so that a rollback by the engine can be detected
            // afterwards.
            const bool wasInTransaction = db.inTransaction();
            bool declined = false;
            const std::optional<Failure> failure = runner.run(number, statement, declined);
            if (declined) {
                result.stopped = true;
                break;
            }
            if (failure) {
                // An interrupt without a stop request is reported as an ordinary error.
                if (failure->interrupted && runner.stopRequested()) {
                    result.stopped = true;
                    result.transactionRolledBack = wasInTransaction && !db.inTransaction();
                    break;
                }
                result.error = QStringLiteral("A(z) %1. utasítás nem futott le: %2\r\n%3")
                                   .arg(QString::number(number), SqlStatementOpening(statement),
                                        failure->reason);
                const QString stays =
                    whatStays(number, total, wasInTransaction, db.inTransaction());
                if (!stays.isEmpty())
                    result.error += QStringLiteral("\r\n") + stays;
                break;
            }
            // afterEach gets the running count, for example to drive a progress bar.
            ++result.executed;
            if (options.afterEach)
                options.afterEach(result.executed);
        }
    } catch (const DbError& e) {
        result.error = e.message();
    }
    // Called whatever the outcome, as long as the database is still open, because statements
    // before a failure may have changed data.
    if (db.isOpen())
        db.notifyChanges(nullptr);
    return result;
}

// Prepares the text once and discards it; returns the engine's description of the failure, or an
// empty string if it prepares.
QString SqlPrepareFailure(Database& db, const QString& text)
{
    Store& store = db.store();
    try {
        Statement st(store, text);
    } catch (const DbError& e) {
        return store.describeTypedFailure(e);
    }
    return QString();
}

QString CopyStoreToArchive(Database& db)
{
    const QString archive = QDir(db.folder()).filePath(QStringLiteral("Archiv"));
    const auto failed = [](const QString& why) {
        return ZelmoError(
            QStringLiteral("A katalógusról nem készült biztonsági másolat, ezért az utasítás "
                           "nem futott.\r\n%1")
                .arg(why));
    };
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(archive))
        throw failed(QStringLiteral("Az Archiv mappa nem hozható létre: %1")
                         .arg(QDir::toNativeSeparators(archive)));
    // What a killed copy left behind is of no use: only whole copies have their name.
    QDir archiveDir(archive);
    for (const QString& stale :
         archiveDir.entryList({QStringLiteral("zelmo-*.sqlite.part")}, QDir::Files | QDir::Hidden))
        archiveDir.remove(stale);
    // The stamp has one-second resolution; a second copy made within the same second becomes
    // zelmo-<stamp>-2.sqlite, then -3, and so on.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = archive + QStringLiteral("/zelmo-") + stamp + QStringLiteral(".sqlite");
    for (int i = 2; QFileInfo::exists(target); ++i)
        target = archive + QStringLiteral("/zelmo-%1-%2.sqlite").arg(stamp).arg(i);
    // Copied under a name of its own and renamed when whole: a copy cut short
    // by a full disk or a kill never looks like a good one.
    const QString part = target + QStringLiteral(".part");
    // Removes a leftover part file with the same name, which copyTo would otherwise meet.
    QFile::remove(part);
    try {
        db.store().copyTo(part);
    } catch (const DbError& e) {
        QFile::remove(part);
        throw failed(e.message());
    }
    QFile partFile(part);
    // QFile::rename does not replace an existing file, so a name taken in the meantime makes this
    // fail rather than overwrite a copy.
    if (!partFile.rename(target)) {
        const QString reason = partFile.errorString();
        QFile::remove(part);
        throw failed(reason);
    }
    return target;
}
