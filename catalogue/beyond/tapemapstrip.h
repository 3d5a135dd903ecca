#pragma once

#include "catalogue/data/tapemap.h"

#include <QWidget>

// "Szalagtérkép": the current cassette's tape from 0 to its length, each
// recording a block at its counter positions (red where recordings share
// tape, hatched past the tape's end), the free stretches plain, and the
// recordings without counter positions named at the right. A click on a block
// asks for that recording.
class TTapeMapStrip : public QWidget
{
    Q_OBJECT
public:
    explicit TTapeMapStrip(QWidget* parent = nullptr);

    void setMap(const catalogue::TapeMap& map, int currentTrack = 0);
    void setCurrentTrack(int track);
    const catalogue::TapeMap& map() const { return map_; }

    // The block under a point of the widget; -1 when none (for tests and the click).
    int blockAt(const QPoint& pos) const;
    QRect blockRect(int block) const;

    // The scale's marks: the minute, the x of its tick and where its label goes
    // (an empty rectangle for a tick without a label). Labels never touch each
    // other nor the tape's length at the right.
    struct TimeMark
    {
        int minute;
        int x;
        QRect label;
    };
    QList<TimeMark> timeMarks() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void recordingClicked(int track);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect tapeRect() const;
    int scaleEnd() const; // minutes the strip spans: the tape or the furthest block
    QString unplacedText() const;
    QFont scaleFont() const;
    QRect lengthTextRect() const;

    catalogue::TapeMap map_;
    int currentTrack_ = 0;
};
