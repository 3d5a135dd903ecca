/*
 * Describes the catalogue's seven tables as CREATE TABLE text with their key columns and indexes,
 * and adds display order, labels and derived fields for the views. A new store is built from these
 * descriptions. An existing store is checked against them, and its indexes are brought in line.
 * Indexes ordered by the HU collation are rebuilt whenever the collator version recorded in the
 * store differs from the current one. Those rebuilds and each index change run inside a savepoint,
 * so a store that cannot be written is left as it was. The table lists and look tables are statics
 * built on first use and never change afterwards.
 */
#include "catalogue/data/schema.h"

#include "catalogue/data/dialect.h"
#include "catalogue/data/hungarian.h"
#include "catalogue/data/recordingtraits.h"
#include "catalogue/data/store.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace schema {

namespace {

// The four lookup tables share this layout: an autoincrement az and a collated nev.
QString masterSql(const char* name)
{
    return QStringLiteral(
               "CREATE TABLE %1 (az INTEGER PRIMARY KEY AUTOINCREMENT, nev CHAR(25) COLLATE HU)")
        .arg(QLatin1String(name));
}

// Trailing columns that order equal values by cassette, then track.
QStringList cassetteAndTrack()
{
    return {QStringLiteral("vk"), QStringLiteral("felvetel")};
}

// Each entry gives the table's name, its CREATE TABLE text, a list of columns matching its primary
// key, and its indexes as name, leading field and further columns. Index names such as idx_hossz
// repeat across tables; storeIndexName prefixes the table name to keep them apart.
QList<TableDef> buildTables()
{
    QList<TableDef> t;
    t.append({QStringLiteral("vk"),
              QStringLiteral("CREATE TABLE vk ("
                             "vk INTEGER PRIMARY KEY, "
                             "azonosito CHAR(10) COLLATE HU, "
                             "hossz INTEGER, "
                             "szabad INTEGER, "
                             "megjegyzes CHAR(255) COLLATE HU, "
                             "tipus INTEGER, "
                             "kolcsonadva CHAR(1) COLLATE HU, "
                             "dat_kolcs DATE, "
                             "kinek CHAR(50) COLLATE HU, "
                             "tipus_nev CHAR(25) COLLATE HU)"),
              {QStringLiteral("vk")},
              {{QStringLiteral("idx_kolcsonadva"), QStringLiteral("kolcsonadva")},
               {QStringLiteral("idx_azonosito"), QStringLiteral("azonosito")},
               {QStringLiteral("idx_hossz"), QStringLiteral("hossz")},
               {QStringLiteral("idx_szabad"), QStringLiteral("szabad")},
               {QStringLiteral("idx_tipus_nev"), QStringLiteral("tipus_nev")},
               // The browser reads its rows by type name through this one.
               {QStringLiteral("idx_tipus"), QStringLiteral("tipus")}}});
    t.append(
        {QStringLiteral("felvetel"),
         QStringLiteral("CREATE TABLE felvetel ("
                        "vk INTEGER NOT NULL, "
                        "felvetel INTEGER NOT NULL, "
                        "cim CHAR(50) COLLATE HU, "
                        "hossz INTEGER, "
                        "minoseg INTEGER, "
                        "mufaj INTEGER, "
                        "szereplok CHAR(255) COLLATE HU, "
                        "rendezte CHAR(50) COLLATE HU, "
                        "datum DATE, "
                        "szamlalo_tol TIME, "
                        "szamlalo_ig TIME, "
                        "megjegyzes CHAR(255) COLLATE HU, "
                        "PRIMARY KEY (vk, felvetel))"),
         {QStringLiteral("vk"), QStringLiteral("felvetel")},
         // The browser reads its rows in the order of these, equal values by
         // cassette and track, without a look into the table.
         {{QStringLiteral("idx_felvetel"), QStringLiteral("felvetel"), {QStringLiteral("vk")}},
          {QStringLiteral("idx_cim"), QStringLiteral("cim"), cassetteAndTrack()},
          {QStringLiteral("idx_hossz"), QStringLiteral("hossz")},
          {QStringLiteral("idx_datum"), QStringLiteral("datum")},
          {QStringLiteral("idx_szamlalo_tol"), QStringLiteral("szamlalo_tol"), cassetteAndTrack()},
          {QStringLiteral("idx_szamlalo_ig"), QStringLiteral("szamlalo_ig"), cassetteAndTrack()},
          {QStringLiteral("idx_mufaj"), QStringLiteral("mufaj"), cassetteAndTrack()},
          {QStringLiteral("idx_minoseg"), QStringLiteral("minoseg"), cassetteAndTrack()},
          {QStringLiteral("idx_rendezte"), QStringLiteral("rendezte"), cassetteAndTrack()}}});
    // tipus, mufaj, minoseg and szereplo each get masterSql's layout and one index on nev.
    for (const char* m : {"tipus", "mufaj", "minoseg", "szereplo"})
        t.append({QLatin1String(m),
                  masterSql(m),
                  {QStringLiteral("az")},
                  {{QStringLiteral("idx_nev"), QStringLiteral("nev")}}});
    t.append({QStringLiteral("programok"),
              QStringLiteral("CREATE TABLE programok ("
                             "programok INTEGER PRIMARY KEY, "
                             "programok_nev CHAR(50) COLLATE HU, "
                             "link CHAR(255) COLLATE HU, "
                             "letoltlink CHAR(255) COLLATE HU, "
                             "kategoria CHAR(50) COLLATE HU, "
                             "ingyenes CHAR(1) COLLATE HU, "
                             "leiras CHAR(255) COLLATE HU, "
                             "kep BLOB)"),
              {QStringLiteral("programok")},
              {{QStringLiteral("idx_programok_nev"), QStringLiteral("programok_nev")},
               {QStringLiteral("idx_kategoria"), QStringLiteral("kategoria")},
               {QStringLiteral("idx_ingyenes"), QStringLiteral("ingyenes")}}});
    return t;
}

// order gives a table's columns for display, derived ones such as osszesen included; looks gives a
// label and format for each field that has one.
struct Looks
{
    QHash<QString, QStringList> order;
    QHash<QString, FieldLook> looks; // key "table.field"
};

const Looks& looks()
{
    // A function-local static is built once, on the first call, and the language makes that first
    // build thread-safe.
    static const Looks l = [] {
        Looks r;
        r.order.insert(QStringLiteral("vk"),
                       {QStringLiteral("vk"), QStringLiteral("azonosito"), QStringLiteral("hossz"),
                        QStringLiteral("szabad"), QStringLiteral("megjegyzes"),
                        QStringLiteral("tipus"), QStringLiteral("kolcsonadva"),
                        QStringLiteral("dat_kolcs"), QStringLiteral("kinek"),
                        QStringLiteral("osszesen"), QStringLiteral("tipus_nev")});
        r.order.insert(
            QStringLiteral("felvetel"),
            {QStringLiteral("vk"), QStringLiteral("felvetel"), QStringLiteral("cim"),
             QStringLiteral("hossz"), QStringLiteral("minoseg"), QStringLiteral("minoseg_nev"),
             QStringLiteral("mufaj"), QStringLiteral("mufaj_nev"), QStringLiteral("szereplok"),
             QStringLiteral("rendezte"), QStringLiteral("datum"), QStringLiteral("szamlalo_tol"),
             QStringLiteral("szamlalo_ig"), QStringLiteral("megjegyzes")});
        r.order.insert(QStringLiteral("programok"),
                       {QStringLiteral("programok"), QStringLiteral("programok_nev"),
                        QStringLiteral("link"), QStringLiteral("letoltlink"),
                        QStringLiteral("kategoria"), QStringLiteral("ingyenes"),
                        QStringLiteral("ingyenesstr"), QStringLiteral("leiras"),
                        QStringLiteral("rovid"), QStringLiteral("kep")});
        // Keys are built from the names exactly as written here, so they must be lower case:
        // fieldLook lowercases what it looks up.
        const auto add = [&r](const char* table, const char* field, const char* label,
                              const char* format = "") {
            const QString key = QLatin1String(table) + QLatin1Char('.') + QLatin1String(field);
            r.looks.insert(key,
                           {QLatin1String(field), QString::fromUtf8(label), QLatin1String(format)});
        };
        add("vk", "vk", "vk", "00000");
        add("vk", "azonosito", "sorszám");
        add("vk", "megjegyzes", "megjegyzés");
        add("vk", "kolcsonadva", "kölcsön?");
        add("vk", "dat_kolcs", "kölcsönadva");
        add("vk", "osszesen", "összesen");
        add("vk", "tipus_nev", "típus");
        add("felvetel", "felvetel", "track", "00");
        add("felvetel", "cim", "cím");
        add("felvetel", "datum", "dátum", "yyyy.mm.dd");
        add("felvetel", "szamlalo_tol", "kezdete", "hh:mm");
        add("felvetel", "szamlalo_ig", "vége", "hh:mm");
        add("programok", "programok_nev", "program neve");
        add("programok", "link", "honlap");
        add("programok", "letoltlink", "letöltés");
        add("programok", "kategoria", "kategória");
        add("programok", "ingyenes", "ingyenes?");
        add("programok", "ingyenesstr", "ingyenes?");
        add("programok", "leiras", "leírás");
        add("programok", "rovid", "leírás");
        add("programok", "kep", "kép");
        return r;
    }();
    return l;
}

// The fields of a table as its CREATE TABLE names them, so that the model
// stays written down once.
QStringList modelFields(const TableDef& t)
{
    QStringList fields;
    // The body runs from the first '(' to the last ')', so the parentheses of CHAR(25) and PRIMARY
    // KEY stay inside it.
    const qsizetype open = t.createSql.indexOf(QLatin1Char('('));
    const QString body =
        t.createSql.mid(open + 1, t.createSql.lastIndexOf(QLatin1Char(')')) - open - 1);
    int depth = 0;
    QString part;
    // The first word of each part is the column name; the PRIMARY KEY clause gives "primary" and
    // is dropped.
    const auto take = [&] {
        const QString name = part.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
        if (!name.isEmpty() && name != QLatin1String("primary"))
            fields << name;
        part.clear();
    };
    // The depth is updated before the comma test, so the comma in "PRIMARY KEY (vk, felvetel)"
    // sits at depth 1 and does not split the clause.
    for (QChar c : body) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0)
            take();
        else
            part += c;
    }
    // The last part has no comma after it, so it is taken here.
    take();
    return fields;
}

} // namespace

