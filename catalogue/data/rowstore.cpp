/*
 * Packs result rows into one byte buffer. Each cell is a kind byte followed by 8 bytes for an
 * integer or real, by a 4-byte length and that many bytes for text or a blob, or by nothing for a
 * null. starts_ holds each row's offset in the buffer. Cells carry no index, so finding a field
 * means stepping over the cells before it. The same layout is written by append and read back by
 * readCell; the two must change together.
 */
#include "catalogue/data/rowstore.h"

#include <cstring>
#include <limits>

namespace {

constexpr int LengthBytes = int(sizeof(qint32));

// The value at `p`, which then stands at the next one.
RawCell readCell(const char*& p)
{
    RawCell c;
    // The kind byte is read first because it decides how many bytes follow; the pointer ends just
    // past this cell.
    c.type = static_cast<CellKind>(*p++);
    switch (c.type) {
    case CellKind::Integer:
        std::memcpy(&c.integer, p, 8);
        p += 8;
        break;
    case CellKind::Real:
        std::memcpy(&c.real, p, 8);
        p += 8;
        break;
    case CellKind::Text:
    case CellKind::Blob:
        std::memcpy(&c.bytes, p, LengthBytes);
        c.data = p + LengthBytes;
        p += LengthBytes + c.bytes;
        break;
    case CellKind::Null:
        break;
    }
    return c;
}

QVariant decode(const RawCell& c, const Field& f)
{
    switch (c.type) {
    // A value in int range comes back as an int QVariant, for example 42, and a wider one such as
    // 3000000000 keeps the full 8-byte value.
    case CellKind::Integer:
        // As the statement reads it: an int where it fits.
        return f.fromStore(c.integer >= std::numeric_limits<int>::min() &&
                                   c.integer <= std::numeric_limits<int>::max()
                               ? QVariant(int(c.integer))
                               : QVariant(c.integer));
    case CellKind::Real:
        return f.fromStore(QVariant(c.real));
    case CellKind::Text:
        return f.fromStoreText(c.data, c.bytes);
    case CellKind::Blob:
        return f.fromStore(QVariant(QByteArray(c.data, c.bytes)));
    case CellKind::Null:
        break;
    }
    return QVariant();
}

} // namespace

void RowStore::clear()
{
    // squeeze and shrink_to_fit hand the memory back; scratch_ is kept for the next query.
    data_.clear();
    data_.squeeze();
    starts_.clear();
    starts_.shrink_to_fit();
}

void RowStore::append(const Statement& st, const std::vector<int>& columnOfField)
{
    // The row's size first, so that the buffer grows once per row.
    const size_t n = columnOfField.size();
    // scratch_ only grows, so rows of the same width reuse it without allocating.
    if (scratch_.size() < n)
        scratch_.resize(n);
    st.readCells(columnOfField.data(), n, scratch_.data());
    // One kind byte per field, plus each payload. For an integer, the text "abc" and a null: 3 + 8
    // + (4 + 3) + 0 = 18 bytes.
    qsizetype need = qsizetype(n);
    for (size_t f = 0; f < n; ++f) {
        const RawCell& cell = scratch_[f];
        switch (cell.type) {
        case CellKind::Integer:
        case CellKind::Real:
            need += 8;
            break;
        case CellKind::Text:
        case CellKind::Blob:
            need += LengthBytes + cell.bytes;
            break;
        case CellKind::Null:
            break;
        }
    }
    const qsizetype start = data_.size();
    // The offset is recorded before the resize, which may move the buffer; offsets stay valid and
    // pointers do not.
    starts_.push_back(start);
    data_.resize(start + need);
    char* out = data_.data() + start;
    for (size_t f = 0; f < n; ++f) {
        const RawCell& cell = scratch_[f];
        *out++ = char(cell.type);
        switch (cell.type) {
        case CellKind::Integer:
            std::memcpy(out, &cell.integer, 8);
            out += 8;
            break;
        case CellKind::Real:
            std::memcpy(out, &cell.real, 8);
            out += 8;
            break;
        case CellKind::Text:
        case CellKind::Blob:
            std::memcpy(out, &cell.bytes, LengthBytes);
            out += LengthBytes;
            // An empty text or blob writes only its length, with no copy of its bytes.
            if (cell.bytes > 0)
                std::memcpy(out, cell.data, size_t(cell.bytes));
            out += cell.bytes;
            break;
        case CellKind::Null:
            break;
        }
    }
}

const char* RowStore::cell(int row, int field) const
{
    // Reaching a field costs a walk over every earlier cell of the row.
    const char* p = data_.constData() + starts_[size_t(row)];
    for (int f = 0; f < field; ++f)
        readCell(p);
    return p;
}

void RowStore::raw(int row, std::vector<RawCell>& cells) const
{
    // The caller sizes `cells`, and that decides how many cells are read. Their data pointers
    // point into data_, so they last only until the next append or clear.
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
    // One pass decodes every field, instead of the repeated walk that calling value per field
    // would cost.
    const char* p = data_.constData() + starts_[size_t(row)];
    for (int f = 0; f < fields.size(); ++f)
        out[f] = decode(readCell(p), fields.at(f));
    return out;
}
