#include "catalogue/extras/backup.h"

#include "catalogue/data/database.h"
#include "catalogue/data/store.h"
#include "common/clock.h"
#include "common/errors.h"
#include "common/filedialogs.h"
#include "common/messages.h"
#include "common/paths.h"
#include "common/ziperrors.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <zip.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int DeflateLevel = 6;

// Whether `bytes` fit into a new file in `folder`: the free space there and the
// largest file this process may write.
bool fits(const QString& folder, qint64 bytes)
{
    const QStorageInfo disk(folder);
    if (disk.isValid() && disk.isReady() && disk.bytesAvailable() < bytes)
        return false;
    struct rlimit limit
    {
    };
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           rlim_t(bytes) <= limit.rlim_cur;
}

// The store as of now, in one self-contained file: the copy is read from one
// consistent state, whatever is written after.
void snapshotStore(Database& db, const QString& target)
{
    try {
        db.store().copyTo(target);
    } catch (const DbError& e) {
        QFile::remove(target);
        // The engine calls a write that did not fit an I/O error; the user
        // needs to hear that the disk is full.
        const bool full = !fits(QFileInfo(target).absolutePath(), QFileInfo(db.filePath()).size());
        throw ZelmoError(
            QStringLiteral("Az adatbázis nem másolható: %1")
                .arg(full ? QStringLiteral("Betelt a lemez.\n") + e.message() : e.message()));
    }
}

bool isStoreFile(const QString& name)
{
    const QString store = QLatin1String(Database::FileName);
    return name == store || name == store + QStringLiteral("-journal") ||
           name == store + QStringLiteral("-wal") || name == store + QStringLiteral("-shm");
}

struct ZipProgress
{
    const std::function<void(double)>* callback;
};

void progressCallback(zip_t*, double share, void* state)
{
    const auto* p = static_cast<ZipProgress*>(state);
    if (p->callback && *p->callback)
        (*p->callback)(share);
}

QString zipError(zip_t* archive)
{
    return ZipFailureText(zip_get_error(archive));
}

// The scratch folder of a backup under way is held with a lock for the whole
// run, so a run in another catalogue that writes into the same folder can tell
// it from one that a kill left behind. Its beginning is ".zelmo-mentes-".
constexpr char WorkFolderPrefix[] = ".zelmo-mentes-";

class FolderHold
{
public:
    // True when the folder is now held here; false while someone else holds it.
    bool take(const QString& folder)
    {
        fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            return true;
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    FolderHold() = default;
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;
    ~FolderHold()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    int fd_ = -1;
};

// What a killed backup leaves beside its archive: its scratch folder, and the
// archive that libzip was writing under "<name>.zip.XXXXXX". A partial archive
// goes only when no backup is under way in the folder, as it could be that one's.
void removeStaleLitter(const QString& folder)
{
    QDir dir(folder);
    bool running = false;
    const QStringList work =
        dir.entryList({QLatin1String(WorkFolderPrefix) + QLatin1Char('*')},
                      QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : work) {
        FolderHold hold;
        if (hold.take(dir.filePath(name)))
            QDir(dir.filePath(name)).removeRecursively();
        else
            running = true;
    }
    if (running)
        return;
    static const QRegularExpression partial(QStringLiteral("^.+\\.zip\\.[A-Za-z0-9]{6}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        if (partial.match(file.fileName()).hasMatch())
            QFile::remove(file.absoluteFilePath());
}

// Entries keep the permissions of the files they come from: restored by unzip,
// a store that was private stays private.
bool keepMode(zip_t* archive, zip_int64_t index, const QString& source)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(source).constData(), &st) != 0)
        return true; // the entry keeps libzip's own
    const zip_uint32_t attributes = zip_uint32_t(S_IFREG | (st.st_mode & 07777)) << 16;
    return zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                            attributes) == 0;
}

} // namespace

QString ProposedBackupPath(const QString& appDataDir, const QDate& day)
{
    return appDataDir + QStringLiteral("/Archiv/") + day.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".zip");
}

