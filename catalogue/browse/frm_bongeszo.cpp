/*
 * Runs the browser dialog: a toolbar of actions, a search box and four filter lists above a grid
 * that shows a WindowedQuery through a DataSetModel. Each filter change or title click writes
 * filters_ or sortField_ and calls rebuildQuery. That reopens the query with OpenBrowserQuery,
 * keeps the returned keys for typed search, and starts a zero-delay timer that reads the remaining
 * keys in short slices while the status bar counts them. Typing in the grid moves the keystroke
 * into the search box, which jumps to the first matching row through FindBrowserRow. An event
 * filter keeps Enter and Esc inside the filter lists. OpenBrowser creates, fills and runs the
 * dialog and hands on the accepted row.
 */
#include "catalogue/browse/frm_bongeszo.h"

#include "catalogue/data/database.h"
#include "catalogue/data/datasetmodel.h"
#include "catalogue/data/query.h"
#include "catalogue/data/windowedquery.h"
#include "catalogue/export/delimitedexport.h"
#include "catalogue/export/htmlexport.h"
#include "catalogue/export/xlsxexport.h"
#include "catalogue/reports/gridprint.h"
#include "catalogue/ui/formhelpers.h"
#include "catalogue/ui/mainlists.h"
#include "catalogue/ui/menupainter.h"
#include "catalogue/ui/themedbgrid.h"
#include "catalogue/ui/windowtoolbar.h"
#include "common/application.h"
#include "common/values.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both the minimum width and the starting width, so the dialog opens at 768 by 480 and can only
// grow wider.
constexpr int MinimumWidth = 768;
constexpr int ColumnMargin = 40;
// One share per grid column, nine in all to match BrowserGridColumns; resizeColumns hands them to
// ShareWidths with the grid's width and ColumnMargin.
const QList<double> ColumnShares{0.07, 0.06, 0.07, 0.07, 0.20, 0.14, 0.14, 0.12, 0.12};
// Always item 0 of every filter list; filterChanged goes by that index, not by this text, to tell
// "no filter" from a chosen name.
const QString NoFilter = QStringLiteral("<nincs szűrés>");

// Adding the action to its owner makes its short-cuts work inside the dialog whether or not a
// toolbar or menu shows it; the tooltip and status tip share one hint.
QAction* makeAction(QWidget* owner, const char* name, const QString& caption, const QString& hint,
                    const QList<QKeySequence>& keys, const QIcon& icon)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setShortcuts(keys);
    a->setIcon(icon);
    a->setIconVisibleInMenu(true);
    owner->addAction(a);
    return a;
}

} // namespace

// Emits closeUp only after the base class has closed the drop-down, so the focus move it triggers
// does not happen while the list is still open.
void TFilterCombo::hidePopup()
{
    QComboBox::hidePopup();
    Q_EMIT closeUp();
}

