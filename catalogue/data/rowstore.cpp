#include "catalogue/data/rowstore.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

namespace {

constexpr int LengthBytes = int(sizeof(qint32));

// How many bytes the value at `cell` takes, its type byte included.
qsizetype cellSize(const char* cell)
{
    switch (static_cast<unsigned char>(*cell)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return 1 + 8;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        qint32 n = 0;
        std::memcpy(&n, cell + 1, LengthBytes);
        return 1 + LengthBytes + n;
    }
    default:
        return 1;
    }
}

} // namespace

void RowStore::clear()
{
    data_.clear();
    data_.squeeze();
    starts_.clear();
    starts_.shrink_to_fit();
}

void RowStore::append(sqlite3_stmt* st, const std::vector<int>& columnOfField)
{
    starts_.push_back(data_.size());
    for (const int c : columnOfField) {
        const int type = sqlite3_column_type(st, c);
        data_.append(char(type));
        switch (type) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(st, c);
            data_.append(reinterpret_cast<const char*>(&v), 8);
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(st, c);
            data_.append(reinterpret_cast<const char*>(&v), 8);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* p =
                type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, c))
                                    : sqlite3_column_blob(st, c);
            const qint32 n = sqlite3_column_bytes(st, c);
            data_.append(reinterpret_cast<const char*>(&n), LengthBytes);
            if (n > 0)
                data_.append(static_cast<const char*>(p), n);
            break;
        }
        default:
            break;
        }
    }
}

const char* RowStore::cell(int row, int field) const
{
    const char* p = data_.constData() + starts_[size_t(row)];
    for (int f = 0; f < field; ++f)
        p += cellSize(p);
    return p;
}

int RowStore::type(int row, int field) const
{
    return static_cast<unsigned char>(*cell(row, field));
}

QVariant RowStore::decode(const char* cell, const Field& f)
{
    switch (static_cast<unsigned char>(*cell)) {
    case SQLITE_INTEGER: {
        qint64 v = 0;
        std::memcpy(&v, cell + 1, 8);
        // As the statement reads it: an int where it fits.
        return f.fromStore(v >= std::numeric_limits<int>::min() &&
                                   v <= std::numeric_limits<int>::max()
                               ? QVariant(int(v))
                               : QVariant(v));
    }
    case SQLITE_FLOAT: {
        double v = 0;
        std::memcpy(&v, cell + 1, 8);
        return f.fromStore(QVariant(v));
    }
    case SQLITE_TEXT: {
        qint32 n = 0;
        std::memcpy(&n, cell + 1, LengthBytes);
        return f.fromStoreText(cell + 1 + LengthBytes, n);
    }
    case SQLITE_BLOB: {
        qint32 n = 0;
        std::memcpy(&n, cell + 1, LengthBytes);
        return f.fromStore(QVariant(QByteArray(cell + 1 + LengthBytes, n)));
    }
    default:
        return QVariant();
    }
}

QVariant RowStore::value(int row, int field, const Field& f) const
{
    return decode(cell(row, field), f);
}

Row RowStore::row(int row, const QList<Field>& fields) const
{
    Row out(fields.size());
    const char* p = data_.constData() + starts_[size_t(row)];
    for (int f = 0; f < fields.size(); ++f) {
        out[f] = decode(p, fields.at(f));
        p += cellSize(p);
    }
    return out;
}
