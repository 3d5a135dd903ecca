/*
 * Edits the nev field of the caller's current table row, which the caller has put into insert or
 * edit state. The constructor copies the row's name into a line edit of at most 25 characters, and
 * OK writes it back and posts. A failure in either step is shown as an error while the dialog
 * stays open, so only a successful post accepts. Mégsem only rejects; cancelling the row is left
 * to the caller.
 */
#include "catalogue/editors/frm_torzsszerkeszt.h"

#include "catalogue/data/table.h"
#include "catalogue/ui/formhelpers.h"
#include "common/errors.h"
#include "common/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Typing stops at 25 characters, through setMaxLength.
constexpr int NameLength = 25;

} // namespace

Tfrm_TorzsSzerkeszt::Tfrm_TorzsSzerkeszt(Table& tbl, const Settings& settings, QWidget* parent)
    : QDialog(parent), tbl_(tbl)
{
    setObjectName(QStringLiteral("frm_TorzsSzerkeszt"));
    setWindowTitle(QStringLiteral("Törzsadat szerkesztése"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(QStringLiteral("megnevezés"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBEdit2 = new QLineEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setMaxLength(NameLength);
    // Wide enough that the window system shows the whole title, not "Törzsadat...rkesztése".
    DBEdit2->setMinimumWidth(300);
    Label1->setBuddy(DBEdit2);
    ColourOnFocus(DBEdit2);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnMegsem = new QPushButton(QStringLiteral("Mégsem"), this);
    btnMegsem->setObjectName(QStringLiteral("btnMegsem"));
    // Enter moves between the controls; only a focused button takes it.
    btnOK->setAutoDefault(false);
    btnMegsem->setAutoDefault(false);
    LetEnterPress(btnOK);
    LetEnterPress(btnMegsem);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DBEdit2, 1, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnMegsem);
    grid->addLayout(buttons, 2, 0);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(DBEdit2, btnOK);
    setTabOrder(btnOK, btnMegsem);
    DBEdit2->setFocus();

    // A null nev converts to an empty string, so a new row opens with an empty box.
    DBEdit2->setText(tbl_.value(QStringLiteral("nev")).toString());

    connect(btnOK, &QPushButton::clicked, this, &Tfrm_TorzsSzerkeszt::btnOKClick);
    connect(btnMegsem, &QPushButton::clicked, this, &QDialog::reject);

    SetupDialog(this, settings, QStringLiteral("frm_TorzsSzerkeszt"), false, true);
}

void Tfrm_TorzsSzerkeszt::btnOKClick()
{
    // setValue is inside the try as well, so a value the field refuses is reported the same way as
    // a failed post.
    try {
        tbl_.setValue(QStringLiteral("nev"), DBEdit2->text());
        tbl_.post();
    } catch (const std::exception& e) {
        // The row stays in editing, so the name can be corrected or the editing cancelled.
        ShowError(QStringLiteral("Hiányos, vagy hibás adatmegadás\r\n") + ExceptionMessage(e),
                  this);
        return;
    }
    // Reached only after a successful post, so an accepted dialog always means the row was posted.
    accept();
}
