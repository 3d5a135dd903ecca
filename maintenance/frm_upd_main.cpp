/*
 * The maintenance tool's main window. It builds a fixed-size form with the data folder path, four
 * action buttons, read-only instructions, a status label and a progress bar, and FormCreate then
 * fills in the starting path and the title. Each action takes the path text and hands a callable
 * to runOperation. runOperation sets busy_, disables the controls and runs the work inside
 * RunGuarded with a MaintenanceFeedback, whose callbacks drive the label, the progress bar and the
 * message boxes, then enables everything again. While busy_ is set, further runs are ignored and
 * the window refuses to close.
 */
#include "maintenance/frm_upd_main.h"

#include "maintenance/frm_ellenorzes.h"
#include "maintenance/repair.h"
#include "maintenance/upgrade.h"

#include "common/application.h"
#include "common/inifile.h"
#include "common/messages.h"
#include "common/paths.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The text shown in Memo1, joined with newlines; each empty string becomes a blank line.
const QStringList InstructionLines = {
    QStringLiteral("Lépések, ha új verziót kíván telepíteni:"),
    QString(),
    QStringLiteral("1. Ellenőrizze, hogy egyetlen számítógépen se fusson a Zelmo program."),
    QStringLiteral("2. Nyomja meg a verzióváltás gombot a frissítéshez."),
    QStringLiteral(
        "3. Nyomja meg a karbantartás gombot az adatbázis hibajavításához, optimalizálásához."),
    QString(),
    QStringLiteral("Lépések, ha adatbázisa sérült, vagy csak lassabban fut a program:"),
    QString(),
    QStringLiteral("1. Ellenőrizze, hogy egyetlen számítógépen se működjön a Zelmo program."),
    QStringLiteral(
        "2. Nyomja meg a karbantartás gombot az adatbázis hibajavításához, optimalizálásához."),
};

// The program's picture: a cassette with a spanner across it.
QPixmap programIcon()
{
    // A transparent 32×32 pixmap matches Image1's fixed size. The half-pixel coordinates put the
    // 1-pixel outlines on pixel centres.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(60, 60, 70));
    p.drawRoundedRect(QRectF(1.5, 6.5, 29, 19), 2, 2);
    p.setBrush(QColor(235, 235, 225));
    p.drawRect(QRectF(5.5, 9.5, 21, 8));
    p.setBrush(QColor(60, 60, 70));
    p.drawEllipse(QPointF(10.5, 13.5), 2.5, 2.5);
    p.drawEllipse(QPointF(21.5, 13.5), 2.5, 2.5);
    p.setPen(QPen(QColor(200, 120, 20), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 30), QPointF(25, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 120, 20));
    p.drawEllipse(QPointF(25.5, 17.5), 3.5, 3.5);
    return pm;
}

} // namespace

