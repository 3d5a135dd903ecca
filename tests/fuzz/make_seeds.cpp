// Writes the seed files of the fuzz corpus: good tables from the writer the
// tests use, the same tables damaged the ways old disks damage them, memo
// fields with their .MB files, and settings files.
//
//   zelmo_fuzz_seeds <corpus folder>
#include "formats/paradoxwriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Returns an empty array when the file cannot be opened, and callers go on with whatever they get.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed write is only reported on stderr; the run continues and main still returns 0.
void save(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Takes the bytes by value, so the good table stays untouched. Replacing with.size() bytes by as
// many keeps the file's length.
QByteArray poked(QByteArray bytes, int at, const QByteArray& with)
{
    return bytes.replace(at, with.size(), with);
}

// Reads a little-endian 16-bit value at `at`; b must hold at least at + 2 bytes.
quint16 le16(const QByteArray& b, int at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

void tables(const QDir& out)
{
    using namespace paradox;
    const QVariant null;
    // These are relative names: main has made the temporary folder current, so the tables are
    // written there.
    const QString vk = QStringLiteral("vk.DB");
    {
        TableWriter t(vk, OldCassetteFields(30), 1);
        t.append({1, QStringLiteral("00001"), 180, 60, QStringLiteral("Rövid ő ű"), 1});
        t.append({2, QStringLiteral("00002"), 240, -15, null, 2});
        t.append({3, null, null, null, null, 99});
    }
    const QByteArray good = readAll(vk);
    save(out.filePath(QStringLiteral("good_kazetta.DB")), good);
    // The damages mirror rows of the reader test: header size, first block, truncation, a
    // self-linked block and wrong record counts.
    save(out.filePath(QStringLiteral("damaged_fejlecmeret_ffff.DB")),
         poked(good, 2, QByteArray("\xff\xff", 2)));
    save(out.filePath(QStringLiteral("damaged_elso_blokk_ffff.DB")),
         poked(good, 0x0E, QByteArray("\xff\xff", 2)));
    save(out.filePath(QStringLiteral("damaged_csonka_100.DB")), good.left(100));
    // The header size is also the offset of block 1, so writing 1 into its first two bytes makes
    // the block link to itself.
    const int header = le16(good, 2);
    save(out.filePath(QStringLiteral("damaged_blokk_onmagara.DB")),
         poked(good, header, QByteArray("\x01\x00", 2)));
    save(out.filePath(QStringLiteral("damaged_sorszam_0.DB")), poked(good, 6, QByteArray(4, '\0')));
    // 0x28 = 40 records are claimed against the 3 written.
    save(out.filePath(QStringLiteral("damaged_sorszam_tobb.DB")),
         poked(good, 6, QByteArray("\x28\0\0\0", 4)));

    const QString types = QStringLiteral("tipusok.DB");
    {
        TableWriter t(types,
                      {{QStringLiteral("rovid"), Short, 2},
                       {QStringLiteral("szam"), Number, 8},
                       {QStringLiteral("penz"), Currency, 8},
                       {QStringLiteral("logikai"), Logical, 1},
                       {QStringLiteral("idobelyeg"), Timestamp, 8},
                       {QStringLiteral("datum"), Date, 4},
                       {QStringLiteral("ido"), Time, 4},
                       {QStringLiteral("bajtok"), Bytes, 4},
                       {QStringLiteral("az"), AutoInc, 4}},
                      0);
        t.append({-12, -2.75, 1999.5, true, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)),
                  QDate(1, 1, 1), QTime(1, 2, 3), QByteArray("\x01\x00\xff\x7f", 4), 1});
        // The null row still gives the Logical field false and the AutoInc field 2.
        t.append({null, null, null, false, null, null, null, null, 2});
    }
    save(out.filePath(QStringLiteral("good_tipusok.DB")), readAll(types));

    const QString many = QStringLiteral("sok.DB");
    {
        TableWriter t(many, {{QStringLiteral("sor"), Long, 4}, {QStringLiteral("cim"), Alpha, 10}},
                      1);
        for (int i = 1; i <= 300; ++i)
            t.append({i, QStringLiteral("Cím %1").arg(i)});
    }
    const QByteArray several = readAll(many);
    save(out.filePath(QStringLiteral("good_tobb_blokk.DB")), several);
    // The second block pointing back at the first.
    const int blockSize = uchar(several[5]) * 1024;
    // Block 2 starts one block past the header, and its link set to 1 sends the chain back to the
    // first block.
    save(out.filePath(QStringLiteral("damaged_lanc_vissza.DB")),
         poked(several, le16(several, 2) + blockSize, QByteArray("\x01\x00", 2)));

    // A table whose memos lie in its .MB file; the fuzz target gives the table
    // its own bytes as the .MB file, so the .MB file's blocks follow the table
    // at the offsets the pointers name.
    const QString memo = QStringLiteral("megjegyzes.DB");
    {
        TableWriter t(memo, {{QStringLiteral("sor"), Long, 4}, {QStringLiteral("m"), Memo, 11}}, 1);
        t.append({1, QString(300, QChar(u'ő'))});
        t.append({2, QString(5000, QLatin1Char('x'))});
        t.append({3, QStringLiteral("r")});
    }
    const QByteArray table = readAll(memo);
    const QByteArray mb = readAll(QStringLiteral("megjegyzes.MB"));
    // A one-block table is 4096 bytes. Appending the .MB's bytes from offset 4096 on puts each .MB
    // block at the offset its pointer names once the fuzz target treats the whole seed as the .MB
    // file. Any other sizes would misplace them, so the seed is skipped with a message.
    if (table.size() == 4096 && mb.size() > 4096)
        save(out.filePath(QStringLiteral("good_memok.DB")), table + mb.mid(4096));
    else
        std::fprintf(stderr, "megjegyzes.DB: unexpected sizes\n");

    const QString dos = QStringLiteral("tipus.DB");
    {
        TableWriter t(dos, OldMasterFields(), 1, 852);
        t.append({1, QStringLiteral("VHS-C Ősz")});
        // This is set after the append, so the counter is left at 5 with only row 1 written.
        t.setAutoIncrement(5);
    }
    save(out.filePath(QStringLiteral("good_dos852.DB")), readAll(dos));
}

