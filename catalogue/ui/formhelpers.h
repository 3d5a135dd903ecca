#pragma once

#include "common/application.h"

#include <QColor>
#include <QObject>
#include <QString>

class QAbstractButton;
class QComboBox;
class QDialog;
class QWidget;
class Query;
class Settings;

// What every dialog of the program does alike.
//
// SetupDialog: the window takes its stored place (and size, when sizeable)
// from the settings section when it is shown, stores them whenever it closes,
// and takes the program's font size when it is shown and again whenever the
// size changes while it is open (`settings` must outlive the dialog). With
// `enterMovesFocus`, Enter moves the focus to the next control instead of
// confirming (a memo keeps its Enter for new lines; a focused button is pressed
// only when LetEnterPress marked it); Esc cancels as in every dialog. A field
// reached so has its text selected.
void SetupDialog(QDialog* dialog, const Settings& settings, const QString& section, bool sizeable,
                 bool enterMovesFocus);
// Marks a button that Enter presses while it has the focus (OK, Mégsem).
void LetEnterPress(QAbstractButton* button);

// Paints a control light blue (FocusColour) while it has the focus. Single-line
// edits get this everywhere from the application object; a memo asks for it here.
void ColourOnFocus(QWidget* control);

// Appends to the combo box's list the "nev" column (or the first column) of
// every row the SQL returns, null as empty text. The list is not cleared first.
void FillComboFromQuery(Query& qry, QComboBox* combo, const QString& sql);
void FillComboFromQueryFirstColumn(Query& qry, QComboBox* combo, const QString& sql);
