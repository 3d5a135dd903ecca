#pragma once

#include <QDate>
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class Settings;

// "Kölcsönadás": whom a cassette is lent to and until when. The names of
// earlier borrowers are offered while the name is typed; the due date may be
// left out.
class Tfrm_Kolcsonad : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Kolcsonad(const QStringList& names, const QDate& due, const Settings& settings,
                   QWidget* parent = nullptr);

    QString borrower() const;
    // Invalid when the loan has no due date.
    QDate due() const;

    QLineEdit* Edit1;
    QCheckBox* CheckBox1;
    QDateEdit* DateEdit1;

private:
    void Edit1TextEdited(const QString& text);
};

// True when the user confirmed; `borrower` and `due` then hold the answer.
bool AskLoan(const QStringList& names, const QDate& defaultDue, QString& borrower, QDate& due,
             const Settings& settings, QWidget* parent = nullptr);
