#pragma once

#include <QList>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>

class DataSetModel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPainter;
class QPlainTextEdit;
class QStyleOptionViewItem;
class QToolBar;
class QVBoxLayout;
class Table;
class TThemeDBGrid;

// What tells the main window's two list panels apart.
struct ListPanelLook
{
    QString name;       // the panel's object name: "pVK"
    QString caption;    // the heading beside the search box: "Videokazetták"
    QString searchName; // "Edit1"
    QString searchDescription;
    QString gridName;    // "DBGrid1"
    QStringList columns; // the fields the grid shows
    QString memoCaption; // "Megjegyzés (kazettához)  "
    QString memoName;    // "DBMemo2"
    int sortColumn = 0;  // the column marked at start
    // Columns from `firstSharedColumn` on share (panel width - widthOffset).
    int firstSharedColumn = 0;
    QList<double> shares;
    int widthOffset = 0;
    // Per shared column, a text the column must always show whole (a date, a
    // counter position), or empty; the column `yieldingColumn` (counted among
    // the shared ones) gives up the room they need.
    QStringList wholeSamples;
    int yieldingColumn = -1;
};

// One of the main window's list panels: tool bar, heading with the quick-search
// box, the grid over its table, the remark memo and the detail fields below.
// Typing into the grid moves to the search box, Down in the box back to the
// grid; a title click orders the table by that column when it has an index.
class TListPanel : public QWidget
{
    Q_OBJECT
public:
    TListPanel(const ListPanelLook& look, Table* table, QToolBar* toolBar, QWidget* parent);

    QLineEdit* search() const { return search_; }
    TThemeDBGrid* grid() const { return grid_; }
    QPlainTextEdit* memo() const { return memo_; }
    DataSetModel* model() const { return model_; }
    int sortColumn() const { return sortColumn_; }

    // The detail fields go below the memo.
    void addDetails(QWidget* details);
    // Widths of the shared columns for the panel's current width.
    void resizeColumns();

    std::function<void()> onEdit;    // double click on a row
    std::function<void()> afterSort; // the order changed or was refused
    QMenu* popupMenu = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void titleClick(int column);

    ListPanelLook look_;
    Table* table_;
    QLineEdit* search_ = nullptr;
    TThemeDBGrid* grid_ = nullptr;
    DataSetModel* model_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    int sortColumn_ = 0;
};

// A bold heading of the panels: a caption on the right, the search box (if any) on the left.
QWidget* CreateHeading(const QString& caption, int height, int fontPixels, QLineEdit* search,
                       QWidget* parent);
