/*
 * Adapts a DataSet to a Qt table model. The model keeps its own row count, rows_, and grows it
 * only through insert signals, so views see rows appear as the data set reads them. Resets and
 * removals in the data set are mirrored by the matching begin and end calls. resetting_ pairs a
 * reset begun in onAboutToReset with its end in onReset, and fetching_ keeps fetchMore and
 * appendAvailable from reentering while views react to inserts. Columns map to field indexes
 * through columns_, built from the chosen names or from the visible fields.
 */
#include "catalogue/data/datasetmodel.h"

#include "catalogue/data/dataset.h"

#include <QScopedValueRollback>

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), ds_(dataSet)
{
    connect(ds_, &DataSet::aboutToReset, this, &DataSetModel::onAboutToReset);
    connect(ds_, &DataSet::reset, this, &DataSetModel::onReset);
    connect(ds_, &DataSet::rowAboutToBeRemoved, this, [this](int row) {
        // During a reset the whole model is redone anyway, and a row the model has not yet counted
        // needs no removal.
        if (resetting_ || row >= rows_)
            return;
        beginRemoveRows(QModelIndex(), row, row);
    });
    connect(ds_, &DataSet::rowRemoved, this, [this](int row) {
        if (resetting_ || row >= rows_)
            return;
        --rows_;
        endRemoveRows();
    });
    connect(ds_, &DataSet::rowChanged, this, [this](int row) {
        // dataChanged spans every shown column of the row.
        if (row >= 0 && row < rows_ && !columns_.isEmpty())
            Q_EMIT dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
    });
    // Rows someone else read (a search, an export) appear at once.
    connect(ds_, &DataSet::rowsAppended, this, [this] {
        if (!resetting_ && !fetching_)
            appendAvailable();
    });
    rebuildColumns();
    // The model starts with the rows already read rather than the full count, so long results load
    // on demand.
    rows_ = ds_->isActive() ? ds_->availableRows() : 0;
}

void DataSetModel::appendAvailable()
{
    const int available = ds_->isActive() ? ds_->availableRows() : 0;
    // Only growth is announced; a drop in the available rows is left to a reset.
    if (available > rows_) {
        // Views may ask for more rows while told of these: not before they are counted.
        QScopedValueRollback<bool> guard(fetching_, true);
        beginInsertRows(QModelIndex(), rows_, available - 1);
        rows_ = available;
        endInsertRows();
    }
}

void DataSetModel::onAboutToReset()
{
    if (resetting_)
        return;
    resetting_ = true;
    beginResetModel();
}

void DataSetModel::onReset()
{
    // A reset that arrives without a prior aboutToReset begins and ends here in one step.
    if (!resetting_)
        beginResetModel();
    rebuildColumns();
    rows_ = ds_ && ds_->isActive() ? ds_->availableRows() : 0;
    resetting_ = false;
    endResetModel();
}

void DataSetModel::setColumns(const QStringList& fieldNames)
{
    beginResetModel();
    wanted_ = fieldNames;
    rebuildColumns();
    endResetModel();
}

void DataSetModel::rebuildColumns()
{
    columns_.clear();
    if (!ds_)
        return;
    if (wanted_.isEmpty()) {
        for (int i = 0; i < ds_->fieldCount(); ++i)
            if (ds_->field(i).visible)
                columns_.append(i);
    } else {
        for (const QString& name : std::as_const(wanted_)) {
            const int i = ds_->fieldIndex(name);
            // Names the data set lacks are skipped, so the column count can be shorter than the
            // list.
            if (i >= 0)
                columns_.append(i);
        }
    }
}

int DataSetModel::fieldOfColumn(int column) const
{
    return columns_.value(column, -1);
}

int DataSetModel::columnOfField(const QString& fieldName) const
{
    const int f = ds_ ? ds_->fieldIndex(fieldName) : -1;
    // Returns -1 both for an unknown field and for a field that is not shown.
    return f < 0 ? -1 : int(columns_.indexOf(f));
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !ds_ || !ds_->isActive() || index.row() >= rows_)
        return QVariant();
    const int f = fieldOfColumn(index.column());
    if (f < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return ds_->displayTextAt(index.row(), f);
    case Qt::EditRole:
        return ds_->valueAt(index.row(), f);
    case Qt::TextAlignmentRole:
        // The field's horizontal alignment is combined with vertical centring.
        return QVariant(ds_->field(f).alignment() | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !ds_)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int f = fieldOfColumn(section);
    return f < 0 ? QVariant() : QVariant(ds_->field(f).displayLabel);
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && ds_ && ds_->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    // Listeners of the insert signals may ask for more rows again: one at a time.
    if (parent.isValid() || !ds_ || fetching_)
        return;
    // The rollback restores fetching_ even if fetchMore throws.
    QScopedValueRollback<bool> guard(fetching_, true);
    ds_->fetchMore();
    appendAvailable();
}
