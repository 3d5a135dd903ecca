/*
 * Paints a QLabel's text one line at a time, with added room above each line for accents, and
 * sizes the label from the same lines. lines() splits the text by width, and firstBaseline and
 * lineHeight place each line. heightForWidth and sizeHint count the same lines, so layout and
 * painting agree.
 */
#include "catalogue/ui/fieldlabel.h"

#include "common/application.h"

#include <QPainter>
#include <QTextLayout>

TFieldLabel::TFieldLabel(QWidget* parent) : QLabel(parent) {}

bool TFieldLabel::event(QEvent* event)
{
    // The base handles the event first, so margins set during polishing exist before they are
    // cleared.
    const bool handled = QLabel::event(event);
    // The window conventions give every label a top margin for the accents;
    // this one makes the room in its own lines.
    if ((event->type() == QEvent::Polish || event->type() == QEvent::FontChange) &&
        !contentsMargins().isNull())
        setContentsMargins(QMargins());
    return handled;
}

int TFieldLabel::firstBaseline() const
{
    return fontMetrics().ascent() + AccentOverflow(font());
}

int TFieldLabel::lineHeight() const
{
    const QFontMetrics m = fontMetrics();
    return std::max(m.lineSpacing(), m.height()) + AccentOverflow(font());
}

QStringList TFieldLabel::lines(int width) const
{
    // Unwrapped text, or a width not yet known, is one line.
    if (!wordWrap() || width <= 0)
        return {text()};
    QStringList result;
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Trimming drops the space left at each wrap point.
        result << text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Empty text still counts as one line, so the label keeps one line's height.
    return result.isEmpty() ? QStringList{QString()} : result;
}

QSize TFieldLabel::sizeHint() const
{
    const int width = fontMetrics().horizontalAdvance(text()) + 2;
    return {wordWrap() ? std::min(width, 200) : width, heightForWidth(wordWrap() ? 200 : width)};
}

QSize TFieldLabel::minimumSizeHint() const
{
    return {wordWrap() ? 20 : sizeHint().width(), lineHeight()};
}

int TFieldLabel::heightForWidth(int width) const
{
    // For example, two lines of height 16 with a descent of 3 give 2*16 + 1 = 33.
    return int(lines(width).size()) * lineHeight() + fontMetrics().descent() / 2;
}

void TFieldLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics m = fontMetrics();
    int baseline = firstBaseline();
    for (const QString& line : lines(width())) {
        // Unwrapped text wider than the label is cut with an ellipsis at the right.
        const QString shown = wordWrap() ? line : m.elidedText(line, Qt::ElideRight, width());
        p.drawText(0, baseline, shown);
        baseline += lineHeight();
    }
}
