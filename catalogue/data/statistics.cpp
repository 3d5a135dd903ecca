#include "catalogue/data/statistics.h"

#include "catalogue/data/columns.h"
#include "catalogue/data/database.h"
#include "catalogue/data/recordingtraits.h"

#include <QHash>
#include <QMap>

#include <algorithm>

namespace catalogue {

namespace {

QHash<int, QString> names(Database& db, const char* table)
{
    QHash<int, QString> map;
    Statement st(db.store(), QStringLiteral("SELECT az, nev FROM %1").arg(QLatin1String(table)));
    while (st.step())
        map.insert(int(st.int64(0)), st.text(1));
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
        Statement st(db.store(),
                     QStringLiteral("SELECT vk, szabad, kolcsonadva = 'I' COLLATE BINARY, "
                                    "coalesce(tipus_nev, '') FROM vk"));
        while (st.step()) {
            ++s.cassettes;
            const int free = int(st.int64(1));
            if (free > 0)
                s.minutesFree += free;
            s.lent += int(st.int64(2));
            typeOf.insert(int(st.int64(0)), st.text(3));
        }
    }
    // The recordings once, counted in memory: a GROUP BY per chart would read
    // and sort the whole table four times.
    QHash<qint64, int> genres;
    QHash<qint64, int> qualities;
    QHash<int, int> perCassette;
    QMap<int, int> years;
    {
        Statement st(
            db.store(),
            QStringLiteral("SELECT vk, mufaj, minoseg, hossz, substr(datum, 1, 4) FROM felvetel"));
        while (st.step()) {
            ++s.recordings;
            s.minutesRecorded += st.int64(3);
            ++perCassette[int(st.int64(0))];
            ++genres[st.columnKind(1) == CellKind::Null ? -1 : st.int64(1)];
            ++qualities[st.columnKind(2) == CellKind::Null ? -1 : st.int64(2)];
            if (st.columnKind(4) != CellKind::Null)
                ++years[int(st.int64(4))];
        }
    }
    {
        // Recordings at LP or EP take less tape than their length.
        Statement st(db.store(),
                     QStringLiteral("SELECT coalesce(SUM(coalesce(f.hossz, 0) - %1), 0) FROM %2 j "
                                    "JOIN felvetel f ON f.vk = j.vk AND f.felvetel = j.felvetel "
                                    "WHERE j.sebesseg <> 'SP'")
                         .arg(TapeMinutesSql(QStringLiteral("coalesce(f.hossz, 0)"),
                                             QStringLiteral("j.sebesseg")),
                              tbl::felvetel_jellemzo));
        if (st.step())
            s.minutesRecorded -= st.int64(0);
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
