/*
 * A settings dialog with a full-screen-start check box, two folder paths that each have a folder
 * picker button, and OK/Cancel. EditSettings() fills the widgets from Settings, runs the dialog
 * modally and writes the values back only when it is accepted. The dialog has a fixed size that is
 * recomputed from the font on show and on every font change while it is visible.
 */
#include "catalogue/extras/frm_beallit.h"

#include "catalogue/ui/formhelpers.h"
#include "catalogue/ui/settings.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* folderButton(QWidget* parent, const char* name, const QString& what)
{
    // The button shows only an icon, so the text serves as both its accessible name and its
    // tooltip.
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    b->setAccessibleName(what);
    b->setToolTip(what);
    return b;
}

} // namespace

Tfrm_Beallit::Tfrm_Beallit(const Settings& settings, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Beallit"));
    setWindowTitle(QStringLiteral("Beállítások"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    CheckBox1 = new QCheckBox(QStringLiteral("Megnyitáskor teljes képernyő"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Label1 = new QLabel(QStringLiteral("Adatbázis elérési útvonala"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);
    BitBtn1 = folderButton(this, "BitBtn1", QStringLiteral("Adatbázis mappa kiválasztása"));
    Label2 = new QLabel(QStringLiteral("Html exportok útvonala"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Label2->setBuddy(Edit2);
    BitBtn2 = folderButton(this, "BitBtn2", QStringLiteral("Html export mappa kiválasztása"));
    ColourOnFocus(Edit1);
    ColourOnFocus(Edit2);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Default button, so Enter in an edit field accepts the dialog.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Mégsem"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(64, 64);
    Image1->setAlignment(Qt::AlignCenter);
    // Scaled to fit 64 by 64 without distortion; a non-square picture leaves a margin on one side.
    Image1->setPixmap(QPixmap(QStringLiteral(":/icons/cassette"))
                          .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image1->setAccessibleName(QStringLiteral("Program kép"));

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(4);
    // Row 0 holds the check box across both columns and row 1 is an empty 8-pixel gap; each path
    // then takes a label row spanning both columns and a row with the edit in column 0 and its
    // button in column 1.
    fields->addWidget(CheckBox1, 0, 0, 1, 2);
    fields->setRowMinimumHeight(1, 8);
    fields->addWidget(Label1, 2, 0, 1, 2);
    fields->addWidget(Edit1, 3, 0);
    fields->addWidget(BitBtn1, 3, 1);
    fields->addWidget(Label2, 4, 0, 1, 2);
    fields->addWidget(Edit2, 5, 0);
    fields->addWidget(BitBtn2, 5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Image1, 0, Qt::AlignBottom);
    buttons->addStretch(1);
    buttons->addWidget(Button1, 0, Qt::AlignBottom);
    buttons->addWidget(Button2, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Focus goes from the check box through the edits to OK and Cancel, and the folder buttons
    // come last.
    setTabOrder(CheckBox1, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QToolButton::clicked, this, [this] { pickFolder(Edit1); });
    connect(BitBtn2, &QToolButton::clicked, this, [this] { pickFolder(Edit2); });
    SetupDialog(this, settings, QStringLiteral("frm_Beallit"), false, false);
}

void Tfrm_Beallit::showEvent(QShowEvent* event)
{
    // The font size is applied just before this.
    fitToFont();
    QDialog::showEvent(event);
}

void Tfrm_Beallit::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A font size changed while the dialog is open must not cut its texts.
    if (event->type() == QEvent::FontChange && isVisible())
        fitToFont();
}

void Tfrm_Beallit::fitToFont()
{
    // A fixed dialog of 538 x 236 that grows only where the font size needs it.
    setFixedSize(sizeHint().expandedTo(QSize(538, 236)));
}

void Tfrm_Beallit::pickFolder(QLineEdit* edit)
{
    // The edit's text is passed as the starting folder.
    QFileDialog dialog(this, QString(), edit->text());
    dialog.setObjectName(QStringLiteral("Fd1"));
    // Qt's own dialog speaks Hungarian like the rest of the program.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Only a text that names an existing folder is set again as the directory.
    if (QFileInfo(edit->text()).isDir())
        dialog.setDirectory(edit->text());
    // A cancelled dialog or an empty selection leaves the edit unchanged.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edit->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

bool EditSettings(Settings& settings, QWidget* parent)
{
    Tfrm_Beallit dialog(settings, parent);
    dialog.Edit1->setText(settings.dataDir());
    dialog.Edit2->setText(settings.htmlDir());
    dialog.CheckBox1->setChecked(settings.fullScreenStart());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Starting from the current record keeps its other fields as they were; only these three are
    // replaced.
    TBeallRecord values = settings.values();
    values.DataDir = dialog.Edit1->text();
    values.HtmlDir = dialog.Edit2->text();
    values.FullScreenStart = dialog.CheckBox1->isChecked();
    settings.setValues(values);
    return true;
}
