/*
 * Carries out the cassette rules on the cassette table, the recording table and the recordings'
 * traits table. These rules number new cassettes and tracks, find or add master-data names, total
 * lengths and tape, keep a cassette's free tape right, and delete cassettes and recordings. Every
 * rule that reads a cassette's rows and then writes them calls LockCassette first. UpdateFreeTape
 * and FinishRecordingChange write inside the caller's transaction. DeleteCassette and
 * DeleteRecording open their own Transaction and reach tx.commit() only after every step, so a
 * throw on the way skips the commit.
 */
#include "catalogue/data/operations.h"

#include "catalogue/data/columns.h"
#include "catalogue/data/database.h"
#include "catalogue/data/dialect.h"
#include "catalogue/data/loans.h"
#include "catalogue/data/query.h"
#include "catalogue/data/recordingtraits.h"
#include "catalogue/data/schema.h"
#include "catalogue/data/table.h"

#include <QList>

namespace catalogue {

void LockCassette(Database& db, int cassette)
{
    // Where the store has one writer at a time, the transaction the rule runs
    // in holds the write lock from its first write to its commit; an engine
    // with row locks takes the cassette's row here.
    db.dialect().lockCassette(db.store(), cassette);
}

int NextCassetteNumber(Database& db)
{
    // On an empty table max() gives NULL, and a null value's toInt() is 0, so the result is 1.
    // With cassettes 1, 2 and 7 it is 8: gaps are never filled.
    Query q(db, QStringLiteral("SELECT max(vk) FROM vk"));
    q.open();
    return q.value(0).toInt() + 1;
}

NextTrackInfo NextTrack(Database& db, int cassette)
{
    // The highest track alone is needed, for both its number and where it ends on the counter.
    Query q(db, QStringLiteral("SELECT felvetel, szamlalo_ig FROM felvetel WHERE vk=:pvk "
                               "ORDER BY felvetel DESC LIMIT 1"));
    q.setParam(QStringLiteral("pvk"), cassette);
    q.open();
    NextTrackInfo next;
    // A cassette without recordings keeps the defaults: track 1 starting at 00:00.
    if (q.isEmpty())
        return next;
    next.track = q.value(0).toInt() + 1;
    // An end that is empty or not an ISO time leaves the start at 00:00. Last track 3 ending
    // "01:25" gives track 4 starting at 01:25.
    const QTime end = QTime::fromString(q.value(1).toString(), Qt::ISODate);
    if (end.isValid())
        next.start = end;
    return next;
}

int ClaimCassetteNumber(Database& db, int shown)
{
    Query taken(db, QStringLiteral("SELECT 1 FROM vk WHERE vk=:pvk"));
    taken.setParam(QStringLiteral("pvk"), shown);
    taken.open();
    // && binds tighter than ?:, so the shown number is kept only when it is positive and free.
    // Shown 12, already saved elsewhere, gives max+1.
    return shown > 0 && taken.isEmpty() ? shown : NextCassetteNumber(db);
}

int ClaimTrack(Database& db, int cassette, int shown)
{
    // Locking before the check keeps the check and the caller's insert in the same locked stretch
    // of its transaction.
    LockCassette(db, cassette);
    Query taken(db, QStringLiteral("SELECT 1 FROM felvetel WHERE vk=:pvk AND felvetel=:ptrack"));
    taken.setParam(QStringLiteral("pvk"), cassette);
    taken.setParam(QStringLiteral("ptrack"), shown);
    taken.open();
    return shown > 0 && taken.isEmpty() ? shown : NextTrack(db, cassette).track;
}

int FindOrAddName(Database& db, const QString& table, const QString& name)
{
    const QString t = schema::normaliseTableName(table);
    // The table name is put into the SQL text itself, so only the four master tables are let
    // through, and anything else throws before any SQL is built.
    if (!schema::findTable(t) || !QStringList{"tipus", "mufaj", "minoseg", "szereplo"}.contains(t))
        throw DbError(QStringLiteral("Nem törzsadat tábla: %1").arg(table));
    // Cutting before the lookup lets a long name match the cut form an earlier call stored.
    const QString stored = name.left(25);
    // Both sides are upper-cased and a NULL name counts as empty. Among equal names the lowest key
    // wins.
    Query find(
        db, QStringLiteral(
                "SELECT az FROM %1 WHERE upper(coalesce(nev,''))=upper(:nev) ORDER BY az LIMIT 1")
                .arg(t));
    find.setParam(QStringLiteral("nev"), stored);
    find.open();
    if (!find.isEmpty())
        return find.value(0).toInt();
    Query add(db, QStringLiteral("INSERT INTO %1 (nev) VALUES (:nev)").arg(t));
    add.setParam(QStringLiteral("nev"), stored);
    add.execSql();
    // The key of the row just inserted.
    return int(db.store().lastInsertKey());
}

int RecordingLengthSum(Database& db, int cassette)
{
    // With GROUP BY, a cassette without recordings gives no row at all, hence the isEmpty() check
    // below.
    Query q(db, QStringLiteral(
                    "SELECT\n  felvetel.vk,\n  SUM(felvetel.hossz) AS osszhossz\nFROM felvetel\n"
                    "WHERE vk=:pvk\nGROUP BY vk;"));
    q.setParam(QStringLiteral("pvk"), cassette);
    q.open();
    return q.isEmpty() ? 0 : q.value(QStringLiteral("osszhossz")).toInt();
}

// The aggregate without GROUP BY always gives one row, and the SUM of no rows is NULL, which
// toInt() turns into 0.
int TapeMinutesSum(Database& db, int cassette)
{
    // A recording without a row of traits is at SP: its tape is its length.
    Query q(db, QStringLiteral("SELECT SUM(%1) FROM felvetel f LEFT JOIN %2 j "
                               "ON j.vk = f.vk AND j.felvetel = f.felvetel WHERE f.vk=:pvk")
                    .arg(TapeMinutesSql(QStringLiteral("f.hossz"), QStringLiteral("j.sebesseg")),
                         tbl::felvetel_jellemzo));
    q.setParam(QStringLiteral("pvk"), cassette);
    q.open();
    return q.isEmpty() ? 0 : q.value(0).toInt();
}

// The original exception is rethrown unchanged after the cancel.
void PostOrCancel(Table& table)
{
    try {
        table.post();
    } catch (...) {
        table.cancel();
        throw;
    }
}

void UpdateFreeTape(Database& db, int cassette)
{
    // Only the figure of an existing cassette changes: lists re-read that row alone.
    const Database::RowUpdateScope onlyFreeTape(db, QStringLiteral("vk"),
                                                {QStringLiteral("szabad")});
    LockCassette(db, cassette);
    // IS NOT also treats a NULL szabad as different, so it gets written. Length 180 with 95
    // minutes taken stores 85. An empty length with 95 stores -95. The named parameter psum is
    // bound once and used twice.
    Query q(db, QStringLiteral("UPDATE vk SET szabad = coalesce(hossz, 0) - :psum WHERE vk=:pvk "
                               "AND szabad IS NOT coalesce(hossz, 0) - :psum"));
    q.setParam(QStringLiteral("psum"), TapeMinutesSum(db, cassette));
    q.setParam(QStringLiteral("pvk"), cassette);
    q.execSql();
}

void FinishRecordingChange(Database& db, int cassette)
{
    // Lock first, so the cassette cannot vanish between this check and the free-tape write.
    LockCassette(db, cassette);
    Query exists(db, QStringLiteral("SELECT 1 FROM vk WHERE vk=:pvk"));
    exists.setParam(QStringLiteral("pvk"), cassette);
    exists.open();
    // The number is shown as five digits, zero-padded: 42 prints as 00042.
    if (exists.isEmpty())
        throw DbError(QStringLiteral("A felvétel kazettája (%1) már nem létezik: "
                                     "talán egy másik ablakban törölték.")
                          .arg(cassette, 5, 10, QLatin1Char('0')));
    UpdateFreeTape(db, cassette);
}

void DeleteCassette(Database& db, int cassette)
{
    // Order: the traits, then the recordings, then the cassette row.
    Transaction tx(db);
    LockCassette(db, cassette);
    Query traits(db, QStringLiteral("DELETE FROM %1 WHERE vk=:pvk").arg(tbl::felvetel_jellemzo));
    traits.setParam(QStringLiteral("pvk"), cassette);
    traits.execSql();
    Query recordings(db, QStringLiteral("DELETE FROM felvetel WHERE vk=:pvk"));
    recordings.setParam(QStringLiteral("pvk"), cassette);
    recordings.execSql();
    Query cassetteRow(db, QStringLiteral("DELETE FROM vk WHERE vk=:pvk"));
    cassetteRow.setParam(QStringLiteral("pvk"), cassette);
    // Zero rows deleted means the cassette is already gone, and the throw skips the commit.
    if (cassetteRow.execSql() == 0)
        throw RowGoneError();
    // Its open loan is ended in this same transaction, so the delete and the loan's end commit
    // together.
    EndLoansOfDeletedCassette(db, cassette);
    tx.commit();
}

void DeleteRecording(Database& db, int cassette, int track)
{
    Transaction tx(db);
    LockCassette(db, cassette);
    Query del(db, QStringLiteral("DELETE FROM felvetel WHERE vk=:pvk AND felvetel=:ptrack"));
    del.setParam(QStringLiteral("pvk"), cassette);
    del.setParam(QStringLiteral("ptrack"), track);
    // The recording was already deleted elsewhere: nothing is renumbered.
    if (del.execSql() == 0)
        throw RowGoneError();
    Query delTraits(db, QStringLiteral("DELETE FROM %1 WHERE vk=:pvk AND felvetel=:ptrack")
                            .arg(tbl::felvetel_jellemzo));
    delTraits.setParam(QStringLiteral("pvk"), cassette);
    delTraits.setParam(QStringLiteral("ptrack"), track);
    delTraits.execSql();
    // The remaining track numbers in ascending order. The cursor is closed before the updates
    // start.
    Query tracks(db,
                 QStringLiteral("SELECT felvetel FROM felvetel WHERE vk=:pvk ORDER BY felvetel"));
    tracks.setParam(QStringLiteral("pvk"), cassette);
    tracks.open();
    QList<int> old;
    for (tracks.first(); !tracks.eof(); tracks.next())
        old << tracks.value(0).toInt();
    tracks.close();
    // Going up in track order, each new number is at most the old one and its
    // slot is already free, so no step collides with the key.
    Query renumber(
        db, QStringLiteral("UPDATE felvetel SET felvetel=:pnew WHERE vk=:pvk AND felvetel=:pold"));
    Query renumberTraits(
        db, QStringLiteral("UPDATE %1 SET felvetel=:pnew WHERE vk=:pvk AND felvetel=:pold")
                .arg(tbl::felvetel_jellemzo));
    // After deleting track 3 of 1, 2, 4, 5: 1 and 2 are skipped, 4 becomes 3 and 5 becomes 4.
    for (int i = 0; i < old.size(); ++i) {
        if (old.at(i) == i + 1)
            continue;
        renumber.setParam(QStringLiteral("pvk"), cassette);
        renumber.setParam(QStringLiteral("pnew"), i + 1);
        renumber.setParam(QStringLiteral("pold"), old.at(i));
        // Each step must move exactly one recording. Otherwise the rows changed underneath, and
        // the throw skips the commit.
        if (renumber.execSql() != 1)
            throw RowGoneError();
        // The speed and flags go with their recording.
        renumberTraits.setParam(QStringLiteral("pvk"), cassette);
        renumberTraits.setParam(QStringLiteral("pnew"), i + 1);
        renumberTraits.setParam(QStringLiteral("pold"), old.at(i));
        renumberTraits.execSql();
    }
    // The tape taken shrank, so the free figure is recomputed before the commit.
    UpdateFreeTape(db, cassette);
    tx.commit();
}

} // namespace catalogue
