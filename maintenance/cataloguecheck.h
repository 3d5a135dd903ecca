#pragma once

#include <QList>
#include <QString>

class Database;

// The catalogue check: what in a store disagrees with the catalogue's own
// rules, and the repairs that cannot lose anything.
namespace catalogue {

enum class FindingKind
{
    DuplicateId,     // two cassettes share an azonosito
    Overlap,         // two recordings of a cassette share tape by the counter
    OrphanRecording, // a recording of a cassette that does not exist
    MissingType,     // vk.tipus names no tipus row
    MissingGenre,    // felvetel.mufaj names no mufaj row
    MissingQuality,  // felvetel.minoseg names no minoseg row
    StaleFree,       // szabad is not hossz less the recordings' lengths
    BadLendingFlag,  // kolcsonadva is neither "I" nor "N"
};

struct Finding
{
    FindingKind kind = FindingKind::StaleFree;
    int cassette = 0;
    int track = 0;      // 0 when the finding is about the cassette
    int otherTrack = 0; // the second recording of an overlap
    QString text;       // what is wrong, in the program's words
    // Only these two have a repair: the free tape is recomputed from data
    // that stays, and a flag is set from the loan the row records.
    bool repairable() const
    {
        return kind == FindingKind::StaleFree || kind == FindingKind::BadLendingFlag;
    }
};

// Every finding, grouped by kind in the order above, by cassette within.
QList<Finding> CheckCatalogue(Database& db);

// Repairs the repairable findings among `findings` in one transaction and
// returns how many rows changed. Each repair checks its row again, so a
// finding already mended is left alone. The free tape becomes hossz less the
// recordings' lengths; an unknown lending flag becomes "I" when the row names
// a borrower or a day (the loan is kept), otherwise "N".
int RepairFindings(Database& db, const QList<Finding>& findings);

} // namespace catalogue