const QList<DerivedFieldDef>& derivedFields(const QString& table)
{
    // Each entry gives a name, kind, width, source fields, a table name and a function. osszesen
    // is hossz minus szabad, for example 180 - 45 = 135, and a null converts to 0. The _nev fields
    // name the minoseg or mufaj table and give no function.
    static const QHash<QString, QList<DerivedFieldDef>> all = [] {
        QHash<QString, QList<DerivedFieldDef>> d;
        // The length that recordings already take up.
        d[QStringLiteral("vk")] = {
            {QStringLiteral("osszesen"),
             FieldKind::Integer,
             0,
             {QStringLiteral("hossz"), QStringLiteral("szabad")},
             {},
             [](const QVariantList& v) { return QVariant(v.at(0).toInt() - v.at(1).toInt()); }}};
        d[QStringLiteral("felvetel")] = {{QStringLiteral("minoseg_nev"),
                                          FieldKind::Alpha,
                                          25,
                                          {QStringLiteral("minoseg")},
                                          QStringLiteral("minoseg"),
                                          {}},
                                         {QStringLiteral("mufaj_nev"),
                                          FieldKind::Alpha,
                                          25,
                                          {QStringLiteral("mufaj")},
                                          QStringLiteral("mufaj"),
                                          {}}};
        d[QStringLiteral("programok")] = {
            {QStringLiteral("ingyenesstr"),
             FieldKind::Alpha,
             10,
             {QStringLiteral("ingyenes")},
             {},
             [](const QVariantList& v) {
                 // Only the exact text "I" gives igen; anything else, an empty cell included,
                 // gives nem.
                 return QVariant(v.at(0).toString() == QLatin1String("I") ? QStringLiteral("igen")
                                                                          : QStringLiteral("nem"));
             }},
            // The list shows the start of a description; the whole one is below the list.
            {QStringLiteral("rovid"),
             FieldKind::Alpha,
             100,
             {QStringLiteral("leiras")},
             {},
             [](const QVariantList& v) {
                 const QString text = v.at(0).toString();
                 // Text of 67 characters or fewer is shown whole. A 100-character description
                 // becomes its first 67 characters, trimmed, plus "...", so at most 70 characters.
                 if (text.size() > 67)
                     return QVariant(text.left(67).trimmed() + QStringLiteral("..."));
                 return QVariant(text);
             }}};
        return d;
    }();
    // A static empty list, so an unknown table still gets a reference that stays valid.
    static const QList<DerivedFieldDef> none;
    const auto it = all.constFind(table);
    return it == all.constEnd() ? none : *it;
}

