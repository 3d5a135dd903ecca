#pragma once

#include <QLabel>

// A field's text shown, not edited (the main window's detail fields). Its lines
// are as far apart as the accented capitals need: with the program's Tahoma a
// label's own line spacing is smaller than Á or É is tall, and the accents of
// a second line vanish under the first.
// It is a QLabel for everything but its painting and size, so screen readers
// and buddies treat it as one. It keeps no contents margins: a label repaints
// only its contents rectangle when its text changes, and the accents it draws
// above that rectangle would keep the old text's pixels.
class TFieldLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TFieldLabel(QWidget* parent = nullptr);

    // The height of one line and the offset of the first baseline from the top.
    int lineHeight() const;
    int firstBaseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList lines(int width) const;
};
