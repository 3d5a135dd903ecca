#pragma once

#include "catalogue/data/query.h"

#include <QHash>

#include <vector>

// A long ordered result read in windows. The rows' keys come first, in the
// result's order and a few bytes each; the rows themselves are read a block
// at a time when they are shown or exported, and only the latest blocks are
// kept. Memory stays bounded by the keys and a small cache, whatever the
// length of the result.
//
// setSql() gives the rows of the keys bound as :keys (a JSON array of the
// keys of one block): its first column is each key's place in that array
// (json_each's "key" column), the rest are the fields.
class WindowedQuery : public Query
{
    Q_OBJECT
public:
    explicit WindowedQuery(Database& db, QObject* parent = nullptr);

    // The statements whose first column gives the row keys; their rows
    // follow one another in the order given.
    void setKeySql(const QStringList& statements);
    QStringList keySql() const { return keySql_; }

    void open() override;
    void close() override;
    int recordCount() override;
    bool hasRow(int row) override;
    int availableRows() override { return int(keys_.size()); }
    bool canFetchMore() const override { return isActive() && !keysDone_; }
    void fetchMore() override;
    Row rowAt(int row) override;
    QVariant valueAt(int row, int field) override;
    bool rawRowAt(int row, std::vector<RawCell>& cells) override;

    qint64 keyAt(int row);
    // Where the row of `key` stands, reading keys as far as needed; -1 when it
    // is not in the result.
    int rowOfKey(qint64 key);
    // Blocks of rows held at present, for the benchmarks and the tests.
    int cachedBlocks() const { return int(blocks_.size()); }

    static constexpr int BlockRows = 256;
    static constexpr int MaxBlocks = 64;

private:
    struct Block
    {
        RowStore rows;
        std::vector<int> rowOfPlace; // a key's place in the block -> its stored row
        quint64 used = 0;
    };

    bool fetchKey();
    const Block* block(int row);
    void startKeyStatement();

    QStringList keySql_;
    int keyStatement_ = 0;
    sqlite::Statement keyStmt_;
    sqlite::Statement rowStmt_;
    std::vector<qint64> keys_;
    bool keysDone_ = true;
    QHash<int, Block> blocks_;
    quint64 clock_ = 0;
    // The block read last: rows are mostly read one after another.
    int lastIndex_ = -1;
    const Block* last_ = nullptr;
};
