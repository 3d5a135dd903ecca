#include "catalogue/data/titlematch.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace titlematch {

namespace {

// Appends `c` folded: lower case, without accents, letters and digits only.
// Returns false for anything else (a blank, a dash, punctuation).
bool appendFolded(QString& out, QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) {
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            out += c;
            return true;
        }
        if (u >= 'A' && u <= 'Z') {
            out += QChar(char16_t(u + ('a' - 'A')));
            return true;
        }
        return false;
    }
    if (!c.isLetterOrNumber())
        return false;
    // A letter with accents is its letters without their marks (ő: o and
    // the double acute).
    bool any = false;
    for (const QChar part : QString(c).normalized(QString::NormalizationForm_KD)) {
        if (part.category() == QChar::Mark_NonSpacing || !part.isLetterOrNumber())
            continue;
        out += part.toCaseFolded();
        any = true;
    }
    return any;
}

} // namespace

QString Fold(const QString& title)
{
    QString out;
    out.reserve(title.size());
    bool blank = true; // no blank at the start
    for (const QChar c : title) {
        if (appendFolded(out, c)) {
            blank = false;
        } else if (!blank) {
            out += QLatin1Char(' ');
            blank = true;
        }
    }
    if (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

namespace {

// Roman numerals up to 39: the parts and sequels a tape holds. Larger ones
// would take Hungarian words ("mi", "dc") for numbers.
int romanValue(const QString& word)
{
    static const QRegularExpression roman(QStringLiteral("^(x{0,3})(ix|iv|v?i{0,3})$"));
    const auto romanLetter = [](QChar c) {
        return c == QLatin1Char('i') || c == QLatin1Char('v') || c == QLatin1Char('x');
    };
    if (word.isEmpty() || word.size() > 7 || !std::all_of(word.begin(), word.end(), romanLetter) ||
        !roman.match(word).hasMatch())
        return 0;
    int value = 0;
    int previous = 0;
    for (qsizetype i = word.size() - 1; i >= 0; --i) {
        const QChar c = word.at(i);
        const int v = c == QLatin1Char('x') ? 10 : c == QLatin1Char('v') ? 5 : 1;
        value += v < previous ? -v : v;
        previous = std::max(previous, v);
    }
    return value;
}

bool allDigits(const QString& word)
{
    return !word.isEmpty() &&
           std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

// The optimal string alignment distance of `a` and `b` (a letter added,
// dropped, changed, or two neighbours swapped), or `limit + 1` as soon as it
// is known to be over `limit`.
int boundedDistance(const QString& a, const QString& b, int limit)
{
    const int n = int(a.size());
    const int m = int(b.size());
    if (std::abs(n - m) > limit)
        return limit + 1;
    if (limit == 0)
        return a == b ? 0 : 1;
    const int big = limit + 1;
    std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
    std::iota(previous.begin(), previous.end(), 0);
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        int rowBest = current[0];
        const int from = std::max(1, i - limit);
        const int to = std::min(m, i + limit);
        if (from > 1)
            current[from - 1] = big;
        for (int j = from; j <= to; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            int d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                d = std::min(d, before[j - 2] + 1);
            current[j] = std::min(d, big);
            rowBest = std::min(rowBest, current[j]);
        }
        if (to < m)
            current[to + 1] = big;
        if (rowBest > limit)
            return big;
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return std::min(previous[m], big);
}

QString exactKey(const Key& key)
{
    return key.words + QLatin1Char('|') + key.numbers.join(QLatin1Char(','));
}

} // namespace

Key MakeKey(const QString& title)
{
    Key key;
    QStringList words;
    for (const QString& word : Fold(title).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (allDigits(word)) {
            // "01" and "1" are the same part.
            qsizetype zeros = 0;
            while (zeros + 1 < word.size() && word.at(zeros) == QLatin1Char('0'))
                ++zeros;
            key.numbers << word.mid(zeros);
        } else if (const int value = romanValue(word)) {
            key.numbers << QString::number(value);
        } else {
            words << word;
        }
    }
    key.words = words.join(QLatin1Char(' '));
    return key;
}

int AllowedTypos(int letters)
{
    if (letters < 5)
        return 0;
    return letters < 10 ? 1 : 2;
}

bool LikelySame(const Key& a, const Key& b)
{
    if (a.numbers != b.numbers)
        return false;
    if (a.words == b.words)
        return true;
    const int limit = AllowedTypos(int(std::min(a.words.size(), b.words.size())));
    return limit > 0 && boundedDistance(a.words, b.words, limit) <= limit;
}

bool LikelySame(const QString& a, const QString& b)
{
    return LikelySame(MakeKey(a), MakeKey(b));
}

void Index::build(const std::vector<qint64>& ids, const QStringList& titles)
{
    entries_.clear();
    entries_.reserve(ids.size());
    for (size_t i = 0; i < ids.size() && i < size_t(titles.size()); ++i)
        entries_.push_back({ids[i], MakeKey(titles.at(qsizetype(i)))});
    byLength_.resize(entries_.size());
    std::iota(byLength_.begin(), byLength_.end(), 0);
    std::stable_sort(byLength_.begin(), byLength_.end(), [this](int x, int y) {
        return entries_[size_t(x)].key.words.size() < entries_[size_t(y)].key.words.size();
    });
}

std::vector<qint64> Index::similar(const QString& title, int limit) const
{
    const Key key = MakeKey(title);
    if (key.words.isEmpty() && key.numbers.isEmpty())
        return {};
    const int typos = AllowedTypos(int(key.words.size()));
    const auto lengthOf = [this](int e) { return int(entries_[size_t(e)].key.words.size()); };
    // Only titles within the allowed edits of this length can match.
    const auto first =
        std::lower_bound(byLength_.begin(), byLength_.end(), int(key.words.size()) - typos,
                         [&](int e, int length) { return lengthOf(e) < length; });
    std::vector<int> exact, close;
    for (auto it = first; it != byLength_.end() && lengthOf(*it) <= key.words.size() + typos;
         ++it) {
        const Key& other = entries_[size_t(*it)].key;
        if (other.numbers != key.numbers)
            continue;
        if (other.words == key.words)
            exact.push_back(*it);
        else if (LikelySame(key, other))
            close.push_back(*it);
    }
    std::sort(exact.begin(), exact.end());
    std::sort(close.begin(), close.end());
    std::vector<qint64> out;
    for (const std::vector<int>* part : {&exact, &close})
        for (int e : *part) {
            if (int(out.size()) >= limit)
                return out;
            out.push_back(entries_[size_t(e)].id);
        }
    return out;
}

std::vector<std::vector<qint64>> Index::groups() const
{
    // Titles typed the same way are one candidate each; a recording made
    // a hundred times costs one comparison, not ten thousand.
    QHash<QString, int> distinctOf;
    std::vector<int> firstEntry; // by distinct title
    std::vector<int> distinct(entries_.size());
    for (size_t e = 0; e < entries_.size(); ++e) {
        const QString k = exactKey(entries_[e].key);
        auto it = distinctOf.find(k);
        if (it == distinctOf.end()) {
            it = distinctOf.insert(k, int(firstEntry.size()));
            firstEntry.push_back(int(e));
        }
        distinct[e] = *it;
    }

    std::vector<int> parent(firstEntry.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&parent](int x) {
        while (parent[size_t(x)] != x)
            x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
        return x;
    };
    const auto join = [&](int x, int y) {
        x = root(x);
        y = root(y);
        if (x != y)
            parent[size_t(std::max(x, y))] = std::min(x, y);
    };

    // Titles one edit apart share a form with one letter dropped (a swap of
    // neighbours too); such forms bring candidates together, and the full rule
    // decides. The forms are kept as hashes, sorted, so that equal ones are
    // neighbours. Titles two edits apart that share no such form are found
    // while typing (similar), not here.
    std::vector<std::pair<quint64, int>> forms;
    constexpr quint64 base = 1000003;
    std::vector<quint64> power{1};
    for (size_t d = 0; d < firstEntry.size(); ++d) {
        const Key& key = entries_[size_t(firstEntry[d])].key;
        const qsizetype n = key.words.size();
        if (AllowedTypos(int(n)) == 0)
            continue; // too short for a typo to be forgiven: only the same title
        while (power.size() <= size_t(n))
            power.push_back(power.back() * base);
        quint64 numbers = 0x9e3779b97f4a7c15ULL;
        for (const QString& number : key.numbers)
            numbers = (numbers ^ qHash(number)) * 0xff51afd7ed558ccdULL;
        std::vector<quint64> prefix(size_t(n) + 1, 0);
        for (qsizetype i = 0; i < n; ++i)
            prefix[size_t(i) + 1] = prefix[size_t(i)] * base + key.words.at(i).unicode();
        const auto part = [&](qsizetype from, qsizetype to) { // hash of words[from, to)
            return prefix[size_t(to)] - prefix[size_t(from)] * power[size_t(to - from)];
        };
        forms.emplace_back(prefix[size_t(n)] ^ numbers, int(d));
        for (qsizetype i = 0; i < n; ++i) {
            const quint64 without = part(0, i) * power[size_t(n - i - 1)] + part(i + 1, n);
            // The same space as the whole forms: a title one letter shorter
            // meets this one there.
            forms.emplace_back(without ^ numbers, int(d));
        }
    }
    std::sort(forms.begin(), forms.end());
    for (size_t from = 0; from < forms.size();) {
        size_t to = from + 1;
        while (to < forms.size() && forms[to].first == forms[from].first)
            ++to;
        for (size_t i = from; i < to; ++i)
            for (size_t j = i + 1; j < to; ++j) {
                const int x = forms[i].second;
                const int y = forms[j].second;
                if (root(x) == root(y))
                    continue;
                if (LikelySame(entries_[size_t(firstEntry[size_t(x)])].key,
                               entries_[size_t(firstEntry[size_t(y)])].key))
                    join(x, y);
            }
        from = to;
    }

    QHash<int, int> groupOfRoot;
    std::vector<std::vector<qint64>> groups;
    for (size_t e = 0; e < entries_.size(); ++e) {
        const int r = root(distinct[e]);
        auto it = groupOfRoot.find(r);
        if (it == groupOfRoot.end()) {
            it = groupOfRoot.insert(r, int(groups.size()));
            groups.emplace_back();
        }
        groups[size_t(*it)].push_back(entries_[e].id);
    }
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [](const std::vector<qint64>& g) { return g.size() < 2; }),
                 groups.end());
    return groups;
}

} // namespace titlematch
