#pragma once

#include <QDialog>

class Database;
class Query;
class QLabel;
class Settings;
class TThemeDBGrid;

// "Kölcsönzések": every lent cassette with its borrower, the day it was lent
// and the days since, the longest lent first. A cassette can be taken back
// from the list, the list printed, and saved as CSV or XLSX.
class Tfrm_Kolcsonzesek : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Kolcsonzesek(Database& db, const Settings& settings, QWidget* parent = nullptr);

    void aVisszakapExecute();
    void aExcelbeExecute();
    void aExcelbeXlsxExecute();
    void aNyomtatExecute();

    Query* loans() const { return QryKolcsonzes; }
    TThemeDBGrid* grid() const { return DBGrid1; }

private:
    void reload();

    Database& db_;
    const Settings& settings_;
    Query* QryKolcsonzes;
    TThemeDBGrid* DBGrid1;
    QLabel* Label1;
};

void OpenLoans(Database& db, const Settings& settings, QWidget* parent = nullptr);
