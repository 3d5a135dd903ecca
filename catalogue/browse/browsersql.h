#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
class Dialect;
class WindowedQuery;

// The browser's rows: every recording of every cassette with its cassette's
// data beside it, and one row for each cassette without recordings.

struct BrowserField
{
    const char* name;
    const char* title;
    const char* format;
};

// The result fields in order; the grid shows the first BrowserGridColumns.
const QList<BrowserField>& BrowserFields();
inline constexpr int BrowserGridColumns = 9;

// A filter that is empty narrows nothing.
struct BrowserFilters
{
    QString genre;     // mufaj.nev, whole name
    QString type;      // tipus.nev, whole name
    QString performer; // part of felvetel.szereplok, ignoring case
    QString director;  // part of felvetel.rendezte, ignoring case
};

struct BrowserSql
{
    QString sql;
    QHash<QString, QVariant> params; // names without the colon
};

// The whole result as one SELECT, ordered by the sort field alone: what the
// windowed rows below must agree with, and the floor the benchmarks measure
// them against. The chosen names travel as bound parameters, never inside the
// SQL text.
BrowserSql BuildBrowserSql(const BrowserFilters& filters, const QString& sortField);

// The browser reads its rows in windows (WindowedQuery): first the keys of
// every row in order, a recording by its rowid and a cassette without
// recordings by its number far below any rowid, then the rows of the keys
// shown. Every order of the grid's columns reads its keys by an index, so
// that the first screen does not wait for a sort of the whole result. The rows without a value come
// first, as null sorts first: the cassettes without recordings by number,
// then the recordings by cassette and track; then the others by the index,
// rows of equal value by cassette and track.
struct BrowserKeys
{
    QStringList statements; // run in turn, their keys one after the other
    // The same statements with the rows' columns after the key, for reading
    // the rows one after another (an export, a scroll down the grid).
    QStringList rowStatements;
    QHash<QString, QVariant> params;
    // The first rows, in the same order, whose sort value is at least :find
    // (and below :upper when bound); columns: key, value.
    QString findSql;
    QString findField; // the result field the sort value belongs to
};

// Reads the ids of names that are missing or empty (they sort with null), so
// it needs the store.
BrowserKeys BuildBrowserKeys(Database& db, const BrowserFilters& filters, const QString& sortField);

// The rows of one block of keys (:keys); see WindowedQuery.
QString BrowserRowSql(const Dialect& dialect);

// Puts the key statements, the row SELECT, the parameters and the field titles
// on the query and opens it; returns the keys for searching.
BrowserKeys OpenBrowserQuery(WindowedQuery& qry, const BrowserFilters& filters,
                             const QString& sortField);

// The first row whose sort value matches `text`: a text by its leading part
// ignoring case, a number, date or time by the value the text reads as. The
// store's index finds it, however few rows were read so far. -1 when none
// matches or the text is no such value.
int FindBrowserRow(WindowedQuery& qry, const BrowserKeys& keys, const QString& text);

// The group field of the HTML page: the sort field when it names a genre,
// type, quality or director, otherwise none.
QString BrowserGroupField(const QString& sortField);
