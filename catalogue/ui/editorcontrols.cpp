/*
 * Creates the controls the editors share: an integer edit with a validator, a fixed-pitch memo, a
 * read-only display field, a label with a buddy and the OK/Mégsem row. Every control gets the
 * given parent, but the row's layout is returned without one.
 */
#include "catalogue/ui/editorcontrols.h"

#include "catalogue/ui/formhelpers.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>

#include <limits>

namespace {

class IntegerValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& /*pos*/) const override
    {
        // A single leading sign is skipped, so "-12" is checked as "12".
        const qsizetype start =
            input.startsWith(QLatin1Char('-')) || input.startsWith(QLatin1Char('+')) ? 1 : 0;
        const QStringView digits = QStringView(input).mid(start);
        // isDigit also holds for non-Latin digits, and the '9' bound lets only ASCII 0–9 through.
        for (QChar c : digits)
            if (!c.isDigit() || c.unicode() > '9')
                return Invalid;
        // Empty text is an empty field, while a lone sign may still become a number.
        if (digits.isEmpty())
            return start == 0 ? Acceptable : Intermediate;
        // A number the field cannot hold is refused as it is typed.
        bool ok = false;
        const qlonglong v = input.toLongLong(&ok);
        // For example, "2147483648" parses as a qlonglong but exceeds qint32's maximum, so that
        // keystroke is refused.
        if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
            return Invalid;
        return Acceptable;
    }
};

} // namespace

QLineEdit* NewIntegerEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new IntegerValidator(edit));
    return edit;
}

QPlainTextEdit* NewMemo(QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    // Only the family is set, so the memo still follows the dialog's font size.
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    memo->setFont(fixed);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves to the next control instead of inserting a tab character.
    memo->setTabChangesFocus(true);
    return memo;
}

QLineEdit* NewDisplayEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    // Without focus the field is skipped by Tab and by the dialog's Enter handling, and the
    // transparent Base shows the window behind it.
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setFrame(false);
    QFont big = edit->font();
    big.setBold(true);
    big.setPixelSize(20);
    edit->setFont(big);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(p);
    return edit;
}

QLabel* NewLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QHBoxLayout* NewOkCancelRow(QWidget* parent, QPushButton*& ok, QPushButton*& cancel)
{
    ok = new QPushButton(QStringLiteral("OK"), parent);
    ok->setObjectName(QStringLiteral("Button1"));
    cancel = new QPushButton(QStringLiteral("Mégsem"), parent);
    cancel->setObjectName(QStringLiteral("Button2"));
    // Because neither button is a default, Enter is not taken by the dialog. LetEnterPress marks
    // both so that Enter clicks one only while it has the focus.
    for (QPushButton* b : {ok, cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        LetEnterPress(b);
    }
    // The caller adds this unparented layout, and the stretch pushes both buttons to the right.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
