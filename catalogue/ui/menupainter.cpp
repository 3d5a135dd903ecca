/*
 * Paints drop-down menus and menu bars in a fixed light look through a proxy style that leaves
 * every other control to a base style. drawControl turns each menu item's style option into a
 * MenuEntry (caption, short-cut reworded by ShortCutText, icon and flags) and hands it to
 * DrawMenuItem or DrawMenuBarItem. sizeFromContents enlarges the measured items to fit that
 * layout. One shared style instance, parented to the application, is set on every menu and menu
 * bar that HookOwnerDrawMenus reaches from a window.
 */
#include "catalogue/ui/menupainter.h"

#include "common/graphics.h"
#include "common/text.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QStyleOptionMenuItem>

namespace {

// These fills, frames and greys are fixed and do not follow the palette.
const QColor ItemBackground(238, 238, 238);
const QColor StripColour(255, 251, 240);
const QColor HighlightFill(222, 170, 141);
const QColor HighlightFrame(128, 128, 128);
const QColor DisabledText(128, 128, 128);
const QColor SeparatorColour(162, 162, 162);
// The strip ends at this x of the menu, whatever the item's left edge.
constexpr int StripEnd = 19;

// The menus' fills are fixed light colours; a dark theme's light text would
// vanish on them, so such text is drawn black there.
QColor readableOnLight(const QColor& text)
{
    // Lightness runs from 0 to 255: white text (255) becomes black, while a mid grey of 128 is
    // kept.
    return text.lightness() > 160 ? QColor(Qt::black) : text;
}

QString keyName(int key)
{
    // F1 to F35 have consecutive codes, so Key_F11 gives "F11".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QLatin1Char('F') + QString::number(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Backspace:
        return QStringLiteral("BkSp");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_PageUp:
        return QStringLiteral("PgUp");
    case Qt::Key_PageDown:
        return QStringLiteral("PgDn");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_Insert:
        return QStringLiteral("Ins");
    case Qt::Key_Delete:
        return QStringLiteral("Del");
    default:
        break;
    }
    // Below the special keys Qt's key codes are the characters themselves.
    if (key > 0 && key < Qt::Key_Escape) {
        const char32_t ch = char32_t(key);
        // Letters are upper-cased, so a chord on "o" shows as "O".
        return QString::fromUcs4(&ch, 1).toUpper();
    }
    // Any other key falls back to Qt's portable name for it.
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

// The short-cut part of a menu item's text ("Open\tCtrl+O") in the menus' own
// wording; text that is no key sequence is shown as it is.
QString shortCutOf(const QString& keys)
{
    if (keys.isEmpty())
        return keys;
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::NativeText);
    if (sequence.isEmpty())
        return keys;
    // If any chord has an unknown key, the text is shown as written rather than reworded in part.
    for (int i = 0; i < sequence.count(); ++i)
        if (sequence[i].key() == Qt::Key_unknown)
            return keys;
    // For example, "Ctrl+Shift+P" becomes "Shift+Ctrl+P".
    return ShortCutText(sequence);
}

MenuEntry entryOf(const QStyleOptionMenuItem& item)
{
    MenuEntry entry;
    // Only the first tab splits the caption from the short-cut.
    const qsizetype tab = item.text.indexOf(QLatin1Char('\t'));
    entry.caption = tab < 0 ? item.text : item.text.left(tab);
    if (tab >= 0)
        entry.shortCut = shortCutOf(item.text.mid(tab + 1));
    // A separator gets the caption "-" that DrawMenuItem takes as a separator, whatever text it
    // had.
    if (item.menuItemType == QStyleOptionMenuItem::Separator)
        entry.caption = QStringLiteral("-");
    entry.icon = item.icon;
    entry.enabled = item.state & QStyle::State_Enabled;
    // A checked state counts only on a checkable item.
    entry.checked = item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked;
    entry.highlighted = item.state & (QStyle::State_Selected | QStyle::State_Sunken);
    return entry;
}