Tfrm_Bongeszo::Tfrm_Bongeszo(Database& db, const Settings& settings, QWidget* parent)
    : QDialog(parent), db_(db), settings_(settings)
{
    setObjectName(QStringLiteral("frm_Bongeszo"));
    setWindowTitle(QStringLiteral("Böngésző"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumWidth(MinimumWidth);
    resize(MinimumWidth, 480);

    // The query must exist before createLayout, whose DataSetModel is built on it.
    Qry = new WindowedQuery(db, this);
    Qry->setObjectName(QStringLiteral("Qry"));
    // Single-shot: readRestLater restarts it after each slice for as long as keys remain to be
    // read.
    readAhead_ = new QTimer(this);
    readAhead_->setSingleShot(true);
    connect(readAhead_, &QTimer::timeout, this, &Tfrm_Bongeszo::readRestLater);

    // The actions come first because the toolbar and short-cuts in createLayout use them.
    createActions();
    createLayout();
    LinkToDataSet(DBGrid1, Qry);
    SetupDialog(this, settings, QStringLiteral("frm_Bongeszo"), true, false);
}

Tfrm_Bongeszo::~Tfrm_Bongeszo()
{
    // The grid and its model go before the query they show.
    delete DBGrid1;
    DBGrid1 = nullptr;
}

void Tfrm_Bongeszo::createActions()
{
    // Return and Enter accept the dialog from anywhere except a filter list, which filterListKey
    // keeps them out of.
    aMegvan = makeAction(this, "aMegvan", QStringLiteral("Megvan!"), QStringLiteral("Megvan!"),
                         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                         style()->standardIcon(QStyle::SP_DialogApplyButton));
    aNyomtat =
        makeAction(this, "aNyomtat", QStringLiteral("Nyomtat"), QStringLiteral("Nyomtat"),
                   {QKeySequence(Qt::CTRL | Qt::Key_P)}, QIcon(QStringLiteral(":/icons/aNyomtat")));
    aNyomtatKep = makeAction(this, "aNyomtatKep", QStringLiteral("Nyom.kép"),
                             QStringLiteral("Nyomtatási kép"), {QKeySequence(Qt::CTRL | Qt::Key_K)},
                             QIcon(QStringLiteral(":/icons/aNyomtatKep")));
    aExcelbe =
        makeAction(this, "aExcelbe", QStringLiteral("Excelbe..."), QStringLiteral("Excelbe..."),
                   {QKeySequence(Qt::CTRL | Qt::Key_E)}, QIcon(QStringLiteral(":/icons/aExcelbe")));
    aExcelbeXlsx = makeAction(this, "aExcelbeXlsx", QStringLiteral("Excelbe (XLSX)..."),
                              QStringLiteral("Excelbe (XLSX)..."),
                              {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E)},
                              QIcon(QStringLiteral(":/icons/aExcelbe2")));
    aExcelbeXlsx->setIconText(QStringLiteral("XLSX"));
    aHtml =
        makeAction(this, "aHtml", QStringLiteral("Html export"), QStringLiteral("Html export"),
                   {QKeySequence(Qt::CTRL | Qt::Key_H)}, QIcon(QStringLiteral(":/icons/aHonlap")));
    // Esc rejects the dialog, so OpenBrowser moves nowhere; filterListKey swallows it inside a
    // filter list.
    aBezar = makeAction(this, "aBezar", QStringLiteral("Bezár"), QStringLiteral("Bezár"),
                        {QKeySequence(Qt::Key_Escape)}, QIcon(QStringLiteral(":/icons/aKilep")));
    // Both print actions share one handler; the second argument of PrintGrid is true only for
    // aNyomtat.
    for (QAction* a : {aNyomtat, aNyomtatKep})
        connect(a, &QAction::triggered, this, [this, a] {
            RunGuarded(this, [&] {
                PrintGrid(DBGrid1, a == aNyomtat, false, QStringLiteral("Böngésző"), 8, QString());
            });
        });

    connect(aMegvan, &QAction::triggered, this, &QDialog::accept);
    connect(aBezar, &QAction::triggered, this, &QDialog::reject);
    // The CSV and XLSX exports read from the query itself, while the HTML export reads the grid
    // and groups by the current sort field.
    connect(aExcelbe, &QAction::triggered, this, [this] {
        RunGuarded(this, [this] {
            ExportDelimited(*Qry, QStringLiteral("videokazetták.csv"), settings_, this);
        });
    });
    connect(aExcelbeXlsx, &QAction::triggered, this, [this] {
        RunGuarded(this, [this] {
            ExportXlsx(*Qry, QStringLiteral("videokazetták.xlsx"), QStringLiteral("Böngésző"),
                       this);
        });
    });
    connect(aHtml, &QAction::triggered, this, [this] {
        RunGuarded(this, [this] {
            ExportHtml(DBGrid1, QStringLiteral("Böngésző"), QString(),
                       BrowserGroupField(sortField_), settings_, this);
        });
    });
}

void Tfrm_Bongeszo::createLayout()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ToolBar1 = NewWindowToolBar(this,
                                {aMegvan, nullptr, aNyomtat, aNyomtatKep, nullptr, aExcelbe,
                                 aExcelbeXlsx, aHtml, nullptr, aBezar},
                                PopupMenu1);

    auto* filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(filters);
    grid->setContentsMargins(4, 2, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    Edit1 = new QLineEdit(filters);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    ColourOnFocus(Edit1);
    // Each label sits in row 0 above its widget in row 1, and all five columns stretch equally;
    // the buddy ties the label to its widget.
    auto addLabelled = [&](int column, const QString& caption, QWidget* w) {
        auto* label = new QLabel(caption, filters);
        label->setBuddy(w);
        grid->addWidget(label, 0, column);
        grid->addWidget(w, 1, column);
        grid->setColumnStretch(column, 1);
    };
    addLabelled(0, QStringLiteral("kereső"), Edit1);
    int column = 1;
    // Builds the four filter lists, each starting with the NoFilter entry at index 0, in columns 1
    // to 4 after the search box.
    for (auto [combo, name, caption] : {std::tuple{&ComboBox1, "ComboBox1", "műfaj"},
                                        std::tuple{&ComboBox2, "ComboBox2", "típus"},
                                        std::tuple{&ComboBox3, "ComboBox3", "szereplő"},
                                        std::tuple{&ComboBox4, "ComboBox4", "rendező"}}) {
        *combo = new TFilterCombo(filters);
        (*combo)->setObjectName(QLatin1String(name));
        (*combo)->setEditable(false);
        (*combo)->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        (*combo)->setMinimumContentsLength(8);
        (*combo)->addItem(NoFilter);
        addLabelled(column++, QString::fromUtf8(caption), *combo);
    }

    DBGrid1 = new TThemeDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Only the first BrowserGridColumns fields appear in the grid; the query still holds the rest.
    model_ = new DataSetModel(Qry, DBGrid1);
    QStringList shown;
    for (int i = 0; i < BrowserGridColumns; ++i)
        shown << QString(BrowserFields().at(i).name);
    model_->setColumns(shown);
    DBGrid1->setModel(model_);
    DBGrid1->horizontalHeader()->setStretchLastSection(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // A label rather than a message: screen readers read it, hints do not wipe it.
    StatusText = new QLabel(StatusBar1);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusBar1->addWidget(StatusText, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(filters);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(StatusBar1);
    // Tab runs from the search box through the four filter lists to the grid.
    setTabOrder(Edit1, ComboBox1);
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, ComboBox3);
    setTabOrder(ComboBox3, ComboBox4);
    setTabOrder(ComboBox4, DBGrid1);

    // Each keystroke in the search box runs a search at once.
    connect(Edit1, &QLineEdit::textChanged, this, &Tfrm_Bongeszo::searchChanged);
    // Each list writes its own member of filters_ by reference, so filterChanged needs no
    // knowledge of which filter it sets.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { filterChanged(ComboBox1, filters_.genre); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this,
            [this] { filterChanged(ComboBox2, filters_.type); });
    connect(ComboBox3, &QComboBox::currentIndexChanged, this,
            [this] { filterChanged(ComboBox3, filters_.performer); });
    connect(ComboBox4, &QComboBox::currentIndexChanged, this,
            [this] { filterChanged(ComboBox4, filters_.director); });
    for (TFilterCombo* c : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) {
        // Closing a drop-down, whether a name was chosen or not, returns the focus to the search
        // box.
        connect(c, &TFilterCombo::closeUp, Edit1, [this] { Edit1->setFocus(); });
        c->installEventFilter(this);
        // The open drop-down's list has the focus; the browser's Enter and Esc
        // would still reach past it.
        c->view()->installEventFilter(this);
    }
    connect(DBGrid1, &TThemeDBGrid::titleClick, this, &Tfrm_Bongeszo::titleClick);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->exec(DBGrid1->viewport()->mapToGlobal(pos)); });
    // The grid's key presses pass through eventFilter for the quick search.
    DBGrid1->installEventFilter(this);
}