const QList<TableDef>& tables()
{
    static const QList<TableDef> t = buildTables();
    return t;
}

const TableDef* findTable(const QString& name)
{
    // Normalising lets "VK.DB" or " Felvetel " find their tables. The returned pointer points into
    // the static list and stays valid.
    const QString n = normaliseTableName(name);
    for (const TableDef& t : tables())
        if (t.name == n)
            return &t;
    return nullptr;
}

QString storeIndexName(const QString& table, const QString& indexName)
{
    return table + QLatin1Char('_') + indexName;
}

QString createIndexSql(const QString& table, const IndexDef& index)
{
    // The index's leading field comes first, then its then columns, for example "felvetel_idx_cim"
    // on ("cim", "vk", "felvetel"). No IF NOT EXISTS is used, so the index must not exist yet.
    QStringList columns{index.field};
    columns << index.then;
    return QStringLiteral("CREATE INDEX \"%1\" ON \"%2\" (\"%3\")")
        .arg(storeIndexName(table, index.name), table, columns.join(QStringLiteral("\", \"")));
}

namespace {

// Plain text without the program's collation: any tool reads it.
void recordCollationVersion(Store& db)
{
    // INSERT OR REPLACE keeps a single row per collation name, holding the current collator
    // version.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 "
                           "(name TEXT PRIMARY KEY, version TEXT NOT NULL)")
                .arg(QLatin1String(CollationTable)));
    Statement st(db, QStringLiteral("INSERT OR REPLACE INTO %1 (name, version) "
                                    "VALUES (?1, ?2)")
                         .arg(QLatin1String(CollationTable)));
    st.bind(1, QString::fromLatin1(hungarian::CollationName));
    st.bind(2, hungarian::collatorVersion());
    st.step();
}

