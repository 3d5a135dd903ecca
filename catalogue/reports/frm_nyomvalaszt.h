#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class Settings;

// "Nyomtatás típusa": preview, print on a chosen printer, or export to a
// delimited file or an XLSX workbook. The printer list ends with "PDF fájl", also when no printer
// is installed.
class Tfrm_NyomValaszt : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_NyomValaszt(const Settings& settings, QWidget* parent = nullptr);

    int itemIndex() const;
    void setItemIndex(int index);

    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* choices = nullptr;
    QLabel* Image[3] = {};
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Mégsem

private:
    void RadioGroup1Click();
};

// The answers of SelectPrintMode; the numbers are the items' places.
enum PrintMode
{
    PrintCancelled = -1,
    PrintPreview = 0,
    PrintOnPrinter = 1,
    PrintToDelimited = 2,
    PrintToXlsx = 3,
};

// 0 preview, 1 print, 2 delimited export, 3 XLSX export, -1 cancelled. On OK `printerName`
// becomes the text of the printer box; otherwise it stays as it was.
int SelectPrintMode(QString& printerName, const Settings& settings, QWidget* parent = nullptr);