bool isPaintedItem(const QStyleOptionMenuItem& item)
{
    // Only these kinds are owner-drawn; the other kinds, such as tear-off and scroller items, go
    // to the base style.
    switch (item.menuItemType) {
    case QStyleOptionMenuItem::Normal:
    case QStyleOptionMenuItem::DefaultItem:
    case QStyleOptionMenuItem::SubMenu:
    case QStyleOptionMenuItem::Separator:
        return true;
    default:
        return false;
    }
}

} // namespace

QString ShortCutText(const QKeySequence& keys)
{
    QStringList chords;
    // Each chord is rendered on its own, with modifiers in the fixed order Shift, Ctrl, Alt, Meta,
    // whatever the platform's order.
    for (int i = 0; i < keys.count(); ++i) {
        const QKeyCombination chord = keys[i];
        const Qt::KeyboardModifiers mods = chord.keyboardModifiers();
        QString text;
        if (mods & Qt::ShiftModifier)
            text += QStringLiteral("Shift+");
        if (mods & Qt::ControlModifier)
            text += QStringLiteral("Ctrl+");
        if (mods & Qt::AltModifier)
            text += QStringLiteral("Alt+");
        if (mods & Qt::MetaModifier)
            text += QStringLiteral("Meta+");
        chords.append(text + keyName(chord.key()));
    }
    return chords.join(QStringLiteral(", "));
}