// The tables with an index that orders by the collation.
QStringList tablesWithCollatedIndexes(Store& db)
{
    // The dialect's query takes the collation name as ?1 and yields one table name per row.
    Statement st(db, db.dialect().collatedIndexTablesSql());
    st.bind(1, QString::fromLatin1(hungarian::CollationName));
    QStringList tables;
    while (st.step())
        tables << st.text(0);
    return tables;
}

// Undoes what was done since the savepoint and ends it; a failure of that
// leaves nothing more to undo.
void rollBackTo(Store& db, const QString& savepoint)
{
    try {
        // ROLLBACK TO undoes the work but keeps the savepoint open; the RELEASE that follows
        // closes it.
        db.exec(QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(savepoint));
    } catch (const DbError&) {
    }
}

// The reindexing that a store's recorded version asks for; `current` false
// when there is something to do.
struct CollationWork
{
    // The defaults mean nothing to do. recorded is a null string when the store has no record.
    bool current = true;
    QString recorded;
    QStringList tables;
};

CollationWork collationWork(Store& db)
{
    CollationWork work;
    work.recorded = recordedCollationVersion(db);
    // A matching version leaves current true and skips the table lookup.
    if (work.recorded == hungarian::collatorVersion())
        return work;
    work.current = false;
    work.tables = tablesWithCollatedIndexes(db);
    return work;
}

