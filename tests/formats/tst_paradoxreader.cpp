/*
 * Round-trips values of each field type through TableWriter and TableReader, including a null row
 * after each value. It also reads a three-block table by record index, both in sequence and out of
 * order. It overwrites or truncates bytes of a freshly written table and expects each damage to
 * raise a ZelmoError whose message starts with the table's native path and holds the expected
 * reason. A separate case cuts a .MB file short and reads a memo field through BlobFile directly.
 * Each test works in its own QTemporaryDir, and errorOf turns a thrown ZelmoError into its message
 * for QVERIFY to inspect.
 */
#include "formats/paradoxtable.h"
#include "formats/paradoxwriter.h"

#include "common/errors.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A table of 300 narrow records: 145 fit in a 2 KiB block, so the header of
// 2 KiB is followed by three blocks, at 0x800, 0x1000 and 0x1800.
QString writeThreeBlocks(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("sok.DB"));
    paradox::TableWriter t(
        path,
        {{QStringLiteral("sor"), paradox::Long, 4}, {QStringLiteral("cim"), paradox::Alpha, 10}},
        1);
    // Records are 14 bytes (4 + 10), and 6 bytes precede the first record of a block. So 145 × 14
    // + 6 = 2036 fits in 2048 while 146 would need 2050, and the 300 rows split 145, 145 and 10.
    for (int i = 1; i <= 300; ++i)
        t.append({i, QStringLiteral("Cím %1").arg(i)});
    return path;
}

// The message of the ZelmoError that `run` throws; empty when it throws none.
template <typename F> QString errorOf(F run)
{
    // Only ZelmoError is caught. Any other exception leaves the test, so an unexpected kind of
    // failure is never mistaken for a refusal.
    try {
        run();
    } catch (const ZelmoError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

// The field types the catalogue's own tables do not use, as an old table of
// another shape may still hold them: each value read back as it was written.
// And the tables as old disks leave them: every damage refused with a message
// naming the file, none of them read past the file, in a loop or as fewer or
// more rows than the table holds.
class TestParadoxReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valuesOfEveryType_data();
    void valuesOfEveryType();
    void recordsOfSeveralBlocksInAnyOrder();
    void damagedTableIsRefused_data();
    void damagedTableIsRefused();
    void memoBlockCutShortIsRefused();
};

void TestParadoxReader::valuesOfEveryType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<QVariant>("value");
    using namespace paradox;
    QTest::newRow("short, negative") << int(Short) << 2 << QVariant(-1234);
    QTest::newRow("short, zero") << int(Short) << 2 << QVariant(0);
    QTest::newRow("long, the smallest") << int(Long) << 4 << QVariant(-2147483647);
    QTest::newRow("number, negative") << int(Number) << 8 << QVariant(-2.75);
    QTest::newRow("number, zero") << int(Number) << 8 << QVariant(0.0);
    QTest::newRow("currency") << int(Currency) << 8 << QVariant(1999.5);
    QTest::newRow("logical, false") << int(Logical) << 1 << QVariant(0);
    QTest::newRow("logical, true") << int(Logical) << 1 << QVariant(1);
    QTest::newRow("time stamp") << int(Timestamp) << 8
                                << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 500)));
    QTest::newRow("date, first day") << int(Date) << 4 << QVariant(QDate(1, 1, 1));
    QTest::newRow("bytes") << int(Bytes) << 4 << QVariant(QByteArray("\x01\x00\xff\x7f", 4));
    QTest::newRow("memo in the record") << int(Memo) << 20 << QVariant(QStringLiteral("ű"));
    // At 9000 bytes the blob cannot fit in the 10 bytes its record gives it, so it must come back
    // whole from the .MB file.
    QTest::newRow("blob of several blocks")
        << int(Blob) << 10 << QVariant(QByteArray(9000, '\xd8'));
}

