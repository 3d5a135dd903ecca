/*
 * Fetches the maker's program catalogue: it builds the archive's address from the web site
 * setting, unpacks the catalogue's table files from the downloaded ZIP, and loads the program
 * table into the store. ExtractCatalogueArchive works in two passes. The first pass checks every
 * entry name and picks out the catalogue files; only after that does the second pass write
 * anything, streaming each file through a QSaveFile. ImportProgramTable then reads programok.DB
 * from that folder and replaces the programok rows in one transaction. Extraction failures surface
 * as ZelmoError through refuse.
 */
#include "catalogue/extras/programcatalogue.h"

#include "catalogue/extras/helpactions.h"

#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "common/errors.h"
#include "common/paths.h"
#include "formats/paradoxtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <zip.h>

#include <cerrno>

#include <memory>

namespace programs {

QString HomePage()
{
    // Every trailing slash is removed, so ArchiveUrl's join has exactly one: "site//" becomes
    // "site".
    QString page = ReadMakerContact().website.trimmed();
    while (page.endsWith(QLatin1Char('/')))
        page.chop(1);
    return page;
}

QString ArchiveUrl(const QString& homePage)
{
    return homePage + QStringLiteral("/programok/programok.zip");
}

bool IsCatalogueFile(const QString& entryName)
{
    // The match is case-blind, so "PROGRAMOK.DB" and "programok.Db" both pass. A name with a
    // folder part, such as "x/programok.db", never matches.
    const QString name = entryName.toLower();
    return name == QLatin1String("programok.db") || name == QLatin1String("programok.mb") ||
           name == QLatin1String("programok.px");
}

namespace {

// Being noreturn, a call can end any failing branch. The message always starts with the extraction
// heading and a line break.
[[noreturn]] void refuse(const QString& why)
{
    throw ZelmoError(QStringLiteral("Hiba az archívum kibontása közben\n%1").arg(why));
}

struct ZipCloser
{
    // zip_discard closes without writing anything back, which suits an archive opened read-only.
    // The unique_ptr calls it on every exit, including a throw from refuse.
    void operator()(zip_t* z) const { zip_discard(z); }
};

// A name that stays inside the extraction folder: relative, no "..", no drive.
bool safeName(const QString& name)
{
    // An empty name (also what a null raw name becomes), a leading slash or backslash, or a second
    // character ':' as in "C:x" is refused.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return false;
    // Backslashes split as well, so "a\..\b" is caught. Only a whole ".." component counts, so
    // "a..b" passes.
    const QStringList parts =
        QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

bool isSymbolicLink(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Attributes that cannot be read count as "not a link".
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0)
        return false;
    // Unix archives keep the file mode in the upper 16 bits; 0170000 is the file-type mask and
    // 0120000 the symbolic-link type.
    constexpr zip_uint32_t fileTypeMask = 0170000, linkType = 0120000;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & fileTypeMask) == linkType;
}

} // namespace

