/*
 * Presents one stored table as a browsable, editable data set. open reads the structure, builds
 * the fields (stored columns, lookups and calculations), prepares the statements and loads the
 * rowids of the list, in order, into keys_. Rows are read on demand by rowAt through fetch and
 * kept in a cache keyed by rowid. Edits go into buffer_ beside original_, and post writes only
 * what changed, reloading the keys when an order, key or filter column was written. Changes made
 * elsewhere arrive through Database::tablesChanged and re-read either single rows or the whole
 * list.
 */
#include "catalogue/data/table.h"

#include "catalogue/data/hungarian.h"
#include "catalogue/data/schema.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The number of rows cache_ holds before rowAt empties it wholesale. The check comes before each
// new read, so the cache can pass this only by one read-ahead run.
constexpr int CacheLimit = 4096;
// The number of rows read in one go when rows are asked for in order, the asked row included:
// after a miss at row 9, a miss at row 10 reads rows 10 to 49.
constexpr int ReadAhead = 40;

// Wraps a table or column name in double quotes, so the generated SQL names it as an identifier.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

Table::Table(Database& db, const QString& tableName, QObject* parent) : DataSet(db, parent)
{
    // An empty name leaves the table unnamed until setTableName is called; the two connections
    // below keep an open table in step with changes from elsewhere and close it before the
    // database goes.
    if (!tableName.isEmpty())
        setTableName(tableName);
    connect(&db_, &Database::tablesChanged, this, &Table::onTablesChanged);
    connect(&db_, &Database::aboutToClose, this, &Table::close);
}

Table::~Table() = default;

void Table::setTableName(const QString& name)
{
    // The name is fixed while the table is open, because the fields, statements and keys were all
    // built for it.
    if (isActive())
        throw DbError(QStringLiteral("Megnyitott tábla neve nem változtatható."));
    tableName_ = schema::normaliseTableName(name);
}

void Table::open()
{
    if (isActive())
        return;
    // The structure is read before the order check, because canOrderBy looks at its primary key
    // and indexes.
    structure_ = db_.structure(tableName_);
    if (!orderBy_.isEmpty() && !canOrderBy(orderBy_))
        throw DbError(QStringLiteral(
                          "A(z) %1 tábla nem rendezhető a(z) %2 mező szerint, mert nincs rá index.")
                          .arg(tableName_, orderBy_));
    buildFields();
    // A filter set while the table was closed is still raw text from setFilter; here it is coerced
    // to the field's type, which needs the fields built just above.
    if (!filterField_.isEmpty())
        filterValue_ = fieldByName(filterField_).coerce(filterValue_);
    prepareStatements();
    cache_.clear();
    // Views drop what they show before the keys change under them.
    Q_EMIT aboutToReset();
    loadKeys();
    state_ = State::Browse;
    finishOpen(!keys_.empty());
}

void Table::close()
{
    if (!isActive())
        return;
    // aboutToReset goes out while the keys are still there, before anything is cleared.
    Q_EMIT aboutToReset();
    state_ = State::Inactive;
    keys_.clear();
    cache_.clear();
    fetch_ = {};
    keysStmt_ = {};
    lookupStmts_.clear();
    buffer_.clear();
    finishClose();
}

void Table::buildFields()
{
    fields_.clear();
    for (const ColumnInfo& c : structure_.columns) {
        Field f;
        f.name = c.name;
        // kindFromDeclType also fills the field's size through the pointer.
        f.kind = Field::kindFromDeclType(c.declType, &f.size);
        // Only the first primary-key column of a table whose rowid is its key and that uses
        // AUTOINCREMENT becomes AutoInc; post lets such a key stay empty on insert.
        if (structure_.rowidIsKey && structure_.hasAutoIncrement && c.primaryKeyPosition == 1)
            f.kind = FieldKind::AutoInc;
        const schema::FieldLook look = schema::fieldLook(tableName_, c.name);
        f.displayLabel = look.label;
        f.displayFormat = look.format;
        fields_.append(f);
    }
    // Derived fields are appended before the reordering, so the schema's field order can place
    // them too.
    addDerivedFields();
    const QStringList order = schema::fieldOrder(tableName_);
    // Fields named in the order come first, in that order, and names matching no field are
    // skipped; the rest follow in their previous order. For example, the order (b, x) over fields
    // a, b, c gives b, a, c.
    if (!order.isEmpty()) {
        QList<Field> arranged;
        for (const QString& name : order) {
            const int i = fieldIndex(name);
            if (i >= 0)
                arranged.append(fields_.at(i));
        }
        for (const Field& f : std::as_const(fields_))
            if (!order.contains(f.name, Qt::CaseInsensitive))
                arranged.append(f);
        fields_ = arranged;
    }
    // resolveDerived runs after the reordering, because it records field positions that the
    // reordering would move.
    resolveDerived();
    // storedColumns_ lists, in field order, the positions backed by real columns; fetch and post
    // walk it to pair positions with the SELECT's columns and with the written columns.
    storedColumns_.clear();
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_.at(i).isStored())
            storedColumns_.append(i);
}

