/*
 * Builds the modal about box and runs it. A raised panel holds the program icon on an orange
 * sunken frame, a green band with the program's name and version, a cream title band and a contact
 * block read from the settings file. One OK button accepts the dialog. Every band comes from the
 * same local helper, so all of them share one bold font style and paint their own background
 * instead of the panel's. ShowAbout builds the dialog on the stack and runs it, and showEvent
 * fixes its size on each show.
 */
#include "catalogue/extras/frm_nevjegy.h"

#include "catalogue/extras/helpactions.h"
#include "catalogue/ui/formhelpers.h"
#include "common/application.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor LightOrange(255, 208, 174);
const QColor MintGreen(192, 220, 192);
const QColor Cream(255, 251, 240);

// Makes a bold Arial label in the given point size with black text on `background`. Without
// setAutoFillBackground the Window colour set in the palette would not be painted. The 6-pixel
// margin keeps the text off the band's edges.
QLabel* band(QWidget* parent, const char* name, const QString& text, const QColor& background,
             int points)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f(QStringLiteral("Arial"), points);
    f.setBold(true);
    l->setFont(f);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    l->setMargin(6);
    return l;
}

} // namespace

Tfrm_Nevjegy::Tfrm_Nevjegy(const Settings& settings, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Nevjegy"));
    setWindowTitle(QStringLiteral("Névjegy"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    auto* iconPanel = new QFrame(panel);
    iconPanel->setObjectName(QStringLiteral("Panel2"));
    iconPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without auto-fill the orange Window colour would not be painted behind the icon.
    iconPanel->setAutoFillBackground(true);
    QPalette ip = iconPanel->palette();
    ip.setColor(QPalette::Window, LightOrange);
    iconPanel->setPalette(ip);
    ProgramIcon = new QLabel(iconPanel);
    ProgramIcon->setObjectName(QStringLiteral("Image1"));
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/icons/cassette")));
    ProgramIcon->setAccessibleName(QStringLiteral("Program ikon"));
    auto* iconLayout = new QVBoxLayout(iconPanel);
    iconLayout->setContentsMargins(8, 8, 8, 8);
    iconLayout->addWidget(ProgramIcon);

    // The "\n" in the format string puts name and version on two lines; the 20-point band takes
    // all the width beside the icon.
    ProductName = band(
        panel, "ProductName",
        QStringLiteral("%1\n%2").arg(QLatin1String(ProgramName), QLatin1String(ProgramVersion)),
        MintGreen, 20);
    ProductName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Title = band(panel, "Title", AppTitle, Cream, 14);
    Title->setAlignment(Qt::AlignCenter);
    ContactHeading = band(panel, "ContactHeading", QStringLiteral("Elérhetőség"), Cream, 12);
    ContactHeading->setAlignment(Qt::AlignCenter);

    // The website and e-mail come through ReadMakerContact, which passes a default for each key to
    // the settings file reader.
    const MakerContact contact = ReadMakerContact();
    Contact = new QLabel(panel);
    Contact->setObjectName(QStringLiteral("Contact"));
    Contact->setAlignment(Qt::AlignCenter);
    // The text can be selected, so the address can be copied, but it has no links to click.
    Contact->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Contact->setText(QStringLiteral("Tervix Bt.\n\nHonlap: %1\nE-mail: %2\n\n"
                                    "Kérdését, észrevételét szívesen fogadjuk levélben.")
                         .arg(contact.website, contact.email));

    auto* top = new QHBoxLayout;
    top->addWidget(iconPanel, 0, Qt::AlignTop);
    top->addWidget(ProductName, 1);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(10, 10, 10, 10);
    panelLayout->setSpacing(12);
    panelLayout->addLayout(top);
    // The three stretches share any spare height equally, spacing the title and contact block
    // apart when the panel is taller than its contents.
    panelLayout->addStretch(1);
    panelLayout->addWidget(Title);
    panelLayout->addStretch(1);
    panelLayout->addWidget(ContactHeading);
    panelLayout->addWidget(Contact);
    panelLayout->addStretch(1);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(panel, 1);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    SetupDialog(this, settings, QStringLiteral("frm_Nevjegy"), false, false);
}

void Tfrm_Nevjegy::showEvent(QShowEvent* event)
{
    // Uses the larger of the layout's size hint and 478 × 438 in each dimension, then fixes it so
    // the user cannot resize. For example, a hint of 400 × 500 gives 478 × 500. This runs on every
    // show, before the base showEvent.
    setFixedSize(sizeHint().expandedTo(QSize(478, 438)));
    QDialog::showEvent(event);
}

void ShowAbout(const Settings& settings, QWidget* parent)
{
    // A stack object, so the dialog and all its child widgets go when exec returns.
    Tfrm_Nevjegy box(settings, parent);
    box.exec();
}
