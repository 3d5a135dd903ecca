/*
 * Makes the export dialogs' browse button and progress bar, and runs the save dialog that fills
 * the file-name edit.
 */
#include "catalogue/ui/exportcontrols.h"

#include "common/filedialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>

QToolButton* NewBrowseButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("SpeedButton1"));
    // The icon comes from the parent's style, so the parent must not be null.
    button->setIcon(parent->style()->standardIcon(QStyle::SP_DialogOpenButton));
    button->setAccessibleName(QStringLiteral("Tallózás"));
    button->setToolTip(QStringLiteral("Tallózás"));
    return button;
}

QProgressBar* NewExportProgressBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    // At 0 of 1 the bar stays empty until the export sets its own range.
    bar->setRange(0, 1);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setAccessibleName(QStringLiteral("Haladás"));
    return bar;
}

void BrowseForSaveFile(QLineEdit* edit, const QString& filter, const QString& defaultSuffix)
{
    const QString chosen =
        AskSaveFileName({QString(), edit->text(), filter, defaultSuffix}, edit->window());
    // Cancelling leaves the edit unchanged, and a chosen path is shown with the platform's
    // separators.
    if (!chosen.isEmpty())
        edit->setText(QDir::toNativeSeparators(chosen));
}