void TestParadoxReader::valuesOfEveryType()
{
    QFETCH(int, type);
    QFETCH(int, length);
    QFETCH(QVariant, value);
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(QStringLiteral("egyeb.DB"));
    {
        // The writer sits in its own scope, so it is destroyed and the file finished before the
        // reader opens it.
        paradox::TableWriter t(
            path,
            {{QStringLiteral("sor"), paradox::Long, 4}, {QStringLiteral("ertek"), type, length}},
            1);
        t.append({1, value});
        // The second row checks that an empty field reads back as a null QVariant, not as a zero
        // or an empty value.
        t.append({2, QVariant()});
    }
    paradox::TableReader reader(path);
    QCOMPARE(reader.recordCount(), 2);
    // The field's type code must survive the header, not just the value.
    QCOMPARE(reader.fields().at(1).type, type);
    QCOMPARE(reader.record(0).at(1), value);
    QVERIFY(reader.record(1).at(1).isNull());
}

void TestParadoxReader::recordsOfSeveralBlocksInAnyOrder()
{
    QTemporaryDir tmp;
    paradox::TableReader reader(writeThreeBlocks(tmp.path()));
    QCOMPARE(reader.recordCount(), 300);
    for (int i = 0; i < 300; ++i)
        QCOMPARE(reader.record(i).at(0), QVariant(i + 1));
    // Back to the start, across a block's end both ways, and skipping a block.
    for (int i : {0, 299, 144, 145, 144, 1, 290, 146})
        QCOMPARE(reader.record(i), QVariantList({i + 1, QStringLiteral("Cím %1").arg(i + 1)}));
    // Index 300 is one past the last row. The message counts rows from 1, so it names row 301.
    QVERIFY(errorOf([&] { reader.record(300); }).contains(QStringLiteral("301. sor")));
}

void TestParadoxReader::damagedTableIsRefused_data()
{
    QTest::addColumn<int>("at"); // -1: cut the file to `bytes` bytes instead
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    // 0xFFFF written little-endian at offset 2 makes the header size 65535. With the three 2 KiB
    // blocks the reader then expects 65535 + 3 × 2048 = 71679 bytes, against the 8192 = 2048 + 3 ×
    // 2048 the file holds.
    QTest::newRow("header size past the file")
        << 0x02 << QByteArray::fromHex("ffff") << "a fájl csonka (8192 bájt helyett 71679)";
    // The first-block number at 0x0E becomes 65535, while only blocks 1 to 3 exist.
    QTest::newRow("first block past the file")
        << 0x0E << QByteArray::fromHex("ffff") << "65535. blokkra mutat, de a fájlban csak 3 van";
    // The byte count travels as text and is turned back into a number with toInt in the test.
    QTest::newRow("cut to 100 bytes") << -1 << QByteArray("100") << "a fájl csonka (100 bájt";
    // At 60 bytes not even the header is whole, and this is reported as not a table at all rather
    // than as truncation.
    QTest::newRow("cut to less than a header") << -1 << QByteArray("60") << "nem tábla fájl";
    // 0x800 is the start of block 1, and writing 1 there makes its link name itself. The next row
    // does the same at 0x1800, the third block, so the chain runs 1, 2, 3, 1 and must be caught on
    // coming back to block 1.
    QTest::newRow("a block pointing to itself")
        << 0x800 << QByteArray::fromHex("0100") << "körbeér a(z) 1. blokknál";
    QTest::newRow("the last block pointing to the first")
        << 0x1800 << QByteArray::fromHex("0100") << "körbeér a(z) 1. blokknál";
    // The record count is four little-endian bytes at 0x06. It is 0 here and 0x190 = 400 in the
    // next row, both against the 300 the blocks hold.
    QTest::newRow("no records by the header")
        << 0x06 << QByteArray::fromHex("00000000")
        << "a fejléc szerint 0 sor van benne, a blokkokban 300";
    QTest::newRow("more records by the header")
        << 0x06 << QByteArray::fromHex("90010000")
        << "a fejléc szerint 400 sor van benne, a blokkokban 300";
    // A first-block number of 0 leaves no blocks to walk, so the blocks yield 0 rows against the
    // header's 300.
    QTest::newRow("no blocks by the header")
        << 0x0E << QByteArray::fromHex("0000")
        << "a fejléc szerint 300 sor van benne, a blokkokban 0";
    // 0x804 lies 4 bytes into block 1. 0x7FFF is far past the 145 rows that fit, and 5 in the next
    // row is no multiple of the 14-byte record.
    QTest::newRow("a block holding more than fits")
        << 0x804 << QByteArray::fromHex("ff7f") << "a(z) 1. blokk sorainak száma hibás";
    QTest::newRow("a block size that is no number of records")
        << 0x804 << QByteArray::fromHex("0500") << "a(z) 1. blokk sorainak száma hibás";
    // Both rows rewrite the field descriptors at 0x78. The first makes the number field shorter
    // than a number, and the second makes the field lengths disagree with the record size.
    QTest::newRow("a number field shorter than a number")
        << 0x78 << QByteArray::fromHex("0402010c") << "a(z) sor mező hossza hibás";
    QTest::newRow("field sizes against the record size")
        << 0x78 << QByteArray::fromHex("0404010b") << "a mezők hossza nem egyezik";
    // A header size of 0x90 = 144 bytes ends before the field names it must hold.
    QTest::newRow("field names past the header")
        << 0x02 << QByteArray::fromHex("9000") << "a fejléc hibás";
    QTest::newRow("an index file") << 0x04 << QByteArray::fromHex("01") << "nem tábla fájl";
    QTest::newRow("a password") << 0x5C << QByteArray::fromHex("01020304") << "jelszóval védett";
}

