/*
 * Takes the folder lock for FolderLock by opening or creating the lock file in the folder and
 * placing open-file byte-range locks on it. The descriptor is kept so the locks last as long as
 * the object. Exclusive mode write-locks the use byte. Catalogue mode write-locks the catalogue
 * byte and then read-locks the use byte, while Shared mode only read-locks the use byte. Any
 * failure closes the descriptor and throws DbError; when the file itself is the obstacle, the
 * message goes through refuse and adds owner and permission details.
 */
#include "catalogue/data/sqlite/folderlock.h"

#include "catalogue/data/dberror.h"
#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// Byte 0 says the folder is in use, byte 1 that a catalogue program works on it.
constexpr off_t UseByte = 0;
constexpr off_t CatalogueByte = 1;

// The outcome of one lock attempt: HeldByOther lets the constructor word a refusal that names who
// stands in the way, while Failed goes to refuse with errno.
enum class Taken
{
    Yes,
    HeldByOther,
    Failed, // errno says why
};

// Tries a non-blocking lock on one byte. F_OFD_SETLK ties the lock to the open file description
// rather than to the process, so two FolderLocks in one process conflict just as two programs
// would. EAGAIN or EACCES means a conflicting lock is held; any other errno is a failure.
Taken lockByte(int fd, off_t byte, short type)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return Taken::Yes;
    return errno == EAGAIN || errno == EACCES ? Taken::HeldByOther : Taken::Failed;
}

QString shown(const QString& folder)
{
    return QDir::toNativeSeparators(folder);
}

// Looks up the user name with the reentrant getpwuid_r into a 4096-byte buffer. When there is no
// entry or the lookup fails, it falls back to a Hungarian phrase carrying the numeric id.
QString userName(uid_t uid)
{
    struct passwd pw = {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found && pw.pw_name)
        return QString::fromLocal8Bit(pw.pw_name);
    return QStringLiteral("%1 azonosítójú felhasználó").arg(uid);
}

// Whose the file is and who may write it: when another user's file stands in
// the way, the user knows whom to ask.
QString ownerText(const QByteArray& name, const QString& whose)
{
    struct stat st = {};
    if (::stat(name.constData(), &st) != 0)
        return {};
    // The mode is printed as four octal digits of the permission bits, e.g. st_mode 0100644 gives
    // "0644".
    QString text = QStringLiteral("%1 tulajdonosa: %2, jogai: %3")
                       .arg(whose)
                       .arg(userName(st.st_uid))
                       .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (st.st_uid != ::geteuid())
        text += QStringLiteral(" (egy másik felhasználóé)");
    return text + QLatin1Char('.');
}

// Builds a multi-line message: the situation with the path, the write-failure text when error is
// nonzero, the owner of the lock file (or of its folder when the file cannot be stat'ed), and why
// the folder is refused.
[[noreturn]] void refuse(const QString& path, const QByteArray& name, const QString& what,
                         int error)
{
    QStringList lines;
    lines << what.arg(shown(path));
    if (error != 0)
        lines << WriteFailureText(error, QString::fromLocal8Bit(strerror(error)));
    // Without the file, whose the folder is that would hold it.
    QString owner = ownerText(name, QStringLiteral("A zárolófájl"));
    if (owner.isEmpty())
        owner =
            ownerText(QFile::encodeName(QFileInfo(path).absolutePath()), QStringLiteral("A mappa"));
    if (!owner.isEmpty())
        lines << owner;
    lines << QStringLiteral("Zárolás nélkül egy másik program is dolgozhatna közben ugyanezzel az "
                            "adatbázissal, ezért a mappa nem nyitható meg.");
    throw DbError(lines.join(QLatin1Char('\n')));
}

} // namespace

FolderLock::FolderLock(const QString& folder, Mode mode)
{
    const QString path = QDir(folder).filePath(QLatin1String(FileName));
    const QByteArray name = QFile::encodeName(path);
    // O_CREAT with mode 0644 makes the lock file on first use. O_CLOEXEC keeps the descriptor, and
    // so its locks, out of programs started with exec.
    fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // errno is saved here because the later open and stat calls overwrite it.
    int openError = fd_ < 0 ? errno : 0;
    // A reader needs only a read lock, which a file it may only read still
    // takes. The catalogue's and the maintenance tool's write locks need write
    // access: without it the folder would be used unguarded.
    if (fd_ < 0 && mode == Mode::Shared && openError != ENOENT)
        fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st = {};
    // A descriptor that is not a regular file is dropped and reported as EISDIR; the read-only
    // fallback can open a directory where O_RDWR cannot.
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(std::exchange(fd_, -1));
        openError = EISDIR;
    }
    // With no descriptor, stat tells the cases apart. If nothing is there, creation failed. If a
    // folder or some other non-regular file stands in place, that is reported. Otherwise the file
    // exists but could not be opened for writing.
    if (fd_ < 0) {
        if (::stat(name.constData(), &st) != 0)
            refuse(path, name, QStringLiteral("A zárolófájl nem hozható létre: %1"), openError);
        if (S_ISDIR(st.st_mode))
            refuse(path, name, QStringLiteral("A zárolófájl helyén egy mappa áll: %1"), 0);
        if (!S_ISREG(st.st_mode))
            refuse(path, name, QStringLiteral("A zárolófájl helyén nem közönséges fájl áll: %1"),
                   0);
        refuse(path, name, QStringLiteral("A zárolófájl nem írható: %1"), openError);
    }

    QString refusal;
    Taken taken = Taken::Yes;
    if (mode == Mode::Exclusive) {
        taken = lockByte(fd_, UseByte, F_WRLCK);
        if (taken == Taken::HeldByOther)
            refusal = QStringLiteral("Az adatbázis mappát egy másik program (a Zelmo) használja, "
                                     "előbb zárja be: %1");
    } else {
        // Catalogue takes its own byte first, so a second catalogue is told apart from the
        // maintenance tool, and only then joins the readers on the use byte.
        if (mode == Mode::Catalogue) {
            taken = lockByte(fd_, CatalogueByte, F_WRLCK);
            if (taken == Taken::HeldByOther)
                refusal = QStringLiteral("Az adatbázis mappával már egy másik Zelmo dolgozik: %1\n"
                                         "Egy mappán egyszerre csak egy Zelmo futhat.");
        }
        if (taken == Taken::Yes) {
            taken = lockByte(fd_, UseByte, F_RDLCK);
            if (taken == Taken::HeldByOther)
                refusal = QStringLiteral("Az adatbázis mappát a karbantartó program használja: %1");
        }
    }
    // errno is read right after the last lockByte call, before close can change it.
    const int lockError = errno;
    if (taken == Taken::Yes)
        return;
    ::close(std::exchange(fd_, -1));
    if (taken == Taken::Failed)
        refuse(path, name, QStringLiteral("Az adatbázis mappa nem zárolható: %1"), lockError);
    throw DbError(refusal.arg(shown(folder)));
}

FolderLock::~FolderLock()
{
    release();
}

// The moved-from lock is left holding -1, so its destructor closes nothing.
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