// The derived fields the table's definition declares, where the file has the fields they need.
void Table::addDerivedFields()
{
    for (const schema::DerivedFieldDef& def : schema::derivedFields(tableName_)) {
        // A derived field is added only when every field it derives from exists, so resolveDerived
        // can index all of its inputs.
        const bool complete = std::all_of(def.from.cbegin(), def.from.cend(),
                                          [this](const QString& n) { return fieldIndex(n) >= 0; });
        if (!complete)
            continue;
        Field f;
        f.name = def.name;
        f.kind = def.kind;
        f.size = def.size;
        // A definition with a lookup table becomes a Lookup field; any other definition becomes a
        // Calculated one.
        f.source = def.lookupTable.isEmpty() ? Field::Source::Calculated : Field::Source::Lookup;
        const schema::FieldLook look = schema::fieldLook(tableName_, f.name);
        f.displayLabel = look.label;
        f.displayFormat = look.format;
        fields_.append(f);
    }
}

void Table::resolveDerived()
{
    lookups_.clear();
    calcs_.clear();
    for (const schema::DerivedFieldDef& def : schema::derivedFields(tableName_)) {
        const int i = fieldIndex(def.name);
        // Definitions that addDerivedFields skipped have no field here either.
        if (i < 0)
            continue;
        if (!def.lookupTable.isEmpty()) {
            // A lookup keys on its first source field and reads the lookup table's az and nev
            // columns. When that table is absent, no Lookup is recorded, and neither fetch nor
            // computeDerived ever sets the field.
            if (db_.hasTable(def.lookupTable))
                lookups_.append({i, indexOf(def.from.first()), def.lookupTable,
                                 QStringLiteral("az"), QStringLiteral("nev")});
            continue;
        }
        QList<int> inputs;
        for (const QString& n : def.from)
            inputs << indexOf(n);
        // The closure captures the input positions by value; each call gathers the row's values in
        // the definition's order and hands them to compute.
        calcs_.append({i, [inputs, compute = def.compute](const Row& r) {
                           QVariantList values;
                           values.reserve(inputs.size());
                           for (int k : inputs)
                               values << r.at(k);
                           return compute(values);
                       }});
    }
}

void Table::prepareStatements()
{
    QStringList cols;
    // Stored columns come first, in storedColumns_ order, and fetch reads them back with the same
    // running index.
    for (int i : std::as_const(storedColumns_))
        cols << QStringLiteral("t.") + quoted(fields_.at(i).name);
    lookupStmts_.clear();
    // There is one single-row statement per lookup, in lookups_ order, for computeDerived to use
    // while a key in the edit buffer changes.
    for (const Lookup& l : std::as_const(lookups_))
        lookupStmts_.push_back(Statement(
            db_.store(), QStringLiteral("SELECT %1 FROM %2 WHERE %3=?1 LIMIT 1")
                             .arg(quoted(l.resultColumn), quoted(l.table), quoted(l.keyColumn))));
    // Lookups are read with the row, so a name never lags behind its key.
    for (const Lookup& l : std::as_const(lookups_))
        cols << QStringLiteral("(SELECT %1 FROM %2 WHERE %3=t.%4 LIMIT 1)")
                    .arg(quoted(l.resultColumn), quoted(l.table), quoted(l.keyColumn),
                         quoted(fields_.at(l.keyField).name));
    // A table with no stored columns and no lookups still needs a valid SELECT list; a lone NULL
    // lets fetch tell whether the row exists.
    if (cols.isEmpty())
        cols << QStringLiteral("NULL");
    fetch_ = Statement(db_.store(), QStringLiteral("SELECT %1 FROM %2 AS t WHERE t.rowid=?1")
                                        .arg(cols.join(QLatin1Char(',')), quoted(tableName_)));
    prepareKeys();
}

