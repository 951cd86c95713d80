#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <QtMath>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

// Colours as a window shows them, read in a widget's logical pixels at any pixel ratio:
//
//   const QImage shown = windowImage(button);
//   EXPECT_TRUE(colourNear(regionColour(shown, button, {8, 18, 6, 8}), theme.accent));

// What a widget's window shows, in device pixels.
inline QImage windowImage(const QWidget *widget)
{
    return widget->window()->grab().toImage();
}

// The colour of an area of a widget (logical pixels): each channel's median over the device
// pixels that lie wholly inside the area, so that a few pixels of antialiasing or text at its rim
// do not count.
inline QColor regionColour(const QImage &image, const QWidget *widget, const QRectF &area)
{
    const qreal ratio = image.devicePixelRatio();
    const QPointF origin = widget->mapTo(widget->window(), QPointF(0, 0));
    const QRectF device((area.topLeft() + origin) * ratio, area.size() * ratio);
    std::vector<int> channels[4];
    for (int y = qCeil(device.top() - 1e-6); y + 1 <= device.bottom() + 1e-6; ++y) {
        for (int x = qCeil(device.left() - 1e-6); x + 1 <= device.right() + 1e-6; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            channels[0].push_back(pixel.red());
            channels[1].push_back(pixel.green());
            channels[2].push_back(pixel.blue());
            channels[3].push_back(pixel.alpha());
        }
    }
    if (channels[0].empty())
        return QColor();
    int median[4];
    for (int c = 0; c < 4; ++c) {
        auto middle = channels[c].begin() + channels[c].size() / 2;
        std::nth_element(channels[c].begin(), middle, channels[c].end());
        median[c] = *middle;
    }
    return QColor(median[0], median[1], median[2], median[3]);
}

// The same, from a fresh picture of the widget's window.
inline QColor shownColour(const QWidget *widget, const QRectF &area)
{
    return regionColour(windowImage(widget), widget, area);
}

// Whether a colour is within `tolerance` of another on each of red, green and blue: drawing may
// differ by a level or two between Qt's versions and pixel ratios.
inline testing::AssertionResult colourNear(QColor actual, QColor expected, int tolerance = 6)
{
    const int off = std::max({std::abs(actual.red() - expected.red()),
                              std::abs(actual.green() - expected.green()),
                              std::abs(actual.blue() - expected.blue())});
    if (actual.isValid() && off <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual.name().toStdString() << " is not within "
                                       << tolerance << " of " << expected.name().toStdString();
}
