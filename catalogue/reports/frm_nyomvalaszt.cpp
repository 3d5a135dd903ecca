/*
 * Builds and runs a modal dialog that asks how a report should go out: preview, print, CSV export
 * or XLSX export. Four radio buttons share one button group whose ids are their places, and every
 * toggle to checked goes through RadioGroup1Click. That keeps the printer box enabled only for
 * printing and shows one of three stacked pictures. SelectPrintMode fills the printer box, runs
 * the dialog, and on OK returns the checked id along with the printer box's text.
 */
#include "catalogue/reports/frm_nyomvalaszt.h"

#include "catalogue/reports/reportoutput.h"
#include "catalogue/ui/formhelpers.h"
#include "catalogue/ui/printers.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

Tfrm_NyomValaszt::Tfrm_NyomValaszt(const Settings& settings, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_NyomValaszt"));
    setWindowTitle(QStringLiteral("Nyomtatás típusa"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    RadioGroup1 = new QGroupBox(QStringLiteral("Nyomtatás típusa"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    choices = new QButtonGroup(this);
    auto* items = new QVBoxLayout(RadioGroup1);
    const QStringList captions = {QStringLiteral("Nyomtatási kép"), QStringLiteral("Nyomtatás"),
                                  QStringLiteral("Excelbe (CSV)"),
                                  QStringLiteral("Excelbe (XLSX)...")};
    // The id given to each button is its index in `captions`, so checkedId() gives the PrintMode
    // number directly, with -1 when nothing is checked.
    for (int i = 0; i < int(captions.size()); ++i) {
        auto* radio = new QRadioButton(captions.at(i), RadioGroup1);
        radio->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        choices->addButton(radio, i);
        items->addWidget(radio);
    }
    // Both exports go to Excel and show its picture.
    const char* icons[] = {":/icons/aNyomtatKep", ":/icons/aNyomtat", ":/icons/aExcelbe"};
    auto* pictures = new QGridLayout;
    // There are three pictures for four choices. All three share grid cell (0,0), so they sit on
    // top of each other and RadioGroup1Click leaves at most one of them visible.
    for (int i = 0; i < 3; ++i) {
        Image[i] = new QLabel(this);
        Image[i]->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        Image[i]->setPixmap(QIcon(QString::fromLatin1(icons[i])).pixmap(32, 32));
        Image[i]->setFixedSize(36, 36);
        Image[i]->setAlignment(Qt::AlignCenter);
        Image[i]->setAccessibleName(captions.at(i));
        pictures->addWidget(Image[i], 0, 0);
    }

    Label1 = new QLabel(QStringLiteral("Nyomtató"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The box is editable so that a printer name can be typed, but NoInsert keeps a typed name
    // from being added to the list. currentText() then returns the typed text.
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumWidth(220);
    Label1->setBuddy(ComboBox1);
    ColourOnFocus(ComboBox1);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Mégsem"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(RadioGroup1, 1);
    top->addLayout(pictures);
    auto* printer = new QHBoxLayout;
    printer->addWidget(Label1);
    printer->addWidget(ComboBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(printer);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A click, the keyboard and a screen reader's action all end in a toggle:
    // the printer box follows whichever chose.
    connect(choices, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RadioGroup1Click();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Checks the preview button before the dialog first appears, so itemIndex() is never -1 for a
    // dialog that was shown.
    setItemIndex(0);
    SetupDialog(this, settings, QStringLiteral("frm_NyomValaszt"), false, false);
}

int Tfrm_NyomValaszt::itemIndex() const
{
    return choices->checkedId();
}

void Tfrm_NyomValaszt::setItemIndex(int index)
{
    // `index` must be the id of an existing button (0 to 3); for any other value button() gives no
    // button to check.
    choices->button(index)->setChecked(true);
    // Refreshes the printer box and pictures at once, including when the button was already
    // checked and so no toggle fires.
    RadioGroup1Click();
}

void Tfrm_NyomValaszt::RadioGroup1Click()
{
    const bool printing = itemIndex() == 1;
    Label1->setEnabled(printing);
    ComboBox1->setEnabled(printing);
    for (QLabel* image : Image)
        image->setVisible(false);
    // The XLSX choice (3) shares the Excel picture, so 3 maps to Image[2] while 0 to 2 map to
    // themselves. When nothing is checked (-1), every picture stays hidden.
    if (itemIndex() >= 0)
        Image[std::min(itemIndex(), 2)]->setVisible(true);
}

int SelectPrintMode(QString& printerName, const Settings& settings, QWidget* parent)
{
    Tfrm_NyomValaszt dialog(settings, parent);
    const QStringList printers = InstalledPrinterNames();
    dialog.ComboBox1->addItems(printers);
    // The PDF entry comes last and is always there, so the list has at least one entry.
    dialog.ComboBox1->addItem(report::PdfPrinterName);
    QString name = printerName;
    // Picks the starting printer. With no printers installed it is PDF, whatever was passed in.
    // With an empty name it is the first installed printer. Otherwise the caller's name is kept,
    // even one that is not in the list.
    if (printers.isEmpty())
        name = report::PdfPrinterName; // the only place a report can go
    else if (name.isEmpty())
        name = printers.constFirst();
    dialog.ComboBox1->setEditText(name);
    // On cancel, `printerName` is left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    printerName = dialog.ComboBox1->currentText();
    return dialog.itemIndex();
}
