#pragma once

#include "catalogue/data/dataset.h"
#include "catalogue/data/store.h"

#include <QByteArray>

#include <vector>

// Result rows kept as the store handed them over: per value a kind byte and its
// bytes, one buffer for all. A long result costs little more than its text, and
// reading it costs little more than stepping the statement; values become
// QVariants only when a cell is shown or exported.
class RowStore
{
public:
    void clear();
    int size() const { return int(starts_.size()); }

    // Appends the statement's current row: `columnOfField` names, for each
    // field in order, the result column it comes from.
    void append(const Statement& st, const std::vector<int>& columnOfField);

    QVariant value(int row, int field, const Field& f) const;
    void raw(int row, std::vector<RawCell>& cells) const;
    Row row(int row, const QList<Field>& fields) const;

private:
    const char* cell(int row, int field) const;

    QByteArray data_;
    std::vector<qsizetype> starts_;
    std::vector<RawCell> scratch_;
};
