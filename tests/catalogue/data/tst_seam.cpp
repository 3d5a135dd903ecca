// The store's seam as the layer above it relies on it: the guard's verdicts,
// the key arrays of the dialect, the typed failures, the progress handler and
// the copy. Written against Store and Dialect only, so that another engine's
// store must pass it too.
#include "catalogue/data/database.h"
#include "catalogue/data/dialect.h"
#include "catalogue/data/store.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

class TestSeam : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void guardVerdicts();
    void keyArrayKeepsOrderAndKinds();
    void typedFailures_data();
    void typedFailures();
    void progressHandlerInterrupts();
    void copyIsWholeAndOpens();

private:
    QTemporaryDir* tmp_ = nullptr;
    Database* db_ = nullptr;
};

void TestSeam::init()
{
    tmp_ = new QTemporaryDir;
    db_ = new Database;
    db_->open(tmp_->path());
    // Every test starts with tipus rows 1 and 2, which the guard, key-array, duplicate-key and
    // count checks rely on.
    db_->exec(QStringLiteral("INSERT INTO tipus (az, nev) VALUES (1, 'VHS'), (2, 'S-VHS')"));
}

void TestSeam::cleanup()
{
    delete db_;
    delete tmp_;
}

void TestSeam::guardVerdicts()
{
    QList<StatementAction> seen;
    // The guard is asked about every action a statement would take: Deny becomes a DbError, and
    // Ignore lets the statement run with that column read as null.
    db_->setStatementGuard([&](const StatementAction& a) {
        seen << a;
        if (a.kind == StatementAction::Kind::Delete && a.object == QLatin1String("tipus"))
            return Verdict::Deny;
        if (a.kind == StatementAction::Kind::Read && a.detail == QLatin1String("nev"))
            return Verdict::Ignore;
        return Verdict::Allow;
    });
    // Preparing and stepping this SELECT asks the guard about each column it reads, so seen
    // collects them for the check below.
    Statement read(db_->store(), QStringLiteral("SELECT az, nev FROM tipus ORDER BY az"));
    QVERIFY(read.step());
    QCOMPARE(read.value(0), QVariant(1));
    QCOMPARE(read.columnKind(1), CellKind::Null); // an ignored column reads as null
    // The read of az must name its table and column, carry no schema name and not be marked as the
    // engine's own work.
    const bool askedAboutRead = std::any_of(seen.cbegin(), seen.cend(), [](const auto& a) {
        return a.kind == StatementAction::Kind::Read && a.object == QLatin1String("tipus") &&
               a.detail == QLatin1String("az") && a.schema.isEmpty() && !a.engineInternal;
    });
    QVERIFY(askedAboutRead);
    // The delete was denied, so both tipus rows are still there for the steps below.
    QVERIFY_THROWS_EXCEPTION(DbError, db_->exec(QStringLiteral("DELETE FROM tipus")));

    // Without the guard everything is allowed again, and the lists still hear
    // of what changed.
    db_->setStatementGuard(nullptr);
    QSet<QString> changed;
    // tablesChanged carries the set of tables a statement touched; its second argument is not
    // needed here.
    connect(db_, &Database::tablesChanged, this,
            [&](const QSet<QString>& tables, QObject*) { changed = tables; });
    db_->exec(QStringLiteral("DELETE FROM tipus WHERE az=2"));
    QVERIFY(changed.contains(QStringLiteral("tipus")));
}

void TestSeam::keyArrayKeepsOrderAndKinds()
{
    const Dialect& d = db_->dialect();
    // keyArray turns a parameter name into a table source with place and value columns, and
    // keyArrayValue packs a list to bind to it.
    Statement st(db_->store(), QStringLiteral("SELECT place, value FROM ") +
                                   d.keyArray(QStringLiteral(":keys")) +
                                   QStringLiteral(" ORDER BY place"));
    // Values of four kinds, the text with accents and double quotes, must come back in list order
    // with place counting from 0; they are compared as text, so 2.5 matches "2.5".
    const QVariantList values{qint64(7), 3, QStringLiteral("ő \"idéz\""), 2.5};
    QVERIFY(st.bind(QStringLiteral("keys"), d.keyArrayValue(values)));
    for (int i = 0; i < values.size(); ++i) {
        QVERIFY(st.step());
        QCOMPARE(st.int64(0), qint64(i));
        QCOMPARE(st.value(1).toString(), values.at(i).toString());
    }
    // Exactly as many rows as values.
    QVERIFY(!st.step());

    // Keys as the windowed lists hand them over.
    Statement in(db_->store(), QStringLiteral("SELECT nev FROM tipus WHERE az IN (SELECT value "
                                              "FROM ") +
                                   d.keyArray(QStringLiteral(":k")) + QLatin1Char(')'));
    // A one-key qint64 list inside IN finds row 2.
    in.bind(QStringLiteral("k"), d.keyArrayValue(QList<qint64>{2}));
    QVERIFY(in.step());
    QCOMPARE(in.text(0), QStringLiteral("S-VHS"));
}

