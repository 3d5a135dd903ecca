/*
 * Does the table work behind the cassette and recording editors, apart from their windows. The
 * StartNew functions put a fresh row into insert state with a proposed number. The Post functions
 * then, inside one Transaction, claim the final number, write the form's values, link master-data
 * names by key, post the row and commit last. The helpers supply the name lists the forms are
 * filled with, and convert counter times, performer lists and typed integers.
 */
#include "catalogue/editors/recordeditors_logic.h"

#include "catalogue/data/database.h"
#include "catalogue/data/operations.h"
#include "catalogue/data/query.h"
#include "catalogue/data/table.h"
#include "common/clock.h"
#include "common/values.h"

#include <cstdlib>

namespace catalogue {

namespace {

// CR LF pairs become LF, so two texts that differ only in their line ends compare equal.
QString sameLineEnds(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// A text control that was left alone must not turn an empty field into an
// empty text, nor rewrite the line ends that older data was stored with.
void writeText(Table& table, const QString& field, const QString& text)
{
    const QVariant old = table.value(field);
    // Example: a null field with an empty control stays null. A stored "a\r\nb" against the
    // control's "a\nb" counts as unchanged and is not rewritten. Any other difference is written.
    if (old.isNull() ? text.isEmpty() : sameLineEnds(old.toString()) == sameLineEnds(text))
        return;
    table.setValue(field, text);
}

} // namespace

void StartNewCassette(Table& tblVK)
{
    // The number is only a proposal shown in the editor; PostCassette claims the final one when
    // saving.
    const int number = NextCassetteNumber(tblVK.database());
    tblVK.insert();
    tblVK.setValue(QStringLiteral("vk"), number);
    // Example: number 42 gives the text "00042", zero-padded to five decimal digits.
    tblVK.setValue(QStringLiteral("azonosito"),
                   QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')));
    tblVK.setValue(QStringLiteral("hossz"), 0);
    tblVK.setValue(QStringLiteral("kolcsonadva"), QStringLiteral("N"));
}

QString PostCassette(Table& tblVK, const CassetteInput& input)
{
    Database& db = tblVK.database();
    // Insert state marks a new cassette, which decides both the number claim and how free tape is
    // set.
    const bool isNew = tblVK.state() == DataSet::State::Insert;
    Transaction tx(db);
    QString notice;
    if (isNew) {
        const int shown = tblVK.value(QStringLiteral("vk")).toInt();
        const int claimed = ClaimCassetteNumber(db, shown);
        // When the shown number was taken meanwhile, the key and its text both follow the claimed
        // number. Example: shown 42, claimed 43 stores "00043" and names both in the notice.
        if (claimed != shown) {
            tblVK.setValue(QStringLiteral("vk"), claimed);
            tblVK.setValue(QStringLiteral("azonosito"),
                           QStringLiteral("%1").arg(claimed, 5, 10, QLatin1Char('0')));
            notice = QStringLiteral("A kazetta a(z) %1 számot kapta, mert a(z) %2 közben "
                                    "foglalt lett.")
                         .arg(claimed, 5, 10, QLatin1Char('0'))
                         .arg(shown, 5, 10, QLatin1Char('0'));
        }
    }
    tblVK.setValue(QStringLiteral("hossz"), input.hossz);
    writeText(tblVK, QStringLiteral("megjegyzes"), input.megjegyzes);
    // The type's key is looked up by name, and a missing name is added inside the same
    // transaction.
    tblVK.setValue(QStringLiteral("tipus"),
                   FindOrAddName(db, QStringLiteral("tipus"), input.typeName));
    writeText(tblVK, QStringLiteral("tipus_nev"), input.typeName);
    // A new cassette has no recordings yet, so all of its just-written length (possibly null)
    // counts as free.
    if (isNew)
        tblVK.setValue(QStringLiteral("szabad"), tblVK.value(QStringLiteral("hossz")));
    tblVK.post();
    // A changed length changes the free tape, in the same commit.
    if (!isNew)
        UpdateFreeTape(db, tblVK.value(QStringLiteral("vk")).toInt());
    tx.commit();
    return notice;
}

void StartNewRecording(Table& tblFelvetel, int cassette)
{
    // Track and start are read from the cassette's saved recordings before the row is inserted.
    const NextTrackInfo next = NextTrack(tblFelvetel.database(), cassette);
    tblFelvetel.insert();
    tblFelvetel.setValue(QStringLiteral("vk"), cassette);
    tblFelvetel.setValue(QStringLiteral("felvetel"), next.track);
    tblFelvetel.setValue(QStringLiteral("szamlalo_tol"), next.start);
    // The end counter starts at 0:00 and the length at 0 until the user fills them in.
    tblFelvetel.setValue(QStringLiteral("szamlalo_ig"), QTime(0, 0));
    tblFelvetel.setValue(QStringLiteral("hossz"), 0);
    tblFelvetel.setValue(QStringLiteral("datum"), Today());
}

QString PostRecording(Table& tblFelvetel, const RecordingInput& input)
{
    Database& db = tblFelvetel.database();
    Transaction tx(db);
    const int cassette = tblFelvetel.value(QStringLiteral("vk")).toInt();
    QString notice;
    QTime start = input.start;
    if (tblFelvetel.state() == DataSet::State::Insert) {
        const int shown = tblFelvetel.value(QStringLiteral("felvetel")).toInt();
        const int claimed = ClaimTrack(db, cassette, shown);
        // Example: track 5 shown, 6 claimed. A start still equal to the proposal is recomputed
        // after the newly saved track; a start the user changed is kept.
        if (claimed != shown) {
            // A start left as proposed follows the recording saved meanwhile.
            if (input.start == tblFelvetel.value(QStringLiteral("szamlalo_tol")).toTime())
                start = NextTrack(db, cassette).start;
            tblFelvetel.setValue(QStringLiteral("felvetel"), claimed);
            notice = QStringLiteral("A felvétel a(z) %1. sorszámot kapta, mert a(z) %2. közben "
                                    "foglalt lett.")
                         .arg(claimed)
                         .arg(shown);
        }
    }
    writeText(tblFelvetel, QStringLiteral("cim"), input.cim);
    tblFelvetel.setValue(QStringLiteral("hossz"), input.hossz);
    // This writes the possibly recomputed start, not input.start.
    tblFelvetel.setValue(QStringLiteral("szamlalo_tol"), start);
    tblFelvetel.setValue(QStringLiteral("szamlalo_ig"), input.end);
    tblFelvetel.setValue(QStringLiteral("datum"), input.datum);
    tblFelvetel.setValue(QStringLiteral("minoseg"),
                         FindOrAddName(db, QStringLiteral("minoseg"), input.quality));
    tblFelvetel.setValue(QStringLiteral("mufaj"),
                         FindOrAddName(db, QStringLiteral("mufaj"), input.genre));
    writeText(tblFelvetel, QStringLiteral("rendezte"), input.rendezte);
    writeText(tblFelvetel, QStringLiteral("szereplok"), input.szereplok);
    writeText(tblFelvetel, QStringLiteral("megjegyzes"), input.megjegyzes);
    tblFelvetel.post();
    // The traits are keyed by the track read back from the posted row, so a renumbered recording
    // keeps its speed and flags.
    WriteRecordingTraits(db, cassette, tblFelvetel.value(QStringLiteral("felvetel")).toInt(),
                         input.traits);
    FinishRecordingChange(db, cassette);
    tx.commit();
    return notice;
}

QStringList MasterNames(Database& db, const QString& table)
{
    // The table name goes into the SQL text, so only the four master-data names pass this check;
    // any other name throws DbError.
    const QString t = table.toLower();
    if (!QStringList{QStringLiteral("tipus"), QStringLiteral("mufaj"), QStringLiteral("minoseg"),
                     QStringLiteral("szereplo")}
             .contains(t))
        throw DbError(QStringLiteral("Nem törzsadat tábla: %1").arg(table));
    Query q(db, QStringLiteral("SELECT nev FROM %1 ORDER BY nev").arg(t));
    q.open();
    QStringList names;
    // Null names read as empty text, and names blank after trimming are skipped.
    for (q.first(); !q.eof(); q.next()) {
        const QString name = NullToStr(q.value(0), QString());
        if (!name.trimmed().isEmpty())
            names << name;
    }
    return names;
}

QStringList DirectorNames(Database& db)
{
    // Each director comes once, in order. The empty value from recordings without a director is
    // dropped below.
    Query q(db, QStringLiteral("SELECT DISTINCT rendezte FROM felvetel ORDER BY 1;"));
    q.open();
    QStringList names;
    for (q.first(); !q.eof(); q.next()) {
        const QString name = NullToStr(q.value(0), QString());
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

int LengthBetween(const QTime& a, const QTime& b)
{
    // Example: 0:10:00 to 0:12:30 is 150 seconds, 2 whole minutes, plus one gives 3. Reversed
    // times give the same through abs.
    return std::abs(a.secsTo(b)) / 60 + 1;
}

QString AppendPerformer(const QString& performers, const QString& name)
{
    // An empty name returns the list unchanged and uncut.
    if (name.isEmpty())
        return performers;
    // Example: "A" and "B" give "A, B". The cut to 255 characters can split the last name.
    return (performers.isEmpty() ? name : performers + QStringLiteral(", ") + name).left(255);
}

QVariant IntegerFromText(const QString& text)
{
    const QString t = text.trimmed();
    // A lone sign counts as nothing typed and gives null rather than a failed number.
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
        return QVariant();
    // Anything else the controls let through is a number; the data layer
    // refuses what is not, with a message that names the field.
    bool ok = false;
    const int v = t.toInt(&ok);
    // Example: " 12 " gives 12, while "12a" stays the text "12a" for the data layer to refuse.
    return ok ? QVariant(v) : QVariant(t);
}

} // namespace catalogue
