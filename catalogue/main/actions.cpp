/*
 * Defines the main window's command table and the entry lists its menus, tool bars and popup menus
 * are built from. MainActions is one static table in menu order. MainMenuEntries walks that table
 * and puts a "-" separator wherever the group number changes within a menu. The tool bar and popup
 * lists name actions directly by their name strings, which must match table entries for
 * FindMainAction to resolve them. ShortcutKeys turns a table's shortcut text into key sequences.
 */
#include "catalogue/main/actions.h"

const QList<const char*>& MainMenuCaptions()
{
    // The list is indexed by MainMenu, so its order must follow the enum from Cassettes = 0
    // onward. The static keeps the returned reference valid.
    static const QList<const char*> captions{"Kazetták",    "Felvételek", "Nézet", "Törzsadatok",
                                             "Nyomtatások", "Rendszer",   "Súgó"};
    return captions;
}

const QList<ActionDef>& MainActions()
{
    using enum MainMenu;
    // Each row gives, in order: name, menu, group, caption, hint, held key, shown key and icon
    // source. The held and shown keys differ where an earlier action in menu order already holds
    // the key. aBetuNovel shows F11 but holds nothing, because aBongeszo holds F11. aKeszito shows
    // Ctrl+K, which aNyomtatKep holds.
    static const QList<ActionDef> actions{
        {"aUj", Cassettes, 1, "Új", "Új kazetta", "Ins", "Ins", ""},
        {"aSzerkeszt", Cassettes, 1, "Szerkeszt", "Kazetta szerkesztés", "F2", "F2", ""},
        {"aTorol", Cassettes, 1, "Töröl", "Kazetta törlés", "Ctrl+Del", "Ctrl+Del", ""},
        {"aNyomtat", Cassettes, 2, "Nyomtat", "Nyomtatás (egyszerű lista)", "Ctrl+P", "Ctrl+P", ""},
        {"aNyomtatKep", Cassettes, 2, "Nyomtatási kép", "Nyomtatási kép", "Ctrl+K", "Ctrl+K", ""},
        {"aExcelbe", Cassettes, 2, "Excelbe...", "Excelbe...", "Ctrl+E", "Ctrl+E", ""},
        {"aExcelbeXlsx", Cassettes, 2, "Excelbe (XLSX)...", "Kazetták Excel munkafüzetbe",
         "Ctrl+Alt+E", "Ctrl+Alt+E", "aExcelbe"},
        {"aBongeszo", Cassettes, 3, "Böngésző", "Böngésző", "F11", "F11", ""},
        {"aHovaFer", Cassettes, 3, "Hová fér?", "Hová fér egy adott hosszú felvétel?", "F8", "F8",
         ""},
        {"aKolcsonzesek", Cassettes, 3, "Kölcsönzések", "A kölcsönadott kazetták", "F9", "F9",
         "aKolcsonad"},
        {"aKilep", Cassettes, 4, "Kilépés a programból", "Kilépés a programból", "", "", ""},
        // On the cassette list's tool bar and popup menu only.
        {"aKolcsonad", None, 0, "Kölcsönad", "Kölcsönad", "F3", "F3", ""},
        {"aVisszakap", None, 0, "Visszakap", "Visszakap", "Shift+F3", "Shift+F3", ""},

        {"aUjFelv", Recordings, 1, "Új", "Új felvétel", "F5", "F5", ""},
        {"aFelvSzerkeszt", Recordings, 1, "Szerkeszt", "Felvétel szerkesztés", "F6", "F6", ""},
        {"aFelvTorol", Recordings, 1, "Töröl", "Felvétel törlés", "F7", "F7", ""},
        {"aNyomtat2", Recordings, 2, "Nyomtatás", "Nyomtatás", "Ctrl+Shift+P", "Ctrl+Shift+P", ""},
        {"aNyomtatKep2", Recordings, 2, "Nyomtatási kép", "Nyomtatási kép", "Ctrl+Shift+K",
         "Ctrl+Shift+K", ""},
        {"aExcelbe2", Recordings, 2, "Excelbe...", "Excelbe...", "Ctrl+Shift+E", "Ctrl+Shift+E",
         ""},
        {"aExcelbe2Xlsx", Recordings, 2, "Excelbe (XLSX)...", "Felvételek Excel munkafüzetbe",
         "Ctrl+Alt+Shift+E", "Ctrl+Alt+Shift+E", "aExcelbe2"},

        {"aBetuNovel", View, 1, "Betűméret növelése", "Betűméret növelése", "", "F11", ""},
        {"aBetuCsokkent", View, 1, "Betűméret csökkentése", "Betűméret csökkentése", "F12", "F12",
         ""},
        {"aSzalagterkep", View, 2, "Szalagtérkép", "Szalagtérkép a felvételek alatt",
         "Ctrl+Shift+T", "Ctrl+Shift+T", ""},
        {"aStatisztika", View, 2, "Statisztika", "A gyűjtemény számokban", "F10", "F10", ""},

        {"aTipus", MasterData, 1, "Típusok", "Típusok", "Ctrl+T", "Ctrl+T", ""},
        {"aMufaj", MasterData, 1, "Műfajok", "Műfajok", "Ctrl+M", "Ctrl+M", ""},
        {"aMinoseg", MasterData, 1, "Minőség", "Minőség", "Ctrl+I", "Ctrl+I", ""},
        {"aKeszito", MasterData, 1, "Szereplők", "Szereplők", "", "Ctrl+K", ""},

        {"aNyomEgyszeru", Prints, 1, "Egyszerű lista", "Egyszerű lista", "", "", ""},
        {"aNyomEgyszeru2", Prints, 1, "Egyszerű lista (csak egy kazetta)",
         "Egyszerű lista (csak egy kazetta)", "", "", ""},
        {"aNyomReszl", Prints, 2, "Részletes lista", "Részletes lista", "", "", ""},
        {"aNyomReszl2", Prints, 2, "Részletes lista (csak egy kazetta)",
         "Részletes lista (csak egy kazetta)", "", "", ""},
        {"aNyomMufaj", Prints, 3, "Felvételek műfajonként", "Felvételek műfajonként", "", "", ""},
        {"aNyomTipus", Prints, 3, "Felvételek típus szerint", "Felvételek típus szerint", "", "",
         ""},
        {"aNyomMinoseg", Prints, 3, "Felvételek minőség szerint", "Felvételek minőség szerint", "",
         "", ""},
        {"aCimkek2", Prints, 4, "Címkék (aktuális kazetta)",
         "Gerinc- és dobozcímke az aktuális kazettához", "Ctrl+L", "Ctrl+L", "aNyomtat"},
        {"aCimkek", Prints, 4, "Címkék (minden kazetta)",
         "Gerinc- és dobozcímkék minden kazettához", "Ctrl+Shift+L", "Ctrl+Shift+L", "aNyomtat"},

        {"aSQL", System, 1, "Szabad lekérdezés (SQL)", "Szabad lekérdezés (SQL)", "", "", ""},
        {"aAdatMent", System, 1, "Adatbázis mentése", "Adatbázis mentése", "", "", ""},
        {"aBeallit", System, 2, "Beállítások", "Beállítások", "Alt+Enter", "Alt+Enter", ""},

        {"aSugo", Help, 1, "Súgó", "Súgó", "F1", "F1", ""},
        {"aFontos", Help, 2, "Fontos információk, licence szerződés", "Fontos információk", "", "",
         ""},
        {"aHonlap", Help, 2, "Tervix honlapja", "Tervix honlapja", "", "", ""},
        {"aLevel", Help, 2, "Levélküldés Tervixnek", "Levélküldés Tervixnek", "", "", ""},
        {"aUjdonsag", Help, 2, "Újdonságok az Interneten", "Újdonságok az Interneten", "", "", ""},
        {"aProgramok", Help, 3, "További letölthető programok", "További letölthető programok", "",
         "", ""},
        {"aNevjegy", Help, 4, "Névjegy", "Névjegy", "Alt+F1", "Alt+F1", ""},
    };
    return actions;
}

