#pragma once

#include <QString>

#include <cerrno>
#include <stdexcept>

// The one exception type of the program: what() carries the message as UTF-8
// so that Hungarian text survives the trip through std::exception.
class ZelmoError : public std::runtime_error
{
public:
    explicit ZelmoError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

// The message of any exception the program throws: they all carry UTF-8.
inline QString ExceptionMessage(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Why a file could not be written, in words a user can act on, from the
// system's error number right after the failed call; `fallback` (the
// library's own text) where none of these fits.
inline QString WriteFailureText(int error, const QString& fallback)
{
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return QStringLiteral("Betelt a lemez.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Nincs írási jogosultság a mappához vagy a fájlhoz.");
    case EROFS:
        return QStringLiteral("A lemez csak olvasható.");
    case EIO:
        return QStringLiteral("Írási hiba a lemezen.");
    default:
        return fallback;
    }
}
