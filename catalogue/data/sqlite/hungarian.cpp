/*
 * Supplies Hungarian text ordering and matching to SQLite. It uses an ICU collator for "hu" at
 * secondary strength, registered as a collation, plus replacements for upper, lower and like and
 * the functions zelmo_prefix and zelmo_contains. registerAll puts these on one connection, and
 * each connection gets its own collator, which the engine closes. The program reaches registerAll
 * through registerOn, and the extension build reaches it through its entry point. compare,
 * collatorVersion and the other helpers serve C++ callers from one process-wide collator opened on
 * first use. Case-insensitive matching uses Qt case folding, so SQL filters and C++ checks agree.
 */
#include "catalogue/data/sqlite/hungarian.h"

#include "catalogue/data/dberror.h"
#include "common/text.h"

#include <QStringList>
#include <unicode/ucol.h>
#include <unicode/uversion.h>

#include <memory>

// This file is also built alone as a loadable SQLite extension (zelmo_hu.so),
// so that the sqlite3 shell, Python and other tools order, search and check the
// store exactly as the program does. There the engine is reached through the
// table of routines the loader hands over.
#ifdef ZELMO_SQLITE_EXTENSION
#include <sqlite3ext.h>
// Declares the pointer to the loader's routine table that SQLITE_EXTENSION_INIT2 fills in; in this
// build the sqlite3_ calls below go through it.
SQLITE_EXTENSION_INIT1
#else
#include "catalogue/data/sqlite/sqlite.h"
#include <sqlite3.h>
#endif

namespace hungarian {
namespace {

UCollator* openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("hu", &status);
    if (U_FAILURE(status) || !c)
        throw DbError(QStringLiteral("A magyar rendezési szabály nem tölthető be (ICU)."));
    // Secondary strength: accents count (a < á), letter case does not.
    ucol_setStrength(c, UCOL_SECONDARY);
    return c;
}

UCollator* sharedCollator()
{
    // The function-local static is opened once, on first use, and closed with ucol_close at exit.
    static std::unique_ptr<UCollator, decltype(&ucol_close)> c(openCollator(), &ucol_close);
    return c.get();
}

// Compares the UTF-8 byte ranges the engine passes, which are not NUL-terminated, hence the
// lengths. If ICU reports an error, it falls back to memcmp for equal lengths and to shorter-first
// otherwise; e.g. lengths 3 and 5 give -1.
int collate(void* arg, int lenA, const void* a, int lenB, const void* b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        ucol_strcollUTF8(static_cast<UCollator*>(arg), static_cast<const char*>(a), lenA,
                         static_cast<const char*>(b), lenB, &status);
    if (U_FAILURE(status))
        return lenA == lenB ? memcmp(a, b, size_t(lenA)) : (lenA < lenB ? -1 : 1);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

void destroyCollator(void* arg)
{
    ucol_close(static_cast<UCollator*>(arg));
}

// sqlite3_value_text converts the value to UTF-8 first, then sqlite3_value_bytes gives that text's
// length in bytes.
QString textArg(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because u is destroyed on
    // return.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// NULL stays NULL. Any other value is read as text and upper-cased with Qt's Unicode rules, so "á"
// becomes "Á", where the engine's own upper maps only ASCII.
void upperFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toUpper());
}

void lowerFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toLower());
}

// like(pattern, value [, escape]) implements "value LIKE pattern".
void likeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QChar escape;
    if (argc == 3) {
        const QString e = textArg(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.at(0);
    }
    // SQL "value LIKE pattern" passes the pattern first, so the arguments are swapped into
    // like(value, pattern, escape).
    sqlite3_result_int(ctx, like(textArg(argv[1]), textArg(argv[0]), escape) ? 1 : 0);
}

// A NULL on either side gives 0 rather than NULL, so the result can serve directly as a condition.
void prefixFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_int(ctx, 0);
    sqlite3_result_int(ctx, startsWithIgnoringCase(textArg(argv[0]), textArg(argv[1])) ? 1 : 0);
}

