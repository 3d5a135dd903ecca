#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QVariant>

#include <memory>
#include <vector>

class QFile;

// Read-only access to the table files of an old data folder and the .MB files
// that keep their memos and pictures. The files come from old disks and
// backups, so nothing in them is trusted: every count, size, offset and block
// number is checked against the file before it is used, and a file that does
// not add up is refused with a message naming it.
namespace paradox {

// Field types as a table file records them.
enum FieldType : int
{
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FmtMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

struct FieldInfo
{
    QString name;
    int type = 0;
    int length = 0; // bytes in the record; for Alpha the number of characters
};

// The day count of a Date field: 0001-01-01 is day 1.
constexpr qint64 DateOffset = 1721425;

// The memo and blob data that a table keeps in its .MB file. The file is
// read whole: one catalogue's remarks and pictures are a few megabytes.
class BlobFile
{
public:
    BlobFile() = default;
    // Throws ZelmoError naming the file when it cannot be read.
    explicit BlobFile(const QString& path);
    // The contents of the file at `path`, already read.
    BlobFile(const QString& path, const QByteArray& contents);

    bool isOpen() const { return !path_.isEmpty(); }
    QString path() const { return path_; }

    // The bytes that a memo or blob field of `length` bytes points to. The
    // field ends with a 10-byte pointer (offset with a slot number, size,
    // modification number); data that fits in the bytes before it lies in the
    // record alone. Throws ZelmoError naming the file when the pointer leads
    // nowhere sensible.
    QByteArray read(const char* field, int length) const;

private:
    [[noreturn]] void damaged(const QString& why) const;

    QString path_;
    QByteArray data_;
};

// One table file opened for reading. The file itself is never written.
class TableReader
{
public:
    // Throws ZelmoError naming the file when it is missing, unreadable or damaged.
    explicit TableReader(const QString& path);
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    QString path() const { return path_; }
    QString fileName() const;
    const QList<FieldInfo>& fields() const { return fields_; }
    int recordCount() const { return recordCount_; }
    // The primary key is made of this many leading fields.
    int primaryKeyFields() const { return primaryKeyFields_; }
    // The last number the table's auto-increment field handed out.
    int autoIncrement() const { return autoIncrement_; }
    int codePage() const { return codePage_; }

    // The values of record `index` (from 0), one per field, null where the field
    // is empty: int for the integer types, double, QString for text, QDate,
    // QTime, QDateTime, and QByteArray for blobs and bytes.
    QVariantList record(int index);

private:
    // The records of one data block that holds any.
    struct Block
    {
        const char* records;
        int first; // the number of its first record in the table
        int count;
    };

    void open();
    void readHeader();
    void readBlocks();
    const char* recordData(int index);
    QVariant decode(const char* data, const FieldInfo& field);
    QString text(const char* bytes, qsizetype size);
    const BlobFile& blobFile();
    [[noreturn]] void fail(const QString& why) const;

    QString path_;
    std::unique_ptr<QFile> mapped_;
    const char* data_ = nullptr;
    qint64 size_ = 0;
    int headerSize_ = 0;
    int blockSize_ = 0;
    int fileBlocks_ = 0;
    int firstBlock_ = 0;
    int recordSize_ = 0;
    qint64 headerRecords_ = 0;
    std::vector<Block> blocks_;
    size_t cursor_ = 0;
    QList<FieldInfo> fields_;
    QList<int> offsets_;
    int recordCount_ = 0;
    int primaryKeyFields_ = 0;
    int autoIncrement_ = 0;
    int codePage_ = 0;
    QStringDecoder decoder_;
    BlobFile blobs_;
    bool blobsLooked_ = false;
};

// The name of the .MB file beside a table file, found without regard to case;
// empty text when there is none.
QString blobFileFor(const QString& tablePath);

} // namespace paradox
