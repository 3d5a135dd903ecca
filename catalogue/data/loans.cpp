/*
 * Keeps a loan history table next to the cassette table vk. In vk, kolcsonadva set to 'I' together
 * with kinek and dat_kolcs holds the current loan. A history row whose return date is null is an
 * open loan. Lend and TakeBack change the flag and the history inside one transaction. The history
 * table is made when first needed, and every reader copes with a store that lacks it. The listing
 * functions prepare a Query with display looks and copy its rows into Loan or PastLoan values.
 */
#include "catalogue/data/loans.h"

#include "catalogue/data/columns.h"
#include "catalogue/data/database.h"
#include "catalogue/data/operations.h"
#include "catalogue/data/query.h"
#include "common/clock.h"

namespace catalogue {

namespace {

// Accepts a QDate, or a text whose first ten characters form an ISO date. A date followed by a
// time still gives its day, and anything else gives an invalid date.
QDate dateOf(const QVariant& v)
{
    if (v.isNull())
        return QDate();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QVariant dateParam(const QDate& d)
{
    // Dates are bound as ISO text, the form that julianday and the text comparisons in these
    // statements read. An invalid date binds null.
    return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
}

// A cassette lent before the history existed (or by an older program) gets
// its open row from its own fields.
void addMissingOpenRows(Database& db, const QVariant& cassette)
{
    // A null :pvk backfills every lent cassette. The borrower and the lending date are copied from
    // vk, and the due date stays null. NOT EXISTS keeps a cassette that already has an open row
    // from getting a second one.
    Query q(db, QStringLiteral("INSERT INTO %1 (%2, %3, %4) "
                               "SELECT v.vk, v.kinek, v.dat_kolcs FROM vk v "
                               "WHERE v.kolcsonadva = 'I' AND v.kolcsonadva = 'I' COLLATE BINARY "
                               "AND (:pvk IS NULL OR v.vk = :pvk) "
                               "AND NOT EXISTS (SELECT 1 FROM %1 k WHERE k.%2 = v.vk "
                               "AND k.%5 IS NULL)")
                    .arg(tbl::kolcsonzes, col::kolcsonzes::vk, col::kolcsonzes::kinek,
                         col::kolcsonzes::tol, col::kolcsonzes::vissza));
    q.setParam(QStringLiteral("pvk"), cassette);
    q.execSql();
}

void closeOpenRows(Database& db, int cassette, const QDate& day)
{
    // Ends every open row of the cassette with the given day, not just one.
    Query q(db, QStringLiteral("UPDATE %1 SET %2 = :pday WHERE %3 = :pvk AND %2 IS NULL")
                    .arg(tbl::kolcsonzes, col::kolcsonzes::vissza, col::kolcsonzes::vk));
    q.setParam(QStringLiteral("pday"), dateParam(day));
    q.setParam(QStringLiteral("pvk"), cassette);
    q.execSql();
}

// A store the catalogue has not opened since the history came (a test's, a
// tool's) has none; it reads as a history without rows.
bool hasHistory(Database& db)
{
    return db.hasTable(QString(tbl::kolcsonzes));
}

} // namespace

void CreateLoanTable(Database& db)
{
    // Once made, the table stays; a start does not write again for it.
    if (hasHistory(db))
        return;
    Transaction tx(db);
    // Creates the table, its three indexes and the backfilled open rows together, and commits only
    // after all of them are done.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "%3 INTEGER NOT NULL, %4 CHAR(30), %5 DATE, %6 DATE, %7 DATE)")
                .arg(tbl::kolcsonzes, col::kolcsonzes::az, col::kolcsonzes::vk,
                     col::kolcsonzes::kinek, col::kolcsonzes::tol, col::kolcsonzes::hatarido,
                     col::kolcsonzes::vissza));
    // The open loan of a cassette, the open loans by due date (the start-up
    // notice), a borrower's loans.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS kolcsonzes_idx_vk ON %1 (%2, %3)")
                .arg(tbl::kolcsonzes, col::kolcsonzes::vk, col::kolcsonzes::vissza));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS kolcsonzes_idx_nyitott ON %1 (%2, %3)")
                .arg(tbl::kolcsonzes, col::kolcsonzes::vissza, col::kolcsonzes::hatarido));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS kolcsonzes_idx_kinek ON %1 (%2)")
                .arg(tbl::kolcsonzes, col::kolcsonzes::kinek));
    addMissingOpenRows(db, QVariant());
    tx.commit();
}