// Runs the work in one transaction; false when the store cannot be written
// (it is then as it was).
bool runCollationWork(Store& db, const CollationWork& work,
                      const std::function<void(const QString& table)>& before)
{
    try {
        // If the savepoint cannot be opened, the store has not been touched, so returning false is
        // enough.
        db.exec(QStringLiteral("SAVEPOINT zelmo_reindex"));
    } catch (const DbError&) {
        return false;
    }
    try {
        for (const QString& table : work.tables) {
            if (before)
                before(table);
            db.exec(db.dialect().reindexTableSql(table));
        }
        // The new version is written inside the savepoint, so it is kept only if every reindex
        // succeeded.
        recordCollationVersion(db);
        db.exec(QStringLiteral("RELEASE zelmo_reindex"));
        return true;
    } catch (const DbError&) {
        rollBackTo(db, QStringLiteral("zelmo_reindex"));
        return false;
    }
}

} // namespace

void createAll(Store& db)
{
    // The CREATE statements have no IF NOT EXISTS, so this is for an empty store. Recording the
    // version last makes a fresh store count as current.
    for (const TableDef& t : tables()) {
        db.exec(t.createSql);
        for (const IndexDef& i : t.indexes)
            db.exec(createIndexSql(t.name, i));
    }
    catalogue::CreateRecordingTraitsTable(db);
    recordCollationVersion(db);
}

QString recordedCollationVersion(Store& db)
{
    bool recorded = false;
    {
        // The inner block ends this statement before the next one starts. A store without the
        // table gives a null string and is never queried for it.
        Statement has(db, db.dialect().tableNamesSql());
        while (!recorded && has.step())
            recorded = has.text(0) == QLatin1String(CollationTable);
    }
    if (!recorded)
        return QString();
    Statement st(
        db,
        QStringLiteral("SELECT version FROM %1 WHERE name=?1").arg(QLatin1String(CollationTable)));
    st.bind(1, QString::fromLatin1(hungarian::CollationName));
    return st.step() ? st.text(0) : QString();
}

QString rebuildStaleCollatedIndexes(Store& db, const IndexProgress& progress)
{
    // A null string means nothing was rebuilt, either because the store was current or because the
    // work failed.
    const CollationWork work = collationWork(db);
    if (work.current)
        return QString();
    int done = 0;
    const bool ran = runCollationWork(db, work, [&](const QString& table) {
        if (progress)
            progress(table, done++, int(work.tables.size()));
    });
    if (!ran)
        return QString();
    // On success it returns the version that was replaced; an empty but non-null string means none
    // was recorded, so the caller can tell that case from "nothing done".
    return work.recorded.isNull() ? QStringLiteral("") : work.recorded;
}