// This is a linear search over the static table. The returned pointer stays valid for the whole
// run. An unknown name, or the separator "-", gives nullptr.
const ActionDef* FindMainAction(const QString& name)
{
    for (const ActionDef& a : MainActions())
        if (name == QLatin1String(a.name))
            return &a;
    return nullptr;
}

QList<QKeySequence> ShortcutKeys(const char* shortcut)
{
    const QString text = QString::fromUtf8(shortcut);
    // Empty text binds no key at all.
    if (text.isEmpty())
        return {};
    // Only text ending in "Enter" gets two sequences, main key first: "Alt+Enter" yields
    // Alt+Return, then Alt+Enter.
    if (text.endsWith(QLatin1String("Enter"))) {
        // Qt's "Enter" is the keypad key only; the main Return key must work too.
        QString main = text;
        main.replace(QLatin1String("Enter"), QLatin1String("Return"));
        return {QKeySequence::fromString(main, QKeySequence::PortableText),
                QKeySequence::fromString(text, QKeySequence::PortableText)};
    }
    // The key names are English whatever language Qt speaks: read as native
    // text under the Hungarian translation, "Return" and "Enter" both become
    // the main Enter key, and a key held twice by one action fires nothing.
    return {QKeySequence::fromString(text, QKeySequence::PortableText)};
}

QList<const char*> MainMenuEntries(MainMenu menu)
{
    QList<const char*> entries;
    // No separator is added before the first entry. Groups are compared only with the previous
    // entry, so a group split across the table would gain extra separators. Cassettes yields aUj,
    // aSzerkeszt, aTorol, "-", aNyomtat and so on.
    int group = 0;
    for (const ActionDef& def : MainActions()) {
        if (def.menu != menu)
            continue;
        if (!entries.isEmpty() && def.group != group)
            entries.append("-");
        group = def.group;
        entries.append(def.name);
    }
    return entries;
}

QList<const char*> MainToolBarEntries()
{
    // Fixed lists of table names, with "-" marking separators; a name missing from the table
    // resolves to nothing.
    return {"aBetuNovel", "aBetuCsokkent", "-",         "aBeallit",   "-", "aSugo", "aHonlap",
            "-",          "aLevel",        "aUjdonsag", "aProgramok", "-", "aKilep"};
}

QList<const char*> CassetteToolBarEntries()
{
    return {"aBongeszo", "-", "aUj", "aSzerkeszt", "aTorol", "-", "aKolcsonad", "aVisszakap"};
}

QList<const char*> RecordingToolBarEntries()
{
    return {"aUjFelv", "aFelvSzerkeszt", "aFelvTorol"};
}

QList<const char*> CassettePopupEntries()
{
    return {"aBongeszo", "-",          "aUj",         "aSzerkeszt", "aTorol",
            "-",         "aNyomtat",   "aNyomtatKep", "aExcelbe",   "aExcelbeXlsx",
            "-",         "aKolcsonad", "aVisszakap"};
}

QList<const char*> RecordingPopupEntries()
{
    // aNyomtat belongs to the Cassettes menu, yet it appears here too.
    return {"aUjFelv", "aFelvSzerkeszt", "aFelvTorol", "-", "aNyomtat", "-", "aBongeszo"};
}
