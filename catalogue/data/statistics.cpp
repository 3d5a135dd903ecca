#include "catalogue/data/statistics.h"

#include "catalogue/data/database.h"
#include "catalogue/data/sqlite.h"

#include <QHash>
#include <QMap>

#include <sqlite3.h>

#include <algorithm>

namespace catalogue {

namespace {

QString text(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

QHash<int, QString> names(Database& db, const char* table)
{
    QHash<int, QString> map;
    sqlite::Statement st(db.handle(),
                         QStringLiteral("SELECT az, nev FROM %1").arg(QLatin1String(table)));
    while (st.step())
        map.insert(sqlite3_column_int(st.handle(), 0), text(st.handle(), 1));
    return map;
}

// Groups by name the way the lists compare names: without regard to case. A
// key that names nothing counts with the recordings that have no key.
class NameCounter
{
public:
    void add(const QString& name, int count)
    {
        const QString key = name.toCaseFolded();
        auto it = index_.constFind(key);
        if (it == index_.cend()) {
            index_.insert(key, int(list_.size()));
            list_.append({name, count});
        } else {
            list_[*it].count += count;
        }
    }
    QList<CountByName> sorted()
    {
        std::sort(list_.begin(), list_.end(), [](const CountByName& a, const CountByName& b) {
            return a.count != b.count ? a.count > b.count : a.name.localeAwareCompare(b.name) < 0;
        });
        return list_;
    }

private:
    QHash<QString, int> index_;
    QList<CountByName> list_;
};

QList<CountByName> byKey(const QHash<qint64, int>& counts, const QHash<int, QString>& names)
{
    NameCounter counter;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        counter.add(it.key() < 0 ? QString() : names.value(int(it.key())), it.value());
    return counter.sorted();
}

} // namespace

CollectionStatistics CollectStatistics(Database& db)
{
    CollectionStatistics s;
    // The cassettes once: their count, free tape, loans and type names.
    QHash<int, QString> typeOf;
    {
        sqlite::Statement st(db.handle(),
                             QStringLiteral("SELECT vk, szabad, kolcsonadva = 'I' COLLATE BINARY, "
                                            "coalesce(tipus_nev, '') FROM vk"));
        while (st.step()) {
            sqlite3_stmt* h = st.handle();
            ++s.cassettes;
            const int free = sqlite3_column_int(h, 1);
            if (free > 0)
                s.minutesFree += free;
            s.lent += sqlite3_column_int(h, 2);
            typeOf.insert(sqlite3_column_int(h, 0), text(h, 3));
        }
    }
    // The recordings once, counted in memory: a GROUP BY per chart would read
    // and sort the whole table four times.
    QHash<qint64, int> genres;
    QHash<qint64, int> qualities;
    QHash<int, int> perCassette;
    QMap<int, int> years;
    {
        sqlite::Statement st(
            db.handle(),
            QStringLiteral("SELECT vk, mufaj, minoseg, hossz, substr(datum, 1, 4) FROM felvetel"));
        while (st.step()) {
            sqlite3_stmt* h = st.handle();
            ++s.recordings;
            s.minutesRecorded += sqlite3_column_int64(h, 3);
            ++perCassette[sqlite3_column_int(h, 0)];
            ++genres[sqlite3_column_type(h, 1) == SQLITE_NULL ? -1 : sqlite3_column_int64(h, 1)];
            ++qualities[sqlite3_column_type(h, 2) == SQLITE_NULL ? -1 : sqlite3_column_int64(h, 2)];
            if (sqlite3_column_type(h, 4) != SQLITE_NULL)
                ++years[sqlite3_column_int(h, 4)];
        }
    }
    s.byGenre = byKey(genres, names(db, "mufaj"));
    s.byQuality = byKey(qualities, names(db, "minoseg"));
    NameCounter types;
    for (auto it = perCassette.cbegin(); it != perCassette.cend(); ++it) {
        // Recordings of a cassette that does not exist have no type to count under.
        const auto type = typeOf.constFind(it.key());
        if (type != typeOf.cend())
            types.add(*type, it.value());
    }
    s.byType = types.sorted();
    for (auto it = years.cbegin(); it != years.cend(); ++it)
        if (it.key() > 0)
            s.byYear.append({it.key(), it.value()});
    return s;
}

} // namespace catalogue
