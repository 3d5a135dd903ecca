#include "catalogue/export/sqlseries.h"

#include "catalogue/data/database.h"
#include "catalogue/data/sqlite.h"

namespace {

void execute(Database& db, const QString& statement)
{
    const QByteArray text = statement.toUtf8();
    int offset = 0;
    while (offset < text.size()) {
        int tail = int(text.size());
        sqlite::Statement st(db.handle(), text, offset, &tail);
        // A statement that ends nowhere would run the same text again.
        offset = tail > offset ? tail : int(text.size());
        if (st.isNull())
            continue;
        while (st.step()) {
        }
    }
}

} // namespace

SqlSeriesResult RunSqlSeries(Database& db, const QList<QString>& statements,
                             const std::function<void(int executed)>& afterEach)
{
    SqlSeriesResult result;
    try {
        for (const QString& statement : statements) {
            execute(db, statement);
            ++result.executed;
            if (afterEach)
                afterEach(result.executed);
        }
    } catch (const DbError& e) {
        result.error = e.message();
    }
    if (db.isOpen())
        db.notifyChanges(nullptr);
    return result;
}
