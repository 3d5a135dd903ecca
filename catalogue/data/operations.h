#pragma once

#include <QString>
#include <QTime>

class Database;
class Table;

// The catalogue's multi-row rules, kept in one place so that the editors and
// the main window number, delete and total the same way, whatever order the
// lists happen to show.
namespace catalogue {

// Takes the lock of one cassette's rows for the rest of the caller's
// transaction; every rule that reads a cassette's rows and then writes them
// (free tape, renumbering, delete, a new track) calls it first. Taking it
// again in the same transaction is harmless.
void LockCassette(Database& db, int cassette);

// One more than the highest cassette number; 1 for an empty catalogue.
int NextCassetteNumber(Database& db);

// The number a new cassette gets when it is saved: the one the editor showed
// while it is still free, else the next free one (another window may have
// saved a cassette meanwhile). Call it inside the posting transaction.
int ClaimCassetteNumber(Database& db, int shown);

// A new recording of a cassette: one more than its highest track number, and
// starting where that track ends on the counter (00:00 when there is none).
struct NextTrackInfo
{
    int track = 1;
    QTime start = QTime(0, 0);
};
NextTrackInfo NextTrack(Database& db, int cassette);

// The track a new recording of the cassette gets when it is saved, as
// ClaimCassetteNumber does for cassettes.
int ClaimTrack(Database& db, int cassette, int shown);

// The key of the master-data entry whose name equals `name` as a whole,
// ignoring letter case; a new entry with that name (cut to 25 characters)
// when there is none.
int FindOrAddName(Database& db, const QString& table, const QString& name);

// The sum of the lengths of a cassette's recordings; 0 when it has none.
int RecordingLengthSum(Database& db, int cassette);

// The tape a cassette's recordings take, each by its speed (TapeMinutes);
// for a cassette recorded at SP only, the sum of the lengths.
int TapeMinutesSum(Database& db, int cassette);

// Posts the table's row; a post that fails is cancelled before the error goes
// on, so no half-changed row stays behind.
void PostOrCancel(Table& table);

// Stores a cassette's free tape: its length (empty counts as 0, minutes at
// SP as printed on the box) less the tape its recordings take (TapeMinutesSum). Nothing is written
// when the figure is already right. Call it inside the transaction of the change it follows, so
// that the change and its free tape are committed together or not at all.
void UpdateFreeTape(Database& db, int cassette);

// What every change of a cassette's recordings ends with, inside its
// transaction: a recording must belong to a cassette that exists (another
// window may have deleted it meanwhile; DbError, and the change rolls back),
// and the cassette's free tape follows.
void FinishRecordingChange(Database& db, int cassette);

// Deletes the cassette and all its recordings (with their speeds and flags)
// in one transaction.
void DeleteCassette(Database& db, int cassette);

// Deletes one recording and numbers the cassette's remaining tracks 1, 2, 3 …
// in track order, in one transaction.
void DeleteRecording(Database& db, int cassette, int track);

} // namespace catalogue
