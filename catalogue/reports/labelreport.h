#pragma once

#include "catalogue/reports/listreports.h"

class Database;
class QWidget;
class Settings;

// "Címkék": for each cassette a spine label and a box label to cut out of an
// A4 sheet, two cassettes side by side. The spine carries the number, the
// type and the titles; the box label the number, type, length and each
// recording's counter range ("hh:mm–hh:mm") with its title. A cassette
// without recordings gets its labels all the same.
class TqrCimkek : public TqrListReport
{
public:
    explicit TqrCimkek(Database& db);
};

// Builds the labels of one cassette (-1: of every cassette) and asks
// "Nyomtatás típusa" for where they go.
void PrintLabels(Database& db, int cassette, const Settings& settings, QWidget* parent = nullptr);