// Appends the text folded code point by code point: a filter compares a
// few words against every recording, so no string is made per row.
void appendFolded(QString& out, const unsigned char* p, int bytes)
{
    // ASCII bytes are folded inline by shifting A–Z up by 32. Other sequences are decoded with
    // NextUtf8 and case-folded, and a code point above U+FFFF is written as a surrogate pair; e.g.
    // "É" folds to "é".
    for (qsizetype i = 0; i < bytes;) {
        if (p[i] < 0x80) {
            const char c = char(p[i++]);
            out.append(QLatin1Char(c >= 'A' && c <= 'Z' ? c + 32 : c));
            continue;
        }
        const char32_t c = QChar::toCaseFolded(NextUtf8(p, bytes, i));
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(c));
        }
    }
}

void deleteText(void* p)
{
    delete static_cast<QString*>(p);
}

// zelmo_contains(value, part): 1 when the value holds the part, ignoring
// letter case; the part is taken literally, % and _ included.
void containsFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_int(ctx, 0);
    // The folded part is cached as auxiliary data on argument 1, so a part that stays constant
    // across rows is folded once rather than per row. The pointer is fetched again after
    // set_auxdata because the engine may already have deleted it; that case is reported as out of
    // memory.
    auto* part = static_cast<QString*>(sqlite3_get_auxdata(ctx, 1));
    if (!part) {
        part = new QString;
        appendFolded(*part, sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]));
        sqlite3_set_auxdata(ctx, 1, part, deleteText);
        part = static_cast<QString*>(sqlite3_get_auxdata(ctx, 1));
        if (!part)
            return sqlite3_result_error_nomem(ctx);
    }
    // The per-thread buffer is emptied and refilled for each row instead of a new string being
    // built per call.
    thread_local QString value;
    value.resize(0);
    appendFolded(value, sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]));
    sqlite3_result_int(ctx, value.contains(*part) ? 1 : 0);
}

