/*
 * Builds the lists' table view from three helpers that read their settings back through the grid.
 * A title header keeps its own hot, pressed, resizing and dragging state, and turns a clean left
 * press-and-release into the grid's titleClick signal. An indicator header draws an arrow beside
 * the current row. A delegate fills each cell with the selection or column colour, draws its text,
 * then hands it to the optional cell painter. currentChanged tells both headers to repaint, and
 * LinkToDataSet keeps the selection model's current row and a DataSet's current row together.
 */
#include "catalogue/ui/themedbgrid.h"

#include "catalogue/data/dataset.h"
#include "common/application.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

namespace {

// Wide enough for the current-row arrow and its white edge.
constexpr int IndicatorWidth = 12;

// Both header rows start a section's picture from the same plain option; the
// hot and pressed looks are decided by the grid's own state, not Qt's.
class PlainHeader : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

protected:
    QStyleOptionHeader sectionOption(const QRect& rect, int logicalIndex) const
    {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        // Drops the hover, pressed and checked flags that initStyleOption may copy from Qt's own
        // tracking, so only the subclasses' paintSection decides them.
        option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On);
        return option;
    }
};

// The title row. Which title looks hot or pressed is kept here rather than
// left to QHeaderView, so that a press that resizes a column never presses a
// title, and a grid that does not allow title clicks never shows one pressed.
class ThemeTitleHeader : public PlainHeader
{
public:
    explicit ThemeTitleHeader(TThemeDBGrid* grid) : PlainHeader(Qt::Horizontal, grid), grid_(grid)
    {
        // The header's own clicks would select columns; the grid reports them itself.
        setSectionsClickable(false);
        setHighlightSections(false);
        setSortIndicatorShown(false);
        setStretchLastSection(false);
        setSectionResizeMode(QHeaderView::Interactive);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Tracking on both the header and its viewport delivers moves with no button held, which
        // the hot title in mouseMoveEvent needs.
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
        // A finished column move ends the drag, so later moves may light titles again.
        connect(this, &QHeaderView::sectionMoved, this, [this] {
            dragging_ = false;
            viewport()->update();
        });
    }

    // The current column changed: no title stays hot.
    void columnLeft()
    {
        hot_ = -1;
        // lastCell_ is the title last lit or pressed; repainting it removes its highlight.
        repaintSection(lastCell_);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeader option = sectionOption(rect, logicalIndex);
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        const int visual = visualIndex(logicalIndex);
        // Position follows visual order, so a moved column takes Beginning or End from where it
        // now stands: with four sections, visual index 3 gets End.
        if (count() == 1)
            option.position = QStyleOptionHeader::OnlyOneSection;
        else if (visual == 0)
            option.position = QStyleOptionHeader::Beginning;
        else if (visual == count() - 1)
            option.position = QStyleOptionHeader::End;
        else
            option.position = QStyleOptionHeader::Middle;

        QRect textRect = rect;
        // Some styles (Fusion among them) draw every header state alike: the
        // button colour is nudged too, so hot and pressed titles always show.
        const QColor button = option.palette.color(QPalette::Button);
        // The pressed look needs a left press that began on this title and was not a resize, with
        // title clicks allowed; otherwise a hot title is lit instead.
        if (titlePressed_ && logicalIndex == pressed_ && grid_->AllowTitleClick()) {
            option.state |= QStyle::State_Sunken;
            option.palette.setColor(QPalette::Button, button.darker(112));
            // With a 20-pixel rect, textRect is 22 high, so the centring below lands 1 pixel
            // lower, and its left edge is 1 pixel further right.
            textRect = rect.adjusted(1, -1, -1, 1);
        } else if (logicalIndex == hot_) {
            option.state |= QStyle::State_MouseOver;
            const QColor light = option.palette.color(QPalette::Highlight);
            // The hot colour lies one fifth of the way from the button colour to the highlight: a
            // channel of 200 with a highlight of 50 gives (800 + 50) / 5 = 170.
            option.palette.setColor(QPalette::Button,
                                    QColor((button.red() * 4 + light.red()) / 5,
                                           (button.green() * 4 + light.green()) / 5,
                                           (button.blue() * 4 + light.blue()) / 5));
        }
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

        const QString caption =
            model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        if (caption.isEmpty())
            return;
        const QFontMetrics metrics(font(), painter->device());
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
        painter->setFont(font());
        painter->setPen(option.palette.color(QPalette::ButtonText));
        // Always left-aligned; a pressed caption sits 1 pixel lower and to the right.
        const int top = rect.top() + textRect.height() / 2 - metrics.height() / 2;
        painter->drawText(textRect.left() + 2, top + metrics.ascent(), caption);
        painter->restore();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        press(event);
        // The base class still gets every press, so resizing and moving columns keep working;
        // press only records what kind of press it was.
        QHeaderView::mousePressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // The second press of a double click counts as a press of its own.
        press(event);
        QHeaderView::mouseDoubleClickEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        // A left press on a title becomes a drag once the pointer has gone the platform's drag
        // distance sideways, and only when columns are movable; after that the release is no
        // click.
        if (leftPressed_ && !sizing_ && !dragging_ && sectionsMovable() &&
            (event->buttons() & Qt::LeftButton) &&
            qAbs(pos.x() - pressX_) >= QApplication::startDragDistance())
            dragging_ = true;
        // While resizing or dragging no title lights up; otherwise the title under the pointer
        // becomes hot, the one lit before is repainted, and off the titles column is -1 so none is
        // hot.
        if (!sizing_ && !dragging_) {
            hot_ = -1;
            const int column = logicalIndexAt(pos.x());
            if (column >= 0) {
                repaintSection(column);
                hot_ = column;
            }
            repaintSection(lastCell_);
            lastCell_ = column;
        }
        QHeaderView::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        // Whether this release is a click is decided before the base class handles it, and only a
        // release inside the header counts.
        const bool click = event->button() == Qt::LeftButton && leftPressed_ && !sizing_ &&
                           !dragging_ && rect().contains(pos);
        QHeaderView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            leftPressed_ = false;
        if (click) {
            const int column = logicalIndexAt(pos.x());
            if (column >= 0)
                titleClick(column);
        }
        // A release of any button ends the resize, drag and pressed look, and the whole viewport
        // repaints to drop them.
        sizing_ = false;
        dragging_ = false;
        pressed_ = -1;
        viewport()->update();
    }

