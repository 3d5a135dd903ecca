/*
 * Builds one of the main window's list panels from a ListPanelLook: a vertical column holding the
 * given tool bar, a heading with the quick-search box, a TThemeDBGrid over a DataSetModel of the
 * table, a memo heading and a read-only memo, and any detail widgets appended later by addDetails.
 * Typing in the search box runs QuickSearch on the table. The panel filters the key presses of
 * both the box and the grid so focus moves between them. Title clicks reorder the table. On every
 * resize, resizeColumns recomputes the shared column widths and can widen columns whose sample
 * text must show whole.
 */
#include "catalogue/main/listpanel.h"

#include "catalogue/data/datasetmodel.h"
#include "catalogue/data/table.h"
#include "catalogue/ui/mainlists.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPlainTextEdit* createMemo(const QString& name, QWidget* parent)
{
    // The memo's font is set in pixels and its height is capped at 80, so it stays a small strip
    // under the grid whatever font the window uses.
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f(QStringLiteral("Courier New"));
    f.setPixelSize(12);
    m->setFont(f);
    m->setMaximumHeight(80);
    return m;
}

} // namespace

QWidget* CreateHeading(const QString& caption, int height, int fontPixels, QLineEdit* search,
                       QWidget* parent)
{
    auto* heading = new QWidget(parent);
    heading->setFixedHeight(height);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(2, 0, 4, 0);
    // The search box sits on the left, and the stretch pushes the title to the right edge.
    if (search)
        row->addWidget(search);
    row->addStretch();
    auto* title = new QLabel(caption, heading);
    // Both kinds of heading keep their size when the font-size actions change
    // the window's font: the lists' titles in Arial of the given pixels, the
    // memos' in the window's own bold Tahoma 8.
    QFont f = fontPixels > 0 ? QFont(QStringLiteral("Arial")) : QFont(QStringLiteral("Tahoma"), 8);
    if (fontPixels > 0)
        f.setPixelSize(fontPixels);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(title);
    // The buddy lets a mnemonic in the caption, if it has one, move focus to the search box.
    if (search)
        title->setBuddy(search);
    return heading;
}

TListPanel::TListPanel(const ListPanelLook& look, Table* table, QToolBar* toolBar, QWidget* parent)
    : QWidget(parent), look_(look), table_(table), sortColumn_(look.sortColumn)
{
    setObjectName(look.name);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(toolBar);

    search_ = new QLineEdit(this);
    search_->setObjectName(look.searchName);
    search_->setFixedWidth(121);
    search_->setAccessibleName(look.searchDescription);
    column_->addWidget(CreateHeading(look.caption, 31, 15, search_, this));

    grid_ = new TThemeDBGrid(this);
    grid_->setObjectName(look.gridName);
    // The model is parented to the grid and is deleted with it.
    model_ = new DataSetModel(table, grid_);
    model_->setColumns(look.columns);
    grid_->setModel(model_);
    // The titles keep their own font when the font-size actions change the rows'.
    grid_->horizontalHeader()->setFont(QFont(QStringLiteral("Tahoma"), 8));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Only the grid takes stretch 1, so it alone grows or shrinks with the panel's height.
    column_->addWidget(grid_, 1);

    column_->addWidget(CreateHeading(look.memoCaption, 25, 0, nullptr, this));
    memo_ = createMemo(look.memoName, this);
    column_->addWidget(memo_);

    LinkToDataSet(grid_, table);
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { QuickSearch(*table_, text); });
    // Both widgets pass their key presses through eventFilter below before handling them.
    search_->installEventFilter(this);
    grid_->installEventFilter(this);
    connect(grid_, &TThemeDBGrid::titleClick, this, &TListPanel::titleClick);
    // onEdit and popupMenu are checked when the event arrives, so the owner may set them after
    // construction.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] {
        if (onEdit)
            onEdit();
    });
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (popupMenu)
            popupMenu->exec(grid_->viewport()->mapToGlobal(pos));
    });
}

void TListPanel::addDetails(QWidget* details)
{
    column_->addWidget(details);
}

void TListPanel::titleClick(int column)
{
    search_->setFocus();
    // The clicked view column is mapped back to the table's field through the model, so column
    // order in the grid need not match the table's.
    const QString field = table_->field(model_->fieldOfColumn(column)).name;
    // A field without an index is refused: the order and the marks stay.
    if (RunGuarded(this, [&] { table_->setOrderBy(field); })) {
        MarkSortColumn(grid_, column);
        sortColumn_ = column;
    }
    // afterSort runs whether the new order was taken or refused.
    if (afterSort)
        afterSort();
}

void TListPanel::resizeColumns()
{
    // ShareWidths splits the width left after widthOffset among the shared columns by their
    // shares.
    QList<int> widths = ShareWidths(width(), look_.widthOffset, look_.shares);
    if (look_.yieldingColumn >= 0) {
        const QFontMetrics cell(grid_->font());
        const QFontMetrics title(grid_->horizontalHeader()->font());
        QList<int> needed;
        for (int i = 0; i < widths.size(); ++i) {
            const QString sample = look_.wholeSamples.value(i);
            if (sample.isEmpty()) {
                // A column with no sample needs nothing, and is passed to FitWholeColumns as 0.
                needed << 0;
                continue;
            }
            const QString caption =
                model_->headerData(look_.firstSharedColumn + i, Qt::Horizontal).toString();
            // The cell's text and its title, with the room the grid leaves around them.
            needed << std::max(cell.horizontalAdvance(sample) + CellTextMargin,
                               title.horizontalAdvance(caption) + TitleTextMargin);
        }
        // FitWholeColumns also gets the width of "Wwwww" in the cell font.
        widths = FitWholeColumns(widths, needed, look_.yieldingColumn,
                                 cell.horizontalAdvance(QStringLiteral("Wwwww")));
    }
    for (int i = 0; i < widths.size(); ++i)
        grid_->setColumnWidth(look_.firstSharedColumn + i, widths.at(i));
}

void TListPanel::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, so width() already holds the new size when the columns are
    // shared out.
    QWidget::resizeEvent(event);
    resizeColumns();
}

bool TListPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain =
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (watched == grid_ && plain && IsQuickSearchKey(key->text())) {
            search_->setFocus();
            // setText replaces the box's text with the typed character and emits textChanged, so
            // the quick search starts at once. Returning true keeps the key from the grid.
            search_->setText(key->text().toLower());
            search_->setCursorPosition(int(search_->text().size()));
            return true;
        }
        // Down in the search box hands focus back to the grid and is consumed there.
        if (watched == search_ && key->key() == Qt::Key_Down) {
            grid_->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