// The collation and the functions on one connection; the engine's result code.
int registerAll(sqlite3* db, UCollator* collator)
{
    // Once registered, the collator belongs to the connection, which closes it through
    // destroyCollator.
    int rc = sqlite3_create_collation_v2(db, CollationName, SQLITE_UTF8, collator, collate,
                                         destroyCollator);
    if (rc != SQLITE_OK) {
        // The engine calls the destructor only for a collation it took.
        ucol_close(collator);
        return rc;
    }
    // SQLITE_DETERMINISTIC lets the engine use these functions in expression indexes and
    // partial-index conditions.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    using Scalar = void (*)(sqlite3_context*, int, sqlite3_value**);
    const struct
    {
        const char* name;
        int arguments;
        Scalar function;
    } functions[] = {{"upper", 1, upperFunc},         {"lower", 1, lowerFunc},
                     {"like", 2, likeFunc},           {"like", 3, likeFunc},
                     {"zelmo_prefix", 2, prefixFunc}, {"zelmo_contains", 2, containsFunc}};
    // Registering under the engine's own names with the same argument counts replaces its upper,
    // lower and LIKE on this connection. Both the 2- and 3-argument forms of like are needed so
    // that LIKE with and without ESCAPE reaches likeFunc. The first failure stops registration and
    // returns its code.
    for (const auto& f : functions) {
        rc = sqlite3_create_function_v2(db, f.name, f.arguments, flags, nullptr, f.function,
                                        nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace

#ifndef ZELMO_SQLITE_EXTENSION
// Each call opens a fresh collator for the connection; a registration failure throws DbError with
// the engine's error text.
void registerOn(sqlite3* db)
{
    const int rc = registerAll(db, openCollator());
    if (rc != SQLITE_OK)
        throw DbError(sqlite::errorText(db, rc));
}
#endif

// Returns the ICU collator version as dotted text, read from the shared collator; the store
// records it to judge whether its collated indexes are still in order.
QString collatorVersion()
{
    UVersionInfo version;
    ucol_getVersion(sharedCollator(), version);
    char text[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(version, text);
    return QString::fromLatin1(text);
}

// A null string sorts before any other, including an empty non-null one, e.g. compare(QString(),
// "") is -1; two nulls are equal. Otherwise the UTF-16 data is compared by the shared collator,
// set up like the SQL collation.
int compare(const QString& a, const QString& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() ? (b.isNull() ? 0 : -1) : 1;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        ucol_strcoll(sharedCollator(), reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                     reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()));
    (void)status;
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// An empty prefix matches any value.
bool startsWithIgnoringCase(const QString& value, const QString& prefix)
{
    if (prefix.isEmpty())
        return true;
    return value.toCaseFolded().startsWith(prefix.toCaseFolded());
}

// Gives the first letter of the group after the prefix's first character, as an exclusive upper
// bound for a range scan in collated order: "ábc" gives "b", "Öt" gives "p", "9x" gives "a". Only
// the first character counts. A character outside the groups, or in the last group "z", gives a
// null string, meaning no bound.
QString prefixUpperBound(const QString& prefix)
{
    if (prefix.isEmpty())
        return QString();
    // The alphabet's letters in order, accented forms that sort with their
    // base letter grouped with it.
    static const QStringList groups = {
        QStringLiteral("0"),  QStringLiteral("1"),  QStringLiteral("2"),  QStringLiteral("3"),
        QStringLiteral("4"),  QStringLiteral("5"),  QStringLiteral("6"),  QStringLiteral("7"),
        QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("aá"), QStringLiteral("b"),
        QStringLiteral("c"),  QStringLiteral("d"),  QStringLiteral("eé"), QStringLiteral("f"),
        QStringLiteral("g"),  QStringLiteral("h"),  QStringLiteral("ií"), QStringLiteral("j"),
        QStringLiteral("k"),  QStringLiteral("l"),  QStringLiteral("m"),  QStringLiteral("n"),
        QStringLiteral("oó"), QStringLiteral("öő"), QStringLiteral("p"),  QStringLiteral("q"),
        QStringLiteral("r"),  QStringLiteral("s"),  QStringLiteral("t"),  QStringLiteral("uú"),
        QStringLiteral("üű"), QStringLiteral("v"),  QStringLiteral("w"),  QStringLiteral("x"),
        QStringLiteral("y"),  QStringLiteral("z")};
    const QChar first = prefix.at(0).toLower();
    for (int i = 0; i + 1 < groups.size(); ++i)
        if (groups.at(i).contains(first))
            return groups.at(i + 1).left(1);
    return QString();
}

// Both sides are case-folded first, so matching ignores case; "_" matches one UTF-16 unit and "%"
// matches any run. An escape followed by a character makes that character literal, while an escape
// at the pattern's end counts as an ordinary character.
bool like(const QString& value, const QString& pattern, QChar escape)
{
    const QString s = value.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    const QChar esc = escape.isNull() ? QChar() : escape.toCaseFolded();
    // Iterative matcher: on a mismatch, retry from the position after the last %.
    qsizetype si = 0, pi = 0, starP = -1, starS = -1;
    while (si < s.size()) {
        if (pi < p.size()) {
            QChar pc = p.at(pi);
            bool literal = false;
            if (!esc.isNull() && pc == esc && pi + 1 < p.size()) {
                pc = p.at(pi + 1);
                literal = true;
            }
            if (!literal && pc == QLatin1Char('%')) {
                starP = pi++;
                starS = si;
                continue;
            }
            if ((!literal && pc == QLatin1Char('_')) || pc == s.at(si)) {
                pi += literal ? 2 : 1;
                ++si;
                continue;
            }
        }
        // Since no "%" has been seen yet, there is nothing to backtrack to. Otherwise the last "%"
        // swallows one more character: value "xab" with pattern "%b" fails at "x" and at "a", then
        // matches "b".
        if (starP < 0)
            return false;
        pi = starP + 1;
        si = ++starS;
    }
    // Once the value is used up, only trailing "%" may remain in the pattern.
    while (pi < p.size() && p.at(pi) == QLatin1Char('%'))
        ++pi;
    return pi == p.size();
}

} // namespace hungarian

#ifdef ZELMO_SQLITE_EXTENSION
// The entry point the loader looks for in "zelmo_hu.so".
extern "C" __attribute__((visibility("default"))) int
sqlite3_zelmohu_init(sqlite3* db, char** error, const sqlite3_api_routines* api)
{
    // The loader's routine table must be stored before any engine call. A collator that cannot be
    // opened is reported through *error, which the loader frees, together with SQLITE_ERROR.
    SQLITE_EXTENSION_INIT2(api);
    UCollator* collator = nullptr;
    try {
        collator = hungarian::openCollator();
    } catch (const DbError& e) {
        *error = sqlite3_mprintf("%s", e.message().toUtf8().constData());
        return SQLITE_ERROR;
    }
    return hungarian::registerAll(db, collator);
}
#endif
