#include "catalogue/data/wherefits.h"

#include "catalogue/data/database.h"
#include "catalogue/data/sqlite.h"
#include "catalogue/data/tapemap.h"

#include <sqlite3.h>

#include <algorithm>

namespace catalogue {

namespace {

int counterColumn(sqlite3_stmt* st, int column)
{
    if (sqlite3_column_type(st, column) == SQLITE_NULL)
        return -1;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return CounterMinutes(text, sqlite3_column_bytes(st, column));
}

} // namespace

WhereFits FindWhereFits(Database& db, int minutes)
{
    WhereFits result;
    if (minutes <= 0)
        return result;
    // Recordings without positions sort first within their cassette (NULL is
    // the smallest value), so the scan knows of them before it looks for gaps.
    sqlite::Statement st(
        db.handle(),
        QStringLiteral("SELECT vk.vk, vk.hossz, vk.szabad, f.szamlalo_tol, f.szamlalo_ig, "
                       "f.felvetel IS NOT NULL "
                       "FROM vk LEFT JOIN felvetel f ON f.vk = vk.vk "
                       "ORDER BY vk.vk, f.szamlalo_tol, f.felvetel"));
    sqlite3_stmt* h = st.handle();

    struct Current
    {
        int cassette = 0;
        int length = 0;
        int free = 0;
        bool freeKnown = false;
        bool unplaced = false;
        int pos = 0; // furthest end so far
        bool found = false;
        GapFit fit;
    } c;
    bool any = false;

    const auto finish = [&] {
        if (!any)
            return;
        if (!c.found && !c.unplaced && c.length - c.pos >= minutes && c.pos < c.length) {
            c.found = true;
            c.fit = {c.cassette, c.pos, c.length - c.pos};
        }
        if (c.found && !c.unplaced)
            result.gaps.append(c.fit);
        else if (c.freeKnown && c.free >= minutes)
            result.byFreeTape.append({c.cassette, c.free});
    };

    while (st.step()) {
        const int cassette = sqlite3_column_int(h, 0);
        if (!any || cassette != c.cassette) {
            finish();
            any = true;
            c = Current();
            c.cassette = cassette;
            c.length = std::max(0, sqlite3_column_int(h, 1));
            c.freeKnown = sqlite3_column_type(h, 2) != SQLITE_NULL;
            c.free = sqlite3_column_int(h, 2);
        }
        if (!sqlite3_column_int(h, 5) || c.unplaced)
            continue;
        const int from = counterColumn(h, 3);
        const int to = counterColumn(h, 4);
        if (from < 0 || to < 0 || to < from) {
            c.unplaced = true;
            continue;
        }
        // Text order of "HH:MM:SS" is counter order for the two-digit hours a
        // tape can have; a gap is judged before the block that ends it.
        const int gapEnd = std::min(from, c.length);
        if (!c.found && gapEnd - c.pos >= minutes) {
            c.found = true;
            c.fit = {c.cassette, c.pos, gapEnd - c.pos};
        }
        c.pos = std::max(c.pos, to);
    }
    finish();
    return result;
}

} // namespace catalogue
