#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// Which titles are likely the same film recorded twice. Collectors type a
// title as it comes: in capitals or not, with or without accents, with a typo,
// with a dash or a colon. The part of a series is what tells two episodes
// apart, so numbers (and Roman numerals) must agree exactly.
namespace titlematch {

// A title in the form that copies share: letters folded to lower case without
// accents, punctuation as blanks, blanks squeezed ("A Pál utcai fiúk!" and
// "a pal utcai fiuk" give the same).
QString Fold(const QString& title);

// What two titles are compared by.
struct Key
{
    QString words;       // the folded title without its numbers
    QStringList numbers; // digit runs and Roman numerals, in order ("1", "ii")
};
Key MakeKey(const QString& title);

// Edits (a letter added, dropped, changed, or two neighbours swapped) a title
// of this many letters may differ by and still be taken for the same.
int AllowedTypos(int letters);

// True when `a` and `b` are likely the same recording's title.
bool LikelySame(const QString& a, const QString& b);
bool LikelySame(const Key& a, const Key& b);

// The titles of a catalogue, held folded, to answer "which of them are like
// this one" while a title is typed, and to group likely copies.
class Index
{
public:
    // `ids` are the caller's handles of the titles (a recording's row), in step with `titles`.
    void build(const std::vector<qint64>& ids, const QStringList& titles);
    int size() const { return int(entries_.size()); }

    // The handles of the titles likely the same as `title`; an exact folded
    // match first, then the others in the order they were given. At most `limit`.
    std::vector<qint64> similar(const QString& title, int limit = 50) const;

    // Groups of two or more handles whose titles are likely the same; each
    // group in the order given, groups in the order of their first member.
    std::vector<std::vector<qint64>> groups() const;

private:
    struct Entry
    {
        qint64 id;
        Key key;
    };
    std::vector<Entry> entries_;
    std::vector<int> byLength_; // entry indexes sorted by the folded words' length
};

} // namespace titlematch