void DrawMenuItem(QPainter* painter, const QRect& rect, const MenuEntry& entry, const QFont& font,
                  const QPalette& palette)
{
    // Right and bottom are taken past the last pixel, as the offsets are measured.
    const int left = rect.left();
    const int top = rect.top();
    // For example, a rect at x 0 that is 200 wide gives right 200, where rect.right() would give
    // 199.
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();

    // The painter's state is saved so that the caller's pen, font and hints come back; both return
    // paths restore it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    int iconOffset = 0;
    // A highlighted item is filled and framed whole, covering the strip, and its icon moves one
    // pixel up and to the left.
    if (entry.highlighted) {
        painter->fillRect(rect, HighlightFill);
        painter->setPen(HighlightFrame);
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline drawn by drawRect reaches one pixel past the rect, so the rect is
        // shrunk by one on the right and at the bottom to keep it inside.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        iconOffset = -1;
    } else {
        // A checked item is filled with the strip colour across its whole width; otherwise only
        // the part left of StripEnd gets that colour.
        painter->fillRect(rect, entry.checked ? StripColour : ItemBackground);
        // An item starting at x 19 or beyond gets no strip; one at left 3 gets 16 pixels of it.
        if (left < StripEnd)
            painter->fillRect(QRect(left, top, StripEnd - left, rect.height()), StripColour);
    }

    // The separator test is made on the caption without its & marks.
    const QString caption = RemoveChar(QStringLiteral("&"), entry.caption);
    if (caption == QLatin1String("-")) {
        // For example, top 10 and bottom 18 give a one-pixel line at y 14, running from left+2 to
        // right-2.
        const int y = top + (bottom - top) / 2;
        painter->fillRect(QRect(left + 2, y, right - 2 - (left + 2), 1), SeparatorColour);
        painter->restore();
        return;
    }

    painter->setFont(font);
    // Enabled text takes the palette's window text, turned black when it is too light for the
    // fixed fills; disabled text is always grey.
    painter->setPen(entry.enabled
                        ? readableOnLight(palette.color(QPalette::Active, QPalette::WindowText))
                        : DisabledText);
    const QFontMetrics metrics(font, painter->device());
    // The caption's baseline sits 4 pixels plus the ascent below the top, and the caption starts
    // at left+22, past the strip.
    const int baseline = top + 4 + metrics.ascent();
    painter->drawText(left + 22, baseline, caption);
    // The short-cut ends 4 pixels before the right edge: with right 200 and a short-cut 40 pixels
    // wide, it starts at x 156.
    if (!entry.shortCut.isEmpty())
        painter->drawText(right - metrics.horizontalAdvance(entry.shortCut) - 4, baseline,
                          entry.shortCut);
    // The icon is painted last and in normal mode, so a disabled item's icon is not greyed.
    if (!entry.icon.isNull())
        entry.icon.paint(painter, QRect(left + 2 + iconOffset, top + 2 + iconOffset, 16, 16),
                         Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    painter->restore();
}

void DrawMenuBarItem(QPainter* painter, const QRect& rect, const MenuEntry& entry,
                     const QFont& font, const QPalette& palette)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QColor text = palette.color(QPalette::Active, QPalette::ButtonText);
    // Unhighlighted entries keep the palette's button text; only on the light highlight fill is
    // light text turned black.
    if (entry.highlighted) {
        // A border of the bar's own colour stays around the box.
        const QRect box = ShrinkRect(ShrinkRect(rect));
        painter->fillRect(rect, palette.color(QPalette::Active, QPalette::Button));
        painter->fillRect(box, HighlightFill);
        painter->setPen(HighlightFrame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        text = readableOnLight(text);
    } else {
        painter->fillRect(rect, palette.color(QPalette::Active, QPalette::Button));
    }
    painter->setFont(font);
    painter->setPen(text);
    const QFontMetrics metrics(font, painter->device());
    // The caption starts 7 pixels in; sizeFromContents reserves 7 pixels on each side to match.
    painter->drawText(rect.left() + 7, rect.top() + 3 + metrics.ascent(),
                      RemoveChar(QStringLiteral("&"), entry.caption));
    painter->restore();
}

// An empty base key takes the running application's style name; before the application exists, the
// key stays empty.
OwnerDrawMenuStyle::OwnerDrawMenuStyle(const QString& baseKey)
    : QProxyStyle(!baseKey.isEmpty()         ? baseKey
                  : QApplication::instance() ? QApplication::style()->name()
                                             : QString())
{
}

OwnerDrawMenuStyle* OwnerDrawMenuStyle::instance()
{
    // The QPointer turns null if the style is deleted, for example together with the application,
    // and a new style is then made on the next call.
    static QPointer<OwnerDrawMenuStyle> shared;
    if (!shared) {
        shared = new OwnerDrawMenuStyle();
        // Parenting the style to the application ties its lifetime to the application; setStyle
        // does not hand ownership to the widgets.
        shared->setParent(QApplication::instance());
    }
    return shared;
}

void OwnerDrawMenuStyle::drawControl(ControlElement element, const QStyleOption* option,
                                     QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case CE_MenuItem:
        // Options that are not menu items, or items of other kinds, go on to the base style at the
        // end.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            item && isPaintedItem(*item)) {
            const MenuEntry entry = entryOf(*item);
            DrawMenuItem(painter, item->rect, entry, item->font, item->palette);
            if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
                // The painter leaves no room for the arrow of a sub-menu: it goes where
                // a short-cut would, which such an entry never has.
                QStyleOption arrow(*option);
                const int size = 8;
                const QRect& r = item->rect;
                // The arrow is an 8 × 8 square 4 pixels from the right edge, centred vertically: a
                // rect from x 0 to 199 that is 22 high at top 0 gives x 187 and y 7.
                arrow.rect =
                    QRect(r.right() - 4 - size, r.top() + (r.height() - size) / 2, size, size);
                // visualRect mirrors the square to the left edge for right-to-left menus.
                arrow.rect = visualRect(item->direction, r, arrow.rect);
                const QColor colour = entry.enabled ? readableOnLight(item->palette.color(
                                                          QPalette::Active, QPalette::WindowText))
                                                    : QColor(128, 128, 128);
                arrow.palette.setColor(QPalette::WindowText, colour);
                arrow.palette.setColor(QPalette::ButtonText, colour);
                // Selected and sunken are cleared so the arrow is drawn as for a plain item, in
                // the colour set above.
                arrow.state &= ~(State_Selected | State_Sunken);
                // Calling through proxy() lets any style wrapping this one take part in drawing
                // the arrow.
                proxy()->drawPrimitive(item->direction == Qt::RightToLeft ? PE_IndicatorArrowLeft
                                                                          : PE_IndicatorArrowRight,
                                       &arrow, painter, widget);
            }
            return;
        }
        break;
    case CE_MenuEmptyArea: {
        // The gaps between the items and the frame continue the items' look.
        const QRect& r = option->rect;
        painter->fillRect(r, ItemBackground);
        if (r.left() < StripEnd)
            painter->fillRect(QRect(r.left(), r.top(), StripEnd - r.left(), r.height()),
                              StripColour);
        return;
    }
    case CE_MenuBarItem:
        // Only the caption and the highlight are taken from a bar item; the font is the widget's
        // own when a widget is given.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            MenuEntry entry;
            entry.caption = item->text;
            entry.highlighted = item->state & (State_Selected | State_Sunken);
            DrawMenuBarItem(painter, item->rect, entry, widget ? widget->font() : item->font,
                            item->palette);
            return;
        }
        break;
    case CE_MenuBarEmptyArea:
        // The rest of the bar gets the palette's button colour, matching the unhighlighted
        // entries.
        painter->fillRect(option->rect, option->palette.color(QPalette::Active, QPalette::Button));
        return;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize OwnerDrawMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                           const QSize& size, const QWidget* widget) const
{
    // The base style's measure is kept and only enlarged.
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item)
        return result;
    if (type == CT_MenuItem && isPaintedItem(*item)) {
        // For example, a measured 100 × 20 becomes 150 × 24.
        result += QSize(MenuItemExtraWidth, MenuItemExtraHeight);
    } else if (type == CT_MenuBarItem && !item->text.isEmpty()) {
        // The caption starts 7 pixels in; styles that measure a narrower entry
        // would let it run over the highlight's frame.
        const QFontMetrics metrics(widget ? widget->font() : item->font);
        // A caption 40 pixels wide needs 54, which replaces any narrower measure.
        const int needed =
            metrics.horizontalAdvance(RemoveChar(QStringLiteral("&"), item->text)) + 2 * 7;
        result.setWidth(qMax(result.width(), needed));
    }
    return result;
}

