/*
 * Builds the SQL that lists cassettes (`vk`) with their recordings (`felvetel`) for browsing,
 * filtered by genre, type, performer and director and ordered by one field. `BuildBrowserSql`
 * writes this as a single SELECT over the joined tables. `BuildBrowserKeys` instead writes a
 * sequence of key statements which, run in turn, list row keys in the same order: a recording's
 * rowid, or a shifted key for a cassette without recordings. Each key statement has a twin that
 * also reads the row's columns, and a `findSql` locates text typed in the sort column.
 * `OpenBrowserQuery` hands these statements to a `WindowedQuery` together with `BrowserRowSql`,
 * which fetches rows for a list of keys, and `FindBrowserRow` jumps to a row through `findSql`.
 */
#include "catalogue/browse/browsersql.h"

#include "catalogue/data/database.h"
#include "catalogue/data/dataset.h"
#include "catalogue/data/dialect.h"
#include "catalogue/data/hungarian.h"
#include "catalogue/data/store.h"
#include "catalogue/data/windowedquery.h"

#include <QDate>
#include <QSet>
#include <QStringList>
#include <QTime>

// The result's fields in display order, each with a title and a format. `OpenBrowserQuery` takes
// both the field order and each field's look from this list, which is built once.
const QList<BrowserField>& BrowserFields()
{
    static const QList<BrowserField> fields{
        {"vk", "kazetta", "00000"},
        {"felvetel", "track", "00"},
        {"szamlalo_tol", "kezdete", "hh:mm"},
        {"szamlalo_ig", "vége", "hh:mm"},
        {"cim", "cím", ""},
        {"mufaj_nev", "műfaj", ""},
        {"tipus_nev", "típus", ""},
        {"minoseg_nev", "minőség", ""},
        {"rendezte", "rendezte", ""},
        {"azonosito", "kazetta", ""},
        {"felvhossz", "felv.hossza", ""},
        {"datum", "dátum", ""},
        {"hossz", "kaz.hossza", ""},
        {"szabad", "szabad hely", ""},
        {"szereplok", "szereplők", ""},
        {"tipus", "tipus", ""},
        {"minoseg", "minoseg", ""},
        {"mufaj", "mufaj", ""},
        {"megjegyzes", "megjegyzes", ""},
    };
    return fields;
}

