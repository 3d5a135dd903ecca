#pragma once

#include "catalogue/data/columns.h"

#include <QAnyStringView>
#include <QList>
#include <QString>
#include <QStringList>

class Query;

// The joined recording row: every recording with its cassette's data beside
// it and the names its keys stand for, and one row for each cassette without
// recordings. The browser, the list reports, the labels and the exports of
// their rows take their columns, titles, formats and joins from here, each
// choosing the columns it needs in the order it shows them.
namespace recordingrow {

// The result names that are not their field's own.
namespace result {
inline constexpr QLatin1StringView felvhossz{"felvhossz"}; // the recording's length
inline constexpr QLatin1StringView mufaj_nev{"mufaj_nev"};
inline constexpr QLatin1StringView tipus_nev{"tipus_nev"}; // the type table's, not the copy
inline constexpr QLatin1StringView minoseg_nev{"minoseg_nev"};
} // namespace result

struct Column
{
    QLatin1StringView name;   // the result's field
    QLatin1StringView table;  // where it is read: the cassettes, the recordings or a name table
    QLatin1StringView field;  // its field there
    const char* label;        // UTF-8: the title the lists and exports print
    QLatin1StringView format; // the display format, empty for the value as it is

    QString source() const; // "table.field"
    // The SELECT's item: the source, named by the result's name where it differs.
    QString selectItem() const;
    QString title() const { return QString::fromUtf8(label); }
};

// A table joined to the row: its `key` equals `from`.`reference`. Each join's
// `from` is the cassette table or a join before it.
struct Join
{
    QLatin1StringView table;
    QLatin1StringView key;
    QLatin1StringView from;
    QLatin1StringView reference;
    // The name the table goes by where its own is already taken (the
    // browser's orders join the name tables by their own names).
    QLatin1StringView alias;

    // "LEFT JOIN table[ AS alias] ON name.key=from.reference", `name` the
    // alias where asked for and the join has one.
    QString sql(bool aliased = false) const;
};

// The table every row starts from.
inline constexpr QLatin1StringView BaseTable = tbl::vk;

// Every column, in the browser's order.
const QList<Column>& Columns();
// Every column's name, in that order.
QStringList ColumnNames();
// The column of a result name; nullptr for none.
const Column* FindColumn(QAnyStringView name);
// The same, where the name is the program's own: a name that is none throws.
const Column& ColumnNamed(QAnyStringView name);

// The joins in order: the recordings, then the type, genre and quality names.
const QList<Join>& Joins();
// The join of a table; nullptr for the base table or a table not joined.
const Join* JoinOf(QAnyStringView table);
// The column hangs on the cassette alone: it has a value in a cassette
// without recordings.
bool OfCassette(const Column& column);

// "a, b AS c, …": the SELECT's items of the named columns.
QString SelectList(const QStringList& names);
// "FROM vk" and the joins the named columns need, each on a line of its own
// indented by two blanks. Without a recording's column, one row per cassette.
QStringList FromLines(const QStringList& names);
// A whole SELECT of the named columns over their joins, its lines joined by
// a line feed, in the order given (an ORDER BY's list without the words).
QString SelectSql(const QStringList& names, const QString& order);

// Puts each named column's title (or the name itself, where a list prints the
// field names) and format on the query, and its fields in this order.
enum class Titles
{
    Labels,
    Names
};
void SetLooks(Query& query, const QStringList& names, Titles titles = Titles::Labels);

} // namespace recordingrow
