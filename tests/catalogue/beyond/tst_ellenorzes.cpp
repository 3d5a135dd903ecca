// The maintenance tool's "Ellenőrzés": the report of a store built with
// faults, the safe repairs from it, and a clean folder's answer.
#include "../../support/modaldriver.h"
#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "common/messages.h"
#include "maintenance/frm_ellenorzes.h"
#include "maintenance/frm_upd_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// init builds a store with three faults: cassette 1 shows 10 minutes free where 180 − 60 = 120;
// cassette 2 has no loan flag; and a recording belongs to cassette 9, which does not exist. Each
// message box text is recorded and answered Ok.
class TestEllenorzes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void reportAndRepairs();
    void cleanFolder();

private:
    QTemporaryDir* tmp_ = nullptr;
    QStringList messages_;
};

void TestEllenorzes::init()
{
    tmp_ = new QTemporaryDir;
    messages_.clear();
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        messages_ << r.text;
        return QMessageBox::Ok;
    });
    Database db;
    db.open(tmp_->path());
    db.exec(QStringLiteral(
        "INSERT INTO vk (vk, azonosito, hossz, szabad, kolcsonadva) VALUES (1,'00001',180,10,'N'), "
        "(2,'00002',60,60,NULL);"
        "INSERT INTO felvetel (vk, felvetel, hossz, mufaj) VALUES (1,1,60,NULL), (9,1,5,NULL)"));
}

void TestEllenorzes::cleanup()
{
    SetMessageBoxHandler({});
    delete tmp_;
}

void TestEllenorzes::reportAndRepairs()
{
    // The maintenance main window, pointed at the store through Edit1. Button4Click opens the
    // checking dialog, whose handler is registered first.
    Tfrm_Upd_Main w;
    w.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(tmp_->path());
    QStringList before;
    QStringList after;
    OnModal(QStringLiteral("frm_Ellenorzes"), [&](QWidget* dialog) {
        auto* d = static_cast<Tfrm_Ellenorzes*>(dialog);
        // Each finding as cassette number and kind: "kézzel" for manual, "javítható" for
        // repairable.
        for (int i = 0; i < d->list()->topLevelItemCount(); ++i)
            before << d->list()->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                          d->list()->topLevelItem(i)->text(4);
        // Selecting only the stale free tape repairs that alone.
        d->list()->topLevelItem(1)->setSelected(true);
        d->Button1Click();
        QCOMPARE(d->findings().size(), 2);
        d->Button2Click();
        for (int i = 0; i < d->list()->topLevelItemCount(); ++i)
            after << d->list()->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                         d->list()->topLevelItem(i)->text(4);
        // With only the manual finding left, the repair-all button is disabled.
        QVERIFY(!d->findChild<QPushButton*>(QStringLiteral("Button2"))->isEnabled());
        d->accept();
    });
    w.Button4Click();
    QCOMPARE(before, (QStringList{QStringLiteral("00009 kézzel"), QStringLiteral("00001 javítható"),
                                  QStringLiteral("00002 javítható")}));
    QCOMPARE(after, QStringList{QStringLiteral("00009 kézzel")});
    QCOMPARE(messages_, (QStringList{QStringLiteral("Javított kazetták: 1"),
                                     QStringLiteral("Javított kazetták: 1")}));
    Database db;
    db.open(tmp_->path());
    Query q(db,
            QStringLiteral("SELECT group_concat(vk || ':' || szabad || kolcsonadva, ' ') FROM vk"));
    q.open();
    // The free tape was recomputed as 180 − 60 = 120, and the missing loan flag set to N.
    QCOMPARE(q.value(0).toString(), QStringLiteral("1:120N 2:60N"));
}

void TestEllenorzes::cleanFolder()
{
    {
        // Fixes the three faults directly. The block closes this connection before the maintenance
        // window opens the same folder.
        Database db;
        db.open(tmp_->path());
        db.exec(
            QStringLiteral("DELETE FROM felvetel WHERE vk=9; UPDATE vk SET szabad=120 WHERE vk=1;"
                           "UPDATE vk SET kolcsonadva='N'"));
    }
    Tfrm_Upd_Main w;
    w.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(tmp_->path());
    QString label;
    OnModal(QStringLiteral("frm_Ellenorzes"), [&](QWidget* dialog) {
        auto* d = static_cast<Tfrm_Ellenorzes*>(dialog);
        QCOMPARE(d->list()->topLevelItemCount(), 0);
        label = d->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        d->accept();
    });
    w.Button4Click();
    // With no findings the list is empty and the label gives the no-fault answer.
    QCOMPARE(label, QStringLiteral("Az adatbázisban nem találtam hibát."));
    // A folder that is not there is refused before anything opens.
    w.findChild<QLineEdit*>(QStringLiteral("Edit1"))
        ->setText(tmp_->filePath(QStringLiteral("nincs")));
    // No dialog handler is registered here, since a missing folder only produces a message.
    w.Button4Click();
    QCOMPARE(messages_.last(), QStringLiteral("Nem létező adatbázis mappa."));
}

QTEST_MAIN(TestEllenorzes)
#include "tst_ellenorzes.moc"