namespace {

// The whole result's columns, each name joined by its table's name. The
// whole SELECT is written on its own, names joined and compared by name, so
// that the test that holds the windows against it compares two ways of
// writing the same rows.
constexpr const char* Columns =
    "vk.vk,vk.azonosito,felvetel.felvetel,felvetel.szamlalo_tol,felvetel.szamlalo_ig,"
    "felvetel.cim,felvetel.hossz AS felvhossz,felvetel.datum,vk.hossz,vk.szabad,"
    "mufaj.nev AS mufaj_nev,tipus.nev AS tipus_nev,minoseg.nev AS minoseg_nev,"
    "felvetel.rendezte,felvetel.szereplok,vk.tipus,felvetel.minoseg,felvetel.mufaj,"
    "felvetel.megjegyzes";

// The column each result field is read from, for orders and searches; only
// these names ever reach the SQL text.
QString sourceOf(const QString& field)
{
    static const QHash<QString, QString> sources{
        {QStringLiteral("vk"), QStringLiteral("vk.vk")},
        {QStringLiteral("azonosito"), QStringLiteral("vk.azonosito")},
        {QStringLiteral("felvetel"), QStringLiteral("felvetel.felvetel")},
        {QStringLiteral("szamlalo_tol"), QStringLiteral("felvetel.szamlalo_tol")},
        {QStringLiteral("szamlalo_ig"), QStringLiteral("felvetel.szamlalo_ig")},
        {QStringLiteral("cim"), QStringLiteral("felvetel.cim")},
        {QStringLiteral("felvhossz"), QStringLiteral("felvetel.hossz")},
        {QStringLiteral("datum"), QStringLiteral("felvetel.datum")},
        {QStringLiteral("hossz"), QStringLiteral("vk.hossz")},
        {QStringLiteral("szabad"), QStringLiteral("vk.szabad")},
        {QStringLiteral("mufaj_nev"), QStringLiteral("mufaj.nev")},
        {QStringLiteral("tipus_nev"), QStringLiteral("tipus.nev")},
        {QStringLiteral("minoseg_nev"), QStringLiteral("minoseg.nev")},
        {QStringLiteral("rendezte"), QStringLiteral("felvetel.rendezte")},
        {QStringLiteral("szereplok"), QStringLiteral("felvetel.szereplok")},
        {QStringLiteral("tipus"), QStringLiteral("vk.tipus")},
        {QStringLiteral("minoseg"), QStringLiteral("felvetel.minoseg")},
        {QStringLiteral("mufaj"), QStringLiteral("felvetel.mufaj")},
        {QStringLiteral("megjegyzes"), QStringLiteral("felvetel.megjegyzes")},
    };
    // A field not in the table orders by cassette number, so an unknown name never reaches the
    // SQL.
    return sources.value(field, QStringLiteral("vk.vk"));
}

// Filter conditions written against the base tables, with their named parameters.
struct Conditions
{
    QStringList where;
    QHash<QString, QVariant> params;
    bool onRecordings = false; // never true for a cassette without recordings
};

// A name filter compares the name, as the joined name column would, but by
// the ids that carry it, so that no master table has to be joined for it.
Conditions conditionsOf(const BrowserFilters& filters)
{
    // Each set filter adds one condition and its parameter. Type is a cassette column, so a type
    // filter alone still lets cassettes without recordings through.
    Conditions c;
    if (!filters.genre.isEmpty()) {
        c.where << QStringLiteral("felvetel.mufaj IN (SELECT az FROM mufaj WHERE nev=:mufaj)");
        c.params.insert(QStringLiteral("mufaj"), filters.genre);
        c.onRecordings = true;
    }
    if (!filters.type.isEmpty()) {
        c.where << QStringLiteral("vk.tipus IN (SELECT az FROM tipus WHERE nev=:tipus)");
        c.params.insert(QStringLiteral("tipus"), filters.type);
    }
    // Letter case ignored by the Unicode rules, so «kovács» finds «KOVÁCS BÉLA».
    if (!filters.performer.isEmpty()) {
        c.where << QStringLiteral("zelmo_contains(felvetel.szereplok,:szereplo)");
        c.params.insert(QStringLiteral("szereplo"), filters.performer);
        c.onRecordings = true;
    }
    if (!filters.director.isEmpty()) {
        c.where << QStringLiteral("zelmo_contains(felvetel.rendezte,:rendezo)");
        c.params.insert(QStringLiteral("rendezo"), filters.director);
        c.onRecordings = true;
    }
    return c;
}

// Drops empty conditions and wraps each in brackets: {"a", "", "b OR c"} gives " WHERE (a) AND (b
// OR c)". No conditions give an empty string.
QString whereOf(QStringList conditions)
{
    conditions.removeAll(QString());
    return conditions.isEmpty() ? QString()
                                : QStringLiteral(" WHERE (") +
                                      conditions.join(QStringLiteral(") AND (")) + QLatin1Char(')');
}

// A cassette without recordings is keyed far below any recording's rowid, so
// that no cassette number, however odd, takes a recording's key.
#define CASSETTE_KEY_OFFSET "4611686018427387904"
// A cassette's number minus the offset. `BrowserRowSql` adds the offset back to find the cassette
// again. `RowKey` uses the recording's rowid when the join found one, and this key otherwise.
const QString CassetteKey = QStringLiteral("(vk.vk-" CASSETTE_KEY_OFFSET ")");
const QString RowKey = QStringLiteral("IFNULL(felvetel.rowid,") + CassetteKey + QLatin1Char(')');
// Every cassette with each of its recordings, or with one row of null recording columns when it
// has none.
const QString CassetteRows = QStringLiteral("FROM vk LEFT JOIN felvetel ON felvetel.vk=vk.vk");

// Ids of a master table that a column uses but that carry no name: they sort
// with null. Read by stepping through the column's index value by value.
QVariant unnamedIds(Database& db, const QString& master, const QString& table,
                    const QString& column)
{
    // The ids that have a name, read first so each value found in the column can be checked
    // against them.
    QSet<qint64> named;
    {
        Statement st(db.store(),
                     QStringLiteral("SELECT az FROM %1 WHERE nev IS NOT NULL").arg(master));
        while (st.step())
            named.insert(st.int64(0));
    }
    // Whatever an id column holds counts: a text or a fraction that names no
    // row sorts with null like a number that does not.
    Statement first(db.store(), QStringLiteral("SELECT %2 FROM %1 WHERE %2 IS NOT NULL "
                                               "ORDER BY %2 LIMIT 1")
                                    .arg(table, column));
    // Each step asks for the next value greater than the last one, so the walk visits each
    // distinct value once rather than every row.
    Statement next(db.store(), QStringLiteral("SELECT %2 FROM %1 WHERE %2>?1 "
                                              "ORDER BY %2 LIMIT 1")
                                   .arg(table, column));
    QVariantList ids;
    Statement* st = &first;
    while (st->step()) {
        const QVariant value = st->value(0);
        bool isName = false;
        // A fraction is named only when it is whole and its id is named: 3.0 matches id 3, 3.5
        // never does. Text is always treated as unnamed, and byte arrays are left out of the list.
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            isName = d == double(qint64(d)) && named.contains(qint64(d));
        } else if (value.typeId() != QMetaType::QString &&
                   value.typeId() != QMetaType::QByteArray) {
            isName = named.contains(value.toLongLong());
        }
        if (!isName && value.typeId() != QMetaType::QByteArray)
            ids.append(value);
        next.reset();
        next.bind(1, value);
        st = &next;
    }
    // The dialect turns the list into one parameter value, later read back through `keyArray`.
    return db.dialect().keyArrayValue(ids);
}