void PrepareLoansQuery(Query& query, const QDate& today)
{
    // Without a history, the join runs against an empty subquery with the same three column names.
    // Due date and delay then come out null for every row.
    const QString history =
        hasHistory(query.database())
            ? QString(tbl::kolcsonzes)
            : QStringLiteral("(SELECT NULL AS %1, NULL AS %2, NULL AS %3 WHERE 0)")
                  .arg(col::kolcsonzes::vk, col::kolcsonzes::hatarido, col::kolcsonzes::vissza);
    // napok is the whole number of days since lending, and it is null when dat_kolcs is null.
    // keses is filled only when the due date is before today. Undated loans sort last, then by
    // lending date, then by cassette.
    query.setSql(
        QStringLiteral("SELECT v.vk, v.tipus_nev, v.kinek, v.dat_kolcs, "
                       "CAST(julianday(:ptoday) - julianday(v.dat_kolcs) AS INTEGER) AS napok, "
                       "k.%3 AS hatarido, "
                       "CASE WHEN k.%3 < :ptoday "
                       "THEN CAST(julianday(:ptoday) - julianday(k.%3) AS INTEGER) END AS keses "
                       "FROM vk v LEFT JOIN %1 k ON k.%2 = v.vk AND k.%4 IS NULL "
                       "WHERE v.kolcsonadva = 'I' AND v.kolcsonadva = 'I' COLLATE BINARY "
                       "ORDER BY v.dat_kolcs IS NULL, v.dat_kolcs, v.vk")
            .arg(history, col::kolcsonzes::vk, col::kolcsonzes::hatarido, col::kolcsonzes::vissza));
    query.setParam(QStringLiteral("ptoday"), today.toString(Qt::ISODate));
    // Each look gives a result column a label and, for some, a display pattern in the notation
    // that formatValue reads.
    query.setFieldLook(QStringLiteral("vk"), QStringLiteral("kazetta"), QStringLiteral("00000"));
    query.setFieldLook(QStringLiteral("tipus_nev"), QStringLiteral("típus"));
    query.setFieldLook(QStringLiteral("kinek"), QStringLiteral("kinek"));
    query.setFieldLook(QStringLiteral("dat_kolcs"), QStringLiteral("kölcsönadva"),
                       QStringLiteral("yyyy.mm.dd"));
    query.setFieldLook(QStringLiteral("napok"), QStringLiteral("napja"));
    query.setFieldLook(QStringLiteral("hatarido"), QStringLiteral("határidő"),
                       QStringLiteral("yyyy.mm.dd"));
    query.setFieldLook(QStringLiteral("keses"), QStringLiteral("késés (nap)"));
}

QList<Loan> Loans(Database& db, const QDate& today)
{
    Query q(db);
    PrepareLoansQuery(q, today);
    q.open();
    QList<Loan> list;
    for (int row = 0; q.hasRow(row); ++row) {
        const Row r = q.rowAt(row);
        Loan loan;
        loan.cassette = r.value(0).toInt();
        loan.borrower = r.value(2).toString();
        loan.since = dateOf(r.value(3));
        // A null day count, which comes from an unknown lending date, becomes -1.
        loan.days = r.value(4).isNull() ? -1 : r.value(4).toInt();
        loan.due = dateOf(r.value(5));
        list.append(loan);
    }
    return list;
}

