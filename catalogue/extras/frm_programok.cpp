/*
 * Runs the program-catalogue window: a grid over the programok table, a search field, and a detail
 * area with links, a picture and a description. It also holds a refresh that downloads an archive,
 * unpacks it and imports it into the database. The table's scroll, reset and open signals all feed
 * TblProgramokAfterScroll, which refills the detail area from the current row, and title clicks
 * change the table's order and the marked sort column. The constructor only builds the widgets;
 * FormCreate must then set the order and open the table, as ShowProgramCatalogue does before exec.
 * During a refresh, reject shares busy_, download_ and closeRequested_ with aFrissitExecute, so
 * closing stops the transfer and waits for the refresh to end.
 */
#include "catalogue/extras/frm_programok.h"

#include "catalogue/data/datasetmodel.h"
#include "catalogue/data/table.h"
#include "catalogue/extras/catalogdownload.h"
#include "catalogue/extras/programcatalogue.h"
#include "catalogue/ui/formhelpers.h"
#include "catalogue/ui/mainlists.h"
#include "catalogue/ui/menupainter.h"
#include "catalogue/ui/opendocument.h"
#include "catalogue/ui/themedbgrid.h"
#include "catalogue/ui/windowtoolbar.h"
#include "common/application.h"
#include "common/errors.h"
#include "common/messages.h"
#include "common/paths.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Three relative widths handed with ColumnMargin to ShareWidths; resizeColumns sets as many grid
// columns as widths come back.
const QList<double> ColumnShares{0.2, 0.6, 0.2};
constexpr int ColumnMargin = 117;
// For a free program every painted cell of the row gets this colour; for other rows only column 3
// gets NotFreeColour.
const QColor FreeColour(191, 255, 191);
const QColor NotFreeColour(255, 236, 236);

// The href is a fixed token. linkActivated only triggers an action, which reads the current row's
// address itself, so the shown text is escaped and never used as a target.
QString linkHtml(const QString& text)
{
    return QStringLiteral(
               "<a href=\"open\" style=\"color:#0000ff; text-decoration:underline\">%1</a>")
        .arg(text.toHtmlEscaped());
}

} // namespace

// Drawn anew on every call. It is shown whenever the current row has no picture or there is no
// current row.
QPixmap ProgramPlaceholderPicture()
{
    QPixmap picture(250, 167);
    picture.fill(QColor(236, 236, 236));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // A cassette, as on the main window's detail panel, and the words below it.
    const QRectF body(55, 30, 140, 86);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(QColor(60, 60, 60));
    p.drawRoundedRect(body, 8, 8);
    p.setBrush(QColor(245, 245, 245));
    p.drawRect(QRectF(70, 40, 110, 26));
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QPointF(95, 90), 12, 12);
    p.drawEllipse(QPointF(155, 90), 12, 12);
    QFont f(QStringLiteral("Tahoma"), 9);
    p.setFont(f);
    p.setPen(QColor(110, 110, 110));
    p.drawText(QRectF(0, 124, 250, 30), Qt::AlignCenter, QStringLiteral("Nincs kép"));
    return picture;
}

Tfrm_Programok::Tfrm_Programok(Database& db, const Settings& settings, QWidget* parent)
    : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("frm_Programok"));
    setWindowTitle(QStringLiteral("További programok"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(678, 560);
    // The table must exist before createLayout, which builds the model over it and connects its
    // signals.
    TblProgramok = new Table(db, QStringLiteral("programok.DB"), this);
    TblProgramok->setObjectName(QStringLiteral("TblProgramok"));
    createActions();
    createLayout();
    LinkToDataSet(DBGrid1, TblProgramok);
    SetupDialog(this, settings, QStringLiteral("frm_Programok"), true, false);
}

Tfrm_Programok::~Tfrm_Programok()
{
    // The grid and its model go before the table they show.
    delete DBGrid1;
    DBGrid1 = nullptr;
}

void Tfrm_Programok::createActions()
{
    // Each action is added to the window itself, so its shortcut works while the dialog is active,
    // not only through the toolbar or the popup menu.
    const auto make = [this](const char* name, const QString& caption,
                             const QList<QKeySequence>& keys, const char* icon) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(caption);
        a->setStatusTip(caption);
        a->setShortcuts(keys);
        a->setIcon(QIcon(QLatin1String(icon)));
        a->setIconVisibleInMenu(true);
        addAction(a);
        return a;
    };
    // Return and Enter both open the current program's home page, the same action a double-click
    // and the link label trigger.
    aMegnezem =
        make("aMegnezem", QStringLiteral("Megnézem..."),
             {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, ":/icons/aHonlap");
    aLetolt = make("aLetolt", QStringLiteral("Letöltöm..."), {QKeySequence(Qt::Key_F4)},
                   ":/icons/aProgramok");
    aFrissit = make("aFrissit", QStringLiteral("Lista frissítés"), {QKeySequence(Qt::Key_F5)},
                    ":/icons/aUjdonsag");
    aBezar =
        make("aBezar", QStringLiteral("Bezár"), {QKeySequence(Qt::Key_Escape)}, ":/icons/aKilep");
    connect(aMegnezem, &QAction::triggered, this, &Tfrm_Programok::aMegnezemExecute);
    connect(aLetolt, &QAction::triggered, this, &Tfrm_Programok::aLetoltExecute);
    connect(aFrissit, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { aFrissitExecute(); }); });
    // Escape and the Close button reach the reject override through this action, so closing during
    // a refresh is deferred there.
    connect(aBezar, &QAction::triggered, this, &QDialog::reject);
}

