// A downloaded program archive as any bytes: the extraction either refuses it
// or writes the catalogue's own files into its folder, and nothing anywhere else.
#include "fuzzsupport.h"

#include "catalogue/extras/programcatalogue.h"
#include "common/errors.h"

#include <QDirIterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString zip = fuzz::writeFile(QStringLiteral("programok.zip"), bytes);
    const QDir home = QFileInfo(zip).dir();
    const QString folder = home.filePath(QStringLiteral("ki"));
    QDir(folder).removeRecursively();
    try {
        for (const QString& written : programs::ExtractCatalogueArchive(zip, folder)) {
            fuzz::check(QFileInfo(written).absolutePath() == QDir(folder).absolutePath());
            fuzz::check(programs::IsCatalogueFile(QFileInfo(written).fileName()));
        }
    } catch (const ZelmoError&) {
    }
    // Nothing but the archive and the extraction folder beside it.
    QDirIterator it(home.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        fuzz::check(name == QLatin1String("programok.zip") || name == QLatin1String("ki"));
    }
    QDirIterator inside(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
    while (inside.hasNext())
        fuzz::check(programs::IsCatalogueFile(QFileInfo(inside.next()).fileName()));
    return 0;
}