void Tfrm_Bongeszo::FormCreate()
{
    // Starts sorted by cassette number with no filter; MarkSortColumn then marks grid column 0 as
    // the sort column.
    sortField_ = QStringLiteral("vk");
    filters_ = {};
    rebuildQuery();
    MarkSortColumn(DBGrid1, 0);
    // Appended after "<nincs szűrés>", which stays selected: no filter changes.
    Query lists(db_);
    // Genres and types are read as key and name; performers and directors as the name alone,
    // directors taken as the distinct non-null values found on recordings.
    FillComboFromQuery(
        lists, ComboBox1,
        QStringLiteral("SELECT az,nev FROM mufaj WHERE nev IS NOT NULL ORDER BY 2;"));
    FillComboFromQuery(lists, ComboBox2, QStringLiteral("SELECT az,nev FROM tipus ORDER BY 2;"));
    FillComboFromQueryFirstColumn(lists, ComboBox3,
                                  QStringLiteral("SELECT nev FROM szereplo ORDER BY 1;"));
    FillComboFromQueryFirstColumn(
        lists, ComboBox4,
        QStringLiteral(
            "SELECT DISTINCT rendezte FROM felvetel WHERE rendezte IS NOT NULL ORDER BY 1;"));
}

void Tfrm_Bongeszo::rebuildQuery()
{
    // Stops a pending slice first, so no read-ahead runs between the query being reopened and its
    // new timer start.
    readAhead_->stop();
    // The returned keys are kept for searchChanged, which needs the new sort field's find
    // statement.
    keys_ = OpenBrowserQuery(*Qry, filters_, sortField_);
    // The first screen is there; the other rows' keys are read while the user
    // looks at it, so that the scroll bar soon stands for the whole result.
    if (Qry->canFetchMore())
        readAhead_->start(0);
    showStatus();
}