void HookOwnerDrawMenus(QWidget* window)
{
    // A null window is ignored.
    if (!window)
        return;
    OwnerDrawMenuStyle* style = OwnerDrawMenuStyle::instance();
    QList<QWidget*> pending;
    const auto addMenusOf = [&pending](const QList<QAction*>& actions) {
        for (QAction* action : actions)
            if (QMenu* menu = action->menu())
                pending.append(menu);
    };
    // The window itself is styled when it is a menu or a menu bar.
    if (qobject_cast<QMenu*>(window) || qobject_cast<QMenuBar*>(window))
        pending.append(window);
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        pending.append(bar);
    for (QMenu* menu : window->findChildren<QMenu*>())
        pending.append(menu);
    // Menus reached only through actions, the window's own and its children's, are collected too,
    // as they need not be child widgets of the window.
    addMenusOf(window->actions());
    addMenusOf(window->findChildren<QAction*>());

    QSet<QWidget*> seen;
    // Each widget in the work list is styled once and then its actions' menus are queued, which
    // reaches sub-menus at any depth; seen stops repeats and cycles.
    while (!pending.isEmpty()) {
        QWidget* widget = pending.takeLast();
        if (seen.contains(widget))
            continue;
        seen.insert(widget);
        // setStyle is called only when the style differs, so hooking the same window again changes
        // nothing.
        if (widget->style() != style)
            widget->setStyle(style);
        addMenusOf(widget->actions());
    }
}
