/*
 * A dialog for editing one recording: its title, counter positions, length, speed, quality, genre,
 * director, performers, date and three flags, with a remark on a second page. ReadRow() fills the
 * fields from a data row and puts the name lists into the combos. ReadTraits() sets the speed and
 * the flags, and after the dialog closes Input() collects everything back into a RecordingInput. A
 * row without a date is shown with today's date, and Input() carries a date only when the row had
 * one or the user changed it. The buttons beside the counters and the performers fill or clear
 * fields, the performer one through the PickPerformer callback.
 */
#include "catalogue/editors/frm_felvetel.h"

#include "catalogue/data/dataset.h"
#include "catalogue/ui/editorcontrols.h"
#include "catalogue/ui/formhelpers.h"
#include "common/clock.h"
#include "common/values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>

namespace {

// An editable name combo: NoInsert keeps typed text out of the list, and Input() reads the typed
// text through currentText().
QComboBox* newNameCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(150);
    return combo;
}

// Counter positions are edited as times, in hours and minutes only.
QTimeEdit* newCounterPicker(QWidget* parent, const char* name)
{
    auto* picker = new QTimeEdit(parent);
    picker->setObjectName(QLatin1String(name));
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    return picker;
}

// An icon-only button; the tooltip and the accessible name carry its meaning.
QToolButton* newPictureButton(QWidget* parent, const char* name, const char* icon,
                              const QString& what)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setToolTip(what);
    button->setAccessibleName(what);
    return button;
}

void setCombo(QComboBox* combo, const QStringList& items, const QString& text)
{
    combo->clear();
    combo->addItems(items);
    // Adding items to an emptied combo selects the first one. Clearing the index afterwards keeps
    // that list name from standing in for the row's own text, which is then shown even when it is
    // not among the items.
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

QTime counterPosition(const QVariant& value)
{
    // A null or unreadable counter value shows as 00:00.
    const QTime t = value.toTime();
    return t.isValid() ? t : QTime(0, 0);
}

} // namespace