void Table::prepareKeys()
{
    // The key list uses the same WHERE and ORDER BY as locate, so a row that locate finds has a
    // position in keys_.
    keysStmt_ =
        Statement(db_.store(), QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3")
                                   .arg(quoted(tableName_), whereClause(QString()), orderClause()));
}

QString Table::orderClause() const
{
    // The chosen order column comes first, then the primary-key columns not already used, so equal
    // values still sort the same way each time. Ordering by x over the key (a, b) gives
    // "x","a","b"; a table without a primary key falls back to rowid.
    QStringList parts;
    if (!orderBy_.isEmpty())
        parts << quoted(orderBy_);
    for (const QString& k : structure_.primaryKey)
        if (k.compare(orderBy_, Qt::CaseInsensitive) != 0)
            parts << quoted(k);
    if (structure_.primaryKey.isEmpty())
        parts << QStringLiteral("rowid");
    return parts.join(QLatin1Char(','));
}

QString Table::whereClause(const QString& extra) const
{
    QStringList conds;
    // A null filter value cannot be matched with =, so it becomes IS NULL with no parameter;
    // otherwise the value is bound to :zelmo_filter, which every caller of this clause must bind.
    if (!filterField_.isEmpty())
        conds << (filterValue_.isNull() ? quoted(filterField_) + QStringLiteral(" IS NULL")
                                        : quoted(filterField_) + QStringLiteral("=:zelmo_filter"));
    if (!extra.isEmpty())
        conds << extra;
    return conds.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
}

void Table::loadKeys()
{
    keys_.clear();
    // The statement is reset first, so it can be rebound and run from its start even if it was
    // left mid-step.
    keysStmt_.reset();
    // It binds only when the clause holds the parameter, which whereClause omits for a null value.
    if (!filterField_.isEmpty() && !filterValue_.isNull())
        keysStmt_.bind(QStringLiteral("zelmo_filter"), filterValue_);
    while (keysStmt_.step())
        keys_.push_back(keysStmt_.int64(0));
    // The statement is reset again after the last row, so it does not stay active between loads.
    keysStmt_.reset();
}

int Table::positionOf(qint64 key) const
{
    // This is a linear search through keys_. It gives -1 for a key that is not listed, for example
    // one filtered out or deleted since the last load.
    const auto it = std::find(keys_.begin(), keys_.end(), key);
    return it == keys_.end() ? -1 : int(it - keys_.begin());
}

Row Table::fetch(qint64 key)
{
    // The row starts with every field null, so a rowid that no longer exists yields an empty row
    // rather than an error.
    Row row(fields_.size());
    fetch_.reset();
    fetch_.bind(1, key);
    if (fetch_.step()) {
        // Columns come back in the order prepareStatements listed them: the stored columns, then
        // one per lookup.
        int col = 0;
        for (int i : std::as_const(storedColumns_))
            row[i] = fields_.at(i).fromStore(fetch_.value(col++));
        for (const Lookup& l : std::as_const(lookups_))
            row[l.field] = fields_.at(l.field).fromStore(fetch_.value(col++));
    }
    fetch_.reset();
    // false, because the lookups came with the row; only the calculations are computed.
    computeDerived(row, false);
    return row;
}

void Table::computeDerived(Row& row, bool lookups)
{
    // With lookups true (on insert, or when a lookup key in the buffer changes), names are read
    // through the separate lookup statements, because the buffer's keys are not in the store yet.
    if (lookups) {
        for (int i = 0; i < lookups_.size(); ++i) {
            const Lookup& l = lookups_.at(i);
            Statement& st = lookupStmts_[size_t(i)];
            st.reset();
            QVariant result;
            // A null key gives a null name without touching the store.
            if (!row.at(l.keyField).isNull()) {
                st.bind(1, row.at(l.keyField));
                if (st.step())
                    result = fields_.at(l.field).fromStore(st.value(0));
            }
            st.reset();
            row[l.field] = result;
        }
    }
    // Calculations run after the lookups, so a calculation may take a lookup field as one of its
    // inputs.
    for (const Calc& c : std::as_const(calcs_))
        row[c.field] = c.compute(row);
}

