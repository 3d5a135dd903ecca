/*
 * Builds the loan dialog: a borrower field with case-insensitive prefix completion from the given
 * names, and a checkbox that turns an optional due date on or off. An invalid proposed date leaves
 * the box unticked and the date editor disabled, showing today. Typed text is forced to capitals
 * as it is edited. AskLoan runs the dialog modally and copies the borrower and due date out only
 * when the user accepts.
 */
#include "catalogue/beyond/frm_kolcsonad.h"

#include "catalogue/ui/formhelpers.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_Kolcsonad::Tfrm_Kolcsonad(const QStringList& names, const QDate& due, const Settings& settings,
                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Kolcsonad"));
    setWindowTitle(QStringLiteral("Kölcsönadás"));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The completer is parented to Edit1, so it is deleted with the field; names match from their
    // start, ignoring case.
    auto* completer = new QCompleter(names, Edit1);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
    Edit1->setCompleter(completer);
    // textEdited fires only for the user's own edits, not for setText, so the setText in
    // Edit1TextEdited does not call it again.
    connect(Edit1, &QLineEdit::textEdited, this, &Tfrm_Kolcsonad::Edit1TextEdited);

    CheckBox1 = new QCheckBox(QStringLiteral("&Határidő:"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    DateEdit1 = new QDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setCalendarPopup(true);
    DateEdit1->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    DateEdit1->setAccessibleName(QStringLiteral("Határidő"));
    CheckBox1->setChecked(due.isValid());
    // The editor always holds a date, even when disabled; due() ignores it unless the box is
    // ticked.
    DateEdit1->setDate(due.isValid() ? due : QDate::currentDate());
    DateEdit1->setEnabled(due.isValid());
    connect(CheckBox1, &QCheckBox::toggled, DateEdit1, &QWidget::setEnabled);

    auto* label = new QLabel(QStringLiteral("&Kinek adod kölcsön:"), this);
    label->setBuddy(Edit1);
    auto* form = new QFormLayout;
    form->addRow(label, Edit1);
    form->addRow(CheckBox1, DateEdit1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Button1"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Mégsem"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);

    SetupDialog(this, settings, QStringLiteral("frm_Kolcsonad"), false, false);
    Edit1->setFocus();
}

QString Tfrm_Kolcsonad::borrower() const
{
    return Edit1->text();
}

QDate Tfrm_Kolcsonad::due() const
{
    // An unticked box gives an invalid QDate, whatever the editor shows.
    return CheckBox1->isChecked() ? DateEdit1->date() : QDate();
}

void Tfrm_Kolcsonad::Edit1TextEdited(const QString& text)
{
    // Borrowers have always been written in capitals.
    const QString upper = text.toUpper();
    // Text that is already in capitals is left alone, so the text and caret are not reset on every
    // keystroke.
    if (upper == text)
        return;
    // Upper-casing can change a string's length, so the caret is measured on the upper-cased text
    // to its left: "ab|c" keeps the caret at 2.
    const int caret = int(text.left(Edit1->cursorPosition()).toUpper().size());
    Edit1->setText(upper);
    Edit1->setCursorPosition(caret);
}

bool AskLoan(const QStringList& names, const QDate& defaultDue, QString& borrower, QDate& due,
             const Settings& settings, QWidget* parent)
{
    Tfrm_Kolcsonad dialog(names, defaultDue, settings, parent);
    // On cancel, borrower and due are left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    borrower = dialog.borrower();
    due = dialog.due();
    return true;
}