void Tfrm_Bongeszo::readRestLater()
{
    // Each slice reads for about 15 ms and then yields to the event loop, so the dialog stays
    // responsive while the keys are read.
    QElapsedTimer slice;
    slice.start();
    while (Qry->canFetchMore() && slice.elapsed() < 15)
        Qry->hasRow(Qry->availableRows() + 8191);
    if (Qry->canFetchMore())
        readAhead_->start(0);
    // Updated after every slice, so the count in the status bar keeps growing until the read is
    // complete.
    showStatus();
}

QString Tfrm_Bongeszo::statusText()
{
    // An inactive query gives an empty status line.
    if (!Qry->isActive())
        return QString();
    QStringList inForce;
    // Collects the non-empty filters under their captions; genre "dráma" and director "X" give
    // "műfaj: dráma, rendező: X".
    for (auto [caption, filter] :
         {std::pair{"műfaj", &filters_.genre}, std::pair{"típus", &filters_.type},
          std::pair{"szereplő", &filters_.performer}, std::pair{"rendező", &filters_.director}})
        if (!filter->isEmpty())
            inForce << QString::fromUtf8(caption) + QStringLiteral(": ") + *filter;
    const QString filters = inForce.join(QStringLiteral(", "));
    const int rows = Qry->availableRows();
    const bool complete = !Qry->canFetchMore();
    // Only a completely read empty result says there are no rows; while reading is unfinished,
    // zero rows read so far still shows as "legalább 0".
    if (complete && rows == 0)
        return filters.isEmpty()
                   ? QStringLiteral("Nincs felvétel")
                   : QStringLiteral("Nincs a szűrésnek megfelelő felvétel – ") + filters;
    // While the keys are still being read, the count can only grow.
    QString text = complete ? QStringLiteral("%L1 felvétel").arg(rows)
                            : QStringLiteral("legalább %L1 felvétel").arg(rows);
    if (!filters.isEmpty())
        text += QStringLiteral(" – ") + filters;
    return text;
}

void Tfrm_Bongeszo::showStatus()
{
    StatusText->setText(statusText());
}

void Tfrm_Bongeszo::filterChanged(TFilterCombo* combo, QString& filter)
{
    // Index 0 (NoFilter) gives an empty string, which narrows nothing; any other index gives the
    // chosen name.
    filter = IifVar(combo->currentIndex() == 0, QString(), combo->currentText()).toString();
    RunGuarded(this, [this] { rebuildQuery(); });
}

void Tfrm_Bongeszo::titleClick(int column)
{
    // A negative field means the clicked column shows no query field, so the click changes
    // nothing.
    const int field = model_->fieldOfColumn(column);
    if (field < 0)
        return;
    sortField_ = Qry->field(field).name;
    // The focus goes to the search box so that the next typing searches by the newly chosen sort
    // field.
    Edit1->setFocus();
    MarkSortColumn(DBGrid1, column);
    RunGuarded(this, [this] { rebuildQuery(); });
}