void Tfrm_Programok::createLayout()
{
    ToolBar1 = NewWindowToolBar(this, {aMegnezem, aLetolt, nullptr, aFrissit, nullptr, aBezar});

    auto* searchPanel = new QWidget(this);
    searchPanel->setFixedHeight(31);
    Edit1 = new QLineEdit(searchPanel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(121);
    Edit1->setAccessibleName(QStringLiteral("Kereső"));
    auto* caption = new QLabel(QStringLiteral("Tervix programjai  "), searchPanel);
    QFont heading(QStringLiteral("Arial"));
    heading.setPixelSize(15);
    heading.setBold(true);
    caption->setFont(heading);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setBuddy(Edit1);
    auto* searchRow = new QHBoxLayout(searchPanel);
    searchRow->setContentsMargins(2, 0, 4, 0);
    searchRow->addWidget(Edit1);
    searchRow->addStretch();
    searchRow->addWidget(caption);

    DBGrid1 = new TThemeDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Columns 0–3 are the name, short text, category and displayed free text. The cell painter's
    // column 3 and the title click's special cases rely on this order.
    model_ = new DataSetModel(TblProgramok, DBGrid1);
    model_->setColumns({QStringLiteral("programok_nev"), QStringLiteral("rovid"),
                        QStringLiteral("kategoria"), QStringLiteral("ingyenesstr")});
    DBGrid1->setModel(model_);

    // The progress bar and stop button stay hidden except during a refresh; every outcome of
    // aFrissitExecute hides them again.
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("Letöltés"));
    ProgressBar1->hide();
    btnStop = new QPushButton(QStringLiteral("Leállítás"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setToolTip(QStringLiteral("A lista letöltésének leállítása"));
    btnStop->hide();
    auto* progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->addWidget(ProgressBar1, 1);
    progressRow->addWidget(btnStop);

    auto* details = new QWidget(this);
    auto* left = new QVBoxLayout;
    auto* linkCaption = new QLabel(QStringLiteral("A program honlapja"), details);
    lblLink = new QLabel(details);
    lblLink->setObjectName(QStringLiteral("lblLink"));
    auto* downloadCaption = new QLabel(QStringLiteral("Letöltés link"), details);
    lblLetoltLink = new QLabel(details);
    lblLetoltLink->setObjectName(QStringLiteral("lblLetoltLink"));
    // Both link labels show rich text whose anchor only triggers an action, with the row's own
    // address as the visible text.
    for (QLabel* l : {lblLink, lblLetoltLink}) {
        l->setTextFormat(Qt::RichText);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        l->setCursor(Qt::PointingHandCursor);
    }
    linkCaption->setBuddy(lblLink);
    downloadCaption->setBuddy(lblLetoltLink);
    Image1 = new QLabel(details);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(250, 167);
    Image1->setAccessibleName(QStringLiteral("A program képe"));
    // placeholder_ starts true to match this first picture.
    Image1->setPixmap(ProgramPlaceholderPicture());
    left->addWidget(linkCaption);
    left->addWidget(lblLink);
    left->addWidget(downloadCaption);
    left->addWidget(lblLetoltLink);
    left->addWidget(Image1);
    left->addStretch();
    DBMemo1 = new QPlainTextEdit(details);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    DBMemo1->setFixedWidth(372);
    DBMemo1->setAccessibleName(QStringLiteral("leírás"));
    auto* detailRow = new QHBoxLayout(details);
    detailRow->addLayout(left, 1);
    detailRow->addWidget(DBMemo1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({aMegnezem, aLetolt});
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(aBezar);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ToolBar1);
    column->addWidget(searchPanel);
    column->addWidget(DBGrid1, 1);
    column->addLayout(progressRow);
    column->addWidget(details);
    column->addWidget(StatusBar1);
    setTabOrder(Edit1, DBGrid1);

    // Every change of the text reruns QuickSearch on the table with the whole field contents.
    connect(Edit1, &QLineEdit::textChanged, this,
            [this](const QString& text) { QuickSearch(*TblProgramok, text); });
    connect(DBGrid1, &TThemeDBGrid::titleClick, this, &Tfrm_Programok::DBGrid1TitleClick);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, aMegnezem, &QAction::trigger);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->exec(DBGrid1->viewport()->mapToGlobal(pos)); });
    connect(btnStop, &QPushButton::clicked, this, [this] {
        // The check covers a click that arrives after the refresh has already cleared download_.
        if (download_)
            download_->stop();
    });
    connect(lblLink, &QLabel::linkActivated, aMegnezem, &QAction::trigger);
    connect(lblLetoltLink, &QLabel::linkActivated, aLetolt, &QAction::trigger);
    // Reset and open also refill the detail area, so it is filled when the table opens or resets,
    // not only when the row changes.
    for (auto signal : {&DataSet::afterScroll, &DataSet::reset, &DataSet::afterOpen})
        connect(TblProgramok, signal, this, &Tfrm_Programok::TblProgramokAfterScroll);
    // After each open the sort mark is put back on sortColumn_ and the columns are refitted.
    connect(TblProgramok, &DataSet::afterOpen, this, [this] {
        MarkSortColumn(DBGrid1, sortColumn_);
        resizeColumns();
    });
    DBGrid1->setCellPainter([this](QPainter* p, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
        // Selected cells, the sort column and a closed table get no custom drawing from this
        // painter.
        if (!TblProgramok->isActive() || (option.state & QStyle::State_Selected) ||
            index.column() == sortColumn_)
            return;
        // The painted row's own ingyenes field is read, not the current row's; the row counts as
        // free only when the value is exactly "I".
        const bool free =
            TblProgramok->valueAt(index.row(), TblProgramok->indexOf(QStringLiteral("ingyenes")))
                .toString() == QLatin1String("I");
        // Example: a row whose ingyenes is not "I" paints column 3 in NotFreeColour and columns
        // 0–2 in the grid's Base colour, while a free row paints all of them in FreeColour.
        const QColor background = free                  ? FreeColour
                                  : index.column() == 3 ? NotFreeColour
                                                        : DBGrid1->palette().color(QPalette::Base);
        DBGrid1->drawCellText(p, option, index, background);
    });
    // The filter lets Down in the search field move focus to the grid, lets letters typed in the
    // grid start a search, and refits the columns when the grid is resized.
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(DBGrid1)})
        w->installEventFilter(this);
}

