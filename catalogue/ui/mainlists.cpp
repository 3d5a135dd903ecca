/*
 * Holds the widget-free rules of the main window's two lists: quick search by the table's sort
 * field and the keys that start it, column widths from shares and their fitting to the contents,
 * trimming of long remarks, and cell shading. WheelToKeys is an event filter that turns wheel
 * steps into Up and Down keys for the focused control, keeping its leftover delta between events.
 */
#include "catalogue/ui/mainlists.h"

#include "catalogue/data/table.h"
#include "common/graphics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

bool QuickSearch(Table& table, const QString& text)
{
    try {
        // Only an open table in browse state is searched; in any other state false is returned
        // without moving.
        if (!table.isActive() || table.state() != DataSet::State::Browse)
            return false;
        QString field = table.orderBy();
        // With no sort order, the first primary-key field is searched.
        if (field.isEmpty() && !table.structure().primaryKey.isEmpty())
            field = table.structure().primaryKey.first();
        if (field.isEmpty() || text.isEmpty())
            return false;
        const Field& f = table.fieldByName(field);
        if (f.isText())
            return table.locate(field, text,
                                LocateOption::CaseInsensitive | LocateOption::PartialKey);
        return table.locate(field, text);
    } catch (...) {
        return false;
    }
}

bool IsQuickSearchKey(const QString& typed)
{
    if (typed.size() != 1)
        return false;
    const QChar c = typed.at(0).toLower();
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
        (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
        return true;
    // Capitals were lower-cased above, so Ő also counts.
    return QStringLiteral("áéíóöőúüű").contains(c);
}

QList<int> ShareWidths(int panelWidth, int offset, const QList<double>& shares)
{
    QList<int> widths;
    for (double share : shares)
        widths << int(std::nearbyint(share * (panelWidth - offset))); // ties to even
    return widths;
}

QString MemoShownText(const QString& remark)
{
    if (remark.size() <= MemoShownLength)
        return remark;
    qsizetype cut = MemoShownLength;
    // A character outside the BMP is never split in two.
    if (remark.at(cut - 1).isHighSurrogate())
        --cut;
    return remark.left(cut) +
           QStringLiteral("\n\n[… A megjegyzés hosszabb: itt csak az első %L1 karaktere látszik, "
                          "összesen %L2 karakter.]")
               .arg(cut)
               .arg(remark.size());
}

QList<int> FitWholeColumns(QList<int> widths, const QList<int>& needed, int yielding,
                           int yieldingMinimum)
{
    if (yielding < 0 || yielding >= widths.size())
        return widths;
    // A column already below its minimum gives 0, so it never shrinks.
    int spare = std::max(0, widths.at(yielding) - yieldingMinimum);
    for (int i = 0; i < widths.size() && i < needed.size(); ++i) {
        if (i == yielding || needed.at(i) <= widths.at(i))
            continue;
        // For example, widths {50,200,60}, needed {70,0,100}, yielding 1 and minimum 120 give a
        // spare of 80; column 0 takes 20 and column 2 takes 40, giving {70,140,100}.
        const int grow = std::min(needed.at(i) - widths.at(i), spare);
        widths[i] += grow;
        widths[yielding] -= grow;
        spare -= grow;
    }
    return widths;
}

std::optional<QColor> CassetteCellBackground(bool selected, const QVariant& vk, int position,
                                             bool sortColumn, const QVariant& kolcsonadva,
                                             const QColor& buttonFace)
{
    if (selected || sortColumn)
        return std::nullopt;
    // A kolcsonadva of "I" wins over the even-row shade.
    if (kolcsonadva.toString() == QLatin1String("I"))
        return LightenColor(buttonFace, 15);
    if (!vk.isNull() && position % 2 == 0)
        return EvenRowColor;
    return std::nullopt;
}

std::optional<QColor> RecordingCellBackground(bool selected, const QVariant& felvetel,
                                              bool sortColumn)
{
    if (selected || sortColumn || felvetel.isNull())
        return std::nullopt;
    if (felvetel.toInt() % 2 == 0)
        return EvenRowColor;
    return std::nullopt;
}

bool WheelToKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    const auto* wheel = static_cast<QWheelEvent*>(event);
    accumulated_ += wheel->angleDelta().y();
    QWidget* target = QApplication::focusWidget();
    // Deltas of 40, 40 and 40 send one key on the third event; a delta of 250 sends two keys and
    // keeps 10.
    while (std::abs(accumulated_) >= 120) {
        const bool up = accumulated_ > 0;
        accumulated_ += up ? -120 : 120;
        // Without a focused widget the steps are still used up, so they do not pile up for later.
        if (!target)
            continue;
        const Qt::Key key = up ? Qt::Key_Up : Qt::Key_Down;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    // Every wheel event is consumed, so no watched widget scrolls itself.
    return true;
}