    bool viewportEvent(QEvent* event) override
    {
        // Once the pointer leaves, no title stays hot or pressed.
        if (event->type() == QEvent::Leave) {
            repaintSection(lastCell_);
            lastCell_ = -1;
            hot_ = -1;
            pressed_ = -1;
        }
        return QHeaderView::viewportEvent(event);
    }

private:
    // A left press on an Interactive border is a resize and changes nothing else; any other left
    // press records its x for the drag distance and, with title clicks allowed, marks the title
    // under it pressed.
    void press(QMouseEvent* event)
    {
        const int x = event->position().toPoint().x();
        const int handle = handleAt(x);
        sizing_ = event->button() == Qt::LeftButton && handle >= 0 &&
                  sectionResizeMode(handle) == QHeaderView::Interactive;
        if (event->button() == Qt::LeftButton) {
            leftPressed_ = !sizing_;
            pressX_ = x;
            dragging_ = false;
        }
        if (sizing_)
            return;
        pressed_ = -1;
        titlePressed_ = false;
        // With title clicks allowed the pressed look replaces the hot one; with them off the hot
        // title stays lit.
        if (grid_->AllowTitleClick())
            hot_ = -1;
        const int column = logicalIndexAt(x);
        if (event->button() == Qt::LeftButton && column >= 0 && grid_->AllowTitleClick()) {
            titlePressed_ = true;
            pressed_ = column;
            repaintSection(lastCell_);
            repaintSection(column);
            lastCell_ = column;
        }
    }

    void titleClick(int column)
    {
        // The signal fires whether or not title clicks are allowed; only when they are is the
        // pressed state cleared and its title repainted.
        Q_EMIT grid_->titleClick(column);
        if (grid_->AllowTitleClick()) {
            titlePressed_ = false;
            pressed_ = -1;
            repaintSection(lastCell_);
        }
    }

    // The section whose right border lies under x, as QHeaderView finds the
    // border it resizes; -1 when x is on no border.
    int handleAt(int x) const
    {
        int visual = visualIndexAt(x);
        if (visual < 0)
            return -1;
        const int logical = logicalIndex(visual);
        const int start = sectionViewportPosition(logical);
        const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
        // Within the grip margin after a section's start, the border belongs to the section
        // before: with a grip of 4 and a section starting at 100, x = 102 picks the nearest
        // visible section to the left, or -1 when there is none.
        bool atStart = x < start + grip;
        bool atEnd = x > start + sectionSize(logical) - grip;
        // Right to left, the two ends trade roles, so the border test is mirrored.
        if (isRightToLeft())
            std::swap(atStart, atEnd);
        if (atStart) {
            // Hidden sections are skipped going left, so a border of a zero-width section is never
            // chosen.
            while (--visual >= 0) {
                const int before = logicalIndex(visual);
                if (!isSectionHidden(before))
                    return before;
            }
            return -1;
        }
        return atEnd ? logical : -1;
    }

    void repaintSection(int logical)
    {
        // Out-of-range indexes, including -1 for none, are ignored, so callers pass hot_ or
        // lastCell_ unchecked.
        if (logical >= 0 && logical < count())
            updateSection(logical);
    }

