/*
 * Runs a fixed set of SQL checks over the cassette table (vk) and the recording table (felvetel),
 * and repairs two kinds of what they find. Each check appends Finding records with Hungarian text
 * to one shared list. CheckCatalogue calls the checks in a fixed order, so the list is grouped by
 * kind, and within each kind it follows that query's ORDER BY. RepairFindings takes such a list
 * back and works inside one transaction. It makes sure the recording-traits table exists, then
 * looks at each repairable row again before changing it, and it counts only rows whose value
 * really changed.
 */
#include "maintenance/cataloguecheck.h"

#include "catalogue/data/columns.h"
#include "catalogue/data/database.h"
#include "catalogue/data/operations.h"
#include "catalogue/data/query.h"
#include "catalogue/data/recordingtraits.h"
#include "catalogue/data/tapemap.h"

namespace catalogue {

namespace {

// Zero-pads a track number to two digits, e.g. 7 gives "07"; a three-digit number is not cut, so
// 123 stays "123".
QString trackText(int track)
{
    return QStringLiteral("%1").arg(track, 2, 10, QLatin1Char('0'));
}

void duplicateIds(Database& db, QList<Finding>& out)
{
    // The subquery collects every non-null azonosito used by more than one cassette, and the outer
    // query returns each cassette that carries one. Three cassettes sharing an id therefore give
    // three findings, one per cassette, not one per pair.
    Statement st(
        db.store(),
        QStringLiteral("SELECT vk, azonosito FROM vk WHERE azonosito IN (SELECT azonosito FROM vk "
                       "WHERE azonosito IS NOT NULL GROUP BY azonosito HAVING count(*) > 1) "
                       "ORDER BY vk"));
    while (st.step()) {
        const int cassette = int(st.int64(0));
        out.append(
            {FindingKind::DuplicateId, cassette, 0, 0,
             QStringLiteral("A(z) „%1” azonosítót több kazetta is viseli.").arg(st.text(1))});
    }
}

void overlaps(Database& db, QList<Finding>& out)
{
    Statement st(db.store(),
                 QStringLiteral("SELECT vk, felvetel, szamlalo_tol, szamlalo_ig FROM felvetel "
                                "WHERE szamlalo_tol IS NOT NULL AND szamlalo_ig IS NOT NULL "
                                "ORDER BY vk, szamlalo_tol, felvetel"));
    // Each recording is compared with the one reaching furthest before it:
    // one finding per recording that starts inside an earlier one.
    int cassette = -1;
    // The furthest counter end reached so far on the current cassette; -1 means no usable
    // recording yet, so the first usable one can never be flagged.
    int reach = -1;
    int reachTrack = 0;
    while (st.step()) {
        const int vk = int(st.int64(0));
        const int track = int(st.int64(1));
        const QByteArray tol(st.bytes(2), st.size(2));
        const QByteArray ig(st.bytes(3), st.size(3));
        const int from = CounterMinutes(tol.constData(), int(tol.size()));
        const int to = CounterMinutes(ig.constData(), int(ig.size()));
        // Rows arrive sorted by cassette, so a new vk starts a fresh sweep and reach from the
        // previous cassette is dropped.
        if (vk != cassette) {
            cassette = vk;
            reach = -1;
            reachTrack = 0;
        }
        // A counter that does not parse (negative minutes) or an empty or reversed span is
        // skipped, and it does not move reach either.
        if (from < 0 || to <= from)
            continue;
        // Example: track 1 spans 10–40, track 2 spans 30–50 and track 3 spans 45–60. At track 2,
        // reach 40 > 30 gives "01 and 02", and reach moves to 50 under track 2. At track 3, 50 >
        // 45 gives "02 and 03". The test is strict, so a track that starts at 40 right where
        // another ends at 40 is not an overlap.
        if (reach > from) {
            out.append(
                {FindingKind::Overlap, vk, reachTrack, track,
                 QStringLiteral("A(z) %1. és a(z) %2. felvétel számlálóállása átfedi egymást.")
                     .arg(trackText(reachTrack), trackText(track))});
        }
        // A recording lying wholly inside an earlier one does not take over reach, so later
        // overlaps are reported against the longer recording.
        if (to > reach) {
            reach = to;
            reachTrack = track;
        }
    }
}

void orphans(Database& db, QList<Finding>& out)
{
    // Lists every recording whose vk has no cassette row, one finding per recording.
    Statement st(db.store(),
                 QStringLiteral("SELECT f.vk, f.felvetel FROM felvetel f "
                                "WHERE NOT EXISTS (SELECT 1 FROM vk WHERE vk.vk = f.vk) "
                                "ORDER BY f.vk, f.felvetel"));
    while (st.step()) {
        const int track = int(st.int64(1));
        out.append(
            {FindingKind::OrphanRecording, int(st.int64(0)), track, 0,
             QStringLiteral("A(z) %1. felvétel kazettája nem létezik.").arg(trackText(track))});
    }
}

void missingKeys(Database& db, QList<Finding>& out)
{
    struct Check
    {
        FindingKind kind;
        const char* sql;
        const char* text;
    };
    // Every query returns the same three columns (cassette, track or 0, the unknown code), so one
    // loop serves all three checks; the type check selects a constant 0 as its track.
    const Check checks[] = {
        {FindingKind::MissingType,
         "SELECT vk, 0, tipus FROM vk WHERE tipus IS NOT NULL "
         "AND NOT EXISTS (SELECT 1 FROM tipus t WHERE t.az = vk.tipus) ORDER BY vk",
         "A kazetta típusa (%1) nem szerepel a típusok között."},
        {FindingKind::MissingGenre,
         "SELECT vk, felvetel, mufaj FROM felvetel f WHERE mufaj IS NOT NULL "
         "AND NOT EXISTS (SELECT 1 FROM mufaj m WHERE m.az = f.mufaj) ORDER BY vk, felvetel",
         "A(z) %2. felvétel műfaja (%1) nem szerepel a műfajok között."},
        {FindingKind::MissingQuality,
         "SELECT vk, felvetel, minoseg FROM felvetel f WHERE minoseg IS NOT NULL "
         "AND NOT EXISTS (SELECT 1 FROM minoseg m WHERE m.az = f.minoseg) ORDER BY vk, felvetel",
         "A(z) %2. felvétel minősége (%1) nem szerepel a minőségek között."},
    };
    for (const Check& c : checks) {
        Statement st(db.store(), QString::fromUtf8(c.sql));
        while (st.step()) {
            const int track = int(st.int64(1));
            // %1 takes the unknown code, read as an integer; the genre and quality texts still
            // hold %2 after this.
            QString text = QString::fromUtf8(c.text).arg(int(st.int64(2)));
            // Only the recording checks have a track above 0, and only their texts have a %2 to
            // fill; the type text is left with its one argument.
            if (track > 0)
                text = text.arg(trackText(track));
            out.append({c.kind, int(st.int64(0)), track, 0, text});
        }
    }
}

void staleFree(Database& db, QList<Finding>& out)
{
    // The tape each recording takes by its speed; a store the catalogue has
    // not opened since speeds came has every recording at SP.
    const QString tape =
        db.hasTable(tbl::felvetel_jellemzo)
            ? QStringLiteral("SELECT f.vk, SUM(%1) AS osszhossz FROM felvetel f LEFT JOIN %2 j "
                             "ON j.vk = f.vk AND j.felvetel = f.felvetel GROUP BY f.vk")
                  .arg(TapeMinutesSql(QStringLiteral("f.hossz"), QStringLiteral("j.sebesseg")),
                       tbl::felvetel_jellemzo)
            : QStringLiteral("SELECT vk, SUM(hossz) AS osszhossz FROM felvetel GROUP BY vk");
    // IS NOT compares with nulls counted, so a null szabad is reported against any computed
    // number. The coalesce calls count a missing hossz, or a cassette with no recordings, as 0.
    // Example: hossz 180 and two SP recordings of 60 and 90 give 30, so a stored 45 is reported as
    // "45 ... 30".
    Statement st(
        db.store(),
        QStringLiteral("SELECT vk.vk, vk.szabad, coalesce(vk.hossz, 0) - coalesce(s.osszhossz, 0) "
                       "FROM vk LEFT JOIN (%1) s ON s.vk = vk.vk "
                       "WHERE vk.szabad IS NOT coalesce(vk.hossz, 0) - coalesce(s.osszhossz, 0) "
                       "ORDER BY vk.vk")
            .arg(tape));
    while (st.step()) {
        const QString stored = st.columnKind(1) == CellKind::Null
                                   ? QStringLiteral("üres")
                                   : QString::number(int(st.int64(1)));
        out.append({FindingKind::StaleFree, int(st.int64(0)), 0, 0,
                    QStringLiteral("A szabad hely %1 perc, a felvételek alapján %2 perc volna.")
                        .arg(stored)
                        .arg(int(st.int64(2)))});
    }
}

void badFlags(Database& db, QList<Finding>& out)
{
    // COLLATE BINARY makes the test case-sensitive, so 'i' or 'n' counts as bad, and a null flag
    // is reported too.
    Statement st(db.store(),
                 QStringLiteral("SELECT vk, kolcsonadva FROM vk WHERE kolcsonadva IS NULL "
                                "OR kolcsonadva COLLATE BINARY NOT IN ('I', 'N') ORDER BY vk"));
    while (st.step()) {
        const QString flag = st.columnKind(1) == CellKind::Null
                                 ? QStringLiteral("üres")
                                 : QStringLiteral("„%1”").arg(st.text(1));
        out.append({FindingKind::BadLendingFlag, int(st.int64(0)), 0, 0,
                    QStringLiteral("A kölcsönzés jelzője %1, se nem I, se nem N.").arg(flag)});
    }
}

} // namespace

QList<Finding> CheckCatalogue(Database& db)
{
    // The call order below is the grouping by kind that the header promises.
    QList<Finding> out;
    duplicateIds(db, out);
    overlaps(db, out);
    orphans(db, out);
    missingKeys(db, out);
    staleFree(db, out);
    badFlags(db, out);
    return out;
}

int RepairFindings(Database& db, const QList<Finding>& findings)
{
    int changed = 0;
    // All repairs in this call are committed together at the end.
    Transaction tx(db);
    // The free tape is counted by the recordings' speeds, which live in a
    // table an older store lacks until the catalogue's next start.
    CreateRecordingTraitsTable(db.store());
    // The WHERE repeats the bad-flag condition, so a row already mended, or changed since the
    // check, is not touched, and execSql adds 0 for it. A row naming a borrower or a loan date
    // becomes 'I'; any other becomes 'N'.
    Query flag(db, QStringLiteral("UPDATE vk SET kolcsonadva = CASE WHEN coalesce(kinek, '') <> '' "
                                  "OR dat_kolcs IS NOT NULL THEN 'I' ELSE 'N' END "
                                  "WHERE vk = :pvk AND (kolcsonadva IS NULL "
                                  "OR kolcsonadva COLLATE BINARY NOT IN ('I', 'N'))"));
    // This query serves twice: it tells whether the cassette still exists, and it holds szabad
    // before and after the recomputation.
    Query exists(db, QStringLiteral("SELECT szabad FROM vk WHERE vk = :pvk"));
    for (const Finding& f : findings) {
        if (f.kind == FindingKind::StaleFree) {
            exists.setParam(QStringLiteral("pvk"), f.cassette);
            exists.open();
            const bool there = !exists.isEmpty();
            const QVariant before = there ? exists.value(0) : QVariant();
            exists.close();
            // A cassette deleted since the check is skipped and not counted.
            if (!there)
                continue;
            UpdateFreeTape(db, f.cassette);
            exists.open();
            // Counts only a real change. If the same cassette appears twice in findings, the
            // second pass leaves szabad as it is and adds nothing.
            if (exists.value(0) != before)
                ++changed;
            exists.close();
        } else if (f.kind == FindingKind::BadLendingFlag) {
            flag.setParam(QStringLiteral("pvk"), f.cassette);
            changed += flag.execSql();
        }
    }
    tx.commit();
    return changed;
}

} // namespace catalogue