Tfrm_Upd_Main::Tfrm_Upd_Main(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_Upd_Main"));
    QFont font(QStringLiteral("Tahoma"), 9);
    setFont(font);
    setFixedSize(694, 350);
    // The program's icon, which the desktop shows too, where the program set
    // one; the painted picture otherwise.
    const QIcon appIcon = QApplication::windowIcon();
    // The painted picture is used only when the application has no window icon of its own.
    if (appIcon.isNull())
        setWindowIcon(QIcon(programIcon()));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(32, 32);
    // The same choice feeds the picture in the window.
    Image1->setPixmap(appIcon.isNull() ? programIcon() : appIcon.pixmap(32, 32));
    Image1->setAccessibleName(QStringLiteral("Zelmo karbantartó"));

    Label1 = new QLabel(QStringLiteral("Adatbázis elérési útvonala"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Ties the caption to the path field, so the field is named by its label.
    Label1->setBuddy(Edit1);
    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setText(QStringLiteral("..."));
    BitBtn1->setToolTip(QStringLiteral("Adatbázis mappa kiválasztása"));
    BitBtn1->setAccessibleName(QStringLiteral("Adatbázis mappa kiválasztása"));
    BitBtn1->setFocusPolicy(Qt::StrongFocus);

    Button1 = new QPushButton(QStringLiteral("Karbantartás"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button3 = new QPushButton(QStringLiteral("Verzióváltás"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button2 = new QPushButton(QStringLiteral("Bezárás"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button4 = new QPushButton(QStringLiteral("Ellenőrzés"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    for (QPushButton* b : {Button4, Button1, Button3, Button2})
        b->setMinimumWidth(110);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFont(QFont(QStringLiteral("Courier New"), 9));
    Memo1->setFocusPolicy(Qt::ClickFocus); // readable and selectable, but not a Tab stop
    Memo1->setPlainText(InstructionLines.join(QLatin1Char('\n')));
    Memo1->setAccessibleName(QStringLiteral("Tudnivalók"));

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The range starts at 1, not 0; feedback's setPosition treats any value below this minimum as
    // a reset.
    ProgressBar1->setRange(1, 100);
    ProgressBar1->setValue(1);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("Folyamat"));

    auto* pathColumn = new QVBoxLayout;
    pathColumn->setSpacing(3);
    pathColumn->addWidget(Label1);
    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(3);
    pathRow->addWidget(Edit1, 1);
    pathRow->addWidget(BitBtn1);
    pathColumn->addLayout(pathRow);
    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addSpacing(6);
    top->addLayout(pathColumn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // In the order of the instructions: first the upgrade, then the repair.
    buttons->addWidget(Button3);
    buttons->addWidget(Button1);
    buttons->addWidget(Button4);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(Memo1, 1);
    layout->addWidget(Label2);
    layout->addWidget(ProgressBar1);

    // The keyboard goes the way the eye does.
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, Button3);
    setTabOrder(Button3, Button1);
    setTabOrder(Button1, Button4);
    setTabOrder(Button4, Button2);

    connect(Button1, &QPushButton::clicked, this, &Tfrm_Upd_Main::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &Tfrm_Upd_Main::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &Tfrm_Upd_Main::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &Tfrm_Upd_Main::Button4Click);
    connect(BitBtn1, &QToolButton::clicked, this, &Tfrm_Upd_Main::BitBtn1Click);
}

void Tfrm_Upd_Main::FormCreate()
{
    // The catalogue's settings file, chosen at start-up the way the catalogue chooses it.
    // [Adatbazis] Utvonal is the tool's own key: a user may keep the tool on
    // another folder (an old copy to upgrade) without moving the catalogue's.
    // Without it the tool starts where the catalogue works: [Database] Path,
    // or the catalogue's default folder where that names no folder.
    const IniFile ini(IniFileName());
    QString path =
        ini.readString(QStringLiteral("Adatbazis"), QStringLiteral("Utvonal"), QString());
    if (path.isEmpty()) {
        path = ini.readString(QStringLiteral("Database"), QStringLiteral("Path"), QString());
        // Only the catalogue's own key is tested: a blank path, or one that names no existing
        // folder, falls back to AppDataDir + "/Data". The tool's own key is used as written;
        // CheckDataFolder rejects it later if it is not a folder.
        if (path.trimmed().isEmpty() || !QFileInfo(path).isDir())
            path = AppDataDir + QStringLiteral("/Data");
    }
    Edit1->setText(path);
    setWindowTitle(QStringLiteral("Zelmo program adatbázis karbantartás V") +
                   QLatin1String(VersionText));

    // frameGeometry includes the window frame, so the whole window is centred on the screen's
    // available area.
    if (const QScreen* s = screen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void Tfrm_Upd_Main::Button1Click()
{
    const QString path = Edit1->text();
    // The path is captured when the button is clicked and handed to the work by value.
    runOperation([path](const MaintenanceFeedback& fb) { RunTableRepair(path, fb); });
}

void Tfrm_Upd_Main::Button3Click()
{
    const QString path = Edit1->text();
    runOperation([path](const MaintenanceFeedback& fb) { RunVersionUpgrade(path, fb); });
}

void Tfrm_Upd_Main::Button4Click()
{
    const QString path = Edit1->text();
    // The check takes no feedback; its dialog opens modal over this window while the window's
    // controls are disabled.
    runOperation([this, path](const MaintenanceFeedback&) { RunCatalogueCheck(path, this); });
}

void Tfrm_Upd_Main::BitBtn1Click()
{
    QFileDialog dialog(this, QStringLiteral("Adatbázis mappa"), Edit1->text());
    dialog.setObjectName(QStringLiteral("Fd1"));
    // Qt's own dialog speaks Hungarian like the rest of the program.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The dialog starts in the field's folder only when that folder exists.
    if (QFileInfo(Edit1->text()).isDir())
        dialog.setDirectory(Edit1->text());
    // The chosen folder is written back with the platform's separators, e.g. backslashes on
    // Windows.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        Edit1->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

void Tfrm_Upd_Main::Button2Click()
{
    // Goes through closeEvent, which refuses while an operation runs.
    close();
}

// Closing is refused while busy, however the close was asked for: by this button, by the window
// frame or by the quit-signal handler that main installs.
void Tfrm_Upd_Main::closeEvent(QCloseEvent* event)
{
    // Half an upgrade is worse than a window that waits a moment.
    if (busy_)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void Tfrm_Upd_Main::runOperation(const std::function<void(const MaintenanceFeedback&)>& operation)
{
    // The feedback callbacks call processEvents, so events can arrive during a run; this guard
    // keeps a second operation from starting inside the first.
    if (busy_)
        return;
    busy_ = true;
    setControlsEnabled(false);
    RunGuarded(this, [&] { operation(feedback()); });
    setControlsEnabled(true);
    busy_ = false;
}

MaintenanceFeedback Tfrm_Upd_Main::feedback()
{
    MaintenanceFeedback fb;
    fb.status = [this](const QString& text) {
        Label2->setText(text);
        // The work runs on the GUI thread without returning to the event loop, so the label is
        // repainted at once.
        Label2->repaint();
    };
    fb.setMaximum = [this](int value) { ProgressBar1->setMaximum(value); };
    fb.setPosition = [this](int value) {
        // A position below the minimum, e.g. 0, empties the bar instead of clamping it to 1.
        if (value < ProgressBar1->minimum())
            ProgressBar1->reset();
        else
            ProgressBar1->setValue(value);
    };
    fb.step = [this] {
        // Advances by one but never past the maximum, e.g. 100 stays 100, then pumps events so the
        // window keeps drawing.
        ProgressBar1->setValue(
            qBound(ProgressBar1->minimum(), ProgressBar1->value() + 1, ProgressBar1->maximum()));
        QCoreApplication::processEvents();
    };
    fb.error = [this](const QString& text) { ShowError(text, this); };
    fb.info = [this](const QString& text) { ShowInfo(text, this); };
    fb.keepAlive = [] { QCoreApplication::processEvents(); };
    return fb;
}

void Tfrm_Upd_Main::setControlsEnabled(bool enabled)
{
    // The casts give the initializer list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(BitBtn1),
                       static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button3),
                       static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button4)})
        w->setEnabled(enabled);
}
