#pragma once

#include "catalogue/data/statistics.h"

#include <QDialog>
#include <QList>

class Database;
class QChartView;
class QLabel;
class QTabWidget;
class Settings;

// "Statisztika": the collection at a glance (cassettes, recordings, hours
// recorded and free, lent cassettes) and four charts: recordings by genre, by
// cassette type, by quality, and per year. Each chart can be saved as PNG.
class Tfrm_Statisztika : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Statisztika(Database& db, const Settings& settings, QWidget* parent = nullptr);

    // Saves the chart on the current page; false when the dialog was cancelled.
    bool aMentesPngExecute();
    bool saveChart(int page, const QString& path) const;

    QTabWidget* pages() const { return PageControl1; }
    QLabel* summary() const { return Label1; }
    const catalogue::CollectionStatistics& statistics() const { return stats_; }

private:
    catalogue::CollectionStatistics stats_;
    QLabel* Label1;
    QTabWidget* PageControl1;
    QList<QChartView*> views_;
};

void OpenStatistics(Database& db, const Settings& settings, QWidget* parent = nullptr);

// "12 óra 05 perc"
QString HoursText(qint64 minutes);
