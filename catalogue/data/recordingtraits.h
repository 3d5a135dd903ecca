#pragma once

#include <QString>

class Database;
class Store;

// What a recording is besides its row in felvetel: the speed it was recorded
// at and the user's flags. They live in a table of their own, keyed like the
// recording, so the seven tables of older data folders keep their structure;
// a recording without a row there is at SP with no flag set.
namespace catalogue {

enum class Speed
{
    SP,
    LP,
    EP
};

// 1, 2, 3: how many minutes of picture one minute of tape holds.
int SpeedFactor(Speed speed);
// "SP", "LP", "EP"
QString SpeedName(Speed speed);
// The speed a stored text names; SP for anything else (an empty cell included).
Speed SpeedFromName(const QString& name);

// The tape a recording takes: its length divided by the speed's factor,
// rounded up to whole minutes. At SP it is the length itself.
int TapeMinutes(int length, Speed speed);
// The same rule as an SQL expression over a length and a speed column, for
// sums the store computes (a null speed counts as SP).
QString TapeMinutesSql(const QString& length, const QString& speed);

struct RecordingTraits
{
    Speed speed = Speed::SP;
    bool isProtected = false;  // "védett"
    bool overwritable = false; // "felülírható"
    bool watched = false;      // "megnézve"
    bool isDefault() const
    {
        return speed == Speed::SP && !isProtected && !overwritable && !watched;
    }
    bool operator==(const RecordingTraits&) const = default;
};

// The traits of one recording; the defaults when it has no row.
RecordingTraits ReadRecordingTraits(Database& db, int cassette, int track);
// Stores them inside the caller's transaction; the defaults remove the row.
void WriteRecordingTraits(Database& db, int cassette, int track, const RecordingTraits& traits);

// The table's creation, for a new store and for the catalogue's start.
void CreateRecordingTraitsTable(Store& db);

} // namespace catalogue
