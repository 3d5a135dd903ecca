#pragma once

#include <QDialog>

class QPlainTextEdit;
class QStatusBar;

// "Fontos információk": the information and licence text, read-only.
class Tfrm_Readme : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Readme(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};

// The information text the program ships (Readme.txt, UTF-8, found like the
// help pages); a short notice when it is missing.
QString ReadInformationText();

void ShowInformation(QWidget* parent = nullptr);