// A seed of the .MB target: the field's length less 10, the field, the .MB file.
void blobs(const QDir& out)
{
    using namespace paradox;
    struct Case
    {
        const char* name;
        int length;
        QVariant value;
    };
    // Lengths 30, 11, 11 and 10 give seed first bytes 20, 1, 1 and 0. The fuzz target turns these
    // back into the same lengths as 10 + byte % 64.
    const QList<Case> cases{
        {"in_the_record", 30, QStringLiteral("Rövid")},
        {"small_block", 11, QString(300, QChar(u'ő'))},
        {"own_block", 11, QString(5000, QLatin1Char('x'))},
        {"picture", 10, QByteArray(2500, '\xd8')},
    };
    for (const Case& c : cases) {
        const QString path = QStringLiteral("memo.DB");
        // Both files of the previous case are removed, so its .MB cannot leak into this seed.
        QFile::remove(path);
        QFile::remove(QStringLiteral("memo.MB"));
        {
            // A byte array becomes a Blob field and anything else a Memo.
            const int type = c.value.typeId() == QMetaType::QByteArray ? Blob : Memo;
            TableWriter t(
                path, {{QStringLiteral("sor"), Long, 4}, {QStringLiteral("m"), type, c.length}}, 1);
            t.append({1, c.value});
        }
        const QByteArray db = readAll(path);
        // This is the field of record 1: block 1 starts at the header size, 6 bytes precede the
        // record, and 4 more skip the Long.
        const QByteArray field = db.mid(le16(db, 2) + 6 + 4, c.length);
        const QByteArray mb = readAll(QStringLiteral("memo.MB"));
        QByteArray seed(1, char(c.length - 10));
        seed += field;
        save(out.filePath(QStringLiteral("good_%1").arg(QLatin1String(c.name))), seed + mb);
        // Only the small-block memo gets a cut copy, with its .MB kept to 4096 + 100 bytes.
        if (QLatin1String(c.name) == QLatin1String("small_block"))
            save(out.filePath(QStringLiteral("damaged_mb_cut")), seed + mb.left(4096 + 100));
    }
}

void settings(const QDir& out)
{
    // There are three settings files. The first is single-byte text with CRLF lines, a comment and
    // a quoted value. The second is UTF-8 with a byte-order mark and the same section name in two
    // cases. The third holds malformed lines such as an unclosed section, an empty name and a bare
    // CR.
    save(out.filePath(QStringLiteral("cp1250.ini")),
         QByteArray("[Zelmo]\r\nMappa=C:\\Adatok\\Vide\xf3k\r\nAblak=3\r\n; megjegyz\xe9s\r\n"
                    "[Be\xe1ll\xedt\xe1sok]\r\nKulcs=\"  sz\xf3k\xf6z  \"\r\nMasik=-7\r\n"));
    save(out.filePath(QStringLiteral("utf8_bom.ini")),
         QByteArray("\xEF\xBB\xBF[zelmo]\nkulcs = \xe2\x82\xac \xe6\x97\xa5\n[Zelmo]\nMasik=1\n"));
    save(out.filePath(QStringLiteral("odd_lines.ini")),
         QByteArray("Kulcs=el\xf5tte\n[Zelmo\n=ures\n[]\nKulcs\n\"\"=\"\n[Zelmo]]\r\r\n"));
}

} // namespace

// Exits with 2 on a wrong argument count and with 0 otherwise, even when a seed could not be
// written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelmo_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    // The temporary folder lives until main returns, and every table is written inside it.
    QTemporaryDir tmp;
    // The path is made absolute before the current folder changes below; otherwise a relative
    // corpus path would land inside the temporary folder.
    const QDir root(QFileInfo(QFile::decodeName(argv[1])).absoluteFilePath());
    // One subfolder is made for each fuzz target that gets seeds.
    for (const char* t : {"paradoxtable", "blobfile", "inifile"})
        root.mkpath(QLatin1String(t));
    // A table keeps the name it was made under in its header: made within the
    // temporary folder by file name alone, it carries no path of the machine.
    QDir::setCurrent(tmp.path());
    tables(QDir(root.filePath(QStringLiteral("paradoxtable"))));
    blobs(QDir(root.filePath(QStringLiteral("blobfile"))));
    settings(QDir(root.filePath(QStringLiteral("inifile"))));
    return 0;
}