Row Table::rowAt(int row)
{
    requireActive();
    // A position out of range gives an all-null row, not an error.
    if (row < 0 || row >= int(keys_.size()))
        return Row(fields_.size());
    const qint64 key = keys_[size_t(row)];
    auto it = cache_.constFind(key);
    if (it != cache_.constEnd())
        return *it;
    // When the cache is full, it is emptied wholesale rather than trimmed.
    if (cache_.size() >= CacheLimit)
        cache_.clear();
    // Reading down the rows (a grid painting, an export) reads a screenful at
    // once inside one read transaction, so the file is locked once rather than
    // per row; a single row asked for on its own is read alone.
    const bool sequential = row == lastMiss_ + 1;
    // lastMiss_ changes only on a cache miss. After a run that reads rows 10 to 49, row 50 follows
    // no miss at 49 and is read alone; row 51 then starts the next run.
    lastMiss_ = row;
    if (!sequential) {
        Row r = fetch(key);
        cache_.insert(key, r);
        return r;
    }
    // A transaction is begun only when none is open; inside a caller's transaction the reads join
    // it, and finishing it is left to the caller.
    const bool own = !db_.inTransaction();
    if (own)
        db_.store().exec(QStringLiteral("BEGIN"));
    try {
        Row r = fetch(key);
        cache_.insert(key, r);
        const int end = std::min(int(keys_.size()), row + ReadAhead);
        for (int i = row + 1; i < end; ++i) {
            const qint64 k = keys_[size_t(i)];
            if (!cache_.contains(k))
                cache_.insert(k, fetch(k));
        }
        if (own)
            db_.store().exec(QStringLiteral("COMMIT"));
        return r;
    } catch (...) {
        if (own) {
            try {
                db_.store().exec(QStringLiteral("ROLLBACK"));
            } catch (const DbError&) {
                // The read's own failure is the one to report.
            }
        }
        throw;
    }
}

QVariant Table::value(int field) const
{
    // While editing or inserting, values come from the edit buffer, so a form shows the unsaved
    // changes; in browse state the base class answers.
    requireActive();
    if (state_ == State::Edit || state_ == State::Insert)
        return buffer_.value(field);
    return DataSet::value(field);
}

