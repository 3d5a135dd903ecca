/*
 * Draws one cassette's tape map as a horizontal strip. The tape spans minute 0 to `scaleEnd()`,
 * each block sits at its counter positions, a minute scale runs above it, and the recordings
 * without counter positions are listed at the right. `setMap` replaces the whole map and repaints,
 * while `setCurrentTrack` only changes which block is highlighted. Painting, hit-testing and
 * tooltips all call the same geometry helpers (`tapeRect`, `blockRect`, `timeMarks`), which work
 * from the current widget size, so a drawn block and the spot that answers a click on it always
 * agree.
 */
#include "catalogue/beyond/tapemapstrip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace {

// The strip's height in both size hints. The tape runs from y 14 to height()-3, so 34 pixels give
// an 18-pixel tape under a 12-pixel label band.
constexpr int StripHeight = 34;
// Room kept right of the tape for the unplaced list, reserved only when that list is not empty.
constexpr int UnplacedWidth = 170;

// Formats minutes as two-digit hours and minutes: 125 gives "02:05". Hours are not wrapped, so
// 1500 gives "25:00".
QString counter(int minutes)
{
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// The fixed vertical policy keeps the strip at its hint height while it stretches across.
TTapeMapStrip::TTapeMapStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Szalagterkep"));
    setAccessibleName(QStringLiteral("Szalagtérkép"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TTapeMapStrip::sizeHint() const
{
    return {300, StripHeight};
}
QSize TTapeMapStrip::minimumSizeHint() const
{
    return {100, StripHeight};
}

// Clears any widget-wide tool tip, because the tips shown are built per position in `event()`.
void TTapeMapStrip::setMap(const catalogue::TapeMap& map, int currentTrack)
{
    map_ = map;
    currentTrack_ = currentTrack;
    setToolTip(QString());
    update();
}

// An unchanged track needs no repaint.
void TTapeMapStrip::setCurrentTrack(int track)
{
    if (track == currentTrack_)
        return;
    currentTrack_ = track;
    update();
}

// The larger of the tape length and the furthest block end, and at least 1 so the pixel scale
// never divides by zero. For example, length 90 with a block ending at 95 gives 95, and an empty
// map of length 0 gives 1.
int TTapeMapStrip::scaleEnd() const
{
    int end = map_.length;
    for (const catalogue::TapeBlock& b : map_.blocks)
        end = std::max(end, b.to);
    return std::max(end, 1);
}

// The right edge stays at x 20 or beyond, so a very narrow strip still has a tape to draw. For
// example, width 300 with unplaced recordings gives a right edge at 300-170-6 = 124.
QRect TTapeMapStrip::tapeRect() const
{
    const int right = map_.unplaced.isEmpty() ? width() - 3 : width() - UnplacedWidth - 6;
    return QRect(QPoint(2, 14), QPoint(std::max(right, 20), height() - 3));
}

// Uses the same minutes-to-pixels scale as the painting, and keeps every block at least 2 pixels
// wide so a zero-length block stays visible and clickable. For example, with a tape 200 wide at
// left 2 and scaleEnd 100, the scale is 2 and a block from 10 to 25 covers x 22 to 51. `block`
// must be a valid index.
QRect TTapeMapStrip::blockRect(int block) const
{
    const QRect tape = tapeRect();
    const catalogue::TapeBlock& b = map_.blocks.at(block);
    const double scale = double(tape.width()) / scaleEnd();
    const int x1 = tape.left() + int(b.from * scale);
    const int x2 = tape.left() + int(b.to * scale);
    return QRect(QPoint(x1, tape.top()), QPoint(std::max(x2, x1 + 2) - 1, tape.bottom()));
}

int TTapeMapStrip::blockAt(const QPoint& pos) const
{
    // The last block drawn lies on top; among overlapping blocks it is the one hit.
    for (int i = int(map_.blocks.size()) - 1; i >= 0; --i)
        if (blockRect(i).contains(pos))
            return i;
    // A point on the scale band, in a free stretch or in the unplaced column hits no block.
    return -1;
}

// Track numbers padded to two digits and joined with commas: tracks 3 and 12 give "Számláló
// nélkül: 03, 12".
QString TTapeMapStrip::unplacedText() const
{
    QStringList tracks;
    for (const catalogue::TapeRecording& r : map_.unplaced)
        tracks << QStringLiteral("%1").arg(r.track, 2, 10, QLatin1Char('0'));
    return QStringLiteral("Számláló nélkül: ") + tracks.join(QStringLiteral(", "));
}

// A 10-pixel copy of the widget font, used both to measure and to draw the scale, so measured
// widths match drawn text.
QFont TTapeMapStrip::scaleFont() const
{
    QFont small = font();
    small.setPixelSize(10);
    return small;
}

// Right-aligned to the tape's right edge in the top 12-pixel band. When there is no length it is
// empty at that edge, so the labels in `timeMarks` still stop there.
QRect TTapeMapStrip::lengthTextRect() const
{
    const QRect tape = tapeRect();
    if (map_.length <= 0)
        return QRect(tape.right() + 1, 0, 0, 12);
    const int width = QFontMetrics(scaleFont(), this)
                          .horizontalAdvance(QStringLiteral("%1 perc").arg(map_.length));
    return QRect(tape.right() + 1 - width, 0, width, 12);
}

// Picks the first step whose spacing fits 1.5 label widths plus the gap, and keeps 960 when none
// does. For example, with labels 30 pixels wide at 1 pixel per minute it needs 53 pixels, so the
// step is 60. Ticks then run every step from 0 up to and including `end`.
QList<TTapeMapStrip::TimeMark> TTapeMapStrip::timeMarks() const
{
    const QFontMetrics metrics(scaleFont(), this);
    const QRect tape = tapeRect();
    const int end = scaleEnd();
    const double scale = double(tape.width()) / end;
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("00:00"));
    constexpr int Gap = 8;
    // The first label stands to the right of its tick, the others centred on
    // theirs: the second must clear the whole first label, not half of it.
    int step = 0;
    for (int candidate : {15, 30, 60, 120, 240, 480, 960}) {
        step = candidate;
        if (step * scale >= textWidth + textWidth / 2 + Gap)
            break;
    }
    const int lengthLeft = lengthTextRect().left();
    QList<TimeMark> marks;
    // Starts far below any x so the first label is only held to x 0. Halving min() leaves room to
    // add the gap without overflow.
    int lastRight = std::numeric_limits<int>::min() / 2;
    for (int m = 0; m <= end; m += step) {
        const int x = tape.left() + int(m * scale);
        QRect label(m == 0 ? x : x - textWidth / 2, 0, textWidth, 12);
        // A label that would run into its neighbour or the length is left out.
        if (label.left() < std::max(0, lastRight + Gap) || label.right() >= lengthLeft - Gap / 2)
            label = QRect();
        else
            lastRight = label.right();
        // A tick is kept even when its label is dropped.
        marks.append({m, x, label});
    }
    return marks;
}

// The drawing order matters: window, tape, blocks, border, scale, then unplaced list. Each later
// layer is drawn over the earlier ones.
void TTapeMapStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.window());
    p.setFont(scaleFont());

    const QRect tape = tapeRect();
    const int end = scaleEnd();
    const double scale = double(tape.width()) / end;
    // The x where the tape's real length ends; the rest of the tape rectangle up to `scaleEnd()`
    // is hatched grey.
    const int tapeEndX = tape.left() + int(map_.length * scale);

    // The tape itself, plain where it is free; beyond its length a grey stripe.
    p.fillRect(QRect(tape.topLeft(), QPoint(tapeEndX, tape.bottom())), pal.base());
    if (tapeEndX < tape.right())
        p.fillRect(QRect(QPoint(tapeEndX + 1, tape.top()), tape.bottomRight()),
                   QBrush(Qt::gray, Qt::BDiagPattern));

    const QColor blockColour(92, 138, 196);
    const QColor currentColour(40, 80, 150);
    const QColor overlapColour(210, 40, 40);
    for (int i = 0; i < map_.blocks.size(); ++i) {
        const catalogue::TapeBlock& b = map_.blocks.at(i);
        const QRect r = blockRect(i);
        // Red for overlap takes precedence over the current track's colour; a current block that
        // overlaps still gets its outline below.
        QColor c =
            b.overlaps ? overlapColour : (b.track == currentTrack_ ? currentColour : blockColour);
        p.fillRect(r, c);
        if (b.pastEnd)
            p.fillRect(r, QBrush(Qt::white, Qt::BDiagPattern));
        // A thin line in the base colour at each block's left edge separates blocks that touch.
        p.setPen(pal.base().color());
        p.drawLine(r.topLeft(), r.bottomLeft());
        if (b.track == currentTrack_) {
            p.setPen(QPen(pal.text().color(), 2));
            p.drawRect(r.adjusted(1, 1, -1, -1));
        }
        const QString label = QStringLiteral("%1").arg(b.track, 2, 10, QLatin1Char('0'));
        // The track number is drawn only when it fits the block with 4 pixels to spare.
        if (p.fontMetrics().horizontalAdvance(label) + 4 < r.width()) {
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, label);
        }
    }
    // The border goes on after the blocks so none of them covers it.
    p.setPen(pal.mid().color());
    p.drawRect(tape.adjusted(0, 0, -1, -1));

    // The scale: the tape's length at the right, marks with their labels.
    p.setPen(pal.text().color());
    if (map_.length > 0)
        p.drawText(lengthTextRect(), Qt::AlignRight | Qt::AlignTop,
                   QStringLiteral("%1 perc").arg(map_.length));
    for (const TimeMark& mark : timeMarks()) {
        p.drawLine(mark.x, tape.top() - 3, mark.x, tape.top() - 1);
        if (!mark.label.isEmpty())
            p.drawText(mark.label, Qt::AlignLeft | Qt::AlignTop, counter(mark.minute));
    }

    // The list is elided to twice the column width, about two wrapped lines of the short strip.
    if (!map_.unplaced.isEmpty()) {
        const QRect side(QPoint(tape.right() + 6, 0), QPoint(width() - 2, height() - 1));
        p.setPen(QColor(160, 60, 0));
        p.drawText(side, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                   p.fontMetrics().elidedText(unplacedText(), Qt::ElideRight, side.width() * 2));
    }
}