    TThemeDBGrid* grid_;
    // Title lit under the pointer, or -1.
    int hot_ = -1;
    // Title held down while title clicks are allowed, or -1.
    int pressed_ = -1;
    bool titlePressed_ = false;
    // The current press is on an Interactive border.
    bool sizing_ = false;
    bool dragging_ = false;
    // Title last lit or pressed, repainted when another takes its place; -1 when none.
    int lastCell_ = -1;
    // A left press began on a title (not on a border): its release is a title click.
    bool leftPressed_ = false;
    // x of the last left press, from which the drag distance is measured.
    int pressX_ = 0;
};

// The record-indicator column: a plain header background, with an arrow on
// the current row.
class IndicatorHeader : public PlainHeader
{
public:
    explicit IndicatorHeader(TThemeDBGrid* grid) : PlainHeader(Qt::Vertical, grid), grid_(grid)
    {
        // Row heights may go down to 1 pixel; the width stays fixed at IndicatorWidth.
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
        setMinimumSectionSize(1);
        setFixedWidth(IndicatorWidth);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeader option = sectionOption(rect, logicalIndex);
        // Every row gets the plain empty-area background; only the current row adds the arrow, and
        // currentChanged repaints this header when the row moves.
        style()->drawControl(QStyle::CE_HeaderEmptyArea, &option, painter, this);
        const QModelIndex current = grid_->currentIndex();
        if (!current.isValid() || current.row() != logicalIndex)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        // Drawn white one pixel to the right first, so a white edge shows beside the black.
        drawArrow(painter, rect.left() + 4, rect.top() + 3, Qt::white);
        drawArrow(painter, rect.left() + 3, rect.top() + 3, Qt::black);
        painter->restore();
    }

private:
    // A triangle 5 wide and 10 high with its tip at (x + 5, y + 5), pointing right, or left in
    // right-to-left layouts; from rect.left() + 3 the black one spans x 3 to 8 of the 12-pixel
    // column.
    void drawArrow(QPainter* painter, int x, int y, const QColor& colour) const
    {
        QPolygon arrow;
        if (isRightToLeft())
            arrow << QPoint(x + 5, y) << QPoint(x, y + 5) << QPoint(x + 5, y + 10);
        else
            arrow << QPoint(x, y) << QPoint(x + 5, y + 5) << QPoint(x, y + 10);
        painter->setPen(colour);
        painter->setBrush(colour);
        painter->drawPolygon(arrow);
    }

    TThemeDBGrid* grid_;
};

class ThemeGridDelegate : public QStyledItemDelegate
{
public:
    explicit ThemeGridDelegate(TThemeDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // Only what the standard look needs is read from the model: the grids
        // repaint whole screens of cells at every move.
        QStyleOptionViewItem cell(option);
        const QVariant value = index.data(Qt::DisplayRole);
        // Strings are used as they are; other types go through displayText, which formats them in
        // the cell's locale.
        cell.text = value.userType() == QMetaType::QString ? value.toString()
                                                           : displayText(value, cell.locale);
        cell.features |= QStyleOptionViewItem::HasDisplay;
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        // Without an alignment from the model, text sits left and vertically centred.
        cell.displayAlignment = alignment.isValid()
                                    ? Qt::Alignment(alignment.toInt())
                                    : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
        const bool selected = cell.state & QStyle::State_Selected;
        // The selection keeps its colours when the grid loses the focus.
        const QColor background =
            selected
                ? cell.palette.color(grid_->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                     QPalette::Highlight)
                : grid_->columnColor(index.column());
        grid_->drawCellText(painter, cell, index, background);
        // The hook runs after the standard cell, so whatever it draws covers the background and
        // text.
        if (const auto& painterHook = grid_->cellPainter())
            painterHook(painter, cell, index);
    }

private:
    TThemeDBGrid* grid_;
};

} // namespace

TThemeDBGrid::TThemeDBGrid(QWidget* parent) : QTableView(parent)
{
    setHorizontalHeader(new ThemeTitleHeader(this));
    setVerticalHeader(new IndicatorHeader(this));
    // The headers and delegate are installed first, because updateRowHeight sizes rows through the
    // indicator header.
    setItemDelegate(new ThemeGridDelegate(this));
    // One whole row is selected at a time and nothing is edited in place.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the grid for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    // A column can be dragged to another place by its title.
    horizontalHeader()->setSectionsMovable(true);
    updateRowHeight();
}

TThemeDBGrid::~TThemeDBGrid() = default;

void TThemeDBGrid::setAllowTitleClick(bool allow)
{
    // An unchanged setting skips the repaint.
    if (allowTitleClick_ == allow)
        return;
    allowTitleClick_ = allow;
    // Titles repaint so a held title gains or loses its pressed look at once.
    horizontalHeader()->viewport()->update();
}