void TestParadoxReader::damagedTableIsRefused()
{
    QFETCH(int, at);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    QTemporaryDir tmp;
    const QString path = writeThreeBlocks(tmp.path());
    QFile file(path);
    // A negative offset means truncation: resize shortens the file to the given size without
    // writing anything.
    if (at < 0) {
        QVERIFY(file.resize(bytes.toInt()));
    } else {
        // Overwriting in place keeps the file's length, so only the poked bytes differ from a good
        // table.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(at));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
    }
    // Every record is read inside errorOf, because damage in a later block is found only when the
    // reader walks to it.
    const QString message = errorOf([&] {
        paradox::TableReader reader(path);
        for (int i = 0; i < reader.recordCount(); ++i)
            reader.record(i);
    });
    // The message carries the path in native form, so the expected prefix converts it the same
    // way.
    QVERIFY2(message.startsWith(QStringLiteral("A(z) %1 tábla nem olvasható vagy sérült: ")
                                    .arg(QDir::toNativeSeparators(path))),
             qPrintable(message));
    QVERIFY2(message.contains(why), qPrintable(message));
}

void TestParadoxReader::memoBlockCutShortIsRefused()
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(QStringLiteral("memo.DB"));
    {
        paradox::TableWriter t(
            path,
            {{QStringLiteral("sor"), paradox::Long, 4}, {QStringLiteral("m"), paradox::Memo, 11}},
            1);
        t.append({1, QString(300, QLatin1Char('x'))}); // a small memo: a slot of a shared block
    }
    QFile db(path);
    QVERIFY(db.open(QIODevice::ReadOnly));
    // This is the memo field of the only record: 0x800 starts the first block, 6 bytes precede its
    // first record, and 4 more skip the Long, leaving the 11 field bytes.
    const QByteArray field = db.readAll().mid(0x800 + 6 + 4, 11);
    QFile mb(QDir(tmp.path()).filePath(QStringLiteral("memo.MB")));
    QVERIFY(mb.open(QIODevice::ReadOnly));
    const QByteArray contents = mb.readAll();
    // Against the whole .MB the pointer yields all 300 characters, which shows the field bytes are
    // good before the cut copy is tried.
    QCOMPARE(paradox::BlobFile(mb.fileName(), contents).read(field.constData(), 11).size(), 300);
    // The block's slot table lies past the cut.
    const QString message = errorOf([&] {
        paradox::BlobFile(mb.fileName(), contents.left(4096 + 20)).read(field.constData(), 11);
    });
    // The refusal must name the .MB file, as that is the file cut short, not the table.
    QVERIFY2(message.contains(QStringLiteral("memo.MB")) &&
                 message.contains(QStringLiteral("a fájl végén túl van")),
             qPrintable(message));
}

QTEST_GUILESS_MAIN(TestParadoxReader)
#include "tst_paradoxreader.moc"