bool WriteWhole(QIODevice& out, const char* data, qint64 size)
{
    // A write that meets a full disk first writes what fits and says nothing;
    // the next one reports the error.
    while (size > 0) {
        // The pointer advances past a short write: 65536 bytes written as 40000 then 25536 takes
        // two turns. A zero or negative result ends the loop at once, so a device that takes
        // nothing cannot spin.
        const qint64 written = out.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

QStringList ExtractCatalogueArchive(const QString& zipPath, const QString& folder)
{
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> z(
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error));
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        refuse(why);
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    // Every name is checked before anything is written.
    QList<zip_uint64_t> wanted;
    // A null raw name becomes empty and is refused, so the write loop is reached only when every
    // entry has passed.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(z.get(), zip_uint64_t(i), 0);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!safeName(name) || isSymbolicLink(z.get(), zip_uint64_t(i)))
            refuse(QStringLiteral("Tiltott név az archívumban: %1").arg(name));
        if (IsCatalogueFile(name))
            wanted << zip_uint64_t(i);
    }
    // An archive whose names are all acceptable is still refused if it holds no catalogue file.
    if (wanted.isEmpty())
        refuse(QStringLiteral("Az archívumban nincs programok.DB."));
    QDir().mkpath(folder);
    QStringList written;
    for (zip_uint64_t index : wanted) {
        zip_stat_t st;
        // The declared size must be known and at most 4 × MaxArchiveBytes, which is 20971520
        // bytes.
        if (zip_stat_index(z.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > zip_uint64_t(MaxArchiveBytes) * 4)
            refuse(QStringLiteral("Sérült bejegyzés az archívumban."));
        zip_file_t* f = zip_fopen_index(z.get(), index, 0);
        if (!f)
            refuse(QString::fromUtf8(zip_strerror(z.get())));
        // The name already passed IsCatalogueFile, so the target sits directly in folder and keeps
        // the entry's own case.
        const QString target =
            QDir(folder).filePath(QString::fromUtf8(zip_get_name(z.get(), index, 0)));
        QSaveFile out(target);
        // errno is cleared so WriteFailureText sees only what this file's writes set.
        errno = 0;
        // Unbuffered means each write reaches the file at once, so WriteWhole's return shows a
        // failure where it happens.
        bool ok = out.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        char buffer[65536];
        zip_uint64_t total = 0;
        for (zip_int64_t n; ok && (n = zip_fread(f, buffer, sizeof buffer)) > 0;) {
            total += zip_uint64_t(n);
            // The total is checked before writing, so an entry inflating past its declared size
            // stops at the first extra chunk.
            ok = total <= st.size && WriteWhole(out, buffer, n);
        }
        // A read error (-1) or an early end leaves total below st.size, so the entry counts as
        // incomplete.
        const bool complete = ok && total == st.size;
        zip_fclose(f);
        // Without commit, QSaveFile discards its temporary file, so a failed entry leaves no
        // partial target.
        if (!complete || !out.commit()) {
            // A file that cannot be written is the disk's fault, not the archive's.
            if (out.error() == QFileDevice::ResourceError)
                refuse(QStringLiteral("Betelt a lemez."));
            if (out.error() != QFileDevice::NoError)
                refuse(WriteFailureText(errno, out.errorString()));
            // When the device reports no error, the fault lay in the data: a short or overlong
            // entry.
            refuse(QStringLiteral("Sérült bejegyzés az archívumban."));
        }
        written << target;
    }
    return written;
}

int ImportProgramTable(Database& db, const QString& folder)
{
    const QString path = FindFileNoCase(folder, QStringLiteral("programok.DB"));
    if (path.isEmpty())
        throw ZelmoError(QStringLiteral("Az archívumban nincs programok.DB."));
    paradox::TableReader table(path);
    // The old table's fields by name; the store keeps only the ones it knows.
    const QStringList columns{QStringLiteral("programok"), QStringLiteral("programok_nev"),
                              QStringLiteral("link"),      QStringLiteral("letoltlink"),
                              QStringLiteral("kategoria"), QStringLiteral("ingyenes"),
                              QStringLiteral("leiras"),    QStringLiteral("kep")};
    // Field positions are keyed by lower-cased name, so the old table's spelling of a field does
    // not matter.
    QHash<QString, int> source;
    for (int i = 0; i < table.fields().size(); ++i)
        source.insert(table.fields().at(i).name.toLower(), i);
    // Without both key fields the table is taken for some other table.
    if (!source.contains(QStringLiteral("programok")) ||
        !source.contains(QStringLiteral("programok_nev")))
        throw ZelmoError(QStringLiteral("A programok.DB nem a programlista táblája: %1").arg(path));

    // The delete and every insert sit under one transaction; a throw before commit skips the
    // commit.
    Transaction tx(db);
    Query clear(db, QStringLiteral("DELETE FROM programok"));
    clear.execSql();
    QStringList names;
    for (const QString& c : columns)
        names << QLatin1Char(':') + c;
    // The parameter list ":programok, :programok_nev, ..." is built from the same columns list, so
    // names and placeholders stay in the same order.
    Query insert(db,
                 QStringLiteral("INSERT INTO programok (%1) VALUES (%2)")
                     .arg(columns.join(QStringLiteral(", ")), names.join(QStringLiteral(", "))));
    for (int r = 0; r < table.recordCount(); ++r) {
        const QVariantList values = table.record(r);
        for (const QString& c : columns) {
            // A field the old table lacks is bound as a null QVariant; a table without "kep"
            // inserts NULL there.
            const int i = source.value(c, -1);
            insert.setParam(c, i >= 0 ? values.value(i) : QVariant());
        }
        insert.execSql();
    }
    tx.commit();
    // The result is the number of rows inserted.
    return table.recordCount();
}

} // namespace programs
