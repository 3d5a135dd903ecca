#pragma once

#include <QString>
#include <stdexcept>

// Every failure of the data layer is a DbError. The layer never shows a message
// itself: the window that called it decides how to tell the user.
class DbError : public std::runtime_error
{
public:
    // What the engine said went wrong, in the words every engine can be put into.
    enum class Cause
    {
        Other,
        Interrupted, // stopped on request (the SQL window's Stop)
        Constraint,  // a key, a NOT NULL or another rule of a table
        Busy,        // another connection holds what the statement needs
    };

    explicit DbError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    // A failure the engine reported: `message` in the user's words, with the
    // engine's code (meaningful only to the store that raised it) and its text.
    DbError(const QString& message, Cause cause, int engineCode, const QString& engineText)
        : std::runtime_error(message.toStdString()), message_(message), cause_(cause),
          engineCode_(engineCode), engineText_(engineText)
    {
    }
    QString message() const { return message_; }
    Cause cause() const { return cause_; }
    // 0 when the failure did not come from the engine.
    int engineCode() const { return engineCode_; }
    QString engineText() const { return engineText_; }

private:
    QString message_;
    Cause cause_ = Cause::Other;
    int engineCode_ = 0;
    QString engineText_;
};

// A change that found no row to change: another window or program deleted it
// after it was read. Said the same way wherever the layer notices it.
inline DbError RowGoneError()
{
    return DbError(QStringLiteral("A rekordot időközben törölték."));
}
