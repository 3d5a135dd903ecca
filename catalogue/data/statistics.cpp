#include "catalogue/data/statistics.h"

#include "catalogue/data/database.h"
#include "catalogue/data/sqlite.h"

#include <sqlite3.h>

namespace catalogue {

namespace {

QList<CountByName> countsByName(Database& db, const QString& sql)
{
    QList<CountByName> list;
    sqlite::Statement st(db.handle(), sql);
    while (st.step()) {
        sqlite3_stmt* h = st.handle();
        list.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(h, 0)),
                                       sqlite3_column_bytes(h, 0)),
                     sqlite3_column_int(h, 1)});
    }
    return list;
}

} // namespace

CollectionStatistics CollectStatistics(Database& db)
{
    CollectionStatistics s;
    {
        sqlite::Statement st(
            db.handle(),
            QStringLiteral("SELECT (SELECT count(*) FROM vk), "
                           "(SELECT count(*) FROM felvetel), "
                           "(SELECT coalesce(sum(hossz), 0) FROM felvetel), "
                           "(SELECT coalesce(sum(szabad), 0) FROM vk WHERE szabad > 0), "
                           "(SELECT count(*) FROM vk WHERE kolcsonadva = 'I' COLLATE BINARY)"));
        st.step();
        sqlite3_stmt* h = st.handle();
        s.cassettes = sqlite3_column_int(h, 0);
        s.recordings = sqlite3_column_int(h, 1);
        s.minutesRecorded = sqlite3_column_int64(h, 2);
        s.minutesFree = sqlite3_column_int64(h, 3);
        s.lent = sqlite3_column_int(h, 4);
    }
    // Counting by key first and naming afterwards keeps the join to the few
    // groups instead of every recording.
    const auto byKey = [&](const char* master, const char* field) {
        return countsByName(
            db, QStringLiteral("SELECT coalesce(m.nev, ''), sum(c.n) FROM "
                               "(SELECT %2 AS k, count(*) AS n FROM felvetel GROUP BY %2) c "
                               "LEFT JOIN %1 m ON m.az = c.k "
                               "GROUP BY coalesce(m.nev, '') ORDER BY 2 DESC, 1")
                    .arg(QLatin1String(master), QLatin1String(field)));
    };
    s.byGenre = byKey("mufaj", "mufaj");
    s.byQuality = byKey("minoseg", "minoseg");
    s.byType = countsByName(
        db, QStringLiteral("SELECT coalesce(vk.tipus_nev, ''), sum(c.n) FROM "
                           "(SELECT vk AS k, count(*) AS n FROM felvetel GROUP BY vk) c "
                           "JOIN vk ON vk.vk = c.k "
                           "GROUP BY coalesce(vk.tipus_nev, '') ORDER BY 2 DESC, 1"));
    sqlite::Statement years(
        db.handle(), QStringLiteral("SELECT CAST(substr(datum, 1, 4) AS INTEGER) AS y, count(*) "
                                    "FROM felvetel WHERE datum IS NOT NULL GROUP BY y ORDER BY y"));
    while (years.step())
        s.byYear.append(
            {sqlite3_column_int(years.handle(), 0), sqlite3_column_int(years.handle(), 1)});
    return s;
}

} // namespace catalogue
