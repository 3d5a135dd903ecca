// Building the main window: actions, menus, tool bars and the two list panels.
#include "catalogue/data/datasetmodel.h"
#include "catalogue/main/actions.h"
#include "catalogue/main/frm_main.h"
#include "catalogue/main/listpanel.h"
#include "catalogue/ui/fieldlabel.h"
#include "catalogue/ui/mainlists.h"
#include "catalogue/ui/themedbgrid.h"

#include <QAction>

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The splitter's handle refuses a cassette panel of 400 pixels or less.
class LimitedHandle : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            offset_ = int(e->position().x());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const int pos = splitter()->mapFromGlobal(e->globalPosition().toPoint()).x() - offset_;
        if (SplitterAccepts(pos))
            moveSplitter(pos);
    }

private:
    int offset_ = 0;
};

class LimitedSplitter : public QSplitter
{
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new LimitedHandle(orientation(), this); }
};

QLabel* greyLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(128, 128, 128));
    l->setPalette(p);
    return l;
}

QLabel* valueLabel(QWidget* parent, bool wrap = false)
{
    auto* l = new TFieldLabel(parent);
    l->setWordWrap(wrap);
    return l;
}

} // namespace

void Tfrm_Main::createActions()
{
    for (const ActionDef& def : MainActions()) {
        auto* a = new QAction(QString::fromUtf8(def.caption), this);
        const QString name = QString::fromUtf8(def.name);
        a->setObjectName(name);
        a->setStatusTip(QString::fromUtf8(def.hint));
        a->setToolTip(QString::fromUtf8(def.hint));
        a->setShortcuts(ShortcutKeys(def.shortcut));
        if (qstrcmp(def.shortcut, def.shownShortcut) != 0)
            a->setText(a->text() + QLatin1Char('\t') + QString::fromUtf8(def.shownShortcut));
        const QIcon icon(QStringLiteral(":/icons/") +
                         (*def.icon ? QString::fromUtf8(def.icon) : name));
        if (!icon.availableSizes().isEmpty())
            a->setIcon(icon);
        a->setIconVisibleInMenu(true);
        // A command whose window is not built yet is shown, but cannot be used.
        a->setEnabled(false);
        addAction(a);
        actions_.insert(name, a);
    }
    for (const char* ready : {"aKilep", "aBetuNovel", "aBetuCsokkent"})
        actions_.value(QLatin1String(ready))->setEnabled(true);
    connect(actions_.value(QStringLiteral("aKilep")), &QAction::triggered, this, &QWidget::close);
    connect(actions_.value(QStringLiteral("aBetuNovel")), &QAction::triggered, this,
            &Tfrm_Main::aBetuNovelExecute);
    connect(actions_.value(QStringLiteral("aBetuCsokkent")), &QAction::triggered, this,
            &Tfrm_Main::aBetuCsokkentExecute);
}

void Tfrm_Main::createMenus()
{
    const auto addEntries = [this](QMenu* menu, const QList<const char*>& entries) {
        for (const char* entry : entries) {
            if (qstrcmp(entry, "-") == 0)
                menu->addSeparator();
            else
                menu->addAction(actions_.value(QLatin1String(entry)));
        }
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    const QList<const char*>& captions = MainMenuCaptions();
    for (int m = 0; m < int(captions.size()); ++m)
        addEntries(bar->addMenu(QString::fromUtf8(captions.at(m))), MainMenuEntries(MainMenu(m)));
    QToolBar* tools = createToolBar(MainToolBarEntries(), QSize(), false);
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->setMovable(false);
    addToolBar(Qt::TopToolBarArea, tools);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    addEntries(PopupMenu1, CassettePopupEntries());
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    addEntries(PopupMenu2, RecordingPopupEntries());
}

QToolBar* Tfrm_Main::createToolBar(const QList<const char*>& entries, QSize buttonSize,
                                   bool captions)
{
    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    for (const char* entry : entries) {
        if (qstrcmp(entry, "-") == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* a = actions_.value(QLatin1String(entry));
        bar->addAction(a);
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
            button->setAutoRaise(true);
            button->setAccessibleName(a->statusTip());
            // At least the designed size, wider where a caption needs it, so
            // that neighbouring captions never run together.
            if (buttonSize.isValid())
                button->setFixedSize(std::max(buttonSize.width(), button->sizeHint().width()),
                                     buttonSize.height());
        }
    }
    return bar;
}

void Tfrm_Main::createSplitter()
{
    Splitter1 = new LimitedSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);
}

