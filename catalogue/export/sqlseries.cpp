#include "catalogue/export/sqlseries.h"

#include "catalogue/data/database.h"
#include "catalogue/data/schema.h"
#include "catalogue/data/sqlite.h"
#include "common/errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>
#include <optional>
#include <sqlite3.h>

namespace {

// What the engine told the authorizer while a statement was prepared.
struct Findings
{
    bool preparing = false;
    QStringList dropped;
    QStringList altered;
    QString refused; // why the statement may not run
    QStringList files;
};

bool isCatalogueTable(const char* name, const char* schemaName)
{
    const bool main = !schemaName || qstricmp(schemaName, "main") == 0;
    return main && name && schema::findTable(QString::fromUtf8(name)) != nullptr;
}

// A file directly in the data folder: the store, its journal, the lock.
bool inDataFolder(const QString& file, const QString& folder)
{
    const QFileInfo fi(file);
    const QString store = QDir(folder).canonicalPath();
    if (store.isEmpty())
        return false;
    if (fi.exists() && QFileInfo(fi.canonicalFilePath()).absolutePath() == store)
        return true;
    return fi.absoluteDir().canonicalPath() == store;
}

int judge(Findings& f, const QString& folder, int action, const char* a1, const char* a2,
          const char* schemaName)
{
    switch (action) {
    case SQLITE_PRAGMA: {
        const QByteArray name = QByteArray(a1 ? a1 : "").toLower();
        if (name == "writable_schema") {
            f.refused = QStringLiteral(
                "A PRAGMA writable_schema az SQL ablakban nem használható: a katalógus "
                "szerkezetének közvetlen írása az adatbázist használhatatlanná teheti.");
            return SQLITE_DENY;
        }
        if (name == "schema_version" && a2) {
            f.refused =
                QStringLiteral("A PRAGMA schema_version az SQL ablakban nem állítható: a szerkezet "
                               "verziószámának átírása az adatbázist használhatatlanná teheti.");
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    }
    case SQLITE_DROP_TABLE:
        if (f.preparing && isCatalogueTable(a1, schemaName))
            f.dropped << QString::fromUtf8(a1);
        return SQLITE_OK;
    case SQLITE_ALTER_TABLE:
        // The first name is the schema's, the second the table's.
        if (f.preparing && isCatalogueTable(a2, a1))
            f.altered << QString::fromUtf8(a2);
        return SQLITE_OK;
    case SQLITE_ATTACH: {
        // ATTACH and VACUUM INTO both name their file here, when it is written as text.
        if (!a1) {
            f.refused = QStringLiteral(
                "Az ATTACH és a VACUUM INTO fájlnevét egyszerű szövegként ('…') adja meg, "
                "hogy a program megmondhassa, hová írt.");
            return SQLITE_DENY;
        }
        const QString file = QString::fromUtf8(a1);
        if (file.isEmpty() || file == QLatin1String(":memory:"))
            return SQLITE_OK;
        if (inDataFolder(file, folder)) {
            f.refused = QStringLiteral("Az adatbázis mappájába (%1) az SQL ablak nem ír "
                                       "fájlt: válasszon másik mappát.")
                            .arg(QDir::toNativeSeparators(folder));
            return SQLITE_DENY;
        }
        // VACUUM INTO names its file only while it runs.
        const QString absolute = QFileInfo(file).absoluteFilePath();
        if (!f.files.contains(absolute))
            f.files << absolute;
        return SQLITE_OK;
    }
    default:
        return SQLITE_OK;
    }
}

// The statement's first word in upper case, comments and white space skipped.
QString firstWord(const char* sql)
{
    static const QRegularExpression word(
        QStringLiteral(R"(^(?:\s+|--[^\n]*(?:\n|$)|/\*.*?(?:\*/|$))*([A-Za-z]+))"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = word.match(QString::fromUtf8(sql ? sql : ""));
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

struct StatementDeleter
{
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

int extendedCode(sqlite3* h, int rc)
{
    return (sqlite3_extended_errcode(h) & 0xff) == (rc & 0xff) ? sqlite3_extended_errcode(h) : rc;
}

// Why one statement stopped; the statement's own failure, in words.
struct Failure
{
    QString reason;
    bool interrupted = false;
};

class Runner
{
public:
    Runner(Database& db, const SqlSeriesOptions& options, SqlSeriesResult& result)
        : db_(db), options_(options), result_(result)
    {
        db_.setStatementGuard(
            [this](int action, const char* a1, const char* a2, const char* schemaName) {
                return judge(findings_, folder_, action, a1, a2, schemaName);
            });
    }
    ~Runner() { db_.setStatementGuard({}); }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Runs one piece of the series: its failure, if any; `declined` when the
    // user said no to a statement that drops or alters a catalogue table.
    std::optional<Failure> run(int number, const QString& statement, bool& declined)
    {
        sqlite3* h = db_.handle();
        const QByteArray text = statement.toUtf8();
        const char* start = text.constData();
        const char* end = start + text.size();
        while (start < end) {
            findings_ = Findings{};
            findings_.preparing = true;
            sqlite3_stmt* raw = nullptr;
            const char* tail = nullptr;
            const int rc = sqlite3_prepare_v2(h, start, int(end - start), &raw, &tail);
            findings_.preparing = false;
            StatementPtr st(raw);
            if (rc != SQLITE_OK) {
                if (!findings_.refused.isEmpty())
                    return Failure{findings_.refused};
                return Failure{
                    DescribeSqlFailure(extendedCode(h, rc), QString::fromUtf8(sqlite3_errmsg(h)))};
            }
            // A statement that ends nowhere would run the same text again.
            start = tail && tail > start ? tail : end;
            if (!st)
                continue;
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
                const bool yes = options_.confirm && options_.confirm(risk);
                if (!yes || stopRequested()) {
                    declined = true;
                    return std::nullopt;
                }
                try {
                    const QString copy = CopyStoreToArchive(db_);
                    result_.copies << copy;
                    result_.notes << QStringLiteral(
                                         "Másolat a katalógusról a(z) %1. utasítás előtti "
                                         "állapotban: %2")
                                         .arg(number)
                                         .arg(QDir::toNativeSeparators(copy));
                } catch (const std::exception& e) {
                    return Failure{ExceptionMessage(e)};
                }
            }
            const QString word = firstWord(sqlite3_sql(st.get()));
            int step = SQLITE_ROW;
            while ((step = sqlite3_step(st.get())) == SQLITE_ROW) {
            }
            const QStringList files = findings_.files;
            if (step != SQLITE_DONE) {
                if (!findings_.refused.isEmpty())
                    return Failure{findings_.refused};
                const int code = extendedCode(h, step);
                Failure f{DescribeSqlFailure(code, QString::fromUtf8(sqlite3_errmsg(h)))};
                f.interrupted = (code & 0xff) == SQLITE_INTERRUPT;
                return f;
            }
            if (word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") ||
                word == QLatin1String("DELETE") || word == QLatin1String("REPLACE") ||
                (word == QLatin1String("WITH") && !sqlite3_stmt_readonly(st.get()))) {
                result_.rowsWritten = true;
                result_.changedRows += sqlite3_changes64(h);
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

    bool stopRequested() const { return options_.stopRequested && options_.stopRequested(); }

private:
    Database& db_;
    const SqlSeriesOptions& options_;
    SqlSeriesResult& result_;
    Findings findings_;
    QString folder_ = db_.folder();
};

// What stays of the series after statement `number` of `total` failed.
QString whatStays(int number, int total, bool wasInTransaction, bool inTransaction)
{
    QStringList lines;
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
        for (const QString& statement : statements) {
            if (runner.stopRequested()) {
                result.stopped = true;
                break;
            }
            const int number = result.executed + 1;
            const bool wasInTransaction = db.inTransaction();
            bool declined = false;
            const std::optional<Failure> failure = runner.run(number, statement, declined);
            if (declined) {
                result.stopped = true;
                break;
            }
            if (failure) {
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
            ++result.executed;
            if (options.afterEach)
                options.afterEach(result.executed);
        }
    } catch (const DbError& e) {
        result.error = e.message();
    }
    if (db.isOpen())
        db.notifyChanges(nullptr);
    return result;
}

QString DescribeSqlFailure(int code, const QString& engineText)
{
    const QString raw = engineText.isEmpty() ? QString::fromUtf8(sqlite3_errstr(code)) : engineText;
    const auto said = [&raw](const QString& hungarian) {
        return hungarian + QStringLiteral("\r\nAz adatbázis szövege: ") + raw;
    };
    struct Pattern
    {
        const char* english;
        const char* hungarian; // %1: the name or word the engine gave
    };
    // The engine's own wording, the name it gives caught where there is one.
    static const Pattern patterns[] = {
        {R"re(^no such table: (.+)$)re", "Ismeretlen tábla: %1"},
        {R"re(^no such column: (.+)$)re", "Ismeretlen mező: %1"},
        {R"re(^table (\S+) has no column named (.+)$)re", "A(z) %1 táblának nincs %2 nevű mezője."},
        {R"re(^near "(.*)": syntax error$)re", "Szintaktikai hiba a(z) „%1” szó közelében."},
        {R"re(^incomplete input$)re",
         "Befejezetlen utasítás: hiányzik a vége (például egy záró zárójel vagy idézőjel)."},
        {R"re(^unrecognized token: "?(.*?)"?$)re", "Értelmezhetetlen jel az utasításban: %1"},
        {R"re(^no such function: (.+)$)re", "Ismeretlen függvény: %1"},
        {R"re(^wrong number of arguments to function (.+)\(\)$)re",
         "Hibás a(z) %1 függvény paramétereinek száma."},
        {R"re(^ambiguous column name: (.+)$)re",
         "Nem egyértelmű mezőnév: %1 (adja meg a táblát is)."},
        {R"re(^(?:table|view|index|trigger) (\S+) already exists$)re",
         "Már létezik ilyen nevű elem: %1"},
        {R"re(^no such (?:index|view|trigger|savepoint): (.+)$)re", "Nincs ilyen nevű elem: %1"},
        {R"re(^table (\S+) has (\d+) columns but (\d+) values were supplied$)re",
         "A(z) %1 táblának %2 mezője van, de %3 érték van megadva."},
        {R"re(^(\d+) values for (\d+) columns$)re",
         "A megadott értékek száma (%1) nem egyezik a mezők számával (%2)."},
        {R"re(^table (\S+) may not be modified$)re",
         "A(z) %1 tábla az adatbázis saját szerkezetét írja le, nem módosítható."},
        {R"re(^output file already exists$)re",
         "A célfájl már létezik: a VACUUM INTO nem ír felül fájlt, adjon meg új nevet."},
        {R"re(^cannot (?:commit|rollback) - no transaction is active$)re",
         "Nincs nyitott tranzakció, amelyet le lehetne zárni."},
        {R"re(^cannot start a transaction within a transaction$)re",
         "Már van nyitott tranzakció: előbb zárja le (COMMIT vagy ROLLBACK)."},
        {R"re(^cannot VACUUM from within a transaction$)re",
         "Nyitott tranzakcióban a VACUUM nem futtatható."},
        {R"re(^not authorized$)re", "Az utasítás itt nem engedélyezett."},
        {R"re(^interrupted$)re", "Az utasítás futását leállították."},
        {R"re(^(?:database|table) (\S+) is locked$)re",
         "Az adatbázist egy másik program használja."},
        {R"re(^database (\S+) is already in use$)re", "Már van ilyen nevű csatolt adatbázis: %1"},
        {R"re(^unable to open database: (.+)$)re", "Az adatbázis fájl nem nyitható meg: %1"},
    };
    for (const Pattern& p : patterns) {
        const QRegularExpression re(QString::fromUtf8(p.english),
                                    QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(raw);
        if (!m.hasMatch())
            continue;
        QString text = QString::fromUtf8(p.hungarian);
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            text = text.arg(m.captured(i));
        return said(text);
    }
    // The store's common failures (a duplicate key, a full disk, a locked store...).
    const QString general = sqlite::describeError(code, raw);
    const qsizetype line = general.indexOf(QLatin1Char('\n'));
    if (line > 0 && general.mid(line + 1) == raw)
        return said(general.left(line));
    if ((code & 0xff) == SQLITE_CONSTRAINT)
        return said(QStringLiteral("A módosítás sérti a tábla valamelyik szabályát."));
    return said(QStringLiteral("Az adatbázis nem tudta végrehajtani az utasítást."));
}

QString SqlPrepareFailure(Database& db, const QString& text)
{
    sqlite3* h = db.handle();
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &raw, nullptr);
    StatementPtr st(raw);
    if (rc == SQLITE_OK)
        return QString();
    return DescribeSqlFailure(extendedCode(h, rc), QString::fromUtf8(sqlite3_errmsg(h)));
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
    if (!QDir().mkpath(archive))
        throw failed(QStringLiteral("Az Archiv mappa nem hozható létre: %1")
                         .arg(QDir::toNativeSeparators(archive)));
    // What a killed copy left behind is of no use: only whole copies have their name.
    QDir archiveDir(archive);
    for (const QString& stale :
         archiveDir.entryList({QStringLiteral("zelmo-*.sqlite.part")}, QDir::Files | QDir::Hidden))
        archiveDir.remove(stale);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = archive + QStringLiteral("/zelmo-") + stamp + QStringLiteral(".sqlite");
    for (int i = 2; QFileInfo::exists(target); ++i)
        target = archive + QStringLiteral("/zelmo-%1-%2.sqlite").arg(stamp).arg(i);
    // Copied under a name of its own and renamed when whole: a copy cut short
    // by a full disk or a kill never looks like a good one.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(part).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString why;
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db.handle(), "main");
        if (!backup) {
            rc = sqlite3_errcode(copy);
        } else {
            rc = sqlite3_backup_step(backup, -1);
            const int finish = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finish : rc;
        }
    }
    if (rc != SQLITE_OK)
        why = sqlite::errorText(copy, rc);
    if (sqlite3_close(copy) != SQLITE_OK && why.isEmpty())
        why = sqlite::errorText(copy, SQLITE_IOERR);
    if (!why.isEmpty()) {
        QFile::remove(part);
        throw failed(why);
    }
    QFile partFile(part);
    if (!partFile.rename(target)) {
        const QString reason = partFile.errorString();
        QFile::remove(part);
        throw failed(reason);
    }
    return target;
}