// The windows' columns: the names by aliases of their own, so that they stand
// beside the tables an order joins. A cassette without recordings has none of
// a recording's.
QString rowColumns(bool cassetteOnly)
{
    static const QStringList columns{
        QStringLiteral("vk.vk"),
        QStringLiteral("vk.azonosito"),
        QStringLiteral("felvetel.felvetel"),
        QStringLiteral("felvetel.szamlalo_tol"),
        QStringLiteral("felvetel.szamlalo_ig"),
        QStringLiteral("felvetel.cim"),
        QStringLiteral("felvetel.hossz AS felvhossz"),
        QStringLiteral("felvetel.datum"),
        QStringLiteral("vk.hossz"),
        QStringLiteral("vk.szabad"),
        QStringLiteral("zm.nev AS mufaj_nev"),
        QStringLiteral("zt.nev AS tipus_nev"),
        QStringLiteral("zq.nev AS minoseg_nev"),
        QStringLiteral("felvetel.rendezte"),
        QStringLiteral("felvetel.szereplok"),
        QStringLiteral("vk.tipus"),
        QStringLiteral("felvetel.minoseg"),
        QStringLiteral("felvetel.mufaj"),
        QStringLiteral("felvetel.megjegyzes"),
    };
    // For a cassette-only statement every column outside `vk` and `zt` becomes NULL, so the column
    // count and positions match the full row statements.
    QStringList out;
    for (const QString& c : columns)
        out << (cassetteOnly && !c.startsWith(QLatin1String("vk.")) &&
                        !c.startsWith(QLatin1String("zt."))
                    ? QStringLiteral("NULL")
                    : c);
    return out.join(QLatin1Char(','));
}

// The names joined under the aliases used by `rowColumns`; a cassette-only row joins only the
// type.
QString nameJoins(bool cassetteOnly)
{
    return QStringLiteral(" LEFT JOIN tipus AS zt ON zt.az=vk.tipus") +
           (cassetteOnly ? QString()
                         : QStringLiteral(" LEFT JOIN mufaj AS zm ON zm.az=felvetel.mufaj"
                                          " LEFT JOIN minoseg AS zq ON zq.az=felvetel.minoseg"));
}

// Adds a statement of keys and the same statement with the rows' columns.
void addStatement(BrowserKeys& out, const QString& key, const QString& from,
                  const QStringList& where, const QString& order, bool cassetteOnly = false)
{
    // Both statements share the FROM, WHERE and ORDER BY, so the row statement returns the same
    // keys in the same order, each followed by its columns.
    const QString tail = whereOf(where) + QStringLiteral(" ORDER BY ") + order;
    out.statements << QStringLiteral("SELECT ") + key + QLatin1Char(' ') + from + tail;
    out.rowStatements << QStringLiteral("SELECT ") + key + QLatin1Char(',') +
                             rowColumns(cassetteOnly) + QLatin1Char(' ') + from +
                             nameJoins(cassetteOnly) + tail;
}

// A recording column's order, equal values by cassette and track: the order
// of the column's index.
QString byCassetteAndTrack(const QString& column)
{
    // Ties are broken by cassette and then track: "felvetel.cim" gives
    // "felvetel.cim,felvetel.vk,felvetel.felvetel". The track column itself is followed only by
    // the cassette.
    return column == QLatin1String("felvetel.felvetel")
               ? QStringLiteral("felvetel.felvetel,felvetel.vk")
               : column + QStringLiteral(",felvetel.vk,felvetel.felvetel");
}

