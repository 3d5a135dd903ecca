#pragma once

#include <QString>
#include <QStringList>

#include <QtGlobal>

#include <functional>
#include <vector>

class Database;

// What the benchmark programs share: their options, the large catalogue they
// run on, medians and the lines they print.

struct BenchOptions
{
    int runs = 100;
    QString folder; // empty: a temporary folder
    int cassettes = 10000;
    int recordings = 100000;
};
// "[--runs N] [--cassettes N] [--recordings M] [folder]". The sizes are also
// what OpenLargeCatalogue generates from then on.
BenchOptions ParseBenchOptions(const QStringList& args, int defaultRuns);

// Opens the store in `folder` and fills it with the large catalogue (of the
// size the options named) when it holds no cassette yet, so a folder given
// once is generated once. Prints the size the figures are for.
void OpenLargeCatalogue(Database& db, const QString& folder);

// The median in milliseconds of `runs` timed calls of `once`; `setup` runs
// before each call untimed, and `warmup` untimed rounds go first.
double MedianMs(int runs, const std::function<void(int)>& once,
                const std::function<void(int)>& setup = {}, int warmup = 3);
double MedianMs(std::vector<qint64> nanoseconds);

// The most memory the process has held so far (VmHWM), in KB; -1 where unknown.
long PeakMemoryKb();

// One line of figures; a figure without a target is there to explain the others.
void ReportFigure(const char* what, double ms, double target = 0);

// Every recording of every cassette (and each cassette without recordings)
// with the browser's nineteen fields as one SELECT, ordered by one of them:
// the floor that reading the same rows in windows is measured against.
QString WholeRowSql(const QString& sortField);
