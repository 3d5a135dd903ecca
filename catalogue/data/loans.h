#pragma once

#include <QDate>
#include <QList>
#include <QString>

class Database;
class Query;

// "Kölcsönzések": the lent cassettes, who has them and since when.
namespace catalogue {

struct Loan
{
    int cassette = 0;
    QString borrower;
    QDate since;   // invalid when the day was not recorded
    int days = -1; // days from `since` to today; -1 without a day
};

// Prepares a query of the lent cassettes, the longest lent first (those
// without a day last), with the days since each was lent counted to `today`.
// Fields: vk, tipus_nev, kinek, dat_kolcs, napok. The query is what the loans
// window shows and what its CSV export writes.
void PrepareLoansQuery(Query& query, const QDate& today);

QList<Loan> Loans(Database& db, const QDate& today);

// The number of cassettes lent out now.
int LentCount(Database& db);

// Takes a cassette back: "N", no borrower, no day. False (and nothing
// written) when the cassette is not lent or does not exist.
bool TakeBack(Database& db, int cassette);

} // namespace catalogue
