#pragma once

#include <QList>

class Database;

// "Hová fér?": the cassettes where a recording of a given length fits.
namespace catalogue {

struct GapFit
{
    int cassette = 0;
    int start = 0; // counter position, minutes, where the free stretch begins
    int gap = 0;   // its length in minutes
};

struct FreeFit
{
    int cassette = 0;
    int free = 0; // szabad
};

struct WhereFits
{
    // A continuous free stretch of at least the length, by the counter
    // positions; the first such stretch of each cassette, in cassette order.
    QList<GapFit> gaps;
    // The other cassettes whose free tape in total (szabad) is enough, in
    // cassette order. A cassette with a recording lacking counter positions
    // is only ever here: its stretches cannot be known.
    QList<FreeFit> byFreeTape;
};

// One query over cassettes and recordings in counter order, and one scan.
// With `overwritableIsFree` the recordings marked overwritable ("felülírható")
// count as free tape: they leave no mark on the stretches, and their tape is
// added to the cassette's free tape.
WhereFits FindWhereFits(Database& db, int minutes, bool overwritableIsFree = false);

} // namespace catalogue
