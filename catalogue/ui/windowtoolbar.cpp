/*
 * Builds a list window's tool bar from the actions in order, copying each action and each null
 * separator into the optional menu; each action's tool button is made flat and given the action's
 * text as its accessible name.
 */
#include "catalogue/ui/windowtoolbar.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

QToolBar* NewWindowToolBar(QWidget* parent, const QList<QAction*>& entries, QMenu* menu)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (QAction* a : entries) {
        if (!a) {
            bar->addSeparator();
            if (menu)
                menu->addSeparator();
            continue;
        }
        bar->addAction(a);
        if (menu)
            menu->addAction(a);
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
            button->setAutoRaise(true);
            button->setAccessibleName(a->text());
        }
    }
    return bar;
}
