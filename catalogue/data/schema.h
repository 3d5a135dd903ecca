#pragma once

#include "catalogue/data/field.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Store;

// The structure of a catalogue store: the seven tables with their fields, keys
// and indexes, and how the program presents their fields.
namespace schema {

struct IndexDef
{
    QString name; // the per-table name the program speaks of, e.g. "idx_hossz"
    QString field;
    // Columns after the field: rows of equal value in this order, and read
    // from the index alone.
    QStringList then = {};
};

struct TableDef
{
    QString name;
    QString createSql;
    QStringList primaryKey;
    QList<IndexDef> indexes;
};

// Presentation of one field: its title in grids and its display format.
struct FieldLook
{
    QString name;
    QString label;
    QString format;
};

// A field a table presents besides its stored ones: a name looked up by its
// key in a master table, or a value computed from stored fields of the row.
// It is present when the table has every field it is made from.
struct DerivedFieldDef
{
    QString name;
    FieldKind kind = FieldKind::Alpha;
    int size = 0;
    QStringList from; // the stored fields it is made from
    // A lookup: the master table whose "az" equals the one field of `from`; the field shows its
    // "nev".
    QString lookupTable;
    // A calculation: the value from the values of `from`, in that order.
    std::function<QVariant(const QVariantList& from)> compute;
};

const QList<TableDef>& tables();
// The derived fields of a table, in the order it presents them; none for most tables.
const QList<DerivedFieldDef>& derivedFields(const QString& table);
const TableDef* findTable(const QString& name);

// SQLite index names are global to the file, so each index is stored as
// "<table>_<name>" (felvetel_idx_hossz).
QString storeIndexName(const QString& table, const QString& indexName);
QString createIndexSql(const QString& table, const IndexDef& index);

// Creates every table and index in an empty store.
void createAll(Store& db);
// Builds the model's indexes a store made by an earlier version lacks, or has
// on other columns, where their field is there; a store that cannot be
// written is left as it is.
// `progress` hears of each index before it is built, with the table's name;
// at 1,000,000 recordings an index takes seconds.
using IndexProgress = std::function<void(const QString& table, int done, int total)>;
// It also rebuilds the collated indexes first when they were built under
// other Hungarian rules (see rebuildStaleCollatedIndexes).
void createMissingIndexes(Store& db, const IndexProgress& progress = {});

// The store records the version of the Hungarian rules (ICU's collator) its
// collated indexes were built under, in a table of its own. A newer ICU may
// order some texts differently, and an index in the old order misses rows and
// fails the integrity check. When the recorded version is not the running
// program's (or none is recorded), the tables with such indexes are reindexed
// in one transaction and the version is recorded. Returns the version found
// before ("" for none) when it rebuilt, a null string when nothing was to do
// or the store cannot be written.
QString rebuildStaleCollatedIndexes(Store& db, const IndexProgress& progress = {});
// The version recorded in the store; empty when none is.
QString recordedCollationVersion(Store& db);
// The table that holds it, which is no catalogue table.
inline constexpr char CollationTable[] = "zelmo_collation";

// The field order a table presents (stored and derived fields); empty when the
// table has no fixed order and shows its stored fields as they lie in the file.
QStringList fieldOrder(const QString& table);
// Label and format of a field; a field without a special look shows its name.
FieldLook fieldLook(const QString& table, const QString& field);

// How a store's structure stands against the tables above.
struct StructureCheck
{
    QStringList missingTables; // tables the store lacks
    QStringList missingFields; // "vk.kinek": fields a table of the store lacks
    bool current() const { return missingTables.isEmpty() && missingFields.isEmpty(); }
};
StructureCheck checkStructure(Store& db);

// The catalogue's table files of the old version in `folder` ("vk.DB" …, names
// matched without regard to case): a folder that holds them holds an old
// catalogue, even when it has no store yet.
QStringList oldTableFiles(const QString& folder);

// "vk.DB" and "VK" both name the table "vk".
QString normaliseTableName(const QString& name);

} // namespace schema