bool Table::canOrderBy(const QString& field) const
{
    // An empty field means the default key order. Any other field qualifies only when it leads the
    // primary key or some index.
    if (field.isEmpty())
        return true;
    if (!structure_.primaryKey.isEmpty() &&
        structure_.primaryKey.first().compare(field, Qt::CaseInsensitive) == 0)
        return true;
    for (const IndexInfo& idx : structure_.indexes)
        if (!idx.columns.isEmpty() && idx.columns.first().compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Table::setOrderBy(const QString& field)
{
    QString name = field.trimmed();
    if (isActive()) {
        if (!name.isEmpty()) {
            // The name takes the field's own spelling, so the comparison with orderBy_ below is
            // exact.
            const int i = indexOf(name);
            name = fields_.at(i).name;
        }
        if (!canOrderBy(name))
            throw DbError(
                QStringLiteral(
                    "A(z) %1 tábla nem rendezhető a(z) %2 mező szerint, mert nincs rá index.")
                    .arg(tableName_, name));
        if (name == orderBy_)
            return;
        const QString old = orderBy_;
        orderBy_ = name;
        // If the new ORDER BY fails to prepare, the old order and its statement are restored
        // before the exception is rethrown.
        try {
            prepareKeys();
        } catch (...) {
            orderBy_ = old;
            prepareKeys();
            throw;
        }
        // The current row is kept by its key across the reorder; when there was no current row,
        // the first row becomes current if there is one.
        const qint64 key = currentKey();
        Q_EMIT aboutToReset();
        loadKeys();
        current_ = key >= 0 ? positionOf(key) : (keys_.empty() ? -1 : 0);
        Q_EMIT reset();
        Q_EMIT currentRowChanged(current_);
        return;
    }
    // While the table is closed, only the name is stored; open checks it against the indexes.
    orderBy_ = name;
}

void Table::setFilter(const QString& filter)
{
    const QString text = filter.trimmed();
    // On an open table the same text changes nothing; on a closed table it is stored again.
    if (text == filter_ && isActive())
        return;
    QString field;
    QVariant value;
    if (!text.isEmpty()) {
        // Only one form is accepted: a word, an equals sign and a value. The text nev = 'it''s'
        // gives field nev and value it's; an unquoted value is taken as raw text.
        static const QRegularExpression re(QStringLiteral("^\\s*(\\w+)\\s*=\\s*(.*?)\\s*$"));
        const auto m = re.match(text);
        if (!m.hasMatch())
            throw DbError(QStringLiteral("Érvénytelen szűrőfeltétel: %1").arg(text));
        field = m.captured(1);
        QString v = m.captured(2);
        if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
            v = v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        // The value stays text here; it is coerced to the field's type only where the fields are
        // known.
        value = v;
    }
    if (isActive()) {
        // An open table can be refiltered only in browse state.
        requireBrowse("filter");
        if (!field.isEmpty())
            value = fieldByName(field).coerce(value);
    }
    // Moving between cassettes changes only the value: the statement stays.
    const bool sameShape = field.compare(filterField_, Qt::CaseInsensitive) == 0 &&
                           value.isNull() == filterValue_.isNull();
    filter_ = text;
    filterField_ = field;
    filterValue_ = value;
    if (!isActive())
        return;
    if (!sameShape || keysStmt_.isNull())
        prepareKeys();
    Q_EMIT aboutToReset();
    loadKeys();
    // Refiltering always starts at the first row, unlike refresh, which keeps the current one.
    current_ = keys_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = keys_.empty();
    Q_EMIT reset();
    Q_EMIT currentRowChanged(current_);
    Q_EMIT afterScroll();
}

bool Table::locate(const QString& fieldName, const QVariant& value, LocateOptions options)
{
    requireActive();
    if (keys_.empty())
        return false;
    const int fi = fieldIndex(fieldName);
    // An unknown field name simply finds nothing.
    if (fi < 0)
        return false;
    const Field& f = fields_.at(fi);
    const bool ci = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);

    int found = -1;
    // Fields that are not stored go through rowAt, which can read many rows from the store and
    // fill the cache along the way.
    if (!f.isStored()) {
        // Derived values live only in memory: compare row by row.
        const QString wanted = value.toString();
        for (int i = 0; i < int(keys_.size()) && found < 0; ++i) {
            const QString v = rowAt(i).at(fi).toString();
            const bool match =
                partial ? (ci ? hungarian::startsWithIgnoringCase(v, wanted) : v.startsWith(wanted))
                        : (ci ? v.compare(wanted, Qt::CaseInsensitive) == 0 : v == wanted);
            if (match)
                found = i;
        }
    } else {
        QString cond;
        QVariant bound;
        QString upper;
        const QString col = quoted(f.name);
        // A null value, or a blank one for a field that is not text, searches for NULL.
        if (value.isNull() || (f.isText() == false && value.toString().trimmed().isEmpty())) {
            cond = col + QStringLiteral(" IS NULL");
        } else if (f.isText()) {
            bound = value.toString();
            // When structure_.hungarianText holds, a comparison under the column's own collation
            // comes first, so an index on the column can narrow the range. The condition after it
            // decides the match.
            QString lower =
                structure_.hungarianText ? col + QStringLiteral(">=:zelmo_v AND ") : QString();
            // Without an upper bound a prefix that matches nothing would test every row after it.
            upper = structure_.hungarianText && partial
                        ? hungarian::prefixUpperBound(bound.toString())
                        : QString();
            if (!upper.isEmpty())
                lower += col + QStringLiteral("<:zelmo_upper AND ");
            // A case-insensitive prefix test uses the zelmo_prefix SQL function; a case-sensitive
            // one compares the leading characters under COLLATE BINARY.
            if (partial)
                cond = lower +
                       (ci ? QStringLiteral("zelmo_prefix(%1,:zelmo_v)").arg(col)
                           : QStringLiteral("substr(%1,1,length(:zelmo_v))=:zelmo_v COLLATE BINARY")
                                 .arg(col));
            else
                cond = (structure_.hungarianText ? col + QStringLiteral("=:zelmo_v AND ")
                                                 : QString()) +
                       (ci ? QStringLiteral("upper(%1)=upper(:zelmo_v)").arg(col)
                           : QStringLiteral("%1=:zelmo_v COLLATE BINARY").arg(col));
        } else {
            // A value that cannot be coerced to the field's type can match no row, so locate
            // reports not found instead of throwing.
            try {
                bound = f.coerce(value);
            } catch (const DbError&) {
                return false;
            }
            cond = col + QStringLiteral("=:zelmo_v");
        }
        // The same filter and order as the key list, with LIMIT 1, yields the first match in list
        // order.
        Statement st(db_.store(), QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3 LIMIT 1")
                                      .arg(quoted(tableName_), whereClause(cond), orderClause()));
        if (!filterField_.isEmpty() && !filterValue_.isNull())
            st.bind(QStringLiteral("zelmo_filter"), filterValue_);
        if (!bound.isNull())
            st.bind(QStringLiteral("zelmo_v"), bound);
        if (!upper.isEmpty())
            st.bind(QStringLiteral("zelmo_upper"), upper);
        // A row the store finds but keys_ lacks, such as one added since the last load, leaves
        // found at -1.
        if (st.step())
            found = positionOf(st.int64(0));
    }
    if (found < 0)
        return false;
    // Only in browse state does locate move the current row; during an edit it only reports
    // whether a match exists.
    if (state_ == State::Browse) {
        setCurrent(found);
        bof_ = eof_ = false;
    }
    return true;
}

void Table::requireWritable() const
{
    if (readOnly_)
        throw DbError(QStringLiteral("A(z) %1 tábla csak olvasható.").arg(tableName_));
}

void Table::requireCurrent() const
{
    if (current_ < 0)
        throw DbError(QStringLiteral("Üres adathalmazon a művelet nem végezhető el."));
}

void Table::edit()
{
    requireActive();
    // When already editing or inserting, the buffer is kept as it is.
    if (state_ == State::Edit || state_ == State::Insert)
        return;
    requireWritable();
    requireCurrent();
    // The row is read fresh from the store rather than from the cache, and post compares the
    // buffer against this copy.
    original_ = fetch(currentKey());
    buffer_ = original_;
    state_ = State::Edit;
}

void Table::insert()
{
    requireBrowse("insert");
    requireWritable();
    original_ = Row(fields_.size());
    buffer_ = original_;
    // Passing true runs the lookups through their statements, giving null names for the null keys,
    // and runs the calculations on the empty row.
    computeDerived(buffer_, true);
    state_ = State::Insert;
    Q_EMIT afterScroll();
}

void Table::setValue(int field, const QVariant& value)
{
    requireActive();
    if (state_ != State::Edit && state_ != State::Insert)
        throw DbError(QStringLiteral("A(z) %1 tábla nincs szerkesztés vagy beszúrás állapotban.")
                          .arg(tableName_));
    const Field& f = fields_.at(field);
    // Lookup and calculated fields cannot be set; they follow from the stored ones.
    if (!f.isStored())
        throw DbError(QStringLiteral("A(z) %1 mező nem írható.").arg(f.name));
    buffer_[field] = f.coerce(value);
    // Lookup names are re-read only when the changed field is the key of some lookup; the
    // calculations always run again.
    bool keyOfLookup = false;
    for (const Lookup& l : std::as_const(lookups_))
        keyOfLookup = keyOfLookup || l.keyField == field;
    computeDerived(buffer_, keyOfLookup);
}

void Table::post()
{
    requireActive();
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    const bool inserting = state_ == State::Insert;
    // Key fields must be filled, except an AutoInc key, which the store assigns.
    for (const QString& k : structure_.primaryKey) {
        const int i = indexOf(k);
        if (buffer_.at(i).isNull() && fields_.at(i).kind != FieldKind::AutoInc)
            throw DbError(
                QStringLiteral("A(z) %1 kulcsmező nem maradhat üresen.").arg(fields_.at(i).name));
    }
    QStringList cols;
    QList<QVariant> values;
    for (int i : std::as_const(storedColumns_)) {
        // On insert, every non-null stored value is written. On update, a change between null and
        // a value counts even when the two compare equal.
        const bool changed = inserting ? !buffer_.at(i).isNull()
                                       : (buffer_.at(i) != original_.at(i) ||
                                          buffer_.at(i).isNull() != original_.at(i).isNull());
        if (changed) {
            cols << quoted(fields_.at(i).name);
            values << buffer_.at(i);
        }
    }
    const qint64 oldKey = inserting ? -1 : currentKey();
    qint64 newKey = oldKey;
    // An update with nothing changed writes nothing, but it still leaves edit state below.
    if (inserting || !cols.isEmpty()) {
        QString sql;
        if (inserting) {
            QStringList marks;
            for (int i = 1; i <= cols.size(); ++i)
                marks << QStringLiteral("?%1").arg(i);
            // An insert with nothing to write still inserts a row of defaults. For an update,
            // values take ?1 to ?n and the rowid takes ?n+1: two changed columns give SET
            // "a"=?1,"b"=?2 WHERE rowid=?3.
            sql = cols.isEmpty()
                      ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(tableName_))
                      : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted(tableName_), cols.join(QLatin1Char(',')),
                                 marks.join(QLatin1Char(',')));
        } else {
            QStringList sets;
            for (int i = 0; i < cols.size(); ++i)
                sets << QStringLiteral("%1=?%2").arg(cols.at(i)).arg(i + 1);
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?%3")
                      .arg(quoted(tableName_), sets.join(QLatin1Char(',')))
                      .arg(cols.size() + 1);
        }
        Statement st(db_.store(), sql);
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values.at(i));
        if (!inserting)
            st.bind(int(values.size()) + 1, oldKey);
        // On failure, notifyChanges gets null as the originator, so this table's own handler does
        // not skip the notice.
        try {
            st.step();
            // Another window or program may have deleted the row meanwhile:
            // an update that found nothing must not pass for a saved edit.
            if (!inserting && st.changes() == 0)
                throw RowGoneError();
        } catch (...) {
            db_.notifyChanges(nullptr);
            throw;
        }
        // A new row's key comes from the store. An edit of a table whose rowid is its key may move
        // the row to a new rowid, which is taken from the buffer.
        if (inserting) {
            newKey = db_.store().lastInsertKey();
        } else if (structure_.rowidIsKey) {
            const QVariant k = buffer_.at(indexOf(structure_.primaryKey.first()));
            if (!k.isNull())
                newKey = k.toLongLong();
        }
        // With this table as the originator, its own onTablesChanged ignores the notice, since the
        // table updates itself below.
        db_.notifyChanges(this);
    }

    // The store assigns autoincrement keys: show the one it gave.
    cache_.remove(oldKey);
    cache_.remove(newKey);
    // Edit state ends before anything is emitted, so slots that call value() see the stored row,
    // not the buffer.
    state_ = State::Browse;
    buffer_.clear();
    original_.clear();

    const int oldPos = current_;
    // An insert always reloads the keys; an update reloads them only when it wrote the order
    // column, a key column or the filter column, since only those can move the row or drop it from
    // the list.
    bool reordered = inserting;
    if (!inserting) {
        const int orderField = orderBy_.isEmpty() ? -1 : indexOf(orderBy_);
        for (int i = 0; i < fields_.size() && !reordered; ++i) {
            const bool key =
                structure_.primaryKey.contains(fields_.at(i).name, Qt::CaseInsensitive);
            const bool filterField =
                fields_.at(i).name.compare(filterField_, Qt::CaseInsensitive) == 0;
            if ((i == orderField || key || filterField) &&
                cols.contains(quoted(fields_.at(i).name)))
                reordered = true;
        }
    }
    if (reordered) {
        Q_EMIT aboutToReset();
        loadKeys();
        int pos = positionOf(newKey);
        // If the row left the list, for example because its new value no longer passes the filter,
        // the cursor stays near its old position, clamped to the new length.
        if (pos < 0)
            pos = keys_.empty() ? -1 : std::clamp(oldPos, 0, int(keys_.size()) - 1);
        current_ = pos;
        Q_EMIT reset();
        Q_EMIT currentRowChanged(current_);
    } else if (current_ >= 0) {
        Q_EMIT rowChanged(current_);
    }
    Q_EMIT afterPost();
    // afterScroll is emitted only when the record shown is a different row than before.
    if (inserting || newKey != oldKey)
        Q_EMIT afterScroll();
}

