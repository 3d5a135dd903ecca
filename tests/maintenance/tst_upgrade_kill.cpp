/*
 * Kills the upgrade in a child process at random moments and checks what is left in the folder.
 * Two starting points are tried: the old tables alone, and a store imported from them in the old
 * structure with the tables removed. One full run in a child gives the finished dump and the time
 * it takes. Each of 40 rounds then copies the start folder afresh and kills a new child after a
 * random delay within that time. The old files must be untouched, and the store must equal either
 * the old dump or the finished one.
 */
#include "../support/childprocess.h"
#include "fixtures.h"

#include "maintenance/paradoximport.h"
#include "maintenance/upgrade.h"

#include "catalogue/data/database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// "Verzióváltás" killed at random points: the folder holds either what it held
// before or the whole upgraded store, never a half-upgraded store under the
// store's name; and the next upgrade finishes the job.
class TestUpgradeKill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void killedUpgradeLeavesOldOrCurrent_data();
    void killedUpgradeLeavesOldOrCurrent();

private:
    QString storeOf(const QString& folder) const
    {
        // Path of the store file inside folder.
        return QDir(folder).filePath(QLatin1String(Database::FileName));
    }
    void copyFiles(const QString& from, const QString& to) const;

    QTemporaryDir tmp_;
};

void TestUpgradeKill::copyFiles(const QString& from, const QString& to) const
{
    // Removing the target first makes each round start from exactly the source's files; only plain
    // files are copied, not subfolders.
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

void TestUpgradeKill::initTestCase()
{
    QVERIFY(tmp_.isValid());
    // The old version's tables, and a store imported from them but not upgraded.
    const QString paradox = tmp_.filePath(QStringLiteral("paradox"));
    QDir().mkpath(paradox);
    fixture::writeOldFolder(paradox);
    const QString oldStore = tmp_.filePath(QStringLiteral("oldstore"));
    copyFiles(paradox, oldStore);
    // Imports the copied tables into a store of the old structure. The tables and the lock file
    // are then deleted, so only that store remains.
    ImportParadoxFolder(oldStore);
    for (const QString& name :
         QDir(oldStore).entryList({QStringLiteral("*.DB"), QStringLiteral("*.MB")}))
        QFile::remove(QDir(oldStore).filePath(name));
    QFile::remove(QDir(oldStore).filePath(QLatin1String(Database::LockFileName)));
}

void TestUpgradeKill::killedUpgradeLeavesOldOrCurrent_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("old tables") << "paradox";
    QTest::newRow("a store of the old structure") << "oldstore";
}

void TestUpgradeKill::killedUpgradeLeavesOldOrCurrent()
{
    QFETCH(QString, start);
    const QString source = tmp_.filePath(start);
    const QMap<QString, QByteArray> before = fixture::checksums(source);
    // Empty when the start folder has no store, which then matches a killed round that left no
    // store file, since now is also empty then.
    const QString oldDump =
        QFile::exists(storeOf(source)) ? fixture::dump(storeOf(source)) : QString();

    // The finished upgrade, and how long it takes in a child.
    const QString reference = tmp_.filePath(start + QStringLiteral("-done"));
    copyFiles(source, reference);
    QElapsedTimer clock;
    clock.start();
    child::Process whole = child::start([&](int) { RunVersionUpgrade(reference); });
    const QByteArray said = child::readAll(whole);
    const int status = child::wait(whole);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, said.constData());
    // nsecsElapsed divided by 1000 gives microseconds, the unit usleep takes below; a full run of
    // 120000 µs lets each delay fall anywhere from 0 to 120000.
    const int takes = int(clock.nsecsElapsed() / 1000);
    const QString done = fixture::dump(storeOf(reference));

    constexpr int Kills = 40;
    const QString folder = tmp_.filePath(start + QStringLiteral("-killed"));
    QRandomGenerator rng = QRandomGenerator::securelySeeded();
    int leftOld = 0;
    for (int round = 0; round < Kills; ++round) {
        copyFiles(source, folder);
        child::Process p = child::start([&](int) { RunVersionUpgrade(folder); });
        QThread::usleep(unsigned(rng.bounded(takes + 1)));
        child::kill(p);
        child::readAll(p);
        child::wait(p);

        QMap<QString, QByteArray> after = fixture::checksums(folder);
        after.remove(QLatin1String(Database::LockFileName));
        // take removes the store from after, so the remaining files must equal the start folder's
        // files without its store.
        const QByteArray store = after.take(QLatin1String(Database::FileName));
        QMap<QString, QByteArray> old = before;
        old.remove(QLatin1String(Database::FileName));
        QCOMPARE(after, old); // the old tables only read, no file beside them
        const QString now = store.isEmpty() ? QString() : fixture::dump(storeOf(folder));
        if (now == oldDump) {
            ++leftOld;
        } else {
            QVERIFY2(now == done,
                     qPrintable(QStringLiteral("round %1: a store that is neither the old "
                                               "nor the upgraded one")
                                    .arg(round)));
        }
        // What a killed upgrade left behind does not stop the next one.
        if (round % 8 == 0) {
            // Rounds 0, 8, 16, 24 and 32 rerun the upgrade on what the kill left. The result must
            // be the finished dump, with no subdirectory left, hidden or not.
            RunVersionUpgrade(folder);
            QCOMPARE(fixture::dump(storeOf(folder)), done);
            QCOMPARE(QDir(folder)
                         .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
                         .join(QLatin1Char(',')),
                     QString());
        }
    }
    qInfo("%d kills within %d µs: %d left the old state, %d the upgraded store", Kills, takes,
          leftOld, Kills - leftOld);
}

QTEST_APPLESS_MAIN(TestUpgradeKill)
#include "tst_upgrade_kill.moc"