void Tfrm_Bongeszo::searchChanged(const QString& text)
{
    // Clearing the search box leaves the current row where it is.
    if (text.isEmpty() || !Qry->isActive())
        return;
    const int row = FindBrowserRow(*Qry, keys_, text);
    // A -1 result (no match, or text that is not a value of the sort field) leaves the current row
    // unchanged.
    if (row >= 0)
        Qry->moveTo(row);
}

QVariant Tfrm_Bongeszo::currentCassette() const
{
    // Without an active query or a current row both accessors return a null QVariant; a cassette
    // without recordings gives a null track.
    return Qry->isActive() && Qry->currentRow() >= 0 ? Qry->value(QStringLiteral("vk"))
                                                     : QVariant();
}

QVariant Tfrm_Bongeszo::currentTrack() const
{
    return Qry->isActive() && Qry->currentRow() >= 0 ? Qry->value(QStringLiteral("felvetel"))
                                                     : QVariant();
}

// Enter and Esc in a filter list are the list's: they neither take the row
// ("Megvan!") nor close the browser. In a closed list Enter confirms the
// choice as the drop-down's closing does, by going to the search box.
bool Tfrm_Bongeszo::filterListKey(QObject* watched, QEvent* event)
{
    // ShortcutOverride comes before the key press; only these two are handled, and every other
    // event passes on.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    bool closedList = false;
    bool openList = false;
    // The combo itself means a closed list; its view means an open drop-down.
    for (TFilterCombo* c : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) {
        closedList = closedList || watched == c;
        openList = openList || watched == c->view();
    }
    if (!closedList && !openList)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Only a bare Enter, Return or Esc is handled; the keypad modifier is allowed because keypad
    // Enter carries it.
    if ((!enter && key->key() != Qt::Key_Escape) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Accepting the override stops aMegvan and aBezar from firing; for a closed list the override
    // is also consumed here.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepted, the key comes to the list as a key press instead of a
        // short-cut; the open drop-down takes or leaves its entry itself.
        event->accept();
        return closedList;
    }
    // An open drop-down gets its key press, choosing or dropping its entry and closing, and
    // TFilterCombo::hidePopup then emits closeUp.
    if (openList)
        return false;
    // In a closed list Esc is swallowed with no effect, and Enter moves to the search box.
    if (enter)
        Edit1->setFocus(Qt::OtherFocusReason);
    return true;
}

bool Tfrm_Bongeszo::eventFilter(QObject* watched, QEvent* event)
{
    if (filterListKey(watched, event))
        return true;
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is allowed, so capital letters start a search too; Ctrl, Alt and Meta combinations
        // stay with the grid.
        const bool plain =
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && IsQuickSearchKey(key->text())) {
            Edit1->setFocus();
            // Replaces the search box's text with the lower-cased key, which through textChanged
            // starts the search at once; typing then continues in the box.
            Edit1->setText(key->text().toLower());
            Edit1->setCursorPosition(int(Edit1->text().size()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_Bongeszo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // After the font size, which the dialog's own set-up applies first.
    HookOwnerDrawMenus(this);
    // The columns are sized here as well, since only now does the grid have its shown width.
    resizeColumns();
    // With the grid focused, typing starts the quick search and Enter takes the row at once.
    DBGrid1->setFocus();
}

void Tfrm_Bongeszo::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    resizeColumns();
}

void Tfrm_Bongeszo::resizeColumns()
{
    // Sets one width per share, starting from grid column 0.
    const QList<int> widths = ShareWidths(DBGrid1->width(), ColumnMargin, ColumnShares);
    for (int i = 0; i < widths.size(); ++i)
        DBGrid1->setColumnWidth(i, widths.at(i));
}

void OpenBrowser(Database& db, const GoToRecordingFn& goToRecording, const Settings& settings,
                 QWidget* parent)
{
    // A modal dialog on the stack: FormCreate opens the query before exec shows it, and the
    // current row is read after exec while the dialog still exists.
    Tfrm_Bongeszo browser(db, settings, parent);
    browser.FormCreate();
    // Only an accepted dialog with a callback set moves anywhere; a rejected dialog moves nowhere.
    if (browser.exec() == QDialog::Accepted && goToRecording)
        goToRecording(browser.currentCassette(), browser.currentTrack());
}
