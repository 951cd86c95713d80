#pragma once

#include <QColor>
#include <QPixmap>
#include <functional>

class QPainter;
class QRect;
class QRectF;

// A shape drawn at any width from a picture of its two ends: the picture is as high as the shape
// and 2 × end + 1 pixels wide, and its middle column is stretched between the ends. Fits shapes
// whose middle looks the same all along, such as pills. The picture is made again when the height
// or the device pixel ratio changes, or after forget().
class ThreePatch
{
public:
    // Paints the shape filling `rect`.
    using Paint = std::function<void(QPainter &painter, const QRectF &rect)>;

    // Draws the shape filling `rect`, with ends `end` pixels wide; `paint` makes the picture when
    // there is none for this height yet. Returns false, drawing nothing, when `rect` is narrower
    // than both ends and a middle column.
    bool draw(QPainter &painter, const QRect &rect, int end, const Paint &paint);
    // Drops the picture, for a shape that now looks different.
    void forget();

private:
    void _makePicture(int end, int height, qreal ratio, const Paint &paint);

    int _end = 0;
    QPixmap _picture;
    // Nothing to draw: the picture is fully transparent.
    bool _blank = false;
    // The middle column's colour when it is one opaque colour: filled rather than stretched.
    QColor _opaqueMiddle;
};
