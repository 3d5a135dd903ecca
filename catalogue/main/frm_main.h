#pragma once

#include "catalogue/data/database.h"
#include "catalogue/data/table.h"

#include <QHash>
#include <QMainWindow>
#include <QSet>

class DataSetModel;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QWidget;
class Settings;
class TListPanel;
class TThemeDBGrid;
class TTapeMapStrip;

// The catalogue's main window: it owns the connection and the two main tables
// for the whole run, shows the cassettes and the current cassette's recordings,
// and holds every command of the program.
class Tfrm_Main : public QMainWindow
{
    Q_OBJECT
public:
    // The settings are read into `settings` by FormCreate and written from
    // them when the window closes; they must outlive the window.
    explicit Tfrm_Main(Settings& settings, QWidget* parent = nullptr);
    ~Tfrm_Main() override;

    // Settings file, settings, connection and the first opening of the tables.
    // False when the data folder cannot be opened: the program must end then,
    // and the settings file stays as it was.
    bool FormCreate();

    void LoadSettings();
    void SaveSettings();
    void ShowRecordCount();
    // Moves both lists to a recording; a value not found leaves that list.
    void GoToRecording(const QVariant& cassette, const QVariant& track);
    // Stores the current cassette's free tape: its length less its recordings'.
    void UpdateFreeTape();

    QAction* action(const QString& name) const { return actions_.value(name); }
    QLabel* statusPanel(int index) const;

    Database Db1;
    Table* TblVK = nullptr;
    Table* TblFelvetel = nullptr;

    QSplitter* Splitter1 = nullptr;
    TListPanel* pVK = nullptr;
    TListPanel* pFelvetel = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    TThemeDBGrid* DBGrid1 = nullptr;
    TThemeDBGrid* DBGrid2 = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
    QPlainTextEdit* DBMemo2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    TTapeMapStrip* Szalagterkep = nullptr;

    // The notice of loans past their due date; nothing when there is none.
    void ShowOverdueLoans();
    bool IsOverdueCassette(int cassette) const { return overdue_.contains(cassette); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The indexes an earlier version's store lacks, with a progress window.
    void buildMissingIndexes();
    void FormShow();
    void fillWorkArea();
    void FormClose();
    void ShowHintInStatusBar(const QString& hint);
    void TblVKAfterScroll();

    // Building the window (frm_main_layout.cpp).
    void createActions();
    void createMenus();
    void createSplitter();
    TListPanel* createCassettePanel();
    TListPanel* createRecordingPanel();
    QToolBar* createToolBar(const QList<const char*>& entries, QSize buttonSize, bool captions);

    // The commands that change the catalogue (frm_main_operations.cpp).
    void connectOperations();
    // The maker's program catalogue (frm_main_programs.cpp).
    void connectPrograms();
    void aUjExecute();
    void aSzerkesztExecute();
    void aTorolExecute();
    void aUjFelvExecute();
    void aFelvSzerkesztExecute();
    void aFelvTorolExecute();
    void aKolcsonadExecute();
    void aVisszakapExecute();
    void aTipusExecute();
    void aMufajExecute();
    void aMinosegExecute();
    void aKeszitoExecute();
    void aBongeszoExecute();
    void aExcelbeExecute();
    void aExcelbe2Execute();

    // The print commands (frm_main_reports.cpp).
    void connectReports();
    int currentCassetteNumber() const;
    void printCassettes(bool print);
    void printRecordings(bool print);
    // The auxiliary commands (frm_main_extras.cpp).
    void connectExtras();
    void aSQLExecute();

    // The lists (frm_main_lists.cpp).
    void connectLists();
    void showCassetteDetails();
    void showRecordingDetails();
    void paintCassetteCell(QPainter* p, const QStyleOptionViewItem& option,
                           const QModelIndex& index);
    void paintRecordingCell(QPainter* p, const QStyleOptionViewItem& option,
                            const QModelIndex& index);
    void applyFontSize();
    void aBetuNovelExecute();
    void aBetuCsokkentExecute();

    // The tape map, "Hová fér?", loans, statistics, XLSX (frm_main_beyond.cpp).
    void connectBeyond();
    void showTapeMap();
    void showLentCount();
    void aExcelbeXlsxExecute();
    void aExcelbe2XlsxExecute();
    void aHovaFerExecute();
    void aKolcsonzesekExecute();
    void aStatisztikaExecute();
    QLabel* lblKolcsonben_ = nullptr;
    QSet<int> overdue_; // cassettes whose loan is past its due date

    Settings& settings_;
    QHash<QString, QAction*> actions_;
    QList<QLabel*> panels_;
    QLabel* lblDatKolcs_ = nullptr;
    QLabel* lblKinek_ = nullptr;
    QLabel* lblCim_ = nullptr;
    QLabel* lblSzereplok_ = nullptr;
    QLabel* lblMinoseg_ = nullptr;
    QLabel* lblRendezte_ = nullptr;
    QLabel* lblMufaj_ = nullptr;
    QLabel* lblTrack_ = nullptr;
    bool shown_ = false;
    bool closed_ = false;
};
