/*
 * An SQL window: an editor with the store dialect's highlighting, opening and saving of SQL files,
 * and a run action. A SELECT-like text is opened into a Query shown in the result grid; other text
 * is split into statements and handed to RunSqlSeries with confirmation and progress callbacks.
 * During a run, beginRun installs a store progress handler that takes events every 30 ms and
 * answers false once a stop is requested, and endRun removes it. Closing this window, or a window
 * it sits on, during a run is held back through closeAfterRun_ and held_, which finishHeldClose
 * reads after each run. done() asks whether to commit an open transaction before the window goes.
 */
#include "catalogue/export/frm_sql.h"

#include "catalogue/data/database.h"
#include "catalogue/data/datasetmodel.h"
#include "catalogue/data/query.h"
#include "catalogue/data/store.h"
#include "catalogue/export/delimitedexport.h"
#include "catalogue/export/sqlfile.h"
#include "catalogue/export/sqlseries.h"
#include "catalogue/export/sqlstatements.h"
#include "catalogue/ui/formhelpers.h"
#include "catalogue/ui/menupainter.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "catalogue/ui/windowtoolbar.h"
#include "common/application.h"
#include "common/filedialogs.h"
#include "common/messages.h"
#include "common/paths.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <Qsci/qscilexersql.h>

namespace {

// A result column is as wide as its title and the values it shows, up to this.
constexpr int ResultColumnMaxWidth = 320;
// How often a running statement lets the window take its events: often
// enough to answer a click at once, seldom enough to cost nothing.
constexpr int EventsEveryMs = 30;
constexpr int ProgressInstructions = 2000;
// Opening line of every SQL error message box of the window.
const QString SqlError = QStringLiteral("SQL hiba:\r\n");

// SQL colouring with the keywords of the store's own dialect.
class StoreLexer : public QsciLexerSQL
{
public:
    // Keyword set 1 becomes the store's own keywords, lower-cased and space-joined; words_ is a
    // member so the pointer keywords() returns stays valid as long as the lexer.
    StoreLexer(const QStringList& keywords, QObject* parent)
        : QsciLexerSQL(parent), words_(keywords.join(QLatin1Char(' ')).toLower().toUtf8())
    {
    }
    const char* keywords(int set) const override
    {
        if (set != 1)
            return QsciLexerSQL::keywords(set);
        return words_.constData();
    }

private:
    QByteArray words_;
};

// The action is also added to the owner, so its shortcut works anywhere in the window; an empty
// key sequence leaves it with none.
QAction* makeAction(QWidget* owner, const char* name, const QString& caption, const QString& hint,
                    const QKeySequence& key, const QIcon& icon)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    if (!key.isEmpty())
        a->setShortcut(key);
    a->setIcon(icon);
    a->setIconVisibleInMenu(true);
    owner->addAction(a);
    return a;
}

} // namespace

void TSqlEditor::contextMenuEvent(QContextMenuEvent* event)
{
    // The event is accepted even without a popup, so the editor's built-in menu never appears.
    if (popup)
        popup->exec(event->globalPos());
    event->accept();
}

