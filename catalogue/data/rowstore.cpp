#include "catalogue/data/rowstore.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

namespace {

constexpr int LengthBytes = int(sizeof(qint32));

// The value at `p`, which then stands at the next one.
RawCell readCell(const char*& p)
{
    RawCell c;
    c.type = static_cast<unsigned char>(*p++);
    switch (c.type) {
    case SQLITE_INTEGER:
        std::memcpy(&c.integer, p, 8);
        p += 8;
        break;
    case SQLITE_FLOAT:
        std::memcpy(&c.real, p, 8);
        p += 8;
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        std::memcpy(&c.bytes, p, LengthBytes);
        c.data = p + LengthBytes;
        p += LengthBytes + c.bytes;
        break;
    default:
        break;
    }
    return c;
}

QVariant decode(const RawCell& c, const Field& f)
{
    switch (c.type) {
    case SQLITE_INTEGER:
        // As the statement reads it: an int where it fits.
        return f.fromStore(c.integer >= std::numeric_limits<int>::min() &&
                                   c.integer <= std::numeric_limits<int>::max()
                               ? QVariant(int(c.integer))
                               : QVariant(c.integer));
    case SQLITE_FLOAT:
        return f.fromStore(QVariant(c.real));
    case SQLITE_TEXT:
        return f.fromStoreText(c.data, c.bytes);
    case SQLITE_BLOB:
        return f.fromStore(QVariant(QByteArray(c.data, c.bytes)));
    default:
        return QVariant();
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
    // The row's size first, so that the buffer grows once per row.
    const size_t n = columnOfField.size();
    if (scratch_.size() < n)
        scratch_.resize(n);
    qsizetype need = 0;
    for (size_t f = 0; f < n; ++f) {
        const int c = columnOfField[f];
        RawCell& cell = scratch_[f];
        cell.type = sqlite3_column_type(st, c);
        switch (cell.type) {
        case SQLITE_INTEGER:
            cell.integer = sqlite3_column_int64(st, c);
            need += 1 + 8;
            break;
        case SQLITE_FLOAT:
            cell.real = sqlite3_column_double(st, c);
            need += 1 + 8;
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            cell.data = cell.type == SQLITE_TEXT
                            ? reinterpret_cast<const char*>(sqlite3_column_text(st, c))
                            : static_cast<const char*>(sqlite3_column_blob(st, c));
            cell.bytes = sqlite3_column_bytes(st, c);
            need += 1 + LengthBytes + cell.bytes;
            break;
        default:
            need += 1;
            break;
        }
    }
    const qsizetype start = data_.size();
    starts_.push_back(start);
    data_.resize(start + need);
    char* out = data_.data() + start;
    for (size_t f = 0; f < n; ++f) {
        const RawCell& cell = scratch_[f];
        *out++ = char(cell.type);
        switch (cell.type) {
        case SQLITE_INTEGER:
            std::memcpy(out, &cell.integer, 8);
            out += 8;
            break;
        case SQLITE_FLOAT:
            std::memcpy(out, &cell.real, 8);
            out += 8;
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            std::memcpy(out, &cell.bytes, LengthBytes);
            out += LengthBytes;
            if (cell.bytes > 0)
                std::memcpy(out, cell.data, size_t(cell.bytes));
            out += cell.bytes;
            break;
        default:
            break;
        }
    }
}

const char* RowStore::cell(int row, int field) const
{
    const char* p = data_.constData() + starts_[size_t(row)];
    for (int f = 0; f < field; ++f)
        readCell(p);
    return p;
}

void RowStore::raw(int row, std::vector<RawCell>& cells) const
{
    const char* p = data_.constData() + starts_[size_t(row)];
    for (RawCell& c : cells)
        c = readCell(p);
}

QVariant RowStore::value(int row, int field, const Field& f) const
{
    const char* p = cell(row, field);
    return decode(readCell(p), f);
}

Row RowStore::row(int row, const QList<Field>& fields) const
{
    Row out(fields.size());
    const char* p = data_.constData() + starts_[size_t(row)];
    for (int f = 0; f < fields.size(); ++f)
        out[f] = decode(readCell(p), fields.at(f));
    return out;
}
