#include "catalogue/data/wherefits.h"

#include "catalogue/data/columns.h"
#include "catalogue/data/database.h"
#include "catalogue/data/recordingtraits.h"
#include "catalogue/data/tapemap.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <vector>

namespace catalogue {

namespace {

int counterColumn(const Statement& st, int column)
{
    if (st.columnKind(column) == CellKind::Null)
        return -1;
    return CounterMinutes(st.bytes(column), st.size(column));
}

} // namespace

WhereFits FindWhereFits(Database& db, int minutes, bool overwritableIsFree)
{
    WhereFits result;
    if (minutes <= 0)
        return result;
    // The overwritable recordings are few beside the whole table: their keys
    // and tape are read apart, so the scan below stays a straight read.
    QSet<QPair<int, int>> overwritable;
    QHash<int, int> overwritableTape;
    if (overwritableIsFree) {
        Statement ow(db.store(),
                     QStringLiteral("SELECT f.vk, f.felvetel, %1 FROM %2 j JOIN felvetel f "
                                    "ON f.vk = j.vk AND f.felvetel = j.felvetel "
                                    "WHERE j.%3 <> 0")
                         .arg(TapeMinutesSql(QStringLiteral("coalesce(f.hossz, 0)"),
                                             QStringLiteral("j.sebesseg")),
                              tbl::felvetel_jellemzo, col::felvetel_jellemzo::felulirhato));
        while (ow.step()) {
            const int cassette = int(ow.int64(0));
            overwritable.insert({cassette, int(ow.int64(1))});
            overwritableTape[cassette] += int(ow.int64(2));
        }
    }
    // One statement reading both tables straight through: no join and no
    // sort in the store, which would cost an index look-up per recording.
    // The cassettes come in number order (the key is the row id); the
    // recordings are put in counter order here.
    Statement st(db.store(),
                 QStringLiteral("SELECT 0, vk, hossz, szabad, NULL FROM vk "
                                "UNION ALL "
                                "SELECT 1, vk, felvetel, szamlalo_tol, szamlalo_ig FROM felvetel"));

    struct Cassette
    {
        int number;
        int length;
        int free;
        bool freeKnown;
    };
    struct Placed
    {
        int cassette;
        int from; // -1: no usable counter positions
        int to;
    };
    std::vector<Cassette> cassettes;
    std::vector<Placed> recordings;
    cassettes.reserve(16384);
    recordings.reserve(131072);
    while (st.step()) {
        const int cassette = int(st.int64(1));
        if (st.int64(0) == 0) {
            cassettes.push_back({cassette, std::max(0, int(st.int64(2))),
                                 int(st.int64(3)) + overwritableTape.value(cassette),
                                 st.columnKind(3) != CellKind::Null});
            continue;
        }
        if (!overwritable.isEmpty() && overwritable.contains({cassette, int(st.int64(2))}))
            continue;
        int from = counterColumn(st, 3);
        const int to = counterColumn(st, 4);
        if (to < 0 || to < from)
            from = -1;
        recordings.push_back({cassette, from, to});
    }
    const auto byCassette = [](const auto& a, const auto& b) { return a.number < b.number; };
    if (!std::is_sorted(cassettes.begin(), cassettes.end(), byCassette))
        std::sort(cassettes.begin(), cassettes.end(), byCassette);
    // Unplaced recordings (-1) come first within their cassette, so the scan
    // knows of them before it looks for a stretch.
    std::sort(recordings.begin(), recordings.end(), [](const Placed& a, const Placed& b) {
        return a.cassette != b.cassette ? a.cassette < b.cassette : a.from < b.from;
    });

    auto rec = recordings.cbegin();
    for (const Cassette& c : cassettes) {
        while (rec != recordings.cend() && rec->cassette < c.number)
            ++rec; // recordings of a cassette that does not exist
        bool unplaced = false;
        bool found = false;
        GapFit fit;
        int pos = 0; // furthest end so far
        for (; rec != recordings.cend() && rec->cassette == c.number; ++rec) {
            if (rec->from < 0) {
                unplaced = true;
                continue;
            }
            const int gapEnd = std::min(rec->from, c.length);
            if (!found && gapEnd - pos >= minutes) {
                found = true;
                fit = {c.number, pos, gapEnd - pos};
            }
            pos = std::max(pos, rec->to);
        }
        if (!found && pos < c.length && c.length - pos >= minutes) {
            found = true;
            fit = {c.number, pos, c.length - pos};
        }
        if (found && !unplaced)
            result.gaps.append(fit);
        else if (c.freeKnown && c.free >= minutes)
            result.byFreeTape.append({c.number, c.free});
    }
    return result;
}

} // namespace catalogue