void Table::cancel()
{
    requireActive();
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    const bool inserting = state_ == State::Insert;
    state_ = State::Browse;
    buffer_.clear();
    original_.clear();
    Q_EMIT afterCancel();
    // After a cancelled insert, the previous current row shows again; after a cancelled edit, the
    // row is repainted.
    if (inserting)
        Q_EMIT afterScroll();
    else if (current_ >= 0)
        Q_EMIT rowChanged(current_);
}

void Table::deleteRow()
{
    requireBrowse("delete");
    requireWritable();
    requireCurrent();
    const qint64 key = currentKey();
    Statement st(db_.store(),
                 QStringLiteral("DELETE FROM %1 WHERE rowid=?1").arg(quoted(tableName_)));
    st.bind(1, key);
    try {
        st.step();
        // When no row is deleted, the row was already gone; the null originator then lets this
        // table reload as well.
        if (st.changes() == 0)
            throw RowGoneError();
    } catch (...) {
        db_.notifyChanges(nullptr);
        throw;
    }
    db_.notifyChanges(this);
    const int pos = current_;
    // keys_ is trimmed in place rather than reloaded; rowAboutToBeRemoved goes out before the
    // change and rowRemoved after it.
    Q_EMIT rowAboutToBeRemoved(pos);
    keys_.erase(keys_.begin() + pos);
    cache_.remove(key);
    // The next row takes the deleted row's place, and deleting the last row moves to the new last:
    // deleting position 4 of 5 rows leaves the current row at 3.
    current_ = keys_.empty() ? -1 : std::min(pos, int(keys_.size()) - 1);
    eof_ = keys_.empty();
    Q_EMIT rowRemoved(pos);
    Q_EMIT currentRowChanged(current_);
    Q_EMIT afterScroll();
}