QList<Loan> OverdueLoans(Database& db, const QDate& today)
{
    if (!hasHistory(db))
        return {};
    // Walks the open loans by due date; the cassette's flag has the last word,
    // so a loan cleared by another program is no longer counted.
    Query q(db, QStringLiteral("SELECT k.%2, v.kinek, v.dat_kolcs, k.%3 FROM %1 k "
                               "JOIN vk v ON v.vk = k.%2 "
                               "WHERE k.%4 IS NULL AND k.%3 < :ptoday "
                               "AND v.kolcsonadva = 'I' COLLATE BINARY "
                               "ORDER BY k.%3, k.%2")
                    .arg(tbl::kolcsonzes, col::kolcsonzes::vk, col::kolcsonzes::hatarido,
                         col::kolcsonzes::vissza));
    // Today's date is bound as ISO text so that it compares with the due dates stored as text.
    // Only loans due before today are returned.
    q.setParam(QStringLiteral("ptoday"), today.toString(Qt::ISODate));
    q.open();
    QList<Loan> list;
    for (int row = 0; q.hasRow(row); ++row) {
        const Row r = q.rowAt(row);
        Loan loan;
        loan.cassette = r.value(0).toInt();
        loan.borrower = r.value(1).toString();
        loan.since = dateOf(r.value(2));
        // The day count is worked out here from the lending date, and it is -1 when that date is
        // unknown.
        loan.days = loan.since.isValid() ? int(loan.since.daysTo(today)) : -1;
        loan.due = dateOf(r.value(3));
        list.append(loan);
    }
    return list;
}

int LentCount(Database& db)
{
    // The first condition finds the rows through the flag's index (which
    // ignores case), the second keeps the exact "I".
    Query q(db, QStringLiteral("SELECT count(*) FROM vk WHERE kolcsonadva = 'I' "
                               "AND kolcsonadva = 'I' COLLATE BINARY"));
    q.open();
    return q.value(0).toInt();
}

QDate DefaultDueDate(const QDate& today, int days)
{
    // Any non-positive number of days falls back to 30: 0 gives today plus 30, and 14 gives today
    // plus 14.
    return today.addDays(days > 0 ? days : 30);
}

void EndLoansOfDeletedCassette(Database& db, int cassette)
{
    // Only ends the history rows; the vk row itself is left alone. Without a history table there
    // is nothing to do.
    if (hasHistory(db))
        closeOpenRows(db, cassette, Today());
}

bool Lend(Database& db, int cassette, const QString& borrower, const QDate& due)
{
    Transaction tx(db);
    if (!hasHistory(db))
        CreateLoanTable(db);
    const QDate today = Today();
    // The update changes a row only when the cassette exists and its flag is not exactly 'I'. A
    // null or lower-case flag counts as not lent.
    Query vk(db, QStringLiteral("UPDATE vk SET kolcsonadva = 'I', kinek = :pkinek, "
                                "dat_kolcs = :pday WHERE vk = :pvk "
                                "AND kolcsonadva IS NOT 'I' COLLATE BINARY"));
    vk.setParam(QStringLiteral("pkinek"), borrower);
    vk.setParam(QStringLiteral("pday"), today);
    vk.setParam(QStringLiteral("pvk"), cassette);
    // When the cassette is missing or already lent, the function returns false without committing.
    if (vk.execSql() == 0)
        return false;
    // A row left open by a taking back outside this program ends today.
    closeOpenRows(db, cassette, today);
    // The new open row starts today. An invalid due date leaves the deadline null.
    Query row(db, QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) "
                                 "VALUES (:pvk, :pkinek, :pday, :pdue)")
                      .arg(tbl::kolcsonzes, col::kolcsonzes::vk, col::kolcsonzes::kinek,
                           col::kolcsonzes::tol, col::kolcsonzes::hatarido));
    row.setParam(QStringLiteral("pvk"), cassette);
    row.setParam(QStringLiteral("pkinek"), borrower);
    row.setParam(QStringLiteral("pday"), dateParam(today));
    row.setParam(QStringLiteral("pdue"), dateParam(due));
    row.execSql();
    tx.commit();
    return true;
}