TListPanel* Tfrm_Main::createCassettePanel()
{
    ListPanelLook look;
    look.name = QStringLiteral("pVK");
    look.caption = QStringLiteral("Videokazetták");
    look.searchName = QStringLiteral("Edit1");
    look.searchDescription = QStringLiteral("Keresés a kazetták között");
    look.gridName = QStringLiteral("DBGrid1");
    look.columns = {QStringLiteral("kolcsonadva"), QStringLiteral("vk"), QStringLiteral("hossz"),
                    QStringLiteral("szabad"), QStringLiteral("tipus_nev")};
    look.memoCaption = QStringLiteral("Megjegyzés (kazettához)  ");
    look.memoName = QStringLiteral("DBMemo2");
    look.sortColumn = 1;
    look.firstSharedColumn = 1; // the lending column keeps its 47 pixels
    look.shares = CassetteColumnShares;
    look.widthOffset = CassetteWidthOffset;
    auto* panel = new TListPanel(
        look, TblVK, createToolBar(CassetteToolBarEntries(), QSize(55, 36), true), Splitter1);
    Edit1 = panel->search();
    DBGrid1 = panel->grid();
    DBMemo2 = panel->memo();

    auto* details = new QWidget(panel);
    auto* grid = new QGridLayout(details);
    grid->setContentsMargins(4, 2, 4, 2);
    lblDatKolcs_ = valueLabel(details);
    lblKinek_ = valueLabel(details);
    lblDatKolcs_->setObjectName(QStringLiteral("lblDatKolcs"));
    lblKinek_->setObjectName(QStringLiteral("lblKinek"));
    QLabel* l1 = greyLabel(QStringLiteral("kölcsönadva"), details);
    QLabel* l2 = greyLabel(QStringLiteral("kinek"), details);
    l1->setBuddy(lblDatKolcs_);
    l2->setBuddy(lblKinek_);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(lblDatKolcs_, 0, 1);
    grid->addWidget(l2, 1, 0);
    grid->addWidget(lblKinek_, 1, 1);
    grid->setColumnStretch(1, 1);
    panel->addDetails(details);

    Splitter1->addWidget(panel);
    return panel;
}

TListPanel* Tfrm_Main::createRecordingPanel()
{
    ListPanelLook look;
    look.name = QStringLiteral("pFelvetel");
    look.caption = QStringLiteral("Felvételek");
    look.searchName = QStringLiteral("Edit2");
    look.searchDescription = QStringLiteral("Keresés a felvételek között");
    look.gridName = QStringLiteral("DBGrid2");
    look.columns = {QStringLiteral("felvetel"),     QStringLiteral("cim"),
                    QStringLiteral("hossz"),        QStringLiteral("datum"),
                    QStringLiteral("szamlalo_tol"), QStringLiteral("szamlalo_ig")};
    look.memoCaption = QStringLiteral("Megjegyzés (felvételhez)  ");
    look.memoName = QStringLiteral("DBMemo1");
    look.sortColumn = 0;
    look.shares = RecordingColumnShares;
    look.widthOffset = RecordingWidthOffset;
    look.wholeSamples = {QStringLiteral("00"),    QString(),
                         QStringLiteral("000"),   QStringLiteral("0000.00.00"),
                         QStringLiteral("00:00"), QStringLiteral("00:00")};
    look.yieldingColumn = 1; // the title
    auto* panel =
        new TListPanel(look, TblFelvetel,
                       createToolBar(RecordingToolBarEntries(), QSize(53, 36), true), Splitter1);
    Edit2 = panel->search();
    DBGrid2 = panel->grid();
    DBMemo1 = panel->memo();

    auto* details = new QWidget(panel);
    auto* grid = new QGridLayout(details);
    grid->setContentsMargins(4, 2, 4, 2);
    lblCim_ = valueLabel(details, true);
    QFont bold = lblCim_->font();
    bold.setBold(true);
    lblCim_->setFont(bold);
    lblCim_->setAccessibleName(QStringLiteral("cím"));
    grid->addWidget(lblCim_, 0, 0, 1, 4);
    const auto pair = [&](const char* caption, QLabel*& value, int row, int column, bool wrap) {
        value = valueLabel(details, wrap);
        QLabel* l = greyLabel(QString::fromUtf8(caption), details);
        l->setBuddy(value);
        grid->addWidget(l, row, column);
        grid->addWidget(value, row, column + 1);
    };
    pair("szereplők", lblSzereplok_, 1, 0, true);
    pair("minőség", lblMinoseg_, 2, 0, false);
    pair("rendezte", lblRendezte_, 2, 2, false);
    pair("műfaj", lblMufaj_, 3, 0, false);
    pair("track", lblTrack_, 3, 2, false);
    auto* picture = new QLabel(details);
    picture->setFixedSize(77, 77);
    picture->setPixmap(QIcon(QStringLiteral(":/icons/cassette")).pixmap(77, 77));
    grid->addWidget(picture, 1, 4, 3, 1, Qt::AlignRight | Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    panel->addDetails(details);

    Splitter1->addWidget(panel);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({400, 390});
    return panel;
}
