#pragma once

#include <QList>
#include <QString>

class Database;

// The collection at a glance, for the statistics window.
namespace catalogue {

struct CountByName
{
    QString name; // empty for recordings without the key or with a key that names nothing
    int count = 0;
};

struct CountByYear
{
    int year = 0;
    int count = 0;
};

struct CollectionStatistics
{
    int cassettes = 0;
    int recordings = 0;
    qint64 minutesRecorded = 0; // tape the recordings take (TapeMinutes)
    qint64 minutesFree = 0;     // sum of the cassettes' szabad that are above 0
    int lent = 0;
    QList<CountByName> byGenre; // most first, then by name
    QList<CountByName> byType;  // by the type of the recording's cassette
    QList<CountByName> byQuality;
    QList<CountByYear> byYear; // recordings with a date, in year order
};

CollectionStatistics CollectStatistics(Database& db);

} // namespace catalogue
