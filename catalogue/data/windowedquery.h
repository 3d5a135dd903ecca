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
// setSql() gives the rows of the keys bound as :keys (the keys of one block,
// read through the dialect's keyArray): its first column is each key's place
// in that list (the key array's "place"), the rest are the fields.
class WindowedQuery : public Query
{
    Q_OBJECT
public:
    explicit WindowedQuery(Database& db, QObject* parent = nullptr);

    // The statements whose first column gives the row keys; their rows
    // follow one another in the order given. `rowStatements`, where given, are
    // the same statements with the fields after the key (as setSql() gives
    // them after the place): blocks read in order come from them, a step at a
    // time, instead of being looked up by their keys.
    void setKeySql(const QStringList& statements, const QStringList& rowStatements = {});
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
    template <typename Enough> void readKeys(Enough enough);
    const Block* block(int row);
    // The row's place in its block's rows, -1 when it has none; `b` its block.
    int storedRow(int row, const Block*& b);
    void startKeyStatement();
    bool readInOrder(int first, Block& b);
    void lookUp(size_t first, Block& b);
    bool stepInOrder();

    QStringList keySql_;
    QStringList rowSql_;
    int keyStatement_ = 0;
    // Rows read in order: the statement, and the row its next step gives (-1:
    // no longer, after a key that did not agree).
    int rowStatement_ = 0;
    Statement rowCursor_;
    int nextInOrder_ = 0;
    Statement keyStmt_;
    Statement rowStmt_;
    std::vector<qint64> keys_;
    bool keysDone_ = true;
    QHash<int, Block> blocks_;
    quint64 clock_ = 0;
    // The block read last: rows are mostly read one after another.
    int lastIndex_ = -1;
    const Block* last_ = nullptr;
};