void TestSeam::typedFailures_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("hungarian");
    QTest::newRow("table") << "SELECT * FROM nincsilyen"
                           << "Ismeretlen tábla: nincsilyen";
    QTest::newRow("field") << "SELECT nincsilyen FROM tipus"
                           << "Ismeretlen mező: nincsilyen";
    QTest::newRow("syntax") << "SELEC 1"
                            << "Szintaktikai hiba a(z) „SELEC” szó közelében.";
    // Relies on the tipus row with az 1 made in init.
    QTest::newRow("duplicate key") << "INSERT INTO tipus (az, nev) VALUES (1, 'x')"
                                   << "Kulcs megsértése: ilyen kulcsú sor már létezik.";
}

void TestSeam::typedFailures()
{
    QFETCH(QString, sql);
    QFETCH(QString, hungarian);
    try {
        // A statement may fail when prepared or at its first step; both are inside the try, so
        // reaching QFAIL means it ran.
        Statement st(db_->store(), sql);
        st.step();
        QFAIL("the statement ran");
    } catch (const DbError& e) {
        // A failure from the engine carries a nonzero code and its text, and describeTypedFailure
        // must put that text after its own sentence.
        QVERIFY(e.engineCode() != 0);
        QVERIFY(!e.engineText().isEmpty());
        const QString said = db_->store().describeTypedFailure(e);
        // The Hungarian sentence first, the engine's own words after it.
        QVERIFY2(said.startsWith(hungarian), qPrintable(said));
        QVERIFY2(said.contains(e.engineText()), qPrintable(said));
    }
    // A failure that did not come from the engine keeps its words.
    QCOMPARE(db_->store().describeTypedFailure(RowGoneError()), RowGoneError().message());
}

void TestSeam::progressHandlerInterrupts()
{
    int ticks = 0;
    // The handler runs every 100 steps of the engine and stops the statement when it returns
    // false: true on ticks 1 and 2, false on 3.
    db_->store().setProgressHandler(100, [&] { return ++ticks < 3; });
    // The recursive query never ends on its own, so only the handler can stop it.
    Statement st(db_->store(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                              "SELECT i+1 FROM n) SELECT count(*) FROM n"));
    try {
        st.step();
        QFAIL("the statement was not stopped");
    } catch (const DbError& e) {
        QCOMPARE(e.cause(), DbError::Cause::Interrupted);
    }
    QCOMPARE(ticks, 3);
    // Clearing the handler with 0 and an empty function; afterwards the store must still work and
    // count the two rows from init.
    db_->store().setProgressHandler(0, {});
    Statement after(db_->store(), QStringLiteral("SELECT count(*) FROM tipus"));
    QVERIFY(after.step());
    QCOMPARE(after.int64(0), qint64(2));
}

void TestSeam::copyIsWholeAndOpens()
{
    // Inside a transaction: the copy holds what it wrote so far.
    Transaction tx(*db_);
    db_->exec(QStringLiteral("INSERT INTO tipus (az, nev) VALUES (3, 'Betamax')"));
    QTemporaryDir other;
    // The copy is named Database::FileName so that Database::open finds it in the other folder,
    // and checkStructure then checks it is complete.
    db_->store().copyTo(QDir(other.path()).filePath(QLatin1String(Database::FileName)));
    tx.commit();
    Database copy;
    copy.open(other.path());
    copy.checkStructure();
    Statement st(copy.store(), QStringLiteral("SELECT group_concat(nev, ',') FROM "
                                              "(SELECT nev FROM tipus ORDER BY az)"));
    QVERIFY(st.step());
    QCOMPARE(st.text(0), QStringLiteral("VHS,S-VHS,Betamax"));

    // Outside one, and onto a folder that is not there.
    QTemporaryDir third;
    // Taken after the commit; three rows show the insert was kept.
    db_->store().copyTo(QDir(third.path()).filePath(QLatin1String(Database::FileName)));
    Database plain;
    plain.open(third.path());
    Statement count(plain.store(), QStringLiteral("SELECT count(*) FROM tipus"));
    QVERIFY(count.step());
    QCOMPARE(count.int64(0), qint64(3));
    // A target inside a folder that does not exist fails with DbError.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             db_->store().copyTo(tmp_->filePath(QStringLiteral("nincs/x.sqlite"))));
}

QTEST_GUILESS_MAIN(TestSeam)
#include "tst_seam.moc"
