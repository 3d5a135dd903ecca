/*
 * Converts a recording's speed between the enum, its stored name and its factor, and turns a
 * length into the minutes of tape it takes, both in C++ and as an SQL expression that must give
 * the same numbers. The read, write and create functions keep one row per recording in the traits
 * table, keyed by cassette and track. A missing row stands for the default traits: a write of the
 * defaults deletes the row and a read of a missing row returns the defaults. The table must exist,
 * through CreateRecordingTraitsTable, before either is used.
 */
#include "catalogue/data/recordingtraits.h"

#include "catalogue/data/columns.h"
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/store.h"

namespace catalogue {

// SP breaks out of the switch to the shared return of 1, so any value outside the three cases also
// gets factor 1.
int SpeedFactor(Speed speed)
{
    switch (speed) {
    case Speed::LP:
        return 2;
    case Speed::EP:
        return 3;
    case Speed::SP:
        break;
    }
    return 1;
}

// The text written here is what SpeedFromName reads back and what the table's CHECK constraint
// allows.
QString SpeedName(Speed speed)
{
    switch (speed) {
    case Speed::LP:
        return QStringLiteral("LP");
    case Speed::EP:
        return QStringLiteral("EP");
    case Speed::SP:
        break;
    }
    return QStringLiteral("SP");
}

Speed SpeedFromName(const QString& name)
{
    // Trimming and upper-casing make " lp " read as LP; every other text, an empty or null cell
    // included, reads as SP.
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("LP"))
        return Speed::LP;
    if (n == QLatin1String("EP"))
        return Speed::EP;
    return Speed::SP;
}

int TapeMinutes(int length, Speed speed)
{
    // A positive length is rounded up by adding f - 1 before dividing: 91 minutes at LP gives (91
    // + 1) / 2 = 46, and 100 at EP gives (100 + 2) / 3 = 34. A length of 0 gives 0.
    const int f = SpeedFactor(speed);
    // Integer division truncates towards zero, which is already upwards for
    // a (nonsensical) negative length.
    return length > 0 ? (length + f - 1) / f : length / f;
}

// %1 takes the length expression and %2 the speed one. A null speed matches neither WHEN, so it
// falls to ELSE and counts the full length, as SP does in TapeMinutes.
QString TapeMinutesSql(const QString& length, const QString& speed)
{
    // Kept beside TapeMinutes so the two cannot drift apart; the tests hold
    // them against each other.
    return QStringLiteral("(CASE WHEN %2 = 'LP' THEN (CASE WHEN %1 > 0 THEN (%1 + 1) / 2 ELSE %1 / "
                          "2 END) WHEN %2 = 'EP' THEN (CASE WHEN %1 > 0 THEN (%1 + 2) / 3 ELSE %1 "
                          "/ 3 END) ELSE %1 END)")
        .arg(length, speed);
}

RecordingTraits ReadRecordingTraits(Database& db, int cassette, int track)
{
    namespace c = col::felvetel_jellemzo;
    Query q(db, QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6=:pvk AND %7=:ptrack")
                    .arg(c::sebesseg, c::vedett, c::felulirhato, c::megnezve,
                         tbl::felvetel_jellemzo, c::vk, c::felvetel));
    q.setParam(QStringLiteral("pvk"), cassette);
    q.setParam(QStringLiteral("ptrack"), track);
    q.open();
    // The returned struct keeps its defaults when no row matches, which is the same meaning the
    // write gives to a deleted row.
    RecordingTraits t;
    if (q.isEmpty())
        return t;
    t.speed = SpeedFromName(q.value(0).toString());
    // Any nonzero integer counts as a set flag; the write stores only 0 or 1.
    t.isProtected = q.value(1).toInt() != 0;
    t.overwritable = q.value(2).toInt() != 0;
    t.watched = q.value(3).toInt() != 0;
    return t;
}

void WriteRecordingTraits(Database& db, int cassette, int track, const RecordingTraits& traits)
{
    namespace c = col::felvetel_jellemzo;
    // Defaults are stored as no row at all, so the table holds only recordings that differ from SP
    // with no flags set.
    if (traits.isDefault()) {
        Query del(db, QStringLiteral("DELETE FROM %1 WHERE %2=:pvk AND %3=:ptrack")
                          .arg(tbl::felvetel_jellemzo, c::vk, c::felvetel));
        del.setParam(QStringLiteral("pvk"), cassette);
        del.setParam(QStringLiteral("ptrack"), track);
        del.execSql();
        return;
    }
    // An update first, an insert when there was no row: plain SQL every
    // engine knows, inside the caller's transaction.
    Query update(db, QStringLiteral("UPDATE %1 SET %4=:pspeed, %5=:pprot, %6=:pover, %7=:pwatch "
                                    "WHERE %2=:pvk AND %3=:ptrack")
                         .arg(tbl::felvetel_jellemzo, c::vk, c::felvetel, c::sebesseg, c::vedett,
                              c::felulirhato, c::megnezve));
    Query insert(db, QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) "
                                    "VALUES (:pvk, :ptrack, :pspeed, :pprot, :pover, :pwatch)")
                         .arg(tbl::felvetel_jellemzo, c::vk, c::felvetel, c::sebesseg, c::vedett,
                              c::felulirhato, c::megnezve));
    // Both statements get the same six values, so whichever of them runs writes the same row.
    for (Query* q : {&update, &insert}) {
        q->setParam(QStringLiteral("pvk"), cassette);
        q->setParam(QStringLiteral("ptrack"), track);
        q->setParam(QStringLiteral("pspeed"), SpeedName(traits.speed));
        q->setParam(QStringLiteral("pprot"), traits.isProtected ? 1 : 0);
        q->setParam(QStringLiteral("pover"), traits.overwritable ? 1 : 0);
        q->setParam(QStringLiteral("pwatch"), traits.watched ? 1 : 0);
    }
    // The insert runs only when the update reports 0, which happens when no row matched; the
    // primary key keeps the update to at most one row.
    if (update.execSql() == 0)
        insert.execSql();
}

void CreateRecordingTraitsTable(Store& db)
{
    namespace c = col::felvetel_jellemzo;
    // IF NOT EXISTS lets this run on every start, and the column defaults match a default
    // RecordingTraits, so a row added by other means reads the same way.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                           "%2 INTEGER NOT NULL, "
                           "%3 INTEGER NOT NULL, "
                           "%4 CHAR(2) NOT NULL DEFAULT 'SP' CHECK (%4 IN ('SP', 'LP', 'EP')), "
                           "%5 INTEGER NOT NULL DEFAULT 0, "
                           "%6 INTEGER NOT NULL DEFAULT 0, "
                           "%7 INTEGER NOT NULL DEFAULT 0, "
                           "PRIMARY KEY (%2, %3))")
                .arg(tbl::felvetel_jellemzo, c::vk, c::felvetel, c::sebesseg, c::vedett,
                     c::felulirhato, c::megnezve));
}

} // namespace catalogue