void Table::refresh()
{
    if (!isActive())
        return;
    const qint64 key = currentKey();
    const int oldPos = current_;
    Q_EMIT aboutToReset();
    // The cache is cleared before the keys reload, so no row is served as it was before the
    // change.
    cache_.clear();
    loadKeys();
    // The current row is followed by its key; if it vanished, the old position, clamped, stands
    // in.
    int pos = key >= 0 ? positionOf(key) : -1;
    if (pos < 0 && !keys_.empty())
        pos = std::clamp(oldPos, 0, int(keys_.size()) - 1);
    current_ = pos;
    eof_ = keys_.empty();
    Q_EMIT reset();
    Q_EMIT currentRowChanged(current_);
    // afterScroll is emitted only when the current record changed, and not while an edit buffer is
    // being shown.
    if (currentKey() != key && state_ == State::Browse)
        Q_EMIT afterScroll();
}

void Table::onTablesChanged(const QSet<QString>& tables, QObject* originator)
{
    if (!isActive() || originator == this)
        return;
    // "*" means any table may have changed.
    const bool everything = tables.contains(QStringLiteral("*"));
    bool lookupsChanged = false;
    // A change to a lookup table can change names in any row, so it forces a full refresh.
    for (const Lookup& l : std::as_const(lookups_))
        lookupsChanged = lookupsChanged || tables.contains(l.table);
    if (!everything && !lookupsChanged && !tables.contains(tableName_))
        return;
    try {
        // Rows changed in place in columns that neither order nor filter this
        // list: those rows are read again, not every key (a free-tape figure
        // after each recording would re-read all the cassettes).
        if (!everything && !lookupsChanged) {
            // When the changed columns, compared in lower case, include neither the order column
            // nor the filter column, the key list still holds, and only the changed rows are read
            // again.
            if (const auto changes = db_.rowChanges(tableName_);
                changes && !changes->columns.contains(orderBy_.toLower()) &&
                !changes->columns.contains(filterField_.toLower())) {
                for (const qint64 key : changes->rows) {
                    // rowChanged makes a view ask rowAt again, which now misses the cache and
                    // reads from the store.
                    cache_.remove(key);
                    if (const int pos = positionOf(key); pos >= 0)
                        Q_EMIT rowChanged(pos);
                }
                return;
            }
        }
        refresh();
    } catch (const DbError&) {
        // The next read reports the trouble; a notification must not throw.
    }
}
