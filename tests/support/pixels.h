#pragma once

// Pixel readings of grabbed widgets, for the tests that check what a user sees
// (the accents of capitals drawn whole, not only the letters' codes).

#include <QColor>
#include <QImage>

// The first row from the top with any ink darker than the background, which is
// read off the bottom-right pixel; -1 for a blank image.
inline int InkTop(const QImage& image)
{
    const QColor background = image.pixelColor(image.width() - 1, image.height() - 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < background.lightness() - 60)
                return y;
    return -1;
}
