/*
 * Shows the shipped information text, read-only, in a monospaced editor whose scroll bar is always
 * visible, above a status bar with a size grip. The text is read once, in the constructor, through
 * ReadInformationText.
 */
#include "catalogue/extras/frm_readme.h"

#include "common/paths.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

Tfrm_Readme::Tfrm_Readme(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Readme"));
    setWindowTitle(QStringLiteral("Fontos információk"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(552, 399);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFont(QFont(QStringLiteral("Courier New"), 10));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setAccessibleName(QStringLiteral("Fontos információk"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo1, 1);
    layout->addWidget(StatusBar1);
    Memo1->setPlainText(ReadInformationText());
}

QString ReadInformationText()
{
    // An empty path means FindProgramFile found nothing; that case and a failed open both return
    // the notice instead of the text.
    QFile file(FindProgramFile(QStringLiteral("Readme.txt")));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral(
            "A tájékoztató szöveg (Readme.txt) nem található a program mappájában.");
    // The whole file is read and decoded as UTF-8, with no size limit.
    return QString::fromUtf8(file.readAll());
}

void ShowInformation(QWidget* parent)
{
    // Stack-owned, so the window and its widgets go when exec returns.
    Tfrm_Readme window(parent);
    window.exec();
}
