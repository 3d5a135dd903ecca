/*
 * Implements the navigation and value access shared by all data sets. Subclasses supply the rows
 * through recordCount, hasRow and rowAt, and end their open and close with finishOpen and
 * finishClose. The current index, the bof and eof flags and the state decide what each move does.
 * setCurrent signals the listeners only when the index actually changes.
 */
#include "catalogue/data/dataset.h"

#include "catalogue/data/database.h"

DataSet::DataSet(Database& db, QObject* parent) : QObject(parent), db_(db) {}

int DataSet::fieldIndex(const QString& name) const
{
    // This is a linear scan; if two fields differ only in case, the first one wins.
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataSet::indexOf(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Nincs ilyen mező: %1").arg(name));
    return i;
}

void DataSet::requireActive() const
{
    if (state_ == State::Inactive)
        throw DbError(QStringLiteral("Az adathalmaz nincs megnyitva."));
}

void DataSet::requireBrowse(const char* what) const
{
    requireActive();
    // The Edit and Insert states refuse every move, and the message names the operation.
    if (state_ != State::Browse)
        throw DbError(QStringLiteral("A művelet (%1) szerkesztés közben nem végezhető el.")
                          .arg(QLatin1String(what)));
}

void DataSet::finishOpen(bool anyRow)
{
    // An empty result leaves the current row at -1 with eof set, and no scroll signals follow.
    current_ = anyRow ? 0 : -1;
    bof_ = true;
    eof_ = !anyRow;
    Q_EMIT reset();
    Q_EMIT afterOpen();
    if (anyRow) {
        Q_EMIT currentRowChanged(current_);
        Q_EMIT afterScroll();
    }
}

void DataSet::finishClose()
{
    current_ = -1;
    bof_ = eof_ = true;
    Q_EMIT reset();
}

bool DataSet::setCurrent(int row, bool notify)
{
    if (row == current_)
        return false;
    current_ = row;
    if (notify) {
        Q_EMIT currentRowChanged(current_);
        Q_EMIT afterScroll();
    }
    return true;
}

void DataSet::first()
{
    requireBrowse("first");
    const bool any = hasRow(0);
    setCurrent(any ? 0 : -1);
    bof_ = true;
    eof_ = !any;
}

void DataSet::last()
{
    requireBrowse("last");
    const int n = recordCount();
    // On an empty set this moves to -1 and also sets bof.
    setCurrent(n - 1);
    eof_ = true;
    bof_ = n == 0;
}

void DataSet::next()
{
    requireBrowse("next");
    if (hasRow(current_ + 1)) {
        setCurrent(current_ + 1);
        bof_ = eof_ = false;
    } else {
        // At the last row, next only sets eof; the current row stays where it is.
        eof_ = true;
    }
}

void DataSet::prior()
{
    requireBrowse("prior");
    if (current_ > 0) {
        setCurrent(current_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
}

void DataSet::moveTo(int row)
{
    requireBrowse("moveTo");
    if (!hasRow(0))
        return;
    // Out-of-range targets are clamped: with 5 rows, moveTo(-3) lands on 0 and moveTo(9) on 4,
    // while an empty set stays put.
    if (row < 0)
        row = 0;
    else if (!hasRow(row))
        row = recordCount() - 1;
    setCurrent(row);
    bof_ = eof_ = false;
}

QVariant DataSet::value(int field) const
{
    requireActive();
    if (current_ < 0)
        return QVariant();
    // With no current row the value is null; the const_cast is needed because rowAt is declared
    // non-const.
    return const_cast<DataSet*>(this)->rowAt(current_).value(field);
}

QString DataSet::displayText(const QString& name) const
{
    const int i = indexOf(name);
    return fields_.at(i).displayText(value(i));
}

QString DataSet::displayTextAt(int row, int field)
{
    return fields_.at(field).displayText(valueAt(row, field));
}