// The rows without a value come first: the cassettes without recordings
// (unless a condition on recordings drops them) by number, then each group of
// recordings that `noValue` lists by cassette and track. Every part walks an
// index, so none waits for a sort.
void addNoValueRows(BrowserKeys& out, const Conditions& c, const QStringList& noValue)
{
    // Cassettes without recordings are left out entirely once a filter concerns recordings.
    if (!c.onRecordings)
        addStatement(out, CassetteKey, QStringLiteral("FROM vk"),
                     QStringList{QStringLiteral("NOT EXISTS (SELECT 1 FROM felvetel "
                                                "WHERE felvetel.vk=vk.vk)")} +
                         c.where,
                     QStringLiteral("vk.vk"), true);
    // Each part's first word is its column: "felvetel.cim IS NULL" orders by "felvetel.cim".
    for (const QString& part : noValue)
        addStatement(out, QStringLiteral("felvetel.rowid"),
                     QStringLiteral("FROM felvetel CROSS JOIN vk ON vk.vk=felvetel.vk"),
                     QStringList{part} + c.where,
                     byCassetteAndTrack(part.section(QLatin1Char(' '), 0, 0)));
}

} // namespace

// Filters compare the joined names directly, with the same parameter names as `BuildBrowserKeys`.
// Only the sort column is ordered on, so rows with equal values come in whatever order the
// database returns them.
BrowserSql BuildBrowserSql(const BrowserFilters& filters, const QString& sortField)
{
    BrowserSql out;
    QStringList conditions;
    if (!filters.genre.isEmpty()) {
        conditions << QStringLiteral("(mufaj.nev=:mufaj)");
        out.params.insert(QStringLiteral("mufaj"), filters.genre);
    }
    if (!filters.type.isEmpty()) {
        conditions << QStringLiteral("(tipus.nev=:tipus)");
        out.params.insert(QStringLiteral("tipus"), filters.type);
    }
    if (!filters.performer.isEmpty()) {
        conditions << QStringLiteral("(zelmo_contains(felvetel.szereplok,:szereplo))");
        out.params.insert(QStringLiteral("szereplo"), filters.performer);
    }
    if (!filters.director.isEmpty()) {
        conditions << QStringLiteral("(zelmo_contains(felvetel.rendezte,:rendezo))");
        out.params.insert(QStringLiteral("rendezo"), filters.director);
    }
    QStringList lines{QStringLiteral("SELECT ") + QLatin1String(Columns),
                      QStringLiteral("FROM vk"),
                      QStringLiteral(" LEFT OUTER JOIN felvetel ON (vk.vk=felvetel.vk)"),
                      QStringLiteral(" LEFT OUTER JOIN tipus ON (vk.tipus=tipus.az)"),
                      QStringLiteral(" LEFT OUTER JOIN mufaj ON (felvetel.mufaj=mufaj.az)"),
                      QStringLiteral(" LEFT OUTER JOIN minoseg ON (felvetel.minoseg=minoseg.az)")};
    if (!conditions.isEmpty())
        lines << QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
    lines << QStringLiteral("ORDER BY ") + sourceOf(sortField) + QLatin1Char(';');
    out.sql = lines.join(QLatin1Char('\n'));
    return out;
}

