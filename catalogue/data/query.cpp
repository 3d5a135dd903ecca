/*
 * Runs SQL text on the store with named parameters. open() prepares the text, builds the fields
 * and reads the first block of rows into rows_; later rows are read only when hasRow, fetchMore or
 * recordCount ask for them. The statement stays live in stmt_ until its last row is read (done_),
 * then it is released. fields_, kindKnown_ and columnOfField_ run in parallel by field, mapping
 * each shown field to its result column. execSql runs every statement of the text and reports
 * changed rows. A query closes itself when its database emits aboutToClose.
 */
#include "catalogue/data/query.h"

#include "catalogue/data/database.h"

#include <algorithm>

namespace {
// open() reads rows 0 to 255, and each fetchMore() reads 256 more.
constexpr int FetchBlock = 256;
}

Query::Query(Database& db, QObject* parent) : DataSet(db, parent)
{
    // The live statement is released before the database closes under it.
    connect(&db_, &Database::aboutToClose, this, &Query::close);
}

Query::Query(Database& db, const QString& sql, QObject* parent) : Query(db, parent)
{
    setSql(sql);
}

void Query::setSql(const QString& sql)
{
    // An open result always belongs to the current text.
    if (isActive())
        close();
    sql_ = sql;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    // ":PVK", ":pvk" and "pvk" all set the same parameter.
    QString n = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    params_.insert(n.toLower(), value);
}

void Query::setFieldLook(const QString& name, const QString& label, const QString& format)
{
    // Kept for later opens, and applied right away when the field is already there.
    looks_.insert(name.toLower(), {label, format});
    const int i = fieldIndex(name);
    if (i >= 0) {
        fields_[i].displayLabel = label;
        fields_[i].displayFormat = format;
    }
}

void Query::setFieldOrder(const QStringList& names)
{
    order_ = names;
}

// Each name takes the first field of that name not already taken, and names that match nothing are
// skipped. SELECT a, b, c with the order {c, a} gives fields c, a, b and columnOfField_ {2, 0, 1},
// each plus hiddenColumns.
void Query::arrangeFields(int hiddenColumns)
{
    // fields_ holds one field per result column after the hidden ones.
    std::vector<int> columns; // result columns in field order
    for (const QString& name : std::as_const(order_))
        for (int c = 0; c < fields_.size(); ++c)
            if (std::find(columns.begin(), columns.end(), c) == columns.end() &&
                fields_.at(c).name.compare(name, Qt::CaseInsensitive) == 0) {
                columns.push_back(c);
                break;
            }
    for (int c = 0; c < fields_.size(); ++c)
        if (std::find(columns.begin(), columns.end(), c) == columns.end())
            columns.push_back(c);
    QList<Field> arranged;
    QList<bool> known;
    columnOfField_.clear();
    for (const int c : columns) {
        arranged << fields_.at(c);
        known << kindKnown_.at(c);
        columnOfField_.push_back(c + hiddenColumns);
    }
    fields_ = arranged;
    kindKnown_ = known;
}

void Query::bindParams(Statement& st) const
{
    for (auto it = params_.constBegin(); it != params_.constEnd(); ++it)
        st.bind(it.key(), it.value());
}

Statement Query::prepareFields(const QString& sql, int hiddenColumns)
{
    if (sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("A lekérdezés szövege üres."));
    Statement st(db_.store(), sql);
    if (st.isNull())
        throw DbError(QStringLiteral("A lekérdezés szövege üres."));
    // A statement with no columns beyond the hidden ones, such as an UPDATE, cannot be browsed.
    if (st.columnCount() <= hiddenColumns)
        throw DbError(QStringLiteral("A lekérdezés nem ad vissza sorokat."));
    bindParams(st);
    fields_.clear();
    kindKnown_.clear();
    for (int i = hiddenColumns; i < st.columnCount(); ++i) {
        Field f;
        f.name = st.columnName(i);
        f.displayLabel = f.name;
        const QString decl = st.columnDeclType(i);
        // Expressions such as SUM(...) have no declared type. Their kind is settled in storeRow.
        kindKnown_.append(!decl.isEmpty());
        if (!decl.isEmpty())
            f.kind = Field::kindFromDeclType(decl, &f.size);
        const auto look = looks_.constFind(f.name.toLower());
        if (look != looks_.constEnd()) {
            f.displayLabel = look->first;
            f.displayFormat = look->second;
        }
        fields_.append(f);
    }
    arrangeFields(hiddenColumns);
    return st;
}

