#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <Qsci/qsciscintilla.h>

class Database;
class DataSetModel;
class QAction;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolBar;
class Query;
class Settings;
class Store;
class TThemeDBGrid;

// The SQL editor: the window's own context menu instead of the editor's.
class TSqlEditor : public QsciScintilla
{
    Q_OBJECT
public:
    using QsciScintilla::QsciScintilla;
    QMenu* popup = nullptr;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// "SQL lekérdezés": SQL typed or loaded from a file and run on the catalogue.
// A text that begins with SELECT is opened as a query whose rows show on the
// "Eredmény" tab and can be exported; any other text is a series of commands
// run one by one with a progress bar. A running statement can be stopped
// ("Leállítás", closing the window, or the program's termination, which
// waits for the statement to stop before it closes the store).
class Tfrm_SQL : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_SQL(Database& db, const Settings& settings, QWidget* parent = nullptr);
    ~Tfrm_SQL() override;

    // The file last opened or saved; empty until then.
    QString fileName() const { return fileName_; }
    QString lineBreak() const { return lineBreak_; }
    bool isRunning() const { return running_; }

    QMenuBar* MainMenu1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr; // "SQL"
    QWidget* TabSheet2 = nullptr; // "Eredmény"
    TSqlEditor* SynEdit1 = nullptr;
    TThemeDBGrid* DBGrid1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr; // "Leállítás", while statements run
    QMenu* PopupMenu1 = nullptr;    // the editor's
    QMenu* PopupMenu2 = nullptr;    // the result grid's
    Query* Qry = nullptr;

    QAction* aUj = nullptr;
    QAction* aMegnyit = nullptr;
    QAction* aMent = nullptr;
    QAction* aExport = nullptr;
    QAction* aFuttat = nullptr;
    QAction* aBezar = nullptr;

    void aUjExecute();
    void aMegnyitExecute();
    void aMentExecute();
    void aExportExecute();
    void aFuttatExecute();
    // Stops the running statement ("Leállítás").
    void Button1Click();

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createLayout();
    void setupEditor();
    void updateActions();
    void runQuery(const QString& text);
    void runCommands(const QString& text);
    void beginRun();
    void endRun();
    bool finishHeldClose();
    // The running statement's regular call: the window takes its events;
    // false stops the statement.
    bool progressTick();
    QString sqlFolder() const;

    Database& db_;
    const Settings& settings_;
    DataSetModel* model_ = nullptr;
    QString fileName_;
    QString lineBreak_ = QStringLiteral("\r\n");
    bool running_ = false;
    bool stopRequested_ = false;
    bool closeAfterRun_ = false;    // the window was closed while running
    QList<QPointer<QWidget>> held_; // windows whose closing waits for the statement
    Store* store_ = nullptr;        // the store's connection while running
    QElapsedTimer sinceEvents_;
};

// Shows the SQL window over `parent` and releases it when it closes. A
// transaction that the user began and left open is rolled back then, so the
// catalogue is never left half-written behind the user's back.
void ShowSqlWindow(Database& db, const Settings& settings, QWidget* parent = nullptr);