void createMissingIndexes(Store& db, const IndexProgress& progress)
{
    // The table beside the seven comes into older stores here too; a store
    // that cannot be written stays as it is.
    try {
        // A failure is ignored; the remaining steps still run, and a read-only store simply keeps
        // its tables as they are.
        catalogue::CreateRecordingTraitsTable(db);
    } catch (const DbError&) {
    }
    // Each statement is done before an index is dropped: SQLite refuses to
    // drop one while a statement still reads.
    const auto hasField = [&db](const QString& table, const QString& field) {
        Statement st(db, db.dialect().columnListSql());
        st.bind(1, table);
        while (st.step())
            if (st.text(0).compare(field, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    const auto columnsOf = [&db](const QString& index) {
        QStringList present;
        Statement st(db, db.dialect().indexColumnsSql());
        st.bind(1, index);
        while (st.step())
            present << st.text(0).toLower();
        return present;
    };
    struct Build
    {
        const TableDef* table;
        const IndexDef* index;
        bool replaces;
    };
    std::vector<Build> builds;
    for (const TableDef& t : tables())
        for (const IndexDef& i : t.indexes) {
            // An index whose leading field is missing, as in older data lacking a column, is
            // skipped rather than failing.
            if (!hasField(t.name, i.field))
                continue;
            QStringList wanted{i.field.toLower()};
            for (const QString& c : i.then)
                wanted << c.toLower();
            // Names are compared lower-cased and in order. No columns means the index is absent
            // and is built fresh; a different list means the old index is dropped first.
            const QStringList present = columnsOf(storeIndexName(t.name, i.name));
            if (present != wanted)
                builds.push_back({&t, &i, !present.isEmpty()});
        }
    // Indexes in another ICU's order first: one progress for both steps.
    const CollationWork collation = collationWork(db);
    const int reindexed = int(collation.tables.size());
    // One count covers reindexed tables and built indexes, so progress runs from 0 to total over
    // both steps.
    const int total = reindexed + int(builds.size());
    if (!collation.current) {
        int done = 0;
        // A failed reindex leaves the store as it was, and the index builds still go ahead.
        runCollationWork(db, collation, [&](const QString& table) {
            if (progress)
                progress(table, done++, total);
        });
    }
    for (size_t b = 0; b < builds.size(); ++b) {
        const TableDef& t = *builds[b].table;
        const IndexDef& i = *builds[b].index;
        const QString name = storeIndexName(t.name, i.name);
        if (progress)
            progress(t.name, reindexed + int(b), total);
        // The old index goes only together with the new one's making.
        try {
            db.exec(QStringLiteral("SAVEPOINT zelmo_index"));
        } catch (const DbError&) {
            continue;
        }
        try {
            // The drop and the create share one savepoint, so a failed create restores the old
            // index.
            if (builds[b].replaces)
                db.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name));
            db.exec(createIndexSql(t.name, i));
            db.exec(QStringLiteral("RELEASE zelmo_index"));
        } catch (const DbError&) {
            // A read-only folder: the lists still work, only slower.
            rollBackTo(db, QStringLiteral("zelmo_index"));
        }
    }
}

StructureCheck checkStructure(Store& db)
{
    StructureCheck check;
    for (const TableDef& t : tables()) {
        // A table that yields no columns is reported as missing, and its fields are not listed
        // separately.
        Statement st(db, db.dialect().columnListSql());
        st.bind(1, t.name);
        QSet<QString> present;
        while (st.step())
            present.insert(st.text(0).toLower());
        if (present.isEmpty()) {
            check.missingTables << t.name;
            continue;
        }
        // Only columns named in CREATE TABLE are checked; derived fields such as osszesen are not
        // stored and are never reported.
        for (const QString& field : modelFields(t))
            if (!present.contains(field))
                check.missingFields << t.name + QLatin1Char('.') + field;
    }
    return check;
}

QStringList oldTableFiles(const QString& folder)
{
    QStringList found;
    const QStringList files = QDir(folder).entryList(QDir::Files);
    for (const TableDef& t : tables()) {
        // Matching ignores case, so both VK.DB and vk.db are found. Results follow the table
        // list's order.
        const QString wanted = t.name + QStringLiteral(".db");
        for (const QString& f : files)
            if (f.compare(wanted, Qt::CaseInsensitive) == 0)
                found << f;
    }
    return found;
}

QStringList fieldOrder(const QString& table)
{
    // Tables without an entry, such as the lookup tables, give an empty list.
    return looks().order.value(normaliseTableName(table));
}

FieldLook fieldLook(const QString& table, const QString& field)
{
    const QString key = normaliseTableName(table) + QLatin1Char('.') + field.toLower();
    auto it = looks().looks.constFind(key);
    if (it != looks().looks.constEnd())
        return *it;
    // A field without a look is labelled with its own name, as given, and has no format.
    return {field, field, QString()};
}

QString normaliseTableName(const QString& name)
{
    // " Felvetel.DB " becomes "felvetel"; only a trailing ".db" is removed.
    QString n = name.trimmed().toLower();
    if (n.endsWith(QLatin1String(".db")))
        n.chop(3);
    return n;
}

} // namespace schema
