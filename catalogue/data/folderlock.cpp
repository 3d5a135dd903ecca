/*
 * Guards a folder with byte-range locks on one lock file inside it. Open-file-description locks
 * are used, so they belong to this open file and vanish when it is closed. Exclusive mode takes a
 * write lock on the use byte, and every other mode takes a shared read lock on it. Catalogue mode
 * first takes a write lock on the second byte, so only one such holder works on a folder. The lock
 * can be moved, and it is released on destruction.
 */
#include "catalogue/data/folderlock.h"

#include "catalogue/data/dberror.h"
#include "common/errors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace {

// Byte 0 says the folder is in use, byte 1 that a catalogue program works on it.
constexpr off_t UseByte = 0;
constexpr off_t CatalogueByte = 1;

// Does not wait: it returns false at once when another holder's lock conflicts, with errno set.
bool lockByte(int fd, off_t byte, short type)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

QString shown(const QString& folder)
{
    return QDir::toNativeSeparators(folder);
}

} // namespace

FolderLock::FolderLock(const QString& folder, Mode mode)
{
    const QString path = QDir(folder).filePath(QLatin1String(FileName));
    const QByteArray name = QFile::encodeName(path);
    // Creates the lock file when it is missing, which needs write access to the folder.
    fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 && mode != Mode::Exclusive) {
        // A folder we may only read still opens (the store then refuses
        // writes); a read lock needs no write access.
        fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        // When even the read-only open fails, the constructor returns without throwing, and the
        // object holds no lock.
        if (fd_ < 0)
            return;
    }
    if (fd_ < 0)
        throw DbError(QStringLiteral("A zárolófájl nem hozható létre: %1\n%2")
                          .arg(shown(path),
                               WriteFailureText(errno, QString::fromLocal8Bit(strerror(errno)))));

    QString refusal;
    if (mode == Mode::Exclusive) {
        if (!lockByte(fd_, UseByte, F_WRLCK))
            refusal = QStringLiteral("Az adatbázis mappát egy másik program (a Zelmo) használja, "
                                     "előbb zárja be: %1");
    } else {
        // The catalogue byte refuses only when errno shows another holder. Any other failure, such
        // as a write lock on a read-only descriptor, falls through to the shared use lock.
        if (mode == Mode::Catalogue && !lockByte(fd_, CatalogueByte, F_WRLCK) &&
            (errno == EAGAIN || errno == EACCES))
            refusal = QStringLiteral("Az adatbázis mappával már egy másik Zelmo dolgozik: %1\n"
                                     "Egy mappán egyszerre csak egy Zelmo futhat.");
        else if (!lockByte(fd_, UseByte, F_RDLCK))
            refusal = QStringLiteral("Az adatbázis mappát a karbantartó program használja: %1");
    }
    // Closes the file before throwing, so that no lock taken so far stays held.
    if (!refusal.isEmpty()) {
        ::close(fd_);
        fd_ = -1;
        throw DbError(refusal.arg(shown(folder)));
    }
}

FolderLock::~FolderLock()
{
    release();
}

// The moved-from object is left with -1, so its destructor closes nothing.
FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void FolderLock::release()
{
    // Closing the file drops its open-file locks.
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}
