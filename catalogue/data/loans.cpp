#include "catalogue/data/loans.h"

#include "catalogue/data/database.h"
#include "catalogue/data/query.h"

namespace catalogue {

void PrepareLoansQuery(Query& query, const QDate& today)
{
    query.setSql(
        QStringLiteral("SELECT vk, tipus_nev, kinek, dat_kolcs, "
                       "CAST(julianday(:ptoday) - julianday(dat_kolcs) AS INTEGER) AS napok "
                       "FROM vk WHERE kolcsonadva = 'I' AND kolcsonadva = 'I' COLLATE BINARY "
                       "ORDER BY dat_kolcs IS NULL, dat_kolcs, vk"));
    query.setParam(QStringLiteral("ptoday"), today.toString(Qt::ISODate));
    query.setFieldLook(QStringLiteral("vk"), QStringLiteral("kazetta"), QStringLiteral("00000"));
    query.setFieldLook(QStringLiteral("tipus_nev"), QStringLiteral("típus"));
    query.setFieldLook(QStringLiteral("kinek"), QStringLiteral("kinek"));
    query.setFieldLook(QStringLiteral("dat_kolcs"), QStringLiteral("kölcsönadva"),
                       QStringLiteral("yyyy.mm.dd"));
    query.setFieldLook(QStringLiteral("napok"), QStringLiteral("napja"));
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
        loan.since = r.value(3).toDate();
        loan.days = r.value(4).isNull() ? -1 : r.value(4).toInt();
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

bool TakeBack(Database& db, int cassette)
{
    Query q(db, QStringLiteral("UPDATE vk SET kolcsonadva = 'N', kinek = NULL, dat_kolcs = NULL "
                               "WHERE vk = :pvk AND kolcsonadva IS NOT 'N'"));
    q.setParam(QStringLiteral("pvk"), cassette);
    return q.execSql() > 0;
}

} // namespace catalogue