void Query::open()
{
    // Opening an open query does nothing; to run it again, close it first.
    if (isActive())
        return;
    Statement st = prepareFields(sql_);
    stmt_ = std::move(st);
    rows_.clear();
    done_ = false;
    Q_EMIT aboutToReset();
    state_ = State::Browse;
    // If the first fetch fails, the query goes back to inactive and emits reset to pair the
    // aboutToReset, then rethrows.
    try {
        hasRow(FetchBlock - 1);
    } catch (...) {
        state_ = State::Inactive;
        stmt_ = {};
        done_ = true;
        Q_EMIT reset();
        throw;
    }
    finishOpen(rows_.size() > 0);
}

void Query::close()
{
    if (!isActive())
        return;
    Q_EMIT aboutToReset();
    state_ = State::Inactive;
    stmt_ = {};
    rows_.clear();
    done_ = true;
    finishClose();
}

bool Query::fetchRow()
{
    if (done_)
        return false;
    // At the end the statement is released at once, which makes canFetchMore() false.
    if (!stmt_.step()) {
        done_ = true;
        stmt_ = {};
        return false;
    }
    storeRow(rows_, stmt_);
    return true;
}

void Query::storeRow(RowStore& rows, const Statement& st)
{
    for (int i = 0; i < fields_.size(); ++i) {
        if (kindKnown_.at(i))
            continue;
        // Expressions carry no declared type: the first value tells.
        switch (st.columnKind(columnOfField_[size_t(i)])) {
        case CellKind::Null:
            // A NULL tells nothing, so the kind stays unknown and a later row decides it.
            continue;
        case CellKind::Integer:
            fields_[i].kind = FieldKind::Integer;
            break;
        case CellKind::Real:
            fields_[i].kind = FieldKind::Float;
            break;
        case CellKind::Blob:
            fields_[i].kind = FieldKind::Blob;
            break;
        case CellKind::Text:
            // Text of any length, but text: exports write it, not "BLOB".
            fields_[i].kind = FieldKind::Alpha;
            break;
        }
        kindKnown_[i] = true;
    }
    rows.append(st, columnOfField_);
}

void Query::tellAppended(qsizetype before)
{
    // While opening, the reset that follows tells the models.
    if (rows_.size() > before && isActive())
        Q_EMIT rowsAppended();
}

bool Query::hasRow(int row)
{
    if (row < 0 || !isActive())
        return false;
    const qsizetype before = rows_.size();
    // hasRow(300) with 256 rows held reads 45 more, or fewer if the result ends.
    while (row >= rows_.size() && fetchRow()) {
    }
    tellAppended(before);
    return row < rows_.size();
}

void Query::fetchMore()
{
    // The row one block past the last one held.
    hasRow(rows_.size() + FetchBlock - 1);
}

int Query::recordCount()
{
    if (!isActive())
        return 0;
    const qsizetype before = rows_.size();
    // Reads the whole rest of the result to count it.
    while (fetchRow()) {
    }
    tellAppended(before);
    return int(rows_.size());
}

Row Query::rowAt(int row)
{
    requireActive();
    if (!hasRow(row))
        return Row(fields_.size());
    return rows_.row(row, fields_);
}

QVariant Query::valueAt(int row, int field)
{
    requireActive();
    if (field < 0 || field >= fields_.size() || !hasRow(row))
        return QVariant();
    return rows_.value(row, field, fields_.at(field));
}

QVariant Query::value(int field) const
{
    // One value decoded, not the whole row.
    requireActive();
    // With no current row the value is null. valueAt may fetch, hence the const_cast.
    return current_ < 0 ? QVariant() : const_cast<Query*>(this)->valueAt(current_, field);
}

bool Query::rawRowAt(int row, std::vector<RawCell>& cells)
{
    requireActive();
    cells.resize(size_t(fields_.size()));
    // A row past the end gives default cells, and the result is true either way.
    if (hasRow(row))
        rows_.raw(row, cells);
    else
        std::fill(cells.begin(), cells.end(), RawCell());
    return true;
}

int Query::execSql()
{
    if (isActive())
        close();
    const QByteArray text = sql_.toUtf8();
    int offset = 0;
    int changed = 0;
    try {
        // prepareNext gives the statement starting at offset and puts where it ends in tail. Text
        // that prepares to nothing is skipped. "DELETE …; DELETE …;" returns the sum of both
        // statements' changes.
        while (offset < text.size()) {
            int tail = int(text.size());
            Statement st = db_.store().prepareNext(text, offset, &tail);
            offset = tail;
            if (st.isNull())
                continue;
            bindParams(st);
            while (st.step()) {
            }
            changed += st.changes();
        }
    } catch (...) {
        // A failure still notifies, with no sender, before rethrowing. Statements that already ran
        // are not undone here.
        db_.notifyChanges(nullptr);
        throw;
    }
    db_.notifyChanges(this);
    return changed;
}
