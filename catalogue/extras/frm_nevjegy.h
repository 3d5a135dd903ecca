#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class Settings;

// "Névjegy": the program's name and version, its title and the maker's contact.
class Tfrm_Nevjegy : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Nevjegy(const Settings& settings, QWidget* parent = nullptr);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr; // "Zelmo", line break, the version
    QLabel* Title = nullptr;
    QLabel* ContactHeading = nullptr;
    QLabel* Contact = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

void ShowAbout(const Settings& settings, QWidget* parent = nullptr);
