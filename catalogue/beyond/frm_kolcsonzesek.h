#pragma once

#include <QDialog>

class Database;
class Query;
class QComboBox;
class QLabel;
class Settings;
class TThemeDBGrid;

// "Kölcsönzések": every lent cassette with its borrower, the day it was lent
// and the days since, the longest lent first, with its due date; a loan past
// its due date is marked. A cassette can be taken back from the list, a
// borrower's history opened, the list printed, and saved as CSV or XLSX.
class Tfrm_Kolcsonzesek : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Kolcsonzesek(Database& db, const Settings& settings, QWidget* parent = nullptr);

    void aVisszakapExecute();
    void aElozmenyekExecute();
    // Whether the loan shown in the row is past its due date.
    bool IsOverdueRow(int row) const;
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

// "Kölcsönző előzményei": every cassette a borrower has had, from and until
// when, the earliest first; any earlier borrower can be chosen.
class Tfrm_KolcsonzoElozmeny : public QDialog
{
    Q_OBJECT
public:
    Tfrm_KolcsonzoElozmeny(Database& db, const QString& borrower, const Settings& settings,
                           QWidget* parent = nullptr);

    QComboBox* ComboBox1;
    Query* QryElozmeny;
    TThemeDBGrid* DBGrid1;

private:
    void reload();
};

void OpenBorrowerHistory(Database& db, const QString& borrower, const Settings& settings,
                         QWidget* parent = nullptr);
void OpenLoans(Database& db, const Settings& settings, QWidget* parent = nullptr);
