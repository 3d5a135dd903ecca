/*
 * Builds the SQL of the joined recording row from two static tables. Columns gives each column's
 * result name, source table and field, title and format. Joins gives how each table other than the
 * cassette table hangs on it. SelectSql puts SelectList and FromLines together; FromLines walks
 * each column's table up its joins to the base table and emits the needed joins in Joins() order.
 * SetLooks puts the titles, formats and field order on a Query. Name lookups are exact, and
 * ColumnNamed throws DbError for a name it does not know.
 */
#include "catalogue/data/recordingrow.h"

#include "catalogue/data/dberror.h"
#include "catalogue/data/query.h"

#include <QSet>

namespace recordingrow {

namespace cv = col::vk;
namespace cf = col::felvetel;
namespace cm = col::master;

QString Column::source() const
{
    return table + QLatin1Char('.') + field;
}

QString Column::selectItem() const
{
    // A name equal to its field gives "table.field". A differing one, such as felvhossz read from
    // the recording's length, adds " AS felvhossz".
    return name == field ? source() : source() + QLatin1String(" AS ") + name;
}

QString Join::sql(bool aliased) const
{
    // A join without an alias always uses its own table name, even when aliases are asked for.
    // Asked and given, the tipus join reads "LEFT JOIN <tipus table> AS zt ON zt.<key>=…".
    const bool named = aliased && !alias.isEmpty();
    const QLatin1StringView as = named ? alias : table;
    return QLatin1String("LEFT JOIN ") + table +
           (named ? QLatin1String(" AS ") + alias : QString()) + QLatin1String(" ON ") + as +
           QLatin1Char('.') + key + QLatin1Char('=') + from + QLatin1Char('.') + reference;
}

const QList<Column>& Columns()
{
    // The grid shows the first nine; the names of the types, genres and
    // qualities come from their tables, not from the copy a cassette keeps.
    static const QList<Column> columns{
        {cv::vk, tbl::vk, cv::vk, "kazetta", QLatin1StringView("00000")},
        {cf::felvetel, tbl::felvetel, cf::felvetel, "track", QLatin1StringView("00")},
        {cf::szamlalo_tol, tbl::felvetel, cf::szamlalo_tol, "kezdete", QLatin1StringView("hh:mm")},
        {cf::szamlalo_ig, tbl::felvetel, cf::szamlalo_ig, "vége", QLatin1StringView("hh:mm")},
        {cf::cim, tbl::felvetel, cf::cim, "cím", {}},
        {result::mufaj_nev, tbl::mufaj, cm::nev, "műfaj", {}},
        {result::tipus_nev, tbl::tipus, cm::nev, "típus", {}},
        {result::minoseg_nev, tbl::minoseg, cm::nev, "minőség", {}},
        {cf::rendezte, tbl::felvetel, cf::rendezte, "rendezte", {}},
        {cv::azonosito, tbl::vk, cv::azonosito, "kazetta", {}},
        {result::felvhossz, tbl::felvetel, cf::hossz, "felv.hossza", {}},
        {cf::datum, tbl::felvetel, cf::datum, "dátum", {}},
        {cv::hossz, tbl::vk, cv::hossz, "kaz.hossza", {}},
        {cv::szabad, tbl::vk, cv::szabad, "szabad hely", {}},
        {cf::szereplok, tbl::felvetel, cf::szereplok, "szereplők", {}},
        {cv::tipus, tbl::vk, cv::tipus, "tipus", {}},
        {cf::minoseg, tbl::felvetel, cf::minoseg, "minoseg", {}},
        {cf::mufaj, tbl::felvetel, cf::mufaj, "mufaj", {}},
        {cf::megjegyzes, tbl::felvetel, cf::megjegyzes, "megjegyzes", {}},
    };
    return columns;
}

QStringList ColumnNames()
{
    QStringList names;
    for (const Column& c : Columns())
        names << c.name;
    return names;
}

const Column* FindColumn(QAnyStringView name)
{
    for (const Column& c : Columns())
        if (QAnyStringView::equal(name, c.name))
            return &c;
    return nullptr;
}

const Column& ColumnNamed(QAnyStringView name)
{
    if (const Column* c = FindColumn(name))
        return *c;
    throw DbError(QStringLiteral("A felvételek sorában nincs ilyen mező: %1").arg(name.toString()));
}

const QList<Join>& Joins()
{
    // The genre and quality joins hang on the recordings, so they must come after that join in
    // this list.
    static const QList<Join> joins{
        {tbl::felvetel, cf::vk, tbl::vk, cv::vk, {}},
        {tbl::tipus, cm::az, tbl::vk, cv::tipus, QLatin1StringView("zt")},
        {tbl::mufaj, cm::az, tbl::felvetel, cf::mufaj, QLatin1StringView("zm")},
        {tbl::minoseg, cm::az, tbl::felvetel, cf::minoseg, QLatin1StringView("zq")},
    };
    return joins;
}

const Join* JoinOf(QAnyStringView table)
{
    for (const Join& j : Joins())
        if (QAnyStringView::equal(table, j.table))
            return &j;
    return nullptr;
}

bool OfCassette(const Column& column)
{
    QLatin1StringView table = column.table;
    // A cassette column skips the loop. A tipus column reaches vk through the tipus join. A mufaj
    // column reaches the recordings join and fails, as does a column of a table not joined.
    while (table != BaseTable) {
        const Join* j = JoinOf(table);
        if (!j || j->table == tbl::felvetel)
            return false;
        table = j->from;
    }
    return true;
}

QString SelectList(const QStringList& names)
{
    QStringList items;
    for (const QString& name : names)
        items << ColumnNamed(name).selectItem();
    return items.join(QLatin1String(", "));
}

QStringList FromLines(const QStringList& names)
{
    // A join is needed by a column of its table, and by the joins that hang on it.
    QSet<QString> needed;
    for (const QString& name : names) {
        QLatin1StringView table = ColumnNamed(name).table;
        while (table != BaseTable) {
            const Join* j = JoinOf(table);
            // A table with no join adds nothing and ends the walk.
            if (!j)
                break;
            needed.insert(j->table);
            table = j->from;
        }
    }
    QStringList lines{QLatin1String("FROM ") + BaseTable};
    // Emitted in Joins() order, so every join follows the join it hangs on.
    for (const Join& j : Joins())
        if (needed.contains(j.table))
            lines << QLatin1String("  ") + j.sql();
    return lines;
}

QString SelectSql(const QStringList& names, const QString& order)
{
    QStringList lines{QLatin1String("SELECT ") + SelectList(names)};
    lines << FromLines(names);
    // An empty order gives neither ORDER BY nor the closing semicolon.
    if (!order.isEmpty())
        lines << QLatin1String("ORDER BY ") + order + QLatin1Char(';');
    return lines.join(QLatin1Char('\n'));
}

void SetLooks(Query& query, const QStringList& names, Titles titles)
{
    for (const QString& name : names) {
        const Column& c = ColumnNamed(name);
        // With Titles::Names the field's own name is its title.
        query.setFieldLook(name, titles == Titles::Labels ? c.title() : name, c.format);
    }
    query.setFieldOrder(names);
}

} // namespace recordingrow
