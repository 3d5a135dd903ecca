#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class DataSet;

// Where each recording of a cassette sits on the tape, by the counter. The
// counter positions are times of day read as hours and minutes of tape, so
// 01:35 is minute 95. A recording occupies [from, to): the next recording may
// start on the minute the previous one ended without overlapping it, which is
// how the recording editor proposes a new track.
namespace catalogue {

struct TapeRecording
{
    int track = 0;
    QString title;
    QVariant from; // szamlalo_tol: QTime or "hh:mm[:ss]" text, null when not set
    QVariant to;   // szamlalo_ig
};

struct TapeBlock
{
    int track = 0;
    QString title;
    int from = 0; // minutes
    int to = 0;
    bool overlaps = false; // shares tape with another block
    bool pastEnd = false;  // reaches beyond the tape's length
};

struct TapeGap
{
    int from = 0;
    int to = 0;
    int length() const { return to - from; }
};

struct TapeMap
{
    int length = 0;                // hossz; 0 when unknown
    QList<TapeBlock> blocks;       // in counter order
    QList<TapeGap> gaps;           // free stretches within [0, length), in order
    QList<TapeRecording> unplaced; // without usable counter positions
};

// Minutes of tape of a counter value; -1 when it holds no time.
int CounterMinutes(const QVariant& value);
// The same for the store's "HH:MM:SS" text, without building a QVariant.
int CounterMinutes(const char* text, int bytes);

// A recording whose start is after its end, or that lacks either position,
// cannot be placed and is listed apart.
TapeMap BuildTapeMap(int tapeLength, const QList<TapeRecording>& recordings);

// The recordings of a data set positioned on one cassette's recordings (the
// main window's filtered recording table), read without moving it.
QList<TapeRecording> TapeRecordingsOf(DataSet& recordings);

} // namespace catalogue
