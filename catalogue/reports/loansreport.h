#pragma once

#include "catalogue/reports/bandreport.h"

#include <memory>

class DataSet;
class QWidget;
class Settings;

// The print of the loans overview: borrower, cassette, type, the day lent and
// the days since, one line per lent cassette in the order of the rows given
// (fields kinek, vk, tipus_nev, dat_kolcs, napok).
class TqrKolcsonzesek
{
public:
    explicit TqrKolcsonzesek(DataSet& loans);
    // The layout refers to the definition: neither may move.
    TqrKolcsonzesek(const TqrKolcsonzesek&) = delete;
    TqrKolcsonzesek& operator=(const TqrKolcsonzesek&) = delete;

    report::Definition definition;
    report::Layout& layout() { return *layout_; }

private:
    std::unique_ptr<report::Layout> layout_;
};

// Asks "Nyomtatás típusa" and previews, prints or exports the loans.
void PrintLoans(DataSet& loans, const Settings& settings, QWidget* parent = nullptr);