void TThemeDBGrid::setCellPainter(CellPainter painter)
{
    cellPainter_ = std::move(painter);
    viewport()->update();
}

QColor TThemeDBGrid::columnColor(int column) const
{
    const QColor color = columnColors_.value(column);
    // value() gives an invalid colour for a column never set or past the list, so it falls back to
    // Base; setting an invalid colour resets a column the same way.
    return color.isValid() ? color : palette().color(QPalette::Active, QPalette::Base);
}

void TThemeDBGrid::setColumnColor(int column, const QColor& color)
{
    // Negative columns are ignored.
    if (column < 0)
        return;
    // Grows the list up to column, new slots holding invalid colours that read as unset: setting
    // column 5 on an empty list makes six entries, 0 to 4 unset.
    if (columnColors_.size() <= column)
        columnColors_.resize(column + 1);
    columnColors_[column] = color;
    viewport()->update();
}

QString FitCellText(const QString& text, const QFontMetrics& metrics, int width)
{
    // A value cut by its column must not pass for the whole one.
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // elidedText cuts the text to the width and ends it with an ellipsis.
    return metrics.elidedText(text, Qt::ElideRight, width);
}

void TThemeDBGrid::drawCellText(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index, const QColor& background) const
{
    // The whole cell is filled even when the text is empty, so a cell painter can recolour blank
    // cells through this method too.
    painter->fillRect(option.rect, background);
    QString text = option.text;
    // Without HasDisplay in the option, the text is read from the model.
    if (!(option.features & QStyleOptionViewItem::HasDisplay))
        text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    Qt::Alignment alignment = option.displayAlignment;
    // An alignment with no vertical part is centred vertically.
    if (!(alignment & Qt::AlignVertical_Mask))
        alignment |= Qt::AlignVCenter;
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->setFont(option.font);
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // A 2-pixel margin on each side: an 80-pixel cell leaves 76 pixels, and FitCellText elides to
    // that width.
    const QRect area = option.rect.adjusted(2, 0, -2, 0);
    painter->drawText(
        area, int(alignment) | Qt::TextSingleLine,
        FitCellText(text, QFontMetrics(option.font, painter->device()), area.width()));
    painter->restore();
}

void TThemeDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // A new row moves the arrow, so the indicator column repaints.
    if (current.row() != previous.row())
        verticalHeader()->viewport()->update();
    // The cast holds only while the horizontal header set in the constructor stays in place.
    if (current.column() != previous.column())
        static_cast<ThemeTitleHeader*>(horizontalHeader())->columnLeft();
}

QItemSelectionModel::SelectionFlags TThemeDBGrid::selectionCommand(const QModelIndex& index,
                                                                   const QEvent*) const
{
    // The selected row is always the current one: nothing toggles or clears it.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    // Any click or key that reaches a valid index selects exactly its row.
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void TThemeDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
}

void TThemeDBGrid::keyboardSearch(const QString&)
{
    // The windows' quick-search fields take typed text; the view's own
    // type-ahead would move the row behind their back.
}

void TThemeDBGrid::updateRowHeight()
{
    // Font height plus 4: a 16-pixel font gives 20-pixel rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void MarkSortColumn(TThemeDBGrid* grid, int column)
{
    if (!grid)
        return;
    // Without a model nothing is coloured; a column of -1 or past the last leaves every column on
    // Base.
    const int count = grid->model() ? grid->model()->columnCount() : 0;
    const QPalette& palette = grid->palette();
    for (int c = 0; c < count; ++c)
        grid->setColumnColor(
            c, palette.color(QPalette::Active, c == column ? QPalette::Button : QPalette::Base));
}

void LinkToDataSet(TThemeDBGrid* grid, DataSet* ds)
{
    QObject::connect(ds, &DataSet::currentRowChanged, grid, [grid](int row) {
        // The grid follows the data set only for rows the model has; selectRow moves the current
        // index, whose signal then finds the rows already equal and does not move the data set
        // back.
        if (row >= 0 && grid->model() && row < grid->model()->rowCount())
            grid->selectRow(row);
    });
    QObject::connect(ds, &DataSet::reset, grid, [grid, ds] {
        // After a reset the grid reselects the data set's current row, when it has one.
        if (ds->currentRow() >= 0)
            grid->selectRow(ds->currentRow());
    });
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, ds,
                     [grid, ds](const QModelIndex& current) {
                         // The data set follows only while active, in Browse state and on a
                         // different row; RunGuarded shows an error from moveTo over the window
                         // instead of letting it leave the signal.
                         if (current.isValid() && ds->isActive() &&
                             ds->state() == DataSet::State::Browse &&
                             current.row() != ds->currentRow())
                             RunGuarded(grid->window(), [&] { ds->moveTo(current.row()); });
                     });
}