// Chooses one of four plans by sort field: an indexed recording column, a genre or quality name, a
// type name, or anything else. Every plan produces key statements in display order plus one
// `findSql`.
BrowserKeys BuildBrowserKeys(Database& db, const BrowserFilters& filters, const QString& sortField)
{
    const Conditions c = conditionsOf(filters);
    BrowserKeys out;
    out.params = c.params;
    out.findField = sortField;
    const QString source = sourceOf(sortField);
    static const QStringList recordingIndexed{
        QStringLiteral("felvetel"), QStringLiteral("szamlalo_tol"), QStringLiteral("szamlalo_ig"),
        QStringLiteral("cim"), QStringLiteral("rendezte")};
    // The find statement reads each key with its sort value from `:find` upward, below `:upper`
    // when that is set, in the windows' order and for at most 64 rows. Rows without a value are
    // never searched.
    const auto find = [&](const QString& key, const QString& from, const QStringList& where,
                          const QString& order) {
        out.findSql = QStringLiteral("SELECT ") + key + QLatin1Char(',') + source +
                      QLatin1Char(' ') + from +
                      whereOf(where + QStringList{source + QStringLiteral(">=:find"),
                                                  QStringLiteral(":upper IS NULL OR ") + source +
                                                      QStringLiteral("<:upper")}) +
                      QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT 64");
    };
    if (recordingIndexed.contains(sortField)) {
        // Rows with a value walk the column's index: (value, cassette, track).
        addNoValueRows(out, c, {source + QStringLiteral(" IS NULL")});
        const QString from = QStringLiteral("FROM felvetel CROSS JOIN vk ON vk.vk=felvetel.vk");
        const QStringList where = QStringList{source + QStringLiteral(" IS NOT NULL")} + c.where;
        const QString order = byCassetteAndTrack(source);
        addStatement(out, QStringLiteral("felvetel.rowid"), from, where, order);
        find(QStringLiteral("felvetel.rowid"), from, where, order);
    } else if (sortField == QLatin1String("mufaj_nev") ||
               sortField == QLatin1String("minoseg_nev")) {
        // The names in their index's order, each with its recordings by the
        // recordings' index of the id.
        const QString master = sortField.left(sortField.size() - 4);
        const QString column = QStringLiteral("felvetel.") + master;
        out.params.insert(QStringLiteral("nevtelen"),
                          unnamedIds(db, master, QStringLiteral("felvetel"), master));
        // Two no-value groups come first: recordings with no id, then recordings whose id has no
        // name.
        addNoValueRows(out, c,
                       {column + QStringLiteral(" IS NULL"),
                        column + QStringLiteral(" IN (SELECT value FROM ") +
                            db.dialect().keyArray(QStringLiteral(":nevtelen")) + QLatin1Char(')')});
        const QString from = QStringLiteral("FROM %1 CROSS JOIN felvetel ON %2=%1.az "
                                            "CROSS JOIN vk ON vk.vk=felvetel.vk")
                                 .arg(master, column);
        const QStringList where = QStringList{source + QStringLiteral(" IS NOT NULL")} + c.where;
        // Equal names are ordered by id, so each id's recordings stay together.
        const QString order = source + QLatin1Char(',') + master +
                              QStringLiteral(".az,felvetel.vk,felvetel.felvetel");
        addStatement(out, QStringLiteral("felvetel.rowid"), from, where, order);
        find(QStringLiteral("felvetel.rowid"), from, where, order);
    } else if (sortField == QLatin1String("tipus_nev")) {
        // Types by name, each with its cassettes, each cassette with its recordings.
        out.params.insert(
            QStringLiteral("nevtelen"),
            unnamedIds(db, QStringLiteral("tipus"), QStringLiteral("vk"), QStringLiteral("tipus")));
        // Whole cassette rows whose type is null or unnamed, ordered by type id, cassette and
        // track. The left join keeps cassettes without recordings in these groups.
        for (const QString& part :
             {QStringLiteral("vk.tipus IS NULL"),
              QStringLiteral("vk.tipus IN (SELECT value FROM ") +
                  db.dialect().keyArray(QStringLiteral(":nevtelen")) + QLatin1Char(')')})
            addStatement(out, RowKey, CassetteRows, QStringList{part} + c.where,
                         QStringLiteral("vk.tipus,vk.vk,felvetel.felvetel"));
        // Typed cassettes are listed per type, and each cassette keeps a row even when it has no
        // recordings.
        const QString from = QStringLiteral("FROM tipus CROSS JOIN vk ON vk.tipus=tipus.az "
                                            "LEFT JOIN felvetel ON felvetel.vk=vk.vk");
        const QStringList where = QStringList{source + QStringLiteral(" IS NOT NULL")} + c.where;
        const QString order = QStringLiteral("tipus.nev,tipus.az,vk.vk,felvetel.felvetel");
        addStatement(out, RowKey, from, where, order);
        find(RowKey, from, where, order);
    } else {
        // By cassette, and any other field by a sort of the whole result.
        const QString from =
            CassetteRows + QStringLiteral(" LEFT JOIN tipus ON tipus.az=vk.tipus"
                                          " LEFT JOIN mufaj ON mufaj.az=felvetel.mufaj"
                                          " LEFT JOIN minoseg ON minoseg.az=felvetel.minoseg");
        // Ties go by cassette and track, and sorting by cassette needs no other tie-break.
        const QString order = source == QLatin1String("vk.vk")
                                  ? QStringLiteral("vk.vk,felvetel.felvetel")
                                  : source + QStringLiteral(",vk.vk,felvetel.felvetel");
        // Sorting by cassette needs no names, so the plain join is enough for the keys. The
        // filters do not need the joined names either, because they use subqueries on the ids.
        addStatement(out, RowKey, source == QLatin1String("vk.vk") ? CassetteRows : from, c.where,
                     order);
        find(RowKey, from, c.where, order);
    }
    return out;
}