Tfrm_Felvetel::Tfrm_Felvetel(const Settings& settings, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Felvetel"));
    setWindowTitle(QStringLiteral("Felvételek szerkesztése"));

    auto* page1 = new QWidget;
    // The track number is shown but not edited, and it is left out of the tab order below.
    DBEdit1 = NewDisplayEdit(page1);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaximumWidth(80);
    DBEdit2 = new QLineEdit(page1);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    // Length limits of the text fields: the title and the director take 50 characters, the
    // performers 255.
    DBEdit2->setMaxLength(50);
    DateTimePicker1 = newCounterPicker(page1, "DateTimePicker1");
    DateTimePicker2 = newCounterPicker(page1, "DateTimePicker2");
    BitBtn5 = newPictureButton(page1, "BitBtn5", ":/icons/aKolcsonad",
                               QStringLiteral("Hossz a kezdettől a végéig (percben)"));
    DBEdit4 = NewIntegerEdit(page1);
    DBEdit4->setObjectName(QStringLiteral("DBEdit4"));
    DBEdit4->setMaximumWidth(70);
    ComboBox1 = newNameCombo(page1, "ComboBox1");
    ComboBox2 = newNameCombo(page1, "ComboBox2");
    DBComboBox1 = newNameCombo(page1, "DBComboBox1");
    DBComboBox1->lineEdit()->setMaxLength(50);
    DBEdit9 = new QLineEdit(page1);
    DBEdit9->setObjectName(QStringLiteral("DBEdit9"));
    DBEdit9->setMaxLength(255);
    BitBtn3 = newPictureButton(page1, "BitBtn3", ":/icons/aUj",
                               QStringLiteral("Szereplő választása a listából"));
    BitBtn4 =
        newPictureButton(page1, "BitBtn4", ":/icons/aTorol", QStringLiteral("Szereplők törlése"));
    // The performer buttons take no focus and are not in the order list, so Tab goes from the
    // performers field straight to the date.
    for (QToolButton* b : {BitBtn3, BitBtn4})
        b->setFocusPolicy(Qt::NoFocus);
    ComboBox3 = new QComboBox(page1);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    // Each item keeps its Speed as data: ReadTraits() finds the item by it and Input() reads it
    // back.
    for (catalogue::Speed speed :
         {catalogue::Speed::SP, catalogue::Speed::LP, catalogue::Speed::EP})
        ComboBox3->addItem(catalogue::SpeedName(speed), int(speed));
    ComboBox3->setToolTip(QStringLiteral("A felvétel sebessége: LP-n feleannyi, EP-n harmadannyi "
                                         "szalagot foglal, mint a hossza"));
    CheckBox1 = new QCheckBox(QStringLiteral("védett"), page1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("felülírható"), page1);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("megnézve"), page1);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    DateTimePicker3 = new QDateEdit(page1);
    DateTimePicker3->setObjectName(QStringLiteral("DateTimePicker3"));
    DateTimePicker3->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));

    auto* counters = new QHBoxLayout;
    counters->addWidget(DateTimePicker1);
    counters->addWidget(NewLabel(QStringLiteral("vége"), DateTimePicker2, page1));
    counters->addWidget(DateTimePicker2);
    counters->addWidget(BitBtn5);
    counters->addWidget(NewLabel(QStringLiteral("hossz"), DBEdit4, page1));
    counters->addWidget(DBEdit4);
    counters->addWidget(NewLabel(QStringLiteral("sebesség"), ComboBox3, page1));
    counters->addWidget(ComboBox3);
    counters->addStretch(1);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(ComboBox1, 1);
    kinds->addWidget(NewLabel(QStringLiteral("műfaj"), ComboBox2, page1));
    kinds->addWidget(ComboBox2, 1);
    auto* performers = new QHBoxLayout;
    performers->addWidget(DBEdit9, 1);
    performers->addWidget(BitBtn3);
    performers->addWidget(BitBtn4);
    auto* date = new QHBoxLayout;
    date->addWidget(DateTimePicker3);
    date->addSpacing(12);
    date->addWidget(CheckBox1);
    date->addWidget(CheckBox2);
    date->addWidget(CheckBox3);
    date->addStretch(1);

    auto* grid = new QGridLayout(page1);
    grid->addWidget(NewLabel(QStringLiteral("track"), DBEdit1, page1), 0, 0);
    grid->addWidget(DBEdit1, 0, 1, Qt::AlignLeft);
    grid->addWidget(NewLabel(QStringLiteral("cím"), DBEdit2, page1), 1, 0);
    grid->addWidget(DBEdit2, 1, 1);
    grid->addWidget(NewLabel(QStringLiteral("kezdete"), DateTimePicker1, page1), 2, 0);
    grid->addLayout(counters, 2, 1);
    grid->addWidget(NewLabel(QStringLiteral("minőség"), ComboBox1, page1), 3, 0);
    grid->addLayout(kinds, 3, 1);
    grid->addWidget(NewLabel(QStringLiteral("rendezte"), DBComboBox1, page1), 4, 0);
    grid->addWidget(DBComboBox1, 4, 1);
    grid->addWidget(NewLabel(QStringLiteral("szereplők"), DBEdit9, page1), 5, 0);
    grid->addLayout(performers, 5, 1);
    grid->addWidget(NewLabel(QStringLiteral("dátum"), DateTimePicker3, page1), 6, 0);
    grid->addLayout(date, 6, 1);
    grid->setRowStretch(7, 1);

    auto* page2 = new QWidget;
    DBMemo1 = NewMemo(page2);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    auto* page2Layout = new QVBoxLayout(page2);
    page2Layout->addWidget(DBMemo1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(page1, QIcon(QStringLiteral(":/icons/aFelvSzerkeszt")),
                         QStringLiteral("Felvétel adatai"));
    PageControl1->addTab(page2, QIcon(QStringLiteral(":/icons/aBongeszo")),
                         QStringLiteral("Megjegyzés"));

    QHBoxLayout* buttons = NewOkCancelRow(this, Button1, Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    // The dialog keeps the size of its contents, and the tabs' fixed width sets how wide it is.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    PageControl1->setFixedWidth(560);

    // The remark comes before the buttons: on its page Tab from the tab bar
    // reaches it first (the first page's fields are hidden then).
    const QList<QWidget*> order{
        DBEdit2,   DateTimePicker1, DateTimePicker2, BitBtn5, DBEdit4,         ComboBox3,
        ComboBox1, ComboBox2,       DBComboBox1,     DBEdit9, DateTimePicker3, CheckBox1,
        CheckBox2, CheckBox3,       DBMemo1,         Button1, Button2};
    // Chains each widget to the next, so Tab follows the order of the list.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    const QList<QWidget*> coloured{DBEdit2,         DateTimePicker1, DateTimePicker2, DBEdit4,
                                   ComboBox1,       ComboBox2,       DBComboBox1,     DBEdit9,
                                   DateTimePicker3, DBMemo1};
    for (QWidget* w : coloured)
        ColourOnFocus(w);

    connect(BitBtn5, &QToolButton::clicked, this, &Tfrm_Felvetel::BitBtn5Click);
    connect(BitBtn3, &QToolButton::clicked, this, &Tfrm_Felvetel::BitBtn3Click);
    connect(BitBtn4, &QToolButton::clicked, this, &Tfrm_Felvetel::BitBtn4Click);
    // Any date change counts as the user's; ReadRow() blocks this signal while it fills in the
    // date.
    connect(DateTimePicker3, &QDateEdit::dateChanged, this, [this] { dateTouched_ = true; });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    SetupDialog(this, settings, QStringLiteral("frm_Felvetel"), false, true);
    DBEdit2->setFocus();
}

