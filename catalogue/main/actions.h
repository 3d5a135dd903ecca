#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// The menus of the menu bar, in their order.
enum class MainMenu : int
{
    None = -1, // on a tool bar or a popup menu only
    Cassettes,
    Recordings,
    View,
    MasterData,
    Prints,
    System,
    Help,
};

// The captions of the menu bar's menus, indexed by MainMenu.
const QList<const char*>& MainMenuCaptions();

// One command of the main window, as its menus, tool bars and hints show it,
// and the place of its entry in the menu bar.
struct ActionDef
{
    const char* name;
    // The entries of one menu stand in the order of the table; a separator
    // parts two groups.
    MainMenu menu;
    int group;
    const char* caption;
    const char* hint;
    // The key the action holds, and the key its menu entry shows. They differ
    // where two actions would otherwise share a key: only the first in menu
    // order may hold it, or the key would fire neither.
    const char* shortcut;
    const char* shownShortcut;
    // Empty: the action's own icon, when it has one; otherwise the action
    // whose icon it shares.
    const char* icon;
};

const QList<ActionDef>& MainActions();
const ActionDef* FindMainAction(const QString& name);

// The key sequences an action is bound to: "Alt+Enter" means both Enter keys.
QList<QKeySequence> ShortcutKeys(const char* shortcut);

// The entries of a menu, of a tool bar or of a popup menu, "-" standing for a separator.
QList<const char*> MainMenuEntries(MainMenu menu);
QList<const char*> MainToolBarEntries();
QList<const char*> CassetteToolBarEntries();
QList<const char*> RecordingToolBarEntries();
QList<const char*> CassettePopupEntries();
QList<const char*> RecordingPopupEntries();
