#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class Settings;

// "Beállítások": the data folder, the HTML export folder and the full-screen
// start. The values change only in memory; they reach the settings file when
// the main window closes and take effect at the next start (the HTML folder at
// the next HTML export).
class Tfrm_Beallit : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Beallit(const Settings& settings, QWidget* parent = nullptr);

    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QToolButton* BitBtn2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Image1 = nullptr;

    // The folder browse dialog on the edit's folder; a chosen folder replaces its text.
    void pickFolder(QLineEdit* edit);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitToFont();
};

// Shows the dialog on `settings`; OK takes the three values over unchanged
// (no check that the folders exist), Cancel leaves them. True after OK.
bool EditSettings(Settings& settings, QWidget* parent = nullptr);