void WriteBackupArchive(Database& db, const QString& zipPath,
                        const std::function<void(double)>& progress)
{
    const QString dataDir = db.folder();
    // The copy would hold changes that are not committed yet.
    if (db.inTransaction())
        throw ZelmoError(
            QStringLiteral("Az adatbázisban lezáratlan tranzakció van, most nem menthető."));
    const QFileInfo target(zipPath);
    if (target.isDir())
        throw ZelmoError(QStringLiteral("Az archívum helyén egy mappa áll: %1")
                             .arg(QDir::toNativeSeparators(zipPath)));
    const QString targetPath = target.absoluteFilePath();

    removeStaleLitter(target.absolutePath());
    // The copy lies beside the archive (same disk, removed in any case).
    errno = 0;
    QTemporaryDir work(target.absolutePath() + QLatin1Char('/') + QLatin1String(WorkFolderPrefix) +
                       QStringLiteral("XXXXXX"));
    if (!work.isValid())
        throw ZelmoError(QStringLiteral("Ideiglenes mappa nem hozható létre: %1\n%2")
                             .arg(QDir::toNativeSeparators(target.absolutePath()),
                                  WriteFailureText(errno, work.errorString())));
    FolderHold hold;
    hold.take(work.path());
    const QString storeCopy = work.filePath(QLatin1String(Database::FileName));
    snapshotStore(db, storeCopy);

    int code = 0;
    // libzip writes the archive under a temporary name beside it and renames
    // it only in zip_close, once every entry is written.
    zip_t* archive =
        zip_open(QFile::encodeName(targetPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        const QString reason = ZipFailureText(code);
        throw ZelmoError(QStringLiteral("Az archívum nem hozható létre: %1\n%2")
                             .arg(QDir::toNativeSeparators(zipPath), reason));
    }
    const auto fail = [&](const QString& what) {
        zip_discard(archive);
        throw ZelmoError(what);
    };
    const auto add = [&](const QString& source, const QString& entryName) {
        zip_source_t* src = zip_source_file(archive, QFile::encodeName(source).constData(), 0, -1);
        if (!src)
            fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source), zipError(archive)));
        const zip_int64_t index = zip_file_add(archive, entryName.toUtf8().constData(), src,
                                               ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source), zipError(archive)));
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, DeflateLevel) <
                0 ||
            !keepMode(archive, index, source))
            fail(zipError(archive));
    };

    add(storeCopy, QLatin1String(Database::FileName));
    // The scratch copy has the umask's mode, the archive the live store's.
    const zip_int64_t storeIndex = zip_name_locate(archive, Database::FileName, 0);
    if (storeIndex < 0 || !keepMode(archive, storeIndex, db.filePath()))
        fail(zipError(archive));
    const QFileInfoList files =
        QDir(dataDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
        if (isStoreFile(file.fileName()) || file.absoluteFilePath() == targetPath)
            continue;
        // Only plain files: a pipe or a device would block or never end.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(
                QFile::encodeName(file.absoluteFilePath()).toStdString(), ec))
            continue;
        // An archive being written into the data folder itself stays out.
        if (file.fileName().startsWith(target.fileName() + QLatin1Char('.')))
            continue;
        add(file.absoluteFilePath(), file.fileName());
    }

    ZipProgress state{&progress};
    zip_register_progress_callback_with_state(archive, 0.01, progressCallback, nullptr, &state);
    if (zip_close(archive) < 0) {
        const QString reason = zipError(archive);
        zip_discard(archive);
        throw ZelmoError(QStringLiteral("Az archívum nem írható: %1\n%2")
                             .arg(QDir::toNativeSeparators(targetPath), reason));
    }
}

bool BackupDatabase(Database& db, QWidget* parent)
{
    const QString folder = AppDataDir + QStringLiteral("/Archiv");
    if (!QDir().mkpath(folder))
        throw ZelmoError(QStringLiteral("Az archívumok mappája nem hozható létre: %1")
                             .arg(QDir::toNativeSeparators(folder)));
    // The day's archive is made anew each time: no question before replacing it.
    SaveFileRequest request{QStringLiteral("Adatbázis mentése"),
                            ProposedBackupPath(AppDataDir, Today()),
                            QStringLiteral("ZIP archívumok (*.zip)"), QStringLiteral("zip")};
    request.dialogName = QStringLiteral("sd1");
    const QString path = AskSaveFileName(request, parent);
    if (path.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        WriteBackupArchive(db, path);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        ShowError(QStringLiteral("Hiba az archiválás közben\r\n") + ExceptionMessage(e), parent);
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}
