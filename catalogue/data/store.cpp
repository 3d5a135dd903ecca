/*
 * Gives Statement the two members that do more than forward to the backend: binding by parameter
 * name, and reading a cell as a QVariant of its natural type.
 */
#include "catalogue/data/store.h"

#include <limits>

bool Statement::bind(const QString& name, const QVariant& value)
{
    const int index = p_->parameterIndex(name);
    if (index <= 0)
        return false;
    p_->bind(index, value);
    return true;
}

QVariant Statement::value(int i) const
{
    switch (p_->columnKind(i)) {
    case CellKind::Integer: {
        const qint64 v = p_->int64(i);
        // An Integer cell of 42 comes back as an int, while 3000000000 does not fit an int and
        // comes back as a qint64.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return QVariant(int(v));
        return QVariant(v);
    }
    case CellKind::Real:
        return QVariant(p_->real(i));
    case CellKind::Text:
        return QVariant(QString::fromUtf8(p_->bytes(i), p_->size(i)));
    case CellKind::Blob:
        return QVariant(QByteArray(p_->bytes(i), p_->size(i)));
    case CellKind::Null:
        break;
    }
    return QVariant();
}