bool TakeBack(Database& db, int cassette)
{
    Transaction tx(db);
    if (!hasHistory(db))
        CreateLoanTable(db);
    // This must run before the update below clears kinek and dat_kolcs, because it copies them. A
    // loan made without a history thereby still leaves a row, which is then closed today.
    addMissingOpenRows(db, cassette);
    Query q(db, QStringLiteral("UPDATE vk SET kolcsonadva = 'N', kinek = NULL, dat_kolcs = NULL "
                               "WHERE vk = :pvk AND kolcsonadva IS NOT 'N'"));
    q.setParam(QStringLiteral("pvk"), cassette);
    // Returns false, without committing, when the cassette is missing or its flag is already 'N'.
    if (q.execSql() == 0)
        return false;
    closeOpenRows(db, cassette, Today());
    tx.commit();
    return true;
}

QStringList BorrowerNames(Database& db)
{
    if (!hasHistory(db))
        return {};
    // Gives each distinct non-empty borrower name once, in the HU collation's order.
    Query q(db, QStringLiteral("SELECT DISTINCT %2 FROM %1 WHERE %2 IS NOT NULL AND %2 <> '' "
                               "ORDER BY %2 COLLATE HU")
                    .arg(tbl::kolcsonzes, col::kolcsonzes::kinek));
    q.open();
    QStringList names;
    for (int row = 0; q.hasRow(row); ++row)
        names << q.rowAt(row).value(0).toString();
    return names;
}

void PrepareBorrowerHistoryQuery(Query& query, const QString& borrower)
{
    // Lists a borrower's loans by start date. Rows with the same start keep the order in which
    // they were inserted, through az.
    query.setSql(QStringLiteral("SELECT %2, %3, %4, %5, %6 FROM %1 WHERE %3 = :pkinek "
                                "ORDER BY %4, %7")
                     .arg(tbl::kolcsonzes, col::kolcsonzes::vk, col::kolcsonzes::kinek,
                          col::kolcsonzes::tol, col::kolcsonzes::hatarido, col::kolcsonzes::vissza,
                          col::kolcsonzes::az));
    query.setParam(QStringLiteral("pkinek"), borrower);
    query.setFieldLook(QStringLiteral("vk"), QStringLiteral("kazetta"), QStringLiteral("00000"));
    query.setFieldLook(QStringLiteral("kinek"), QStringLiteral("kinek"));
    query.setFieldLook(QStringLiteral("tol"), QStringLiteral("-tól"), QStringLiteral("yyyy.mm.dd"));
    query.setFieldLook(QStringLiteral("hatarido"), QStringLiteral("határidő"),
                       QStringLiteral("yyyy.mm.dd"));
    query.setFieldLook(QStringLiteral("vissza"), QStringLiteral("-ig"),
                       QStringLiteral("yyyy.mm.dd"));
}

QList<PastLoan> BorrowerHistory(Database& db, const QString& borrower)
{
    Query q(db);
    PrepareBorrowerHistoryQuery(q, borrower);
    q.open();
    QList<PastLoan> list;
    for (int row = 0; q.hasRow(row); ++row) {
        const Row r = q.rowAt(row);
        PastLoan loan;
        loan.cassette = r.value(0).toInt();
        loan.borrower = r.value(1).toString();
        loan.from = dateOf(r.value(2));
        loan.due = dateOf(r.value(3));
        // A null date, such as the return date of a loan still open, becomes an invalid QDate.
        loan.back = dateOf(r.value(4));
        list.append(loan);
    }
    return list;
}

} // namespace catalogue