void Tfrm_Programok::FormCreate()
{
    // The order is set before open, so the first read is already sorted by name, which matches
    // sortColumn_'s starting value of 0.
    TblProgramok->setOrderBy(QStringLiteral("programok_nev"));
    TblProgramok->open();
}

void Tfrm_Programok::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    HookOwnerDrawMenus(this);
    // The columns are fitted again once the grid has its shown width.
    resizeColumns();
}

QString Tfrm_Programok::currentText(const char* field) const
{
    // Returns an empty string when the table is closed or has no current row, so the actions and
    // the detail area work on an empty list too.
    if (!TblProgramok->isActive() || TblProgramok->currentRow() < 0)
        return QString();
    return TblProgramok->value(QLatin1String(field)).toString();
}

void Tfrm_Programok::TblProgramokAfterScroll()
{
    const QString link = currentText("link");
    const QString download = currentText("letoltlink");
    // An empty address clears the label instead of showing an empty link.
    lblLink->setText(link.isEmpty() ? QString() : linkHtml(link));
    lblLetoltLink->setText(download.isEmpty() ? QString() : linkHtml(download));
    DBMemo1->setPlainText(currentText("leiras"));
    // The same guard as currentText: the picture is read only when there is a current row.
    const QByteArray picture = TblProgramok->isActive() && TblProgramok->currentRow() >= 0
                                   ? TblProgramok->value(QStringLiteral("kep")).toByteArray()
                                   : QByteArray();
    if (picture.isEmpty()) {
        Image1->setPixmap(ProgramPlaceholderPicture());
        placeholder_ = true;
        return;
    }
    QPixmap pixmap;
    // A picture that cannot be read leaves the area as it was.
    if (pixmap.loadFromData(picture, "JPEG")) {
        Image1->setPixmap(
            pixmap.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        placeholder_ = false;
    }
}

void Tfrm_Programok::aMegnezemExecute()
{
    // The address is read when the action fires, so the label, Return and a double-click all open
    // the current row's page.
    OpenDocument(currentText("link"));
}

void Tfrm_Programok::aLetoltExecute()
{
    OpenDocument(currentText("letoltlink"));
}

void Tfrm_Programok::DBGrid1TitleClick(int column)
{
    // Focus goes back to the search field, so typing continues after a sort click, even on the
    // unsortable column.
    Edit1->setFocus();
    // The model maps the grid column to a table field, so the shown column order need not match
    // the field order.
    const QString field = TblProgramok->field(model_->fieldOfColumn(column)).name;
    if (field == QLatin1String("rovid"))
        return;
    // The displayed free-text column sorts by the underlying ingyenes field.
    const QString order =
        field == QLatin1String("ingyenesstr") ? QStringLiteral("ingyenes") : field;
    // The mark and sortColumn_ change only if setting the order succeeded; otherwise the previous
    // sort stays shown.
    if (RunGuarded(this, [&] { TblProgramok->setOrderBy(order); })) {
        MarkSortColumn(DBGrid1, column);
        sortColumn_ = column;
    }
}

void Tfrm_Programok::resizeColumns()
{
    // Called on show, after each open and on each grid resize, so the columns follow the grid's
    // width.
    const QList<int> widths = ShareWidths(DBGrid1->width(), ColumnMargin, ColumnShares);
    for (int i = 0; i < widths.size(); ++i)
        DBGrid1->setColumnWidth(i, widths.at(i));
}

void Tfrm_Programok::typeIntoSearch(const QString& typed)
{
    Edit1->setFocus();
    // The typed key replaces any text already in the field and is lowercased, so a key typed in
    // the grid starts a new search.
    Edit1->setText(typed.toLower());
    // The cursor goes to the end, so the next keys, which now go to the field, are appended.
    Edit1->setCursorPosition(int(Edit1->text().size()));
}

bool Tfrm_Programok::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift does not count as a modifier here, so capitals start a search too; typeIntoSearch
        // lowercases them.
        const bool plain =
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (watched == Edit1 && key->key() == Qt::Key_Down) {
            DBGrid1->setFocus();
            return true;
        }
        // Digits typed in the grid are left to the grid itself.
        if (watched == DBGrid1 && plain && IsQuickSearchKey(key->text()) &&
            !key->text().at(0).isDigit()) {
            typeIntoSearch(key->text());
            return true;
        }
    } else if (event->type() == QEvent::Resize && watched == DBGrid1) {
        resizeColumns();
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_Programok::keyPressEvent(QKeyEvent* event)
{
    // Keys that reach the window itself start a search too, digits included.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        IsQuickSearchKey(event->text())) {
        typeIntoSearch(event->text());
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfrm_Programok::aFrissitExecute()
{
    // A second trigger during a refresh is ignored; without this check the nested event loop below
    // would let another refresh start.
    if (busy_)
        return;
    busy_ = true;
    // Cleared for each refresh, so a close request from an earlier one cannot close the window
    // now.
    closeRequested_ = false;
    // The guard's destructor runs on every way out of this method, including the early error
    // returns and a thrown exception. It puts the window back into its idle state.
    const struct Done
    {
        Tfrm_Programok* w;
        ~Done()
        {
            w->busy_ = false;
            w->download_ = nullptr;
            w->btnStop->hide();
            w->aFrissit->setEnabled(true);
            // Closed while the list came: the window goes now that it has stopped.
            if (w->closeRequested_)
                w->reject();
        }
    } done{this};
    aFrissit->setEnabled(false);

    // The archive and the unpacked folder live under the application data folder's Temp, which is
    // created if missing.
    const QString tempDir = AppDataDir + QStringLiteral("/Temp");
    QDir().mkpath(tempDir);
    const QString zipPath = tempDir + QStringLiteral("/programok.zip");
    // The bar starts from an expected size so that it moves before the server reports the real
    // one.
    ProgressBar1->setRange(0, ExpectedArchiveBytes);
    ProgressBar1->setValue(0);
    ProgressBar1->show();

    // A stack object; download_ points to it only from a successful start until the loop has
    // ended, and is cleared before the object goes.
    CatalogueDownload download(QUrl(programs::ArchiveUrl(programs::HomePage())), zipPath);
    download.setDeadline(DownloadDeadlineMs, DownloadMinimumRate, DownloadRateWindowMs);
    // A failed start is shown as a file creation error; the guard then re-enables the action.
    if (!download.start()) {
        ProgressBar1->hide();
        ShowError(QStringLiteral("File létrehozási hiba") + QLatin1Char('\n') +
                      download.errorText(),
                  this);
        return;
    }
    download_ = &download;
    btnStop->show();
    connect(&download, &CatalogueDownload::progress, this, [this](qint64 received, qint64 total) {
        // Example: a total of 300000 sets the maximum to 300000. With the total still unknown (0),
        // 250000 received bytes are clipped to the starting maximum, so the bar shows full.
        if (total > 0 && ProgressBar1->maximum() != int(total))
            ProgressBar1->setMaximum(int(total));
        ProgressBar1->setValue(int(std::min<qint64>(received, ProgressBar1->maximum())));
    });
    // The window keeps painting and the progress moves while the bytes arrive.
    QEventLoop loop;
    connect(&download, &CatalogueDownload::finished, &loop, &QEventLoop::quit);
    // Checked after connecting, so a download that has already finished does not leave the loop
    // waiting for a signal that has passed.
    if (!download.isFinished())
        loop.exec();
    download_ = nullptr;
    btnStop->hide();
    ProgressBar1->setValue(0);
    if (!download.succeeded()) {
        // The old list stays as it was.
        ProgressBar1->hide();
        // A stop by the user only writes a status line, and a disk error shows its error text
        // alone. Every other failure adds a note about the server or proxy settings.
        switch (download.failure()) {
        case CatalogueDownload::Failure::Stopped:
            StatusBar1->showMessage(QStringLiteral("A lista frissítése leállítva."));
            break;
        case CatalogueDownload::Failure::Disk:
            ShowError(QStringLiteral("Hiba letöltés közben: ") + download.errorText(), this);
            break;
        default:
            ShowError(QStringLiteral("Hiba letöltés közben: Kiszolgáló nem elérhető, vagy\n"
                                     "speciális proxibeállítások szükségesek\n") +
                          download.errorText(),
                      this);
            break;
        }
        return;
    }
    const QString unpacked = tempDir + QStringLiteral("/programok");
    // Leftovers from an earlier run are removed before extracting.
    QDir(unpacked).removeRecursively();
    // The import runs only after a complete extraction, and an exception from either step removes
    // both the archive and the unpacked folder.
    try {
        programs::ExtractCatalogueArchive(zipPath, unpacked);
        programs::ImportProgramTable(db_, unpacked);
    } catch (const std::exception& e) {
        QDir(unpacked).removeRecursively();
        QFile::remove(zipPath);
        ProgressBar1->hide();
        const QString heading = QStringLiteral("Hiba az archívum kibontása közben");
        QString why = ExceptionMessage(e);
        // Keeps the heading from appearing twice when the exception text already begins with it.
        if (why.startsWith(heading))
            why = why.mid(heading.size()).trimmed();
        ShowError(heading + QLatin1Char('\n') + why, this);
        return;
    }
    QDir(unpacked).removeRecursively();
    QFile::remove(zipPath);
    ProgressBar1->hide();
    ShowInfo(QStringLiteral("Lista frissítése kész."), this);
}

void Tfrm_Programok::reject()
{
    // While the list comes, closing stops the transfer first; the window
    // goes as soon as the refresh has ended.
    if (busy_) {
        // The guard's destructor clears busy_ and then, seeing this flag, calls reject again,
        // which closes the window.
        closeRequested_ = true;
        // download_ is null before the start succeeds and after the transfer loop; in those
        // windows only the flag is set.
        if (download_)
            download_->stop();
        return;
    }
    QDialog::reject();
}

void ShowProgramCatalogue(Database& db, const Settings& settings, QWidget* parent)
{
    // FormCreate opens the table before exec; without that call the grid would stay empty.
    Tfrm_Programok window(db, settings, parent);
    window.FormCreate();
    window.exec();
}
