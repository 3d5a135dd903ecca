/*
 * Builds the dialog that asks for a recording length and lists the cassettes it fits on, using
 * catalogue::FindWhereFits. The search button, Enter in the spin box, and toggling the checkbox
 * once a list is shown all run Button1Click. Button1Click rebuilds the tree as two bold group
 * rows, with one child per hit. Each child keeps its cassette number under Qt::UserRole. choose
 * reads that number, passes it to the goTo callback and accepts the dialog; it is reached by a
 * double click, or by Enter on the tree through eventFilter.
 */
#include "catalogue/beyond/frm_hovafer.h"

#include "catalogue/data/wherefits.h"
#include "catalogue/ui/formhelpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString cassetteText(int cassette)
{
    // Pads to five digits with leading zeros, so 42 gives "00042"; a longer number is kept whole,
    // not cut.
    return QStringLiteral("%1").arg(cassette, 5, 10, QLatin1Char('0'));
}
QString counterText(int minutes)
{
    // Splits a counter position in minutes into two-digit hours and minutes: 135 gives "02:15",
    // and 6000 gives "100:00".
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

Tfrm_HovaFer::Tfrm_HovaFer(Database& db, std::function<void(int)> goTo, const Settings& settings,
                           QWidget* parent)
    : QDialog(parent), db_(db), goTo_(std::move(goTo))
{
    setObjectName(QStringLiteral("frm_HovaFer"));
    setWindowTitle(QStringLiteral("Hová fér?"));
    resize(420, 460);

    auto* label = new QLabel(QStringLiteral("A felvétel hossza (perc):"), this);
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // Lengths run from 1 to 9999 minutes; the proposed 90 is selected when the dialog opens.
    SpinEdit1->setRange(1, 9999);
    SpinEdit1->setValue(90);
    label->setBuddy(SpinEdit1);
    Button1 = new QPushButton(QStringLiteral("Keres"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // The button is not auto-default, so it does not take over Enter when focused; Enter is
    // handled by eventFilter instead.
    Button1->setAutoDefault(false);

    CheckBox1 = new QCheckBox(QStringLiteral("A felülírható felvételek helye is szabad"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setAccessibleName(QStringLiteral("Találatok"));
    TreeView1->setHeaderLabels(
        {QStringLiteral("kazetta"), QStringLiteral("kezdete"), QStringLiteral("szabad (perc)")});
    TreeView1->setRootIsDecorated(true);
    TreeView1->setUniformRowHeights(true);
    TreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    Label2 = new QLabel(QStringLiteral("Enter vagy dupla kattintás: ugrás a kazettára."), this);
    auto* close = new QPushButton(QStringLiteral("Bezár"), this);
    close->setObjectName(QStringLiteral("Button2"));
    close->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(SpinEdit1);
    top->addWidget(Button1);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label2, 1);
    bottom->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(CheckBox1);
    column->addWidget(TreeView1, 1);
    column->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { Button1Click(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A list already shown follows the box at once.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] {
        // After the first search the tree always holds its two group rows, so this count is 0 only
        // before any search; until then, ticking the box does nothing.
        if (TreeView1->topLevelItemCount() > 0)
            RunGuarded(this, [this] { Button1Click(); });
    });
    setTabOrder(SpinEdit1, Button1);
    setTabOrder(Button1, CheckBox1);
    setTabOrder(CheckBox1, TreeView1);
    setTabOrder(TreeView1, close);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { choose(item); });
    // Return and Enter are caught in both widgets: in the spin box they search, and in the tree
    // they jump to the current cassette.
    SpinEdit1->installEventFilter(this);
    TreeView1->installEventFilter(this);
    SetupDialog(this, settings, QStringLiteral("frm_HovaFer"), true, false);
    // The length is typed over, not appended to the proposed 90.
    SpinEdit1->setFocus();
    // The text is selected from the event loop after a zero timer, not at once; with SpinEdit1 as
    // the context, the call is dropped if the spin box is destroyed first.
    QTimer::singleShot(0, SpinEdit1, [this] { SpinEdit1->selectAll(); });
}

void Tfrm_HovaFer::Button1Click()
{
    const int minutes = SpinEdit1->value();
    // The checkbox decides whether overwritable recordings count as free tape in the search.
    const catalogue::WhereFits fits =
        catalogue::FindWhereFits(db_, minutes, CheckBox1->isChecked());
    // Painting is paused while the whole tree is cleared and rebuilt, and turned back on before a
    // hit is selected.
    TreeView1->setUpdatesEnabled(false);
    TreeView1->clear();
    // Both group rows are made even when they have no hits; each shows its count, e.g. "(0)".
    auto* gaps = new QTreeWidgetItem(
        TreeView1, {QStringLiteral("Folyamatos szabad szakasz a számláló szerint (%1)")
                        .arg(fits.gaps.size())});
    auto* free = new QTreeWidgetItem(
        TreeView1, {QStringLiteral("Elég szabad hely összesen (%1)").arg(fits.byFreeTape.size())});
    for (QTreeWidgetItem* group : {gaps, free}) {
        group->setFirstColumnSpanned(true);
        // Only ItemIsEnabled is set, so the group rows cannot be selected; they also hold no
        // UserRole data, so choose ignores them.
        group->setFlags(Qt::ItemIsEnabled);
        QFont f = group->font(0);
        f.setBold(true);
        group->setFont(0, f);
    }
    // Each group's children are gathered first and added in one addChildren call; the list is
    // cleared and reused for the second group.
    QList<QTreeWidgetItem*> items;
    items.reserve(fits.gaps.size());
    for (const catalogue::GapFit& g : fits.gaps) {
        auto* item = new QTreeWidgetItem(
            {cassetteText(g.cassette), counterText(g.start), QString::number(g.gap)});
        item->setData(0, Qt::UserRole, g.cassette);
        item->setTextAlignment(2, Qt::AlignRight);
        items.append(item);
    }
    gaps->addChildren(items);
    items.clear();
    for (const catalogue::FreeFit& f : fits.byFreeTape) {
        auto* item =
            new QTreeWidgetItem({cassetteText(f.cassette), QString(), QString::number(f.free)});
        item->setData(0, Qt::UserRole, f.cassette);
        item->setTextAlignment(2, Qt::AlignRight);
        items.append(item);
    }
    free->addChildren(items);
    gaps->setExpanded(true);
    free->setExpanded(true);
    TreeView1->setUpdatesEnabled(true);
    // The first continuous-gap hit is preferred over the first total-free hit; with no hits at
    // all, nothing is selected and focus stays where it was.
    QTreeWidgetItem* first =
        gaps->childCount() ? gaps->child(0) : (free->childCount() ? free->child(0) : nullptr);
    if (first) {
        TreeView1->setCurrentItem(first);
        TreeView1->setFocus();
    }
}

void Tfrm_HovaFer::choose(QTreeWidgetItem* item)
{
    // Group rows, and a null current item, have no valid UserRole data, so nothing happens for
    // them.
    if (!item || !item->data(0, Qt::UserRole).isValid())
        return;
    const int cassette = item->data(0, Qt::UserRole).toInt();
    // With no callback set, the dialog still closes as accepted.
    if (goTo_)
        goTo_(cassette);
    accept();
}

bool Tfrm_HovaFer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == SpinEdit1)
                RunGuarded(this, [this] { Button1Click(); });
            else if (watched == TreeView1)
                choose(TreeView1->currentItem());
            // Return and Enter are consumed for both watched widgets even when nothing was chosen,
            // so they never reach the dialog's default handling; other keys pass on.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void OpenWhereFits(Database& db, const std::function<void(int)>& goTo, const Settings& settings,
                   QWidget* parent)
{
    // The dialog lives on the stack, and exec blocks until it is closed.
    Tfrm_HovaFer dialog(db, goTo, settings, parent);
    dialog.exec();
}
