/*
 * Serves a long ordered result row by row: the row keys are read from the key statements lazily,
 * only as far as a caller asks, and rows are filled one block of BlockRows keys at a time. A block
 * comes either from the row statements, stepped along with the keys while each row's first column
 * keeps matching the next key, or from the setSql() statement bound with the block's keys. At most
 * MaxBlocks blocks are cached, and the least recently used one is dropped first. open() must come
 * before any row is read, and setKeySql() closes an open query.
 */
#include "catalogue/data/windowedquery.h"

#include "catalogue/data/database.h"
#include "catalogue/data/dialect.h"

#include <algorithm>

WindowedQuery::WindowedQuery(Database& db, QObject* parent) : Query(db, parent) {}

void WindowedQuery::setKeySql(const QStringList& statements, const QStringList& rowStatements)
{
    // Changing the statements drops the current result, so the query must be opened again.
    if (isActive())
        close();
    keySql_ = statements;
    // The in-order statements are used only when there is one for each key statement; otherwise
    // every block is looked up by key.
    rowSql_ = rowStatements.size() == statements.size() ? rowStatements : QStringList();
}

bool WindowedQuery::stepInOrder()
{
    for (;;) {
        // Each row statement is prepared only when the previous one has run dry, so its rows
        // follow on across statements in the same way as the keys do.
        if (rowCursor_.isNull()) {
            if (rowStatement_ >= rowSql_.size())
                return false;
            Statement st(database().store(), rowSql_.at(rowStatement_));
            bindParams(st);
            rowCursor_ = std::move(st);
        }
        if (rowCursor_.step())
            return true;
        rowCursor_ = {};
        ++rowStatement_;
    }
}

bool WindowedQuery::readInOrder(int first, Block& b)
{
    // Only the block right after the last one read in order can continue the cursor. After block 0
    // (rows 0 to 255), nextInOrder_ is 256, so a jump to row 1280 is looked up by key and block 1
    // can still be read in order later. Blocks start at 0 or above, so -1 never matches and
    // in-order reading stays off until open().
    if (rowSql_.isEmpty() || first != nextInOrder_)
        return false;
    const size_t count = b.rowOfPlace.size();
    for (size_t place = 0; place < count; ++place) {
        // Each row's first column must be the key at that place; a short statement or a different
        // key means the row statements do not follow the key statements.
        if (!stepInOrder() || rowCursor_.int64(0) != keys_[size_t(first) + place]) {
            // Not the rows of the keys after all: looked up by key from now on.
            nextInOrder_ = -1;
            rowCursor_ = {};
            b.rows.clear();
            std::fill(b.rowOfPlace.begin(), b.rowOfPlace.end(), -1);
            return false;
        }
        b.rowOfPlace[place] = b.rows.size();
        storeRow(b.rows, rowCursor_);
    }
    nextInOrder_ = first + int(count);
    return true;
}

void WindowedQuery::startKeyStatement()
{
    keyStmt_ = {};
    // A statement that prepares to nothing is skipped. When none is left, the keys are done and
    // fetchKey() returns false from then on.
    while (keyStatement_ < keySql_.size()) {
        Statement st(database().store(), keySql_.at(keyStatement_));
        if (!st.isNull()) {
            bindParams(st);
            keyStmt_ = std::move(st);
            return;
        }
        ++keyStatement_;
    }
    keysDone_ = true;
}

bool WindowedQuery::fetchKey()
{
    // When a statement runs out, the next one is started and stepped in the same loop, so an empty
    // statement in between yields no key.
    while (!keysDone_) {
        if (keyStmt_.step()) {
            keys_.push_back(keyStmt_.int64(0));
            return true;
        }
        ++keyStatement_;
        startKeyStatement();
    }
    return false;
}

void WindowedQuery::open()
{
    if (isActive())
        return;
    if (keySql_.isEmpty())
        throw DbError(QStringLiteral("A lekérdezés szövege üres."));
    // The statement is prepared once here; lookUp() resets it and binds it again for every block.
    rowStmt_ = prepareFields(sql(), 1);
    keys_.clear();
    blocks_.clear();
    lastIndex_ = -1;
    keyStatement_ = 0;
    rowStatement_ = 0;
    rowCursor_ = {};
    nextInOrder_ = 0;
    keysDone_ = false;
    Q_EMIT aboutToReset();
    // The state is set before the first read because hasRow() reads nothing unless the query is
    // active.
    state_ = State::Browse;
    try {
        startKeyStatement();
        // Only the first block's keys are read here, up to BlockRows of them; the rest are read on
        // demand.
        hasRow(BlockRows - 1);
    } catch (...) {
        state_ = State::Inactive;
        keyStmt_ = {};
        rowStmt_ = {};
        keysDone_ = true;
        Q_EMIT reset();
        throw;
    }
    finishOpen(!keys_.empty());
}

void WindowedQuery::close()
{
    if (!isActive())
        return;
    Q_EMIT aboutToReset();
    state_ = State::Inactive;
    keyStmt_ = {};
    rowStmt_ = {};
    rowCursor_ = {};
    keys_.clear();
    // Frees the key vector's memory as well as its contents.
    keys_.shrink_to_fit();
    blocks_.clear();
    lastIndex_ = -1;
    keysDone_ = true;
    finishClose();
}

