/*
 * A dialog that runs CheckCatalogue when it is built and lists each Finding with its cassette, its
 * track, a kind label, its text and whether it can be repaired. Two buttons pass either the
 * selected findings or all of them to repair, which keeps only the repairable ones and calls
 * RepairFindings. After a repair the check runs again from scratch, so the list and the counts
 * show the store as it now is. Each row keeps its index into findings_, and that index is what
 * links a selected row back to its Finding.
 */
#include "maintenance/frm_ellenorzes.h"

#include "catalogue/data/database.h"
#include "common/application.h"
#include "common/messages.h"
#include "maintenance/maintsession.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString kindText(catalogue::FindingKind kind)
{
    using K = catalogue::FindingKind;
    // Gives a short Hungarian label per kind for the "hiba" column; the switch covers every
    // enumerator, so the empty return is reached only for a value outside the enum.
    switch (kind) {
    case K::DuplicateId:
        return QStringLiteral("ismétlődő azonosító");
    case K::Overlap:
        return QStringLiteral("átfedő számlálóállás");
    case K::OrphanRecording:
        return QStringLiteral("felvétel kazetta nélkül");
    case K::MissingType:
        return QStringLiteral("hiányzó típus");
    case K::MissingGenre:
        return QStringLiteral("hiányzó műfaj");
    case K::MissingQuality:
        return QStringLiteral("hiányzó minőség");
    case K::StaleFree:
        return QStringLiteral("elavult szabad hely");
    case K::BadLendingFlag:
        return QStringLiteral("hibás kölcsön jelző");
    }
    return {};
}

} // namespace

// db_ is a reference, so the dialog must not outlive the Database; RunCatalogueCheck keeps both in
// one scope.
Tfrm_Ellenorzes::Tfrm_Ellenorzes(Database& db, QWidget* parent) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("frm_Ellenorzes"));
    setWindowTitle(QStringLiteral("Ellenőrzés"));
    resize(760, 460);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("Talált hibák"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    // Extended selection lets several findings be chosen for "Kijelöltek javítása".
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setHeaderLabels({QStringLiteral("kazetta"), QStringLiteral("track"),
                                QStringLiteral("hiba"), QStringLiteral("leírás"),
                                QStringLiteral("javítás")});
    ListView1->header()->setStretchLastSection(false);
    // The description column takes the spare width; check() sizes the other columns to their
    // contents.
    ListView1->header()->setSectionResizeMode(3, QHeaderView::Stretch);

    Button1 = new QPushButton(QStringLiteral("Kijelöltek javítása"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Minden biztonságos javítás"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* close = new QPushButton(QStringLiteral("Bezár"), this);
    close->setObjectName(QStringLiteral("Button3"));
    // No button becomes the default, so Enter in the list does not start a repair.
    for (QPushButton* b : {Button1, Button2, close})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(ListView1, 1);
    column->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { Button2Click(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Running the check here means the dialog opens with its results already shown.
    check();
}

void Tfrm_Ellenorzes::check()
{
    // findings_ is replaced before the list is refilled; the indices stored below refer to this
    // new list.
    findings_ = catalogue::CheckCatalogue(db_);
    ListView1->clear();
    QList<QTreeWidgetItem*> items;
    int repairable = 0;
    for (int i = 0; i < findings_.size(); ++i) {
        const catalogue::Finding& f = findings_.at(i);
        // The cassette is padded to five digits (42 gives "00042"), and the track cell stays blank
        // when the finding concerns the whole cassette (track 0).
        auto* item = new QTreeWidgetItem(
            {QStringLiteral("%1").arg(f.cassette, 5, 10, QLatin1Char('0')),
             f.track > 0 ? QStringLiteral("%1").arg(f.track, 2, 10, QLatin1Char('0')) : QString(),
             kindText(f.kind), f.text,
             f.repairable() ? QStringLiteral("javítható") : QStringLiteral("kézzel")});
        // This index into findings_ is what Button1Click reads back.
        item->setData(0, Qt::UserRole, i);
        items.append(item);
        repairable += f.repairable() ? 1 : 0;
    }
    ListView1->addTopLevelItems(items);
    // Column 3 is left out because it stretches.
    for (int c : {0, 1, 2, 4})
        ListView1->resizeColumnToContents(c);
    if (findings_.isEmpty())
        Label1->setText(QStringLiteral("Az adatbázisban nem találtam hibát."));
    else
        Label1->setText(QStringLiteral("Talált eltérések: %1, ebből biztonságosan javítható: %2. "
                                       "A többit a Zelmo programban kell rendbe tenni.")
                            .arg(findings_.size())
                            .arg(repairable));
    // With nothing repairable, both repair buttons stay disabled.
    Button1->setEnabled(repairable > 0);
    Button2->setEnabled(repairable > 0);
}

void Tfrm_Ellenorzes::repair(const QList<catalogue::Finding>& which)
{
    QList<catalogue::Finding> safe;
    for (const catalogue::Finding& f : which)
        if (f.repairable())
            safe.append(f);
    // Findings that can only be mended by hand never reach RepairFindings; a selection of only
    // such findings gets a message instead.
    if (safe.isEmpty()) {
        ShowInfo(QStringLiteral("A kijelölt hibák között nincs biztonságosan javítható."), this);
        return;
    }
    const int changed = catalogue::RepairFindings(db_, safe);
    // The list is rebuilt before the count is shown, so the message appears over the updated
    // report.
    check();
    ShowInfo(QStringLiteral("Javított kazetták: %1").arg(changed), this);
}

void Tfrm_Ellenorzes::Button1Click()
{
    QList<catalogue::Finding> selected;
    for (QTreeWidgetItem* item : ListView1->selectedItems())
        selected.append(findings_.at(item->data(0, Qt::UserRole).toInt()));
    repair(selected);
}

void Tfrm_Ellenorzes::Button2Click()
{
    // Passes every finding; repair drops the ones without a safe repair.
    repair(findings_);
}

void RunCatalogueCheck(const QString& pathText, QWidget* parent)
{
    // Throws if the text names no existing folder; OpenStoreExclusive throws if the folder holds
    // no store, so the dialog is never built without one.
    const QString folder = CheckDataFolder(pathText);
    Database db;
    OpenStoreExclusive(db, folder);
    Tfrm_Ellenorzes dialog(db, parent);
    dialog.exec();
    // The store is closed only after the modal dialog returns.
    db.close();
}
