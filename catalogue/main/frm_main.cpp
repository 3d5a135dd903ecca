#include "catalogue/main/frm_main.h"

#include "catalogue/data/datasetmodel.h"
#include "catalogue/data/loans.h"
#include "catalogue/data/schema.h"
#include "catalogue/main/frm_logo.h"
#include "catalogue/main/listpanel.h"
#include "catalogue/ui/menupainter.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"
#include "common/clock.h"
#include "common/messages.h"
#include "common/paths.h"
#include "common/values.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <memory>

Tfrm_Main::Tfrm_Main(Settings& settings, QWidget* parent) : QMainWindow(parent), settings_(settings)
{
    setObjectName(QStringLiteral("frm_Main"));
    setWindowTitle(AppTitle);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    TblVK = new Table(Db1, QStringLiteral("vk.DB"), this);
    TblFelvetel = new Table(Db1, QStringLiteral("felvetel.DB"), this);

    createActions();
    createMenus();
    createSplitter();
    pVK = createCassettePanel();
    pFelvetel = createRecordingPanel();
    setCentralWidget(Splitter1);

    for (int width : {100, 225, 50}) {
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFixedWidth(width);
        panels_.append(panel);
        statusBar()->addWidget(panel);
    }
    connectLists();
    connectOperations();
    connectReports();
    connectExtras();
    connectPrograms();
    connectBeyond();
    // Before the first showing the size is applied by FormShow.
    connect(&settings_, &Settings::fontSizeChanged, this, [this] {
        if (shown_)
            applyFontSize();
    });
}

Tfrm_Main::~Tfrm_Main()
{
    // The window's own handlers and the grids' models listen to the tables,
    // which still close with the connection after this: let both go first.
    disconnect(TblVK, nullptr, this, nullptr);
    disconnect(TblFelvetel, nullptr, this, nullptr);
    delete Splitter1;
}

QLabel* Tfrm_Main::statusPanel(int index) const
{
    return panels_.value(index);
}

void Tfrm_Main::buildMissingIndexes()
{
    std::unique_ptr<QProgressDialog> progress;
    schema::createMissingIndexes(Db1.store(), [&](const QString& table, int done, int total) {
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(QString(), QString(), 0, total);
            progress->setObjectName(QStringLiteral("IndexProgress"));
            progress->setWindowTitle(QStringLiteral("Zelmo"));
            progress->setMinimumDuration(0);
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumWidth(360);
        }
        progress->setLabelText(QStringLiteral("Index készítés: %1").arg(table));
        progress->setValue(done);
        QCoreApplication::processEvents();
    });
}

bool Tfrm_Main::FormCreate()
{
    LoadSettings();
    try {
        Db1.open(settings_.dataDir(), Database::LockMode::Catalogue);
        // A store of an older structure would fail at the first list that
        // shows a field it lacks; the user is sent to the version upgrade.
        Db1.checkStructure();
        // The browser's orders walk indexes that a store of an earlier
        // version lacks; without them an order by genre would read every
        // recording once per genre. Built once, at the first start.
        buildMissingIndexes();
        // The loans' history beside the seven tables, for a store of any age.
        catalogue::CreateLoanTable(Db1);
    } catch (const DbError& e) {
        Db1.close();
        ShowError(QStringLiteral("Adatbázis megnyitása sikertelen") + QStringLiteral("\r\n") +
                      e.message(),
                  this);
        closed_ = true;
        return false;
    }
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(255, 218, 181));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
    setWindowTitle(QStringLiteral("Zelmo"));

    TblVK->setOrderBy(QStringLiteral("azonosito"));
    TblFelvetel->setOrderBy(QStringLiteral("felvetel"));
    // A table that cannot be opened is reported; the window still opens.
    RunGuarded(this, [this] { TblVK->open(); });
    RunGuarded(this, [this] { TblFelvetel->open(); });
    showCassetteDetails();
    showRecordingDetails();
    return true;
}