QString BrowserRowSql(const Dialect& dialect)
{
    // Reads each key's place in the window together with its row. A recording key finds its rowid
    // and its cassette through `felvetel.vk`. A cassette key finds no recording, so adding the
    // offset back to the key gives its cassette number.
    return QStringLiteral("SELECT k.place,") + rowColumns(false) + QStringLiteral(" FROM ") +
           dialect.keyArray(QStringLiteral(":keys")) +
           QStringLiteral(" AS k"
                          " LEFT JOIN felvetel ON felvetel.rowid=k.value"
                          " LEFT JOIN vk ON vk.vk=IFNULL(felvetel.vk,k.value+" CASSETTE_KEY_OFFSET
                          ")") +
           nameJoins(false);
}

BrowserKeys OpenBrowserQuery(WindowedQuery& qry, const BrowserFilters& filters,
                             const QString& sortField)
{
    // The keys are built before the query is closed, because `unnamedIds` reads the database.
    BrowserKeys keys = BuildBrowserKeys(qry.database(), filters, sortField);
    qry.close();
    qry.setSql(BrowserRowSql(qry.database().dialect()));
    // The SQL, keys, parameters and field looks are all set before `open()`. Parameters are
    // cleared first so none from an earlier filter remain.
    qry.setKeySql(keys.statements, keys.rowStatements);
    qry.clearParams();
    for (auto it = keys.params.constBegin(); it != keys.params.constEnd(); ++it)
        qry.setParam(it.key(), it.value());
    QStringList order;
    for (const BrowserField& f : BrowserFields()) {
        qry.setFieldLook(QString::fromLatin1(f.name), QString::fromUtf8(f.title),
                         QString::fromLatin1(f.format));
        order << QString::fromLatin1(f.name);
    }
    qry.setFieldOrder(order);
    qry.open();
    // The returned keys carry `findSql` and the parameters that `FindBrowserRow` needs later.
    return keys;
}

QString BrowserGroupField(const QString& sortField)
{
    // Only these four fields group rows; any other field gives an empty string.
    for (const char* g : {"mufaj_nev", "tipus_nev", "minoseg_nev", "rendezte"})
        if (sortField == QLatin1String(g))
            return sortField;
    return QString();
}

int FindBrowserRow(WindowedQuery& qry, const BrowserKeys& keys, const QString& text)
{
    const int field = qry.fieldIndex(keys.findField);
    // Empty text, an unknown field, an inactive query or a missing find statement all give -1.
    if (text.isEmpty() || field < 0 || !qry.isActive() || keys.findSql.isEmpty())
        return -1;
    const Field& f = qry.field(field);
    QVariant wanted = text;
    QVariant upper;
    if (f.isText()) {
        // The values beginning with the text lie between the text itself and
        // the next letter of the alphabet, in the collation's order.
        const QString bound = hungarian::prefixUpperBound(text);
        // An empty bound leaves `upper` null, and the find statement's `:upper IS NULL` then drops
        // the upper limit.
        if (!bound.isEmpty())
            upper = bound;
    } else {
        try {
            // Text that does not convert to the field's type, or converts to null, finds nothing.
            wanted = f.coerce(text);
        } catch (const DbError&) {
            return -1;
        }
        if (wanted.isNull())
            return -1;
    }
    Statement st(qry.database().store(), keys.findSql);
    for (auto it = keys.params.constBegin(); it != keys.params.constEnd(); ++it)
        st.bind(it.key(), it.value());
    st.bind(QStringLiteral("find"), wanted);
    st.bind(QStringLiteral("upper"), upper);
    // Text fields return the first value that starts with the text, ignoring case. Other fields
    // look only at the first row, which is the smallest value at or above the one wanted, and
    // accept it only when it is equal.
    while (st.step()) {
        const QVariant value = f.fromStore(st.value(1));
        const bool match = f.isText() ? hungarian::startsWithIgnoringCase(value.toString(), text)
                                      : value == wanted;
        if (match)
            return qry.rowOfKey(st.int64(0));
        if (!f.isText())
            break;
    }
    return -1;
}