template <typename Enough> void WindowedQuery::readKeys(Enough enough)
{
    // The models hear of the new rows once; while opening, the reset that
    // follows tells them.
    const size_t before = keys_.size();
    while (!enough() && fetchKey()) {
    }
    if (keys_.size() > before)
        Q_EMIT rowsAppended();
}

bool WindowedQuery::hasRow(int row)
{
    if (row < 0 || !isActive())
        return false;
    // Reads until the row's index is covered: hasRow(255) reads until 256 keys are held or the
    // keys end.
    readKeys([&] { return size_t(row) < keys_.size(); });
    return size_t(row) < keys_.size();
}

void WindowedQuery::fetchMore()
{
    // Asks for one block more: with 300 keys held it asks for row 555, and so reads up to 556
    // keys.
    hasRow(int(keys_.size()) + BlockRows - 1);
}

int WindowedQuery::recordCount()
{
    if (!isActive())
        return 0;
    // The predicate is never satisfied, so every remaining key is read, however long the result.
    readKeys([] { return false; });
    return int(keys_.size());
}

int WindowedQuery::rowOfKey(qint64 key)
{
    if (!isActive())
        return -1;
    // A linear search of the keys already held; a key that occurs twice gives its first row.
    const auto found = std::find(keys_.begin(), keys_.end(), key);
    if (found != keys_.end())
        return int(found - keys_.begin());
    // Not among the keys read: read on until it comes.
    readKeys([&] { return !keys_.empty() && keys_.back() == key; });
    // Each key read is appended, so checking the last one after every fetch stops as soon as the
    // key comes. When the keys run out, the result is -1.
    return !keys_.empty() && keys_.back() == key ? int(keys_.size()) - 1 : -1;
}

const WindowedQuery::Block* WindowedQuery::block(int row)
{
    // A block is read whole: its keys are read first when they are not yet.
    const int index = row / BlockRows;
    // Fast path for the block read last; the bounds check keeps a row past the keys read from
    // being served from it.
    if (index == lastIndex_ && row >= 0 && size_t(row) < keys_.size())
        return last_;
    // The keys up to the block's last row are read first, so a block is built whole and is short
    // only at the end of the result.
    hasRow(index * BlockRows + BlockRows - 1);
    if (!hasRow(row))
        return nullptr;
    auto it = blocks_.find(index);
    if (it != blocks_.end()) {
        it->used = ++clock_;
        lastIndex_ = index;
        last_ = &*it;
        return last_;
    }
    // The least recently used block goes once MaxBlocks are held, which bounds the cache to 64 ×
    // 256 = 16384 rows. lastIndex_ is cleared because last_ may point at the erased block.
    if (blocks_.size() >= MaxBlocks) {
        auto oldest = blocks_.begin();
        for (auto b = blocks_.begin(); b != blocks_.end(); ++b)
            if (b->used < oldest->used)
                oldest = b;
        blocks_.erase(oldest);
        lastIndex_ = -1;
    }
    // Row 600, for example, is in block 2: keys 512 up to 767, or fewer at the end of the result.
    const size_t first = size_t(index) * BlockRows;
    const size_t end = std::min(keys_.size(), first + BlockRows);
    Block b;
    // Places that get no row stay -1 and read as empty rows.
    b.rowOfPlace.assign(end - first, -1);
    if (!readInOrder(int(first), b))
        lookUp(first, b);
    b.used = ++clock_;
    lastIndex_ = index;
    last_ = &*blocks_.insert(index, std::move(b));
    return last_;
}

void WindowedQuery::lookUp(size_t first, Block& b)
{
    const size_t end = first + b.rowOfPlace.size();
    QVariantList keys;
    keys.reserve(qsizetype(end - first));
    for (size_t k = first; k < end; ++k)
        keys << keys_[k];
    rowStmt_.reset();
    bindParams(rowStmt_);
    rowStmt_.bind(QStringLiteral("keys"), database().dialect().keyArrayValue(keys));
    while (rowStmt_.step()) {
        const qint64 place = rowStmt_.int64(0);
        // A place outside the block's keys is ignored; a key with no row keeps its -1.
        if (place < 0 || size_t(place) >= b.rowOfPlace.size())
            continue;
        b.rowOfPlace[size_t(place)] = b.rows.size();
        storeRow(b.rows, rowStmt_);
    }
}

int WindowedQuery::storedRow(int row, const Block*& b)
{
    requireActive();
    b = block(row);
    // Row 600 is at place 88 of block 2.
    return b ? b->rowOfPlace[size_t(row % BlockRows)] : -1;
}

Row WindowedQuery::rowAt(int row)
{
    const Block* b = nullptr;
    const int stored = storedRow(row, b);
    // A key with no row gives an empty row of fieldCount() fields.
    return stored < 0 ? Row(fieldCount()) : b->rows.row(stored, fields());
}

QVariant WindowedQuery::valueAt(int row, int field)
{
    const Block* b = nullptr;
    // A field out of range gives a null value without reading any block.
    const int stored = field >= 0 && field < fieldCount() ? storedRow(row, b) : -1;
    return stored < 0 ? QVariant() : b->rows.value(stored, field, this->field(field));
}

bool WindowedQuery::rawRowAt(int row, std::vector<RawCell>& cells)
{
    const Block* b = nullptr;
    const int stored = storedRow(row, b);
    // Always returns true: a key with no row gives default cells.
    cells.resize(size_t(fieldCount()));
    if (stored < 0)
        std::fill(cells.begin(), cells.end(), RawCell());
    else
        b->rows.raw(stored, cells);
    return true;
}