void Tfrm_Felvetel::ReadRow(const DataSet& row, const QStringList& qualities,
                            const QStringList& genres, const QStringList& directors)
{
    // The track number is shown in its display form; null values become empty strings, so the
    // fields show nothing for them.
    DBEdit1->setText(row.displayText(QStringLiteral("felvetel")));
    DBEdit2->setText(NullToStr(row.value(QStringLiteral("cim")), QString()));
    DBEdit4->setText(NullToStr(row.value(QStringLiteral("hossz")), QString()));
    DBEdit9->setText(NullToStr(row.value(QStringLiteral("szereplok")), QString()));
    DBMemo1->setPlainText(NullToStr(row.value(QStringLiteral("megjegyzes")), QString()));
    // Each combo gets its list afresh, with the row's name as its text whether or not the name is
    // in the list.
    setCombo(ComboBox1, qualities, NullToStr(row.value(QStringLiteral("minoseg_nev")), QString()));
    setCombo(ComboBox2, genres, NullToStr(row.value(QStringLiteral("mufaj_nev")), QString()));
    setCombo(DBComboBox1, directors, NullToStr(row.value(QStringLiteral("rendezte")), QString()));
    DateTimePicker1->setTime(counterPosition(row.value(QStringLiteral("szamlalo_tol"))));
    DateTimePicker2->setTime(counterPosition(row.value(QStringLiteral("szamlalo_ig"))));
    // Rows of older data folders may have no date: today is shown, but only a
    // date the user sets is written.
    const QDate date = row.value(QStringLiteral("datum")).toDate();
    emptyDate_ = !date.isValid();
    {
        const QSignalBlocker quiet(DateTimePicker3);
        DateTimePicker3->setDate(emptyDate_ ? Today() : date);
    }
    // Cleared after the date is set, so only a change made from now on makes Input() write a date.
    dateTouched_ = false;
    // The dialog always opens on the recording's data page, whatever page was shown last.
    PageControl1->setCurrentIndex(0);
}

void Tfrm_Felvetel::ReadTraits(const catalogue::RecordingTraits& traits)
{
    // For a speed that is not among the items, findData gives -1, and the first item (SP) is taken
    // instead.
    ComboBox3->setCurrentIndex(std::max(0, ComboBox3->findData(int(traits.speed))));
    CheckBox1->setChecked(traits.isProtected);
    CheckBox2->setChecked(traits.overwritable);
    CheckBox3->setChecked(traits.watched);
}

catalogue::RecordingInput Tfrm_Felvetel::Input() const
{
    catalogue::RecordingInput in;
    in.cim = DBEdit2->text();
    in.hossz = catalogue::IntegerFromText(DBEdit4->text());
    in.start = DateTimePicker1->time();
    in.end = DateTimePicker2->time();
    // Left unset when the row had no date and the user did not change the day shown, so today's
    // date is never written on its own.
    if (!emptyDate_ || dateTouched_)
        in.datum = DateTimePicker3->date();
    // The typed text, not only a list item, is taken for the names.
    in.quality = ComboBox1->currentText();
    in.genre = ComboBox2->currentText();
    in.rendezte = DBComboBox1->currentText();
    in.szereplok = DBEdit9->text();
    in.megjegyzes = DBMemo1->toPlainText();
    // The speed comes from the selected item's data, as set in the constructor.
    in.traits.speed = static_cast<catalogue::Speed>(ComboBox3->currentData().toInt());
    in.traits.isProtected = CheckBox1->isChecked();
    in.traits.overwritable = CheckBox2->isChecked();
    in.traits.watched = CheckBox3->isChecked();
    return in;
}

void Tfrm_Felvetel::BitBtn5Click()
{
    // The length is worked out from the start and end counter positions shown, and the focus moves
    // to it so it can be corrected.
    DBEdit4->setText(QString::number(
        catalogue::LengthBetween(DateTimePicker1->time(), DateTimePicker2->time())));
    DBEdit4->setFocus();
}

void Tfrm_Felvetel::BitBtn3Click()
{
    // Without a PickPerformer callback the button does nothing.
    if (!PickPerformer)
        return;
    // The picked performer is added to those already typed rather than replacing them.
    DBEdit9->setText(catalogue::AppendPerformer(DBEdit9->text(), PickPerformer()));
}

void Tfrm_Felvetel::BitBtn4Click()
{
    // Removes every performer at once; nothing else in the recording changes.
    DBEdit9->clear();
}
