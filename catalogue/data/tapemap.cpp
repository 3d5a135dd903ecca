/*
 * Turns a cassette's recordings into a map of its tape: counter values become minutes, recordings
 * with usable positions become blocks sorted by start and then track, and the rest are set apart
 * as unplaced. One sweep flags overlapping blocks, and a second walk collects the free gaps up to
 * the tape's length. TapeRecordingsOf reads the rows that BuildTapeMap takes.
 */
#include "catalogue/data/tapemap.h"

#include "catalogue/data/dataset.h"

#include <QTime>

#include <algorithm>

namespace catalogue {

int CounterMinutes(const char* text, int bytes)
{
    // "H:MM", "HH:MM" or "HH:MM:SS"; seconds do not move a recording's minute.
    int hours = 0;
    int i = 0;
    int digits = 0;
    for (; i < bytes && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        hours = hours * 10 + (text[i] - '0');
    // Hours take one or two digits and must be followed by a colon; "1:35" gives hours 1, minutes
    // 35, result 95.
    if (digits == 0 || digits > 2 || i >= bytes || text[i] != ':')
        return -1;
    ++i;
    // Exactly two minute digits are read; anything after them, such as ":SS", is ignored.
    if (i + 2 > bytes || text[i] < '0' || text[i] > '9' || text[i + 1] < '0' || text[i + 1] > '9')
        return -1;
    const int minutes = (text[i] - '0') * 10 + (text[i + 1] - '0');
    if (minutes > 59)
        return -1;
    return hours * 60 + minutes;
}

int CounterMinutes(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return -1;
    if (value.typeId() == QMetaType::QTime) {
        const QTime t = value.toTime();
        return t.isValid() ? t.hour() * 60 + t.minute() : -1;
    }
    // Any non-time value goes through its text, trimmed so that surrounding blanks do not fail the
    // digit checks.
    const QByteArray text = value.toString().trimmed().toLatin1();
    return CounterMinutes(text.constData(), int(text.size()));
}

TapeMap BuildTapeMap(int tapeLength, const QList<TapeRecording>& recordings)
{
    TapeMap map;
    map.length = std::max(0, tapeLength);
    for (const TapeRecording& r : recordings) {
        const int from = CounterMinutes(r.from);
        const int to = CounterMinutes(r.to);
        if (from < 0 || to < 0 || to < from) {
            map.unplaced.append(r);
            continue;
        }
        TapeBlock b;
        b.track = r.track;
        b.title = r.title;
        b.from = from;
        b.to = to;
        // With an unknown length of 0, every block ending after minute 0 is past the end.
        b.pastEnd = to > map.length;
        map.blocks.append(b);
    }
    std::stable_sort(map.blocks.begin(), map.blocks.end(),
                     [](const TapeBlock& a, const TapeBlock& b) {
                         return a.from != b.from ? a.from < b.from : a.track < b.track;
                     });

    // One sweep in start order: a block overlaps when it starts before the
    // furthest end seen so far (that block overlaps too). Zero-length blocks
    // mark a position only and overlap nothing.
    int reach = -1;
    int reachBlock = -1;
    for (int i = 0; i < map.blocks.size(); ++i) {
        TapeBlock& b = map.blocks[i];
        // Blocks [0,30) and [20,40): 20 < reach 30, so both are marked; a block starting at 30 is
        // not.
        if (b.to > b.from && reachBlock >= 0 && b.from < reach) {
            b.overlaps = true;
            map.blocks[reachBlock].overlaps = true;
        }
        if (b.to > reach) {
            reach = b.to;
            reachBlock = i;
        }
    }

    int pos = 0;
    for (const TapeBlock& b : std::as_const(map.blocks)) {
        if (pos >= map.length)
            break;
        if (b.from > pos)
            map.gaps.append({pos, std::min(b.from, map.length)});
        pos = std::max(pos, b.to);
    }
    if (pos < map.length)
        map.gaps.append({pos, map.length});
    return map;
}

QList<TapeRecording> TapeRecordingsOf(DataSet& recordings)
{
    QList<TapeRecording> list;
    if (!recordings.isActive())
        return list;
    const int track = recordings.indexOf(QStringLiteral("felvetel"));
    const int title = recordings.indexOf(QStringLiteral("cim"));
    const int from = recordings.indexOf(QStringLiteral("szamlalo_tol"));
    const int to = recordings.indexOf(QStringLiteral("szamlalo_ig"));
    // rowAt reads by index, so the data set's current row does not move.
    for (int row = 0; recordings.hasRow(row); ++row) {
        const Row r = recordings.rowAt(row);
        list.append(
            {r.value(track).toInt(), r.value(title).toString(), r.value(from), r.value(to)});
    }
    return list;
}

} // namespace catalogue