Tfrm_SQL::Tfrm_SQL(Database& db, const Settings& settings, QWidget* parent)
    : QDialog(parent), db_(db), settings_(settings)
{
    setObjectName(QStringLiteral("frm_SQL"));
    setWindowTitle(QStringLiteral("SQL lekérdezés"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(672, 549);

    // Created before the layout, which builds the grid's model on it.
    Qry = new Query(db, this);
    Qry->setObjectName(QStringLiteral("Qry"));
    createActions();
    createLayout();
    setupEditor();
    // aExport is enabled only while the query has an open result, checked again after each open
    // and reset.
    connect(Qry, &DataSet::afterOpen, this, &Tfrm_SQL::updateActions);
    connect(Qry, &DataSet::reset, this, &Tfrm_SQL::updateActions);
    updateActions();
    SetupDialog(this, settings, QStringLiteral("frm_SQL"), true, false);
    // Closes of the windows under this one pass here first (eventFilter).
    qApp->installEventFilter(this);
}

Tfrm_SQL::~Tfrm_SQL()
{
    // The grid and its model go before the query they show.
    delete DBGrid1;
    DBGrid1 = nullptr;
}

void Tfrm_SQL::createActions()
{
    QStyle* s = style();
    aUj = makeAction(this, "aUj", QStringLiteral("Új SQL file"), QStringLiteral("Új SQL"),
                     QKeySequence(Qt::CTRL | Qt::Key_N), s->standardIcon(QStyle::SP_FileIcon));
    aMegnyit = makeAction(this, "aMegnyit", QStringLiteral("Megnyit"),
                          QStringLiteral("SQL megnyitása"), QKeySequence(Qt::CTRL | Qt::Key_O),
                          s->standardIcon(QStyle::SP_DialogOpenButton));
    aMent = makeAction(this, "aMent", QStringLiteral("Mentés"), QStringLiteral("SQL mentése"),
                       QKeySequence(Qt::CTRL | Qt::Key_S),
                       s->standardIcon(QStyle::SP_DialogSaveButton));
    aExport =
        makeAction(this, "aExport", QStringLiteral("Export"), QStringLiteral("Export"),
                   QKeySequence(Qt::CTRL | Qt::Key_E), QIcon(QStringLiteral(":/icons/aExcelbe")));
    aFuttat =
        makeAction(this, "aFuttat", QStringLiteral("Futtat"), QStringLiteral("SQL lekérdezés"),
                   QKeySequence(Qt::Key_F5), s->standardIcon(QStyle::SP_MediaPlay));
    aBezar = makeAction(this, "aBezar", QStringLiteral("Bezár"), QStringLiteral("Bezár"),
                        QKeySequence(), QIcon(QStringLiteral(":/icons/aKilep")));

    // Each wrapped action runs its slot through RunGuarded, so a failure in it is shown instead of
    // leaving the slot; aBezar alone goes straight to accept.
    const auto guarded = [this](QAction* a, void (Tfrm_SQL::*slot)()) {
        connect(a, &QAction::triggered, this,
                [this, slot] { RunGuarded(this, [this, slot] { (this->*slot)(); }); });
    };
    guarded(aUj, &Tfrm_SQL::aUjExecute);
    guarded(aMegnyit, &Tfrm_SQL::aMegnyitExecute);
    guarded(aMent, &Tfrm_SQL::aMentExecute);
    guarded(aExport, &Tfrm_SQL::aExportExecute);
    guarded(aFuttat, &Tfrm_SQL::aFuttatExecute);
    // accept passes through done(), so an open transaction is still asked about.
    connect(aBezar, &QAction::triggered, this, &QDialog::accept);
}

void Tfrm_SQL::createLayout()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = MainMenu1->addMenu(QStringLiteral("Fájl"));
    file->setObjectName(QStringLiteral("mnuFajl"));
    file->addActions({aUj, aMegnyit, aMent});
    file->addSeparator();
    file->addAction(aExport);
    file->addSeparator();
    file->addAction(aBezar);
    QMenu* sql = MainMenu1->addMenu(QStringLiteral("SQL"));
    sql->setObjectName(QStringLiteral("mnuSQL"));
    sql->addAction(aFuttat);

    ToolBar1 = NewWindowToolBar(
        this, {aUj, aMegnyit, aMent, nullptr, aExport, nullptr, aFuttat, nullptr, aBezar});

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("SQL"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Eredmény"));

    SynEdit1 = new TSqlEditor(TabSheet1);
    SynEdit1->setObjectName(QStringLiteral("SynEdit1"));
    SynEdit1->setAccessibleName(QStringLiteral("SQL szöveg"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(aFuttat);
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({aUj, aMegnyit, aMent});
    SynEdit1->popup = PopupMenu1;
    auto* sqlLayout = new QVBoxLayout(TabSheet1);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->addWidget(SynEdit1);

    DBGrid1 = new TThemeDBGrid(TabSheet2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Eredmény"));
    DBGrid1->setAllowTitleClick(false);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->horizontalHeader()->setStretchLastSection(false);
    // The model is a child of the grid and goes with it, before Qry, in the destructor.
    model_ = new DataSetModel(Qry, DBGrid1);
    DBGrid1->setModel(model_);
    LinkToDataSet(DBGrid1, Qry);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addAction(aExport);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu2->exec(DBGrid1->viewport()->mapToGlobal(pos)); });
    auto* resultLayout = new QVBoxLayout(TabSheet2);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->addWidget(DBGrid1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Haladás"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->hide();
    Button1 = new QPushButton(QStringLiteral("Leállítás"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setToolTip(QStringLiteral("A futó SQL utasítás leállítása"));
    Button1->setAutoDefault(false);
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, &Tfrm_SQL::Button1Click);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(4);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(ToolBar1);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
}

void Tfrm_SQL::setupEditor()
{
    auto* lexer = new StoreLexer(db_.store().keywords(), SynEdit1);
    const QFont font(QStringLiteral("Courier New"), 10);
    lexer->setFont(font);
    QFont bold = font;
    bold.setBold(true);
    lexer->setFont(bold, QsciLexerSQL::Keyword);
    lexer->setDefaultPaper(Qt::white);
    lexer->setPaper(Qt::white);
    lexer->setColor(Qt::black);
    for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                      QsciLexerSQL::CommentLineHash, QsciLexerSQL::PlusComment})
        lexer->setColor(QColor(0, 128, 0), style);
    lexer->setColor(Qt::blue, QsciLexerSQL::Number);
    lexer->setColor(Qt::red, QsciLexerSQL::SingleQuotedString);
    // Kept black because double quotes enclose a name here, as the trailing note says.
    lexer->setColor(Qt::black, QsciLexerSQL::DoubleQuotedString); // a quoted name, not a string
    lexer->setColor(Qt::black, QsciLexerSQL::Keyword);
    SynEdit1->setLexer(lexer);
    SynEdit1->setUtf8(true);
    // The editor works with LF; the file's own line break is kept apart in lineBreak_ and used
    // again when saving.
    SynEdit1->setEolMode(QsciScintilla::EolUnix);
    SynEdit1->setMarginType(0, QsciScintilla::NumberMargin);
    SynEdit1->setMarginLineNumbers(0, true);
    SynEdit1->setMarginsFont(font);
    // The margin is sized for four digits.
    SynEdit1->setMarginWidth(0, QStringLiteral("0999"));
    SynEdit1->setCaretLineVisible(true);
    SynEdit1->setCaretLineBackgroundColor(QColor(225, 240, 255));
    SynEdit1->setSelectionBackgroundColor(QColor(192, 192, 192));
    SynEdit1->setSelectionForegroundColor(Qt::black);
    SynEdit1->setAutoIndent(true);
    SynEdit1->setTabWidth(4);
    // A horizontal scroll bar only when a line is wider than the editor.
    SynEdit1->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    SynEdit1->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
}

void Tfrm_SQL::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // After the font size, which the dialog's own set-up applies first.
    HookOwnerDrawMenus(this);
    if (auto* lexer = SynEdit1->lexer()) {
        // Every style the lexer describes grows to the window font size plus 2: a setting of 8
        // gives 10 point.
        const int size = settings_.windowFontSize() + 2;
        for (int style = 0; style <= QsciScintillaBase::STYLE_MAX; ++style) {
            // A style without a description is one the lexer does not use.
            if (lexer->description(style).isEmpty())
                continue;
            QFont f = lexer->font(style);
            f.setPointSize(size);
            lexer->setFont(f, style);
        }
        // The line-number margin follows the grown default font, and its width is measured again
        // for the larger digits.
        QFont margin = lexer->font(QsciLexerSQL::Default);
        SynEdit1->setMarginsFont(margin);
        SynEdit1->setMarginWidth(0, QStringLiteral("0999"));
    }
    SynEdit1->setFocus();
}

void Tfrm_SQL::updateActions()
{
    aExport->setEnabled(Qry->isActive());
}

QString Tfrm_SQL::sqlFolder() const
{
    const QString folder = AppDataDir + QStringLiteral("/SQL");
    QDir().mkpath(folder);
    return folder;
}

void Tfrm_SQL::aUjExecute()
{
    // fileName_ is kept, so saving the new text still proposes the last file.
    SynEdit1->clear();
    // A new text is written with CR LF; the remembered name stays for saving.
    lineBreak_ = QStringLiteral("\r\n");
}

void Tfrm_SQL::aMegnyitExecute()
{
    QFileDialog dialog(this, QStringLiteral("SQL megnyitás"), sqlFolder(),
                       QStringLiteral("SQL állományok (*.sql)"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    // Qt's own dialog speaks Hungarian like the rest of the program.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    // Cancelling, or no file chosen, leaves the editor and remembered name as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    const SqlFileText file = ReadSqlFile(path);
    SynEdit1->setText(file.text);
    // The line break the file was read with, remembered so saving writes the same one.
    lineBreak_ = file.lineBreak;
    fileName_ = QFileInfo(path).absoluteFilePath();
}

void Tfrm_SQL::aMentExecute()
{
    // Proposes the last file opened or saved, else the SQL folder.
    const QString path = AskSaveFileName(
        {QStringLiteral("SQL mentése"), fileName_.isEmpty() ? sqlFolder() : fileName_,
         QStringLiteral("SQL file-ok (*.sql)"), QStringLiteral("sql")},
        this);
    if (path.isEmpty())
        return;
    WriteSqlFile(path, {SynEdit1->text(), lineBreak_});
    fileName_ = QFileInfo(path).absoluteFilePath();
}

void Tfrm_SQL::aExportExecute()
{
    // Exported with an empty proposed file name.
    if (Qry->isActive())
        ExportDelimited(*Qry, QString(), settings_, this);
}

void Tfrm_SQL::aFuttatExecute()
{
    // F5 or the popup can arrive during a run through the events a run takes; they are ignored.
    if (running_)
        return;
    // The previous result goes first, so a failed or stopped run does not leave it on show.
    Qry->close();
    Qry->setSql(QString());
    // The editor's own "has a selection" flag follows the screen and may
    // still be set just after typing replaced the selection: ask for the text.
    const QString selected = SynEdit1->selectedText();
    const QString text = selected.isEmpty() ? SynEdit1->text() : selected;
    // IsSelectText picks between opening a result and running a series of commands.
    if (IsSelectText(text))
        runQuery(text);
    else
        runCommands(text.trimmed());
}

void Tfrm_SQL::runQuery(const QString& text)
{
    // The store would open the first statement and quietly drop the others.
    if (SplitSqlStatements(db_.store(), text).size() > 1) {
        ShowError(SqlError +
                      QStringLiteral("Lekérdezésként egyszerre csak egy utasítás futtatható."),
                  this);
        return;
    }
    // The engine's complaint about the text itself, in the window's words.
    const QString wrong = SqlPrepareFailure(db_, text);
    if (!wrong.isEmpty()) {
        ShowError(SqlError + wrong, this);
        return;
    }
    Qry->setSql(text);
    QString failure;
    beginRun();
    try {
        Qry->open();
    } catch (const DbError& e) {
        failure = e.message();
    }
    // Copied before endRun and finishHeldClose, which may close the window.
    const bool stopped = stopRequested_;
    endRun();
    // When a close waited for this run, the window closes here and no result is shown.
    if (finishHeldClose())
        return;
    // A stop that still left an open result falls through and shows the rows like a normal run.
    if (stopped && !Qry->isActive()) {
        ShowInfo(QStringLiteral("A lekérdezés leállítva, nincs eredménye."), this);
        return;
    }
    if (!failure.isEmpty()) {
        ShowError(SqlError + failure, this);
        return;
    }
    PageControl1->setCurrentWidget(TabSheet2);
    // As wide as the title and the values need, so that a short number does
    // not take a long text's room and a long text does not push the rest away.
    DBGrid1->horizontalHeader()->setResizeContentsPrecision(200);
    for (int c = 0; c < model_->columnCount(); ++c) {
        DBGrid1->resizeColumnToContents(c);
        if (DBGrid1->columnWidth(c) > ResultColumnMaxWidth)
            DBGrid1->setColumnWidth(c, ResultColumnMaxWidth);
    }
}

void Tfrm_SQL::runCommands(const QString& text)
{
    const QList<QString> statements = SplitSqlStatements(db_.store(), text);
    // With no statements the range is 0..1, not 0..0, which QProgressBar would show as a busy
    // indicator.
    ProgressBar1->setRange(0, std::max(1, int(statements.size())));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    beginRun();
    SqlSeriesOptions options;
    // The window takes input between the commands too.
    options.afterEach = [this](int executed) {
        ProgressBar1->setValue(executed);
        if (sinceEvents_.elapsed() >= EventsEveryMs) {
            QApplication::processEvents();
            sinceEvents_.restart();
        }
    };
    // Called for a statement RunSqlSeries reports as risky; the yes or no goes back to it as the
    // answer.
    options.confirm = [this](const SqlStatementRisk& risk) {
        return AskYesNo(
            QStringLiteral("A(z) %1. utasítás %2:\r\n%3\r\n\r\nFuttatás előtt a program másolatot "
                           "készít a katalógusról az adatbázis mappa Archiv mappájába.\r\n"
                           "Futtassam az utasítást?")
                .arg(QString::number(risk.number), risk.what, SqlStatementOpening(risk.statement)),
            QStringLiteral("Megerősítés"), this);
    };
    options.stopRequested = [this] { return stopRequested_; };
    // Lets the bar and the "Leállítás" button appear before the first statement holds the event
    // loop.
    QApplication::processEvents();
    const SqlSeriesResult result = RunSqlSeries(db_, statements, options);
    endRun();
    if (finishHeldClose())
        return;
    // Notes from the series are appended to whichever message follows.
    const QString notes = result.notes.join(QStringLiteral("\r\n"));
    const QString withNotes = notes.isEmpty() ? QString() : QStringLiteral("\r\n") + notes;
    if (!result.error.isEmpty()) {
        ShowError(SqlError + result.error + withNotes, this);
        return;
    }
    if (result.stopped) {
        // With 5 statements and 3 executed, the message says 3 remain in effect and 2 did not run.
        const int left = int(statements.size()) - result.executed;
        QString text = QStringLiteral("Az SQL futtatás leállítva.");
        if (result.transactionRolledBack)
            text += QStringLiteral("\r\nAz adatbázis visszagörgette a nyitott tranzakciót: ami "
                                   "benne íródott, nem maradt meg.");
        else if (result.executed > 0)
            text += QStringLiteral("\r\nA lefutott %1 utasítás végrehajtva marad%2.")
                        .arg(result.executed)
                        .arg(db_.isOpen() && db_.inTransaction()
                                 ? QStringLiteral(", de a tranzakciójuk még nincs lezárva")
                                 : QString());
        if (left > 0)
            text += QStringLiteral("\r\nA többi %1 utasítás nem futott le.").arg(left);
        ShowInfo(text + withNotes, this);
        return;
    }
    QString done = QStringLiteral("SQL futtatás kész.");
    if (result.rowsWritten)
        done += QStringLiteral("\r\nMódosított sorok száma: %1.").arg(result.changedRows);
    ShowInfo(done + withNotes, this);
    ProgressBar1->hide();
}

void Tfrm_SQL::beginRun()
{
    // store_ is non-null exactly between beginRun and endRun; Button1Click interrupts only through
    // it.
    store_ = &db_.store();
    running_ = true;
    // A close held back just before (the program's termination) lets nothing start.
    stopRequested_ = !held_.isEmpty();
    closeAfterRun_ = false;
    // Every action is dark for the run, aBezar too; endRun turns aExport back on only through
    // updateActions.
    for (QAction* a : {aUj, aMegnyit, aMent, aExport, aFuttat, aBezar})
        a->setEnabled(false);
    Button1->setEnabled(true);
    Button1->show();
    sinceEvents_.start();
    // progressTick is called by the store as the statement runs; endRun removes it with a zero
    // interval and no handler.
    store_->setProgressHandler(ProgressInstructions, [this] { return progressTick(); });
}

void Tfrm_SQL::endRun()
{
    if (store_)
        store_->setProgressHandler(0, nullptr);
    store_ = nullptr;
    running_ = false;
    Button1->hide();
    for (QAction* a : {aUj, aMegnyit, aMent, aFuttat, aBezar})
        a->setEnabled(true);
    updateActions();
}

bool Tfrm_SQL::progressTick()
{
    // No events are taken once a stop is requested; the answer then stays false.
    if (!stopRequested_ && sinceEvents_.elapsed() >= EventsEveryMs) {
        // The statement stands still meanwhile: nothing may use the store.
        Database::PausedScope paused(db_);
        QApplication::processEvents();
        sinceEvents_.restart();
    }
    return !stopRequested_;
}

void Tfrm_SQL::Button1Click()
{
    // A second click, or a click with nothing running, does nothing.
    if (!running_ || stopRequested_)
        return;
    stopRequested_ = true;
    Button1->setEnabled(false);
    if (store_)
        store_->interrupt();
}

// Installed on the whole application: only Close events to widgets reach the check below, and only
// while this window is visible.
bool Tfrm_SQL::eventFilter(QObject* watched, QEvent* event)
{
    // Once this window has closed, the held closes go their way.
    if (event->type() != QEvent::Close || !watched->isWidgetType() || !isVisible())
        return QDialog::eventFilter(watched, event);
    // A window under this one closing (the program's termination closes the
    // main window) would close the store under the window's statements: it
    // waits until they have stopped and this window has closed.
    bool under = false;
    // under becomes true when the closing widget is one of this window's ancestors.
    for (QWidget* p = parentWidget(); p && !under; p = p->parentWidget())
        under = p == watched;
    if (!under)
        return QDialog::eventFilter(watched, event);
    auto* w = static_cast<QWidget*>(watched);
    // held_ keeps each held window once, through QPointer so a destroyed one is skipped later.
    if (!held_.contains(w))
        held_ << w;
    event->ignore();
    // A running statement is stopped and finishHeldClose runs when the run returns; otherwise it
    // runs on the next loop turn, after this filter has returned.
    if (running_)
        Button1Click();
    else
        QTimer::singleShot(0, this, [this] { finishHeldClose(); });
    return true;
}

// After a run that a close waited for: the store is free again, so the
// window closes, and the windows whose close was held back close after it.
bool Tfrm_SQL::finishHeldClose()
{
    // Returns false while a run goes on or when no close waited; callers then go on to show their
    // results.
    if (running_ || (held_.isEmpty() && !closeAfterRun_))
        return false;
    if (!held_.isEmpty()) {
        // Nobody is there to answer whether to keep an open transaction.
        if (db_.isOpen() && db_.inTransaction())
            RunSqlSeries(db_, {QStringLiteral("ROLLBACK")});
        // Each held window is closed on a later loop turn, when this window is hidden and the
        // filter lets its close through.
        for (const QPointer<QWidget>& w : std::as_const(held_))
            if (w)
                QTimer::singleShot(0, w, [w] { w->close(); });
        held_.clear();
    }
    closeAfterRun_ = false;
    // running_ is false here, so done() goes ahead.
    done(QDialog::Rejected);
    return true;
}

void Tfrm_SQL::closeEvent(QCloseEvent* event)
{
    // The running statement is stopped; the window closes once it has.
    if (running_) {
        // finishHeldClose closes the window once runQuery or runCommands sees the run end.
        closeAfterRun_ = true;
        Button1Click();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Tfrm_SQL::done(int result)
{
    // Esc does not stop a statement by accident; "Leállítás" or closing does.
    if (running_)
        return;
    // Esc, accept and finishHeldClose all come through here.
    Qry->close();
    if (db_.isOpen() && db_.inTransaction()) {
        const bool commit =
            AskYesNo(QStringLiteral("A futtatott utasítások tranzakciója még nincs lezárva.\r\n"
                                    "Véglegesítsem a módosításokat?"),
                     QStringLiteral("Megerősítés"), this);
        const QString end = commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
        // When COMMIT or ROLLBACK fails, the error is shown, any transaction still open is rolled
        // back, and the window closes all the same.
        SqlSeriesResult r = RunSqlSeries(db_, {end});
        if (!r.error.isEmpty()) {
            ShowError(SqlError + r.error, this);
            if (db_.inTransaction())
                RunSqlSeries(db_, {QStringLiteral("ROLLBACK")});
        }
    }
    QDialog::done(result);
}

void ShowSqlWindow(Database& db, const Settings& settings, QWidget* parent)
{
    // Modal: the window lives on the stack until exec returns.
    Tfrm_SQL window(db, settings, parent);
    window.exec();
}
