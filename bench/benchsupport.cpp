/*
 * Gives the benchmark programs their shared options, their large catalogue and their timing and
 * printing. ParseBenchOptions has to run before OpenLargeCatalogue: it stores the requested
 * cassette and recording counts in a function-local static, and OpenLargeCatalogue hands that
 * static to GenerateCatalogue when the store holds no cassette. The timing overload of MedianMs
 * runs untimed warm-up rounds, times each later call with QElapsedTimer and passes the nanoseconds
 * to the sorting overload. ReportFigure then prints the result, with PASS or FAIL when a target is
 * given.
 */
#include "bench/benchsupport.h"

#include "bench/generate.h"
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/data/schema.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

// ParseBenchOptions writes only the two sizes; every other field keeps whatever GenerateOptions
// starts with.
GenerateOptions& sizeToGenerate()
{
    static GenerateOptions options;
    return options;
}

int countOf(Database& db, const char* table)
{
    Query q(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
    q.open();
    return q.value(0).toInt();
}

} // namespace

BenchOptions ParseBenchOptions(const QStringList& args, int defaultRuns)
{
    BenchOptions o;
    o.runs = defaultRuns;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // A flag in the last position has no value, so it falls to the else branch and becomes the
        // folder. Any unrecognised word also replaces the folder, so the last one wins. A count
        // that is not a number reads as 0 and is then raised to the minimum.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--runs") && hasValue)
            o.runs = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--cassettes") && hasValue)
            o.cassettes = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--recordings") && hasValue)
            o.recordings = std::max(0, args.at(++i).toInt());
        else
            o.folder = a;
    }
    sizeToGenerate().cassettes = o.cassettes;
    sizeToGenerate().recordings = o.recordings;
    return o;
}

void OpenLargeCatalogue(Database& db, const QString& folder)
{
    db.open(folder);
    // Generation happens only when vk is empty. A reused folder keeps its rows even when the sizes
    // given now differ.
    if (countOf(db, "vk") == 0) {
        std::printf("Generating %d cassettes and %d recordings into %s ...\n",
                    sizeToGenerate().cassettes, sizeToGenerate().recordings, qPrintable(folder));
        GenerateCatalogue(db, sizeToGenerate());
    }
    // A folder of an earlier version gets the indexes the program builds at its start.
    schema::createMissingIndexes(db.store());
    std::printf("Catalogue: %d cassettes, %d recordings\n", countOf(db, "vk"),
                countOf(db, "felvetel"));
}

double MedianMs(std::vector<qint64> ns)
{
    if (ns.empty())
        return 0;
    std::sort(ns.begin(), ns.end());
    // Takes the upper of the two middle values for an even count: for 1, 2, 3, 4 ms it returns 3
    // ms, not an average.
    return ns[ns.size() / 2] / 1e6;
}

double MedianMs(int runs, const std::function<void(int)>& once,
                const std::function<void(int)>& setup, int warmup)
{
    // Warm-up rounds use indices 0 to warmup-1, and timed rounds continue from warmup. So once
    // never gets the same index twice, and setup stays outside the timer.
    for (int i = 0; i < warmup; ++i) {
        if (setup)
            setup(i);
        once(i);
    }
    std::vector<qint64> ns;
    for (int i = warmup; i < warmup + runs; ++i) {
        if (setup)
            setup(i);
        QElapsedTimer t;
        t.start();
        once(i);
        ns.push_back(t.nsecsElapsed());
    }
    return MedianMs(std::move(ns));
}

void ReportFigure(const char* what, double ms, double target)
{
    if (target > 0)
        std::printf("%-62s %9.3f ms   < %5.1f ms  %s\n", what, ms, target,
                    ms < target ? "PASS" : "FAIL");
    else
        std::printf("%-62s %9.3f ms\n", what, ms);
}

long PeakMemoryKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    // Reads the Linux procfs status file; where it cannot be opened, the result is -1. A line such
    // as "VmHWM:   123456 kB" yields 123456.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