// Only a left press on a block emits; the base handler still runs for every press.
void TTapeMapStrip::mousePressEvent(QMouseEvent* event)
{
    const int block = blockAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && block >= 0)
        Q_EMIT recordingClicked(map_.blocks.at(block).track);
    QWidget::mousePressEvent(event);
}

// Tooltips are handled here so their text follows the pointer. The event counts as handled even
// when nothing applies, and in that case a tip that is already shown is hidden.
bool TTapeMapStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int block = blockAt(help->pos());
        QString tip;
        if (block >= 0) {
            const catalogue::TapeBlock& b = map_.blocks.at(block);
            tip = QStringLiteral("%1. %2\n%3 – %4")
                      .arg(b.track, 2, 10, QLatin1Char('0'))
                      .arg(b.title, counter(b.from), counter(b.to));
            if (b.overlaps)
                tip += QStringLiteral("\nMás felvétellel átfedésben!");
            if (b.pastEnd)
                tip += QStringLiteral("\nTúlnyúlik a szalag végén!");
        } else if (!map_.unplaced.isEmpty() && help->pos().x() > tapeRect().right()) {
            QStringList lines;
            for (const catalogue::TapeRecording& r : map_.unplaced)
                lines
                    << QStringLiteral("%1. %2").arg(r.track, 2, 10, QLatin1Char('0')).arg(r.title);
            tip = QStringLiteral("Számlálóállás nélküli felvételek:\n") +
                  lines.join(QLatin1Char('\n'));
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}
