#pragma once

#include "catalogue/extras/catalogdownload.h"

#include <QDialog>

class Database;
class DataSetModel;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolBar;
class Settings;
class Table;
class TThemeDBGrid;

// "További programok": the maker's other programs with their descriptions,
// pictures and links; "Lista frissítés" fetches the list anew from the web site.
class Tfrm_Programok : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Programok(Database& db, const Settings& settings, QWidget* parent = nullptr);
    ~Tfrm_Programok() override;

    // Opens the list ordered by name.
    void FormCreate();
    // Whether the picture area shows the built-in placeholder.
    bool showsPlaceholder() const { return placeholder_; }
    // The progress bar's maximum before the server tells the archive's size.
    static constexpr int ExpectedArchiveBytes = 227009;
    // The refresh's time limits (catalogdownload.h); a test shortens them.
    int DownloadDeadlineMs = CatalogueDownload::DefaultDeadlineMs;
    qint64 DownloadMinimumRate = CatalogueDownload::DefaultMinimumRate;
    int DownloadRateWindowMs = CatalogueDownload::DefaultRateWindowMs;

    Table* TblProgramok = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    TThemeDBGrid* DBGrid1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnStop = nullptr; // "Leállítás", shown while the list is downloaded
    QLabel* lblLink = nullptr;
    QLabel* lblLetoltLink = nullptr;
    QLabel* Image1 = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* aMegnezem = nullptr;
    QAction* aLetolt = nullptr;
    QAction* aFrissit = nullptr;
    QAction* aBezar = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void createActions();
    void createLayout();
    void aMegnezemExecute();
    void aLetoltExecute();
    void aFrissitExecute();
    void DBGrid1TitleClick(int column);
    void TblProgramokAfterScroll();
    void resizeColumns();
    void typeIntoSearch(const QString& typed);
    QString currentText(const char* field) const;

    Database& db_;
    DataSetModel* model_ = nullptr;
    int sortColumn_ = 0;
    bool placeholder_ = true;
    bool busy_ = false;
    bool closeRequested_ = false;
    CatalogueDownload* download_ = nullptr;
};

// Shows the maker's program list over `parent`, modally.
void ShowProgramCatalogue(Database& db, const Settings& settings, QWidget* parent);

// The picture shown for a program without one: drawn here, 250 × 167.
QPixmap ProgramPlaceholderPicture();
