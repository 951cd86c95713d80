#pragma once

#include <QColor>
#include <QPixmap>
#include <functional>

class QPainter;
class QRect;
class QRectF;

// A frame drawn at any size from a small picture of it: the corners as they are, and the middle
// row and column of the picture stretched along the sides and over the inside. Fits shapes whose
// sides look the same all along and alike, such as rounded rectangles. The picture is
// 2 × corner + 1 pixels square and is made again only when the device pixel ratio changes.
class NinePatch
{
public:
    // Paints the frame filling `rect`.
    using Paint = std::function<void(QPainter &painter, const QRectF &rect)>;

    NinePatch(int corner, Paint paint);

    // Draws the frame filling `rect`. Returns false, drawing nothing, when `rect` is too small for
    // the corners.
    bool draw(QPainter &painter, const QRect &rect);

private:
    void _makePicture(qreal ratio);

    int _corner;
    Paint _paint;
    QPixmap _picture;
    // The inside's colour when it is opaque: filled rather than stretched, which is faster.
    QColor _opaqueInside;
    // How many pixels into the picture its border reaches at the middle of a side.
    int _border = 0;
};