void Tfrm_Main::LoadSettings()
{
    WindowBounds b;
    TBeallRecord values;
    ReadSettings(IniFileName(), AppDataDir, values, b);
    CheckDataDir(values, AppDataDir);
    settings_.setValues(values);
    PlaceWindowFrame(this, QPoint(b.left, b.top));
    resize(b.width, b.height);
}

void Tfrm_Main::SaveSettings()
{
    WriteSettings(IniFileName(), settings_.values(), {x(), y(), width(), height()});
}

void Tfrm_Main::TblVKAfterScroll()
{
    RunGuarded(this, [this] {
        TblFelvetel->setFilter(
            {QStringLiteral("vk"), NullToInt(TblVK->value(QStringLiteral("vk")), 0)});
    });
    ShowRecordCount();
}

void Tfrm_Main::ShowRecordCount()
{
    panels_.at(0)->setText(QString::asprintf("%d / %d", TblVK->recordCount(), TblVK->recNo()));
}

void Tfrm_Main::GoToRecording(const QVariant& cassette, const QVariant& track)
{
    if (!cassette.isNull())
        TblVK->locate(QStringLiteral("vk"), cassette);
    if (!track.isNull())
        TblFelvetel->locate(QStringLiteral("felvetel"), track);
}

void Tfrm_Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfrm_Main::FormShow()
{
    applyFontSize();
    HookOwnerDrawMenus(this);
    if (settings_.fullScreenStart()) {
        fillWorkArea();
        // The window manager adds the frame only after the window is mapped.
        QTimer::singleShot(200, this, &Tfrm_Main::fillWorkArea);
    }
    auto* logo = new Tfrm_Logo;
    logo->show();
    // After the window has been drawn, so the notice has its owner on screen.
    QTimer::singleShot(0, this, [this] { RunGuarded(this, [this] { ShowOverdueLoans(); }); });
}

void Tfrm_Main::ShowOverdueLoans()
{
    if (!Db1.isOpen())
        return;
    const QList<catalogue::Loan> overdue = catalogue::OverdueLoans(Db1, Today());
    if (overdue.isEmpty())
        return;
    // A box taller than the screen would hide its own button.
    constexpr int shown = 20;
    QStringList lines;
    for (const catalogue::Loan& loan : overdue.first(std::min<qsizetype>(overdue.size(), shown)))
        lines << QStringLiteral("%1 – %2, határidő: %3")
                     .arg(loan.cassette, 5, 10, QLatin1Char('0'))
                     .arg(loan.borrower, loan.due.toString(QStringLiteral("yyyy.MM.dd")));
    if (overdue.size() > shown)
        lines << QStringLiteral("... és még %1 (Kölcsönzések)").arg(overdue.size() - shown);
    ShowInfo(QStringLiteral("Lejárt kölcsönzések:\r\n") + lines.join(QStringLiteral("\r\n")), this);
}

void Tfrm_Main::fillWorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // From the screen's corner to the work area's far edges, frame included.
    const QRect work = screen->availableGeometry();
    const QRect outer(0, 0, work.x() + work.width(), work.y() + work.height());
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QMargins decoration(inner.left() - frame.left(), inner.top() - frame.top(),
                              frame.right() - inner.right(), frame.bottom() - inner.bottom());
    PlaceWindowFrame(this, outer.topLeft());
    resize(outer.size().shrunkBy(decoration));
}

void Tfrm_Main::closeEvent(QCloseEvent* event)
{
    FormClose();
    QMainWindow::closeEvent(event);
}

void Tfrm_Main::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    TblVK->close();
    TblFelvetel->close();
    Db1.close();
    // The window closes even when the settings cannot be written; the user is told.
    RunGuarded(this, [this] { SaveSettings(); });
}

bool Tfrm_Main::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        ShowHintInStatusBar(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void Tfrm_Main::ShowHintInStatusBar(const QString& hint)
{
    panels_.at(1)->setText(hint.isEmpty() ? QString() : QStringLiteral("  ") + hint);
}
