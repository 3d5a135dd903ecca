/*
 * Checks the titlematch title comparison. LikelySame is given pairs of catalogue titles and must
 * give the same answer in both argument orders. Index is built from parallel lists of ids and
 * titles, then queried two ways: similar returns the ids close to a typed title, and groups
 * returns the sets of ids whose titles match one another.
 */
#include "catalogue/data/titlematch.h"

#include <QTest>

class TestTitleMatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void likelySame_data();
    void likelySame();
    void similarWhileTyping();
    void groupsAcrossTheCatalogue();
};

void TestTitleMatch::likelySame_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // The rows fix the matching rules: case, accents and punctuation are ignored; a part number,
    // roman or arabic and with or without leading zeros, must be equal on both sides; one typo or
    // one swap of neighbours is forgiven.
    QTest::newRow("case and accents") << "A Pál utcai fiúk"
                                      << "a pal utcai fiuk" << true;
    QTest::newRow("double acute") << "Őszi ünnep, hűség"
                                  << "oszi unnep huseg" << true;
    QTest::newRow("punctuation") << "Tüskevár – 1. rész"
                                 << "Tüskevár 1 rész" << true;
    QTest::newRow("parts apart") << "Tüskevár – 1. rész"
                                 << "Tüskevár – 2. rész" << false;
    QTest::newRow("roman parts apart") << "A keresztapa II."
                                       << "A keresztapa III." << false;
    QTest::newRow("roman is arabic") << "A keresztapa II."
                                     << "A keresztapa 2" << true;
    QTest::newRow("leading zero") << "Dallas 07. rész"
                                  << "Dallas 7. rész" << true;
    QTest::newRow("part missing") << "Dallas 7. rész"
                                  << "Dallas rész" << false;
    QTest::newRow("one typo") << "Casablanca"
                              << "Casablanka" << true;
    QTest::newRow("swapped neighbours") << "A tanú"
                                        << "A atnú" << true;
    // A long title still tolerates two slips but not three, a three-letter title must match
    // exactly, and an empty title matches nothing.
    QTest::newRow("two typos, long") << "Egri csillagok"
                                     << "Egri csilagokk" << true;
    QTest::newRow("three typos") << "Egri csillagok"
                                 << "Egri csal lagik" << false;
    QTest::newRow("short titles exact only") << "Ház"
                                             << "Váz" << false;
    QTest::newRow("other film") << "Hídember"
                                << "Hóember" << false;
    QTest::newRow("different films") << "Szindbád"
                                     << "Macskafogó" << false;
    QTest::newRow("numbers only") << "1984"
                                  << "1984." << true;
    QTest::newRow("empty") << ""
                           << "Valami" << false;
}

void TestTitleMatch::likelySame()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // Each pair is checked in both orders, so the comparison must be symmetric.
    QCOMPARE(titlematch::LikelySame(a, b), same);
    QCOMPARE(titlematch::LikelySame(b, a), same);
}

void TestTitleMatch::similarWhileTyping()
{
    titlematch::Index index;
    index.build({10, 11, 12, 13, 14}, {"Tüskevár – 2. rész", "Casablanka", "Tüskevár – 1. rész",
                                       "CASABLANCA", "Hóember"});
    // The same title first, then the one with a typo; the other part never.
    QCOMPARE(index.similar(QStringLiteral("casablanca")), (std::vector<qint64>{13, 11}));
    QCOMPARE(index.similar(QStringLiteral("Tüskevár 1. rész")), (std::vector<qint64>{12}));
    // The second argument limits the result: with 1 only the exact match 13 is left and the typo
    // 11 is dropped.
    QCOMPARE(index.similar(QStringLiteral("Casablanca"), 1), (std::vector<qint64>{13}));
    // A query of blanks alone returns no ids.
    QVERIFY(index.similar(QStringLiteral("  ")).empty());
}

void TestTitleMatch::groupsAcrossTheCatalogue()
{
    titlematch::Index index;
    index.build({1, 2, 3, 4, 5, 6, 7, 8},
                {"Casablanca", "Hóember", "casablanka", "Egri csillagok", "Casablanca",
                 "Tüskevár – 1. rész", "Tüskevár – 2. rész", "Egri csilagok"});
    // Only titles with a partner form a group, so ids 2, 6 and 7 are left out; 6 and 7 stay apart
    // because their part numbers differ. Ids ascend within a group, and groups come in order of
    // their first id.
    const std::vector<std::vector<qint64>> expected{{1, 3, 5}, {4, 8}};
    QCOMPARE(index.groups(), expected);
}

QTEST_APPLESS_MAIN(TestTitleMatch)
#include "tst_titlematch.moc"
