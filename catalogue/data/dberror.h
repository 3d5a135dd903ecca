#pragma once

#include <QString>
#include <stdexcept>

// Every failure of the data layer is a DbError. The layer never shows a message
// itself: the window that called it decides how to tell the user.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    QString message() const { return message_; }

private:
    QString message_;
};

// A change that found no row to change: another window or program deleted it
// after it was read. Said the same way wherever the layer notices it.
inline DbError RowGoneError()
{
    return DbError(QStringLiteral("A rekordot időközben törölték."));
}
