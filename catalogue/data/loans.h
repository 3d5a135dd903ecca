#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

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
    QDate due;     // invalid when no due date was set
};

// One loan of the history: a cassette a person had, from and until when.
struct PastLoan
{
    int cassette = 0;
    QString borrower;
    QDate from;
    QDate due;
    QDate back; // invalid while the cassette is still out
};

// The loans' history lives in a table of its own beside the seven; the
// catalogue makes it at its start when missing. A cassette lent before the
// history existed gets its row from the cassette's own fields, so that its
// taking back closes a row like any other. Deleting a cassette keeps its
// history under its number.
void CreateLoanTable(Database& db);

// Ends the open loan of a cassette being deleted (today), inside the
// deleting transaction; its history stays.
void EndLoansOfDeletedCassette(Database& db, int cassette);

// Lends a cassette: the cassette's fields (as they always were) and a new
// history row, in one transaction. `due` may be invalid (no due date). False
// (and nothing written) when the cassette is lent already or does not exist.
bool Lend(Database& db, int cassette, const QString& borrower, const QDate& due);

// The day a loan is due by default: today plus the days the settings give.
QDate DefaultDueDate(const QDate& today, int days);

// The lent cassettes whose due date is before `today`, the longest overdue first.
QList<Loan> OverdueLoans(Database& db, const QDate& today);

// Every name cassettes were lent to, in Hungarian order.
QStringList BorrowerNames(Database& db);

// Every cassette `borrower` has had, the earliest first.
QList<PastLoan> BorrowerHistory(Database& db, const QString& borrower);
void PrepareBorrowerHistoryQuery(Query& query, const QString& borrower);

// Prepares a query of the lent cassettes, the longest lent first (those
// without a day last), with the days since each was lent counted to `today`.
// Fields: vk, tipus_nev, kinek, dat_kolcs, napok, hatarido, keses (days past
// the due date, null when not overdue). The query is what the loans
// window shows and what its CSV export writes.
void PrepareLoansQuery(Query& query, const QDate& today);

QList<Loan> Loans(Database& db, const QDate& today);

// The number of cassettes lent out now.
int LentCount(Database& db);

// Takes a cassette back: "N", no borrower, no day, and its history row closed
// with today, in one transaction. False (and nothing written) when the
// cassette is not lent or does not exist.
bool TakeBack(Database& db, int cassette);

} // namespace catalogue
