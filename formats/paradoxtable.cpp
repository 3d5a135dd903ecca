#include "formats/paradoxtable.h"

#include "common/errors.h"
#include "common/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace paradox {
namespace {

const uchar* bytes(const char* p)
{
    return reinterpret_cast<const uchar*>(p);
}

quint32 le32(const char* p)
{
    const uchar* u = bytes(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

bool allZero(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// Integers are stored big-endian with the sign bit flipped, so that the bytes
// sort like the numbers; all-zero bytes are the empty value.
qint32 signedInt(const char* p, int n)
{
    const uchar* u = bytes(p);
    quint32 v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | u[i];
    const quint32 signBit = 1u << (n * 8 - 1);
    v ^= signBit;
    if (v & signBit) // negative: extend the sign
        v |= ~((signBit << 1) - 1);
    return qint32(v);
}

// Doubles likewise: positive numbers have the sign bit set, negative ones are
// stored with every bit inverted.
double signedDouble(const char* p)
{
    uchar u[8];
    std::memcpy(u, p, 8);
    if (u[0] & 0x80) {
        u[0] &= 0x7f;
    } else {
        for (uchar& b : u)
            b = uchar(~b);
    }
    quint64 bits = 0;
    for (uchar b : u)
        bits = bits << 8 | b;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

} // namespace

// ---------------------------------------------------------------- BlobFile

BlobFile::BlobFile(const QString& path, const QByteArray& contents) : path_(path), data_(contents)
{
}

BlobFile::BlobFile(const QString& path) : path_(path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ZelmoError(QStringLiteral("A(z) %1 fájl nem olvasható: %2")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
    data_ = f.readAll();
}

void BlobFile::damaged(const QString& why) const
{
    throw ZelmoError(
        QStringLiteral("A(z) %1 fájl sérült: %2").arg(QDir::toNativeSeparators(path_), why));
}

QByteArray BlobFile::read(const char* field, int length) const
{
    if (length < 10)
        damaged(QStringLiteral("egy %1 bájtos mezőben nincs hely a mutatónak.").arg(length));
    const int leader = length - 10;
    const quint32 where = le32(field + leader);
    const quint32 size = le32(field + leader + 4);
    if (size == 0)
        return QByteArray();
    const quint32 offset = where & 0xffffff00u;
    const int slot = int(where & 0xffu);
    if (offset == 0) {
        if (size > quint32(leader))
            damaged(QStringLiteral("egy mező %1 bájtnyi adatra mutat, de nem adja meg, hol van.")
                        .arg(size));
        return QByteArray(field, qsizetype(size));
    }
    const qsizetype fileSize = data_.size();
    if (qsizetype(offset) + 12 > fileSize)
        damaged(QStringLiteral("a(z) %1. bájtnál kezdődő blokk a fájl végén túl van.").arg(offset));
    const char* block = data_.constData() + offset;
    switch (uchar(block[0])) {
    case 2: { // one blob in one or more blocks
        if (slot != 0xff)
            damaged(
                QStringLiteral("a(z) %1. bájtnál álló blokkra hibás mutató mutat.").arg(offset));
        if (le32(block + 3) != size)
            damaged(QStringLiteral("a(z) %1. bájtnál álló adat hossza nem egyezik.").arg(offset));
        if (qsizetype(offset) + 9 + qsizetype(size) > fileSize)
            damaged(QStringLiteral("a(z) %1. bájtnál álló adat a fájl végén túl ér.").arg(offset));
        return QByteArray(block + 9, qsizetype(size));
    }
    case 3: { // up to 64 small blobs in one block, found through a slot table
        if (slot >= 64)
            damaged(
                QStringLiteral("a(z) %1. bájtnál álló blokkra hibás mutató mutat.").arg(offset));
        if (qsizetype(offset) + 12 + 64 * 5 > fileSize)
            damaged(
                QStringLiteral("a(z) %1. bájtnál kezdődő blokk a fájl végén túl van.").arg(offset));
        const uchar* entry = bytes(block + 12 + slot * 5);
        const qsizetype start = qsizetype(entry[0]) * 16;
        const quint32 stored = entry[1] == 0 ? 0 : (quint32(entry[1]) - 1) * 16 + entry[4];
        if (start == 0 || stored != size)
            damaged(QStringLiteral("a(z) %1. bájtnál álló blokk %2. helye nem egyezik a mutatóval.")
                        .arg(offset)
                        .arg(slot));
        if (start + qsizetype(size) > 4096 ||
            qsizetype(offset) + start + qsizetype(size) > fileSize)
            damaged(QStringLiteral("a(z) %1. bájtnál álló blokk adata a blokk végén túl ér.")
                        .arg(offset));
        return QByteArray(block + start, qsizetype(size));
    }
    default:
        damaged(QStringLiteral("a(z) %1. bájtnál nem adatblokk áll.").arg(offset));
    }
}

QString blobFileFor(const QString& tablePath)
{
    const QFileInfo fi(tablePath);
    return FindFileNoCase(fi.absolutePath(), fi.completeBaseName() + QStringLiteral(".MB"));
}

// ---------------------------------------------------------------- TableReader

namespace {

// Where things lie in a table file's header. All numbers are little-endian.
enum : int
{
    HdrRecordSize = 0x00,     // 2 bytes
    HdrHeaderSize = 0x02,     // 2: the header's bytes; the first block follows it
    HdrFileType = 0x04,       // 1
    HdrBlockKiB = 0x05,       // 1: the size of a data block in KiB
    HdrRecords = 0x06,        // 4
    HdrFileBlocks = 0x0C,     // 2: blocks in the file, used or free
    HdrFirstBlock = 0x0E,     // 2: the first block of the chain, 0 when there is none
    HdrFieldCount = 0x21,     // 2
    HdrKeyFields = 0x23,      // 2
    HdrEncryption = 0x25,     // 4
    HdrVersion = 0x39,        // 1
    HdrAutoIncrement = 0x49,  // 4
    CommonHeaderEnd = 0x58,   // where field types start in versions before 4.0
    DataHdrEncryption = 0x5C, // 4: the key when the one above says "see below"
    DataHdrCodePage = 0x6A,   // 2
    DataHeaderEnd = 0x78,     // where field types start from version 4.0 on
    BlockHeaderSize = 6,      // next block, previous block, bytes used less one record
};

// A table with a primary key, and one without.
constexpr int KeyedTable = 0;
constexpr int PlainTable = 2;
// Encryption slot value meaning the key lies in the data header.
constexpr quint32 KeyInDataHeader = 0xFF00FF00u;

quint16 le16(const char* p)
{
    const uchar* u = bytes(p);
    return quint16(u[0] | u[1] << 8);
}

} // namespace

TableReader::TableReader(const QString& path) : path_(path)
{
    open();
}

TableReader::~TableReader() = default;

void TableReader::open()
{
    // The file is mapped rather than read: the import goes through a large
    // table once, record by record, and never needs a copy of it.
    mapped_ = std::make_unique<QFile>(path_);
    if (!mapped_->open(QIODevice::ReadOnly))
        fail(mapped_->errorString());
    size_ = mapped_->size();
    const uchar* data = size_ > 0 ? mapped_->map(0, size_) : nullptr;
    if (!data)
        fail(size_ > 0 ? mapped_->errorString() : QStringLiteral("a fájl üres."));
    data_ = reinterpret_cast<const char*>(data);
    readHeader();
    readBlocks();
}

void TableReader::readHeader()
{
    if (size_ < CommonHeaderEnd)
        fail(QStringLiteral("nem tábla fájl."));
    const char* h = data_;
    const int fileType = uchar(h[HdrFileType]);
    const int version = uchar(h[HdrVersion]);
    const int blockKiB = uchar(h[HdrBlockKiB]);
    // Index files share the layout; only data tables hold records.
    if ((fileType != KeyedTable && fileType != PlainTable) || version < 3 || version > 15 ||
        blockKiB < 1 || blockKiB > 32)
        fail(QStringLiteral("nem tábla fájl."));

    recordSize_ = le16(h + HdrRecordSize);
    headerSize_ = le16(h + HdrHeaderSize);
    blockSize_ = blockKiB * 1024;
    headerRecords_ = le32(h + HdrRecords);
    fileBlocks_ = le16(h + HdrFileBlocks);
    firstBlock_ = le16(h + HdrFirstBlock);
    const int fieldCount = le16(h + HdrFieldCount);
    primaryKeyFields_ = le16(h + HdrKeyFields);
    autoIncrement_ = int(le32(h + HdrAutoIncrement));

    // The size first: every offset below is checked against the header's end,
    // and the header's end against the file.
    const qint64 expected = qint64(headerSize_) + qint64(fileBlocks_) * blockSize_;
    if (size_ < expected)
        fail(QStringLiteral("a fájl csonka (%1 bájt helyett %2).").arg(size_).arg(expected));

    // From version 4.0 on a data header with the code page sits before the fields.
    const bool dataHeader = version >= 5;
    const qsizetype fieldsAt = dataHeader ? DataHeaderEnd : CommonHeaderEnd;
    if (recordSize_ == 0 || fieldCount == 0 || headerSize_ < fieldsAt ||
        recordSize_ + BlockHeaderSize > blockSize_)
        fail(QStringLiteral("a fejléc hibás."));

    quint32 key = le32(h + HdrEncryption);
    if (key == KeyInDataHeader)
        key = dataHeader ? le32(h + DataHdrEncryption) : 0;
    if (key != 0)
        fail(QStringLiteral("a tábla jelszóval védett."));

    codePage_ = dataHeader ? le16(h + DataHdrCodePage) : 0;
    // The catalogue's texts are Windows-1250; tables made under DOS in Hungary
    // carry code page 852 in their header.
    decoder_ = QStringDecoder(codePage_ == 852 ? "IBM852" : "windows-1250");

    // Field types and sizes, a pointer to the table name, one to each field
    // name, the table name in a fixed space, then the field names, each ended
    // by a zero byte.
    const qsizetype tableNameSpace = version == 12 ? 261 : 79;
    qsizetype names = fieldsAt + qsizetype(fieldCount) * (2 + 4) + 4 + tableNameSpace;
    if (names > headerSize_)
        fail(QStringLiteral("a fejléc hibás."));
    int offset = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const char* nameStart = h + names;
        const auto* nameEnd =
            static_cast<const char*>(std::memchr(nameStart, 0, size_t(headerSize_ - names)));
        if (!nameEnd)
            fail(QStringLiteral("a fejléc hibás."));
        names += (nameEnd - nameStart) + 1;

        const char* info = h + fieldsAt + 2 * i;
        FieldInfo f{text(nameStart, nameEnd - nameStart), uchar(info[0]), uchar(info[1])};
        // A BCD field keeps its decimals where others keep their size.
        if (f.type == Bcd)
            f.length = 17;
        // Values of a fixed size are read whole; a field shorter than its
        // type would let the read run into the next field or past the record.
        int needed = 1;
        switch (f.type) {
        case Short:
            needed = 2;
            break;
        case Long:
        case AutoInc:
        case Date:
        case Time:
            needed = 4;
            break;
        case Number:
        case Currency:
        case Timestamp:
            needed = 8;
            break;
        case Memo:
        case FmtMemo:
        case Blob:
        case Ole:
        case Graphic:
            needed = 10;
            break;
        default:
            break;
        }
        if (f.length < needed || (needed > 1 && needed < 10 && f.length != needed))
            fail(QStringLiteral("a(z) %1 mező hossza hibás.").arg(f.name));
        fields_.append(f);
        offsets_.append(offset);
        offset += f.length;
    }
    if (offset != recordSize_)
        fail(QStringLiteral("a mezők hossza nem egyezik a rekord hosszával."));
}

void TableReader::readBlocks()
{
    // The data blocks form a chain from the header's first block; each is
    // visited once, so a chain that runs back on itself cannot hold the
    // import in a loop, and what the blocks hold must add up to the count
    // in the header.
    std::vector<bool> seen(size_t(fileBlocks_) + 1, false);
    qint64 total = 0;
    const int perBlock = (blockSize_ - BlockHeaderSize) / recordSize_;
    for (int n = firstBlock_; n != 0;) {
        if (n > fileBlocks_)
            fail(QStringLiteral("a blokkok lánca a(z) %1. blokkra mutat, de a fájlban csak %2 van.")
                     .arg(n)
                     .arg(fileBlocks_));
        if (seen[size_t(n)])
            fail(QStringLiteral("a blokkok lánca körbeér a(z) %1. blokknál.").arg(n));
        seen[size_t(n)] = true;
        // Inside the file: the size was checked against the block count.
        const char* block = data_ + headerSize_ + qint64(n - 1) * blockSize_;
        // The size of the records after the first one; one record short of
        // nothing in an empty block.
        const int used = qint16(le16(block + 4)) + recordSize_;
        if (used < 0 || used % recordSize_ != 0 || used / recordSize_ > perBlock)
            fail(QStringLiteral("a(z) %1. blokk sorainak száma hibás.").arg(n));
        const int count = used / recordSize_;
        if (count > 0)
            blocks_.push_back(Block{block + BlockHeaderSize, int(total), count});
        total += count;
        n = le16(block);
    }
    if (total != headerRecords_)
        fail(QStringLiteral("a fejléc szerint %1 sor van benne, a blokkokban %2.")
                 .arg(headerRecords_)
                 .arg(total));
    recordCount_ = int(total);
}

QString TableReader::fileName() const
{
    return QFileInfo(path_).fileName();
}

void TableReader::fail(const QString& why) const
{
    throw ZelmoError(QStringLiteral("A(z) %1 tábla nem olvasható vagy sérült: %2")
                         .arg(QDir::toNativeSeparators(path_), why));
}

QString TableReader::text(const char* data, qsizetype size)
{
    return decoder_.decode(QByteArrayView(data, size));
}

const BlobFile& TableReader::blobFile()
{
    if (!blobsLooked_) {
        blobsLooked_ = true;
        const QString mb = blobFileFor(path_);
        if (!mb.isEmpty())
            blobs_ = BlobFile(mb);
    }
    if (!blobs_.isOpen())
        fail(QStringLiteral("a memó és kép adatokat tartalmazó .MB fájl hiányzik."));
    return blobs_;
}

const char* TableReader::recordData(int index)
{
    // Records are read in order nearly always: the block of the last one, or
    // the next block, before a search.
    const auto holds = [this, index](size_t i) {
        return i < blocks_.size() && index >= blocks_[i].first &&
               index - blocks_[i].first < blocks_[i].count;
    };
    if (!holds(cursor_)) {
        if (holds(cursor_ + 1)) {
            ++cursor_;
        } else {
            // The blocks cover the records from 0 without a gap.
            const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                                                [](int i, const Block& b) { return i < b.first; });
            cursor_ = size_t(after - blocks_.begin()) - 1;
        }
    }
    const Block& b = blocks_[cursor_];
    return b.records + qint64(index - b.first) * recordSize_;
}

QVariantList TableReader::record(int index)
{
    if (index < 0 || index >= recordCount_)
        fail(QStringLiteral("a(z) %1. sor nem olvasható.").arg(index + 1));
    const char* data = recordData(index);
    QVariantList values;
    values.reserve(fields_.size());
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        values.append(decode(data + offsets_.at(i), fields_.at(i)));
    }
    return values;
}

QVariant TableReader::decode(const char* data, const FieldInfo& field)
{
    const int len = field.length;
    const auto bad = [&](const QString& what) {
        fail(QStringLiteral("hibás érték a(z) %1 mezőben: %2").arg(field.name, what));
    };
    switch (field.type) {
    case Alpha: {
        const qsizetype n = qsizetype(strnlen(data, size_t(len)));
        return n == 0 ? QVariant() : QVariant(text(data, n));
    }
    case Short:
        return allZero(data, 2) ? QVariant() : QVariant(int(signedInt(data, 2)));
    case Long:
    case AutoInc:
        return allZero(data, 4) ? QVariant() : QVariant(int(signedInt(data, 4)));
    case Date: {
        if (allZero(data, 4))
            return QVariant();
        const qint32 days = signedInt(data, 4);
        if (days <= 0)
            bad(QString::number(days));
        return QVariant(QDate::fromJulianDay(days + DateOffset));
    }
    case Time: {
        if (allZero(data, 4))
            return QVariant();
        const qint32 ms = signedInt(data, 4);
        if (ms < 0 || ms >= 86400000)
            bad(QString::number(ms));
        return QVariant(QTime::fromMSecsSinceStartOfDay(ms));
    }
    case Number:
    case Currency:
        return allZero(data, 8) ? QVariant() : QVariant(signedDouble(data));
    case Timestamp: {
        if (allZero(data, 8))
            return QVariant();
        const double ms = signedDouble(data);
        const double days = std::floor(ms / 86400000.0);
        if (!(days > 0 && days < 4e6))
            bad(QString::number(ms));
        const int rest = int(ms - days * 86400000.0);
        return QVariant(QDateTime(QDate::fromJulianDay(qint64(days) + DateOffset),
                                  QTime::fromMSecsSinceStartOfDay(qBound(0, rest, 86399999))));
    }
    case Logical:
        return data[0] == 0 ? QVariant() : QVariant(int((uchar(data[0]) & 0x7f) != 0));
    case Bytes:
        return allZero(data, len) ? QVariant() : QVariant(QByteArray(data, len));
    case Bcd: {
        if (data[0] == 0)
            return QVariant();
        const uchar* u = bytes(data);
        const bool negative = !(u[0] & 0x80);
        const int decimals = u[0] & 0x3f;
        if (decimals > 32)
            bad(QStringLiteral("BCD"));
        QString digits;
        for (int i = 2; i < 34; ++i) {
            uchar nibble = (i % 2) ? (u[i / 2] & 0x0f) : (u[i / 2] >> 4);
            if (negative)
                nibble ^= 0x0f;
            if (nibble > 9)
                bad(QStringLiteral("BCD"));
            digits += QChar(u'0' + nibble);
        }
        digits.insert(32 - decimals, QLatin1Char('.'));
        const double v = digits.toDouble();
        return QVariant(negative ? -v : v);
    }
    case Memo:
    case FmtMemo:
    case Blob:
    case Ole:
    case Graphic: {
        const char* pointer = data + len - 10;
        const quint32 size = le32(pointer + 4);
        if (size == 0)
            return QVariant();
        QByteArray value;
        if ((le32(pointer) & 0xffffff00u) == 0) { // short enough to live in the record alone
            if (size > quint32(len - 10))
                bad(QStringLiteral("%1 bájt a .MB fájlra mutató hely nélkül").arg(size));
            value = QByteArray(data, qsizetype(size));
        } else {
            value = blobFile().read(data, len);
        }
        if (field.type == Memo || field.type == FmtMemo) {
            while (value.endsWith('\0'))
                value.chop(1);
            return value.isEmpty() ? QVariant() : QVariant(text(value.constData(), value.size()));
        }
        // A graphic carries 8 bytes of its own header before the picture.
        if (field.type == Graphic)
            value.remove(0, qMin<qsizetype>(8, value.size()));
        return value.isEmpty() ? QVariant() : QVariant(value);
    }
    default:
        fail(
            QStringLiteral("a(z) %1 mező típusa (%2) ismeretlen.").arg(field.name).arg(field.type));
    }
}

} // namespace paradox
