/*
 * Draws a frame of any size from a picture that has four corners and a single row and column
 * between them. draw() has _makePicture() paint it on first use or for a new pixel ratio; that
 * step also samples the inside colour and measures the border. With an opaque inside, draw()
 * stretches just the border strips and fills the rest with plain rectangles.
 */
#include "theme/nine_patch.h"

#include <QPainter>

#include <cmath>

NinePatch::NinePatch(int corner, Paint paint) : _corner(corner), _paint(std::move(paint)) {}

bool NinePatch::draw(QPainter &painter, const QRect &rect)
{
    // A corner of 12 gives a side of 25: a box 25 wide leaves one pixel to stretch, and one 24
    // wide is refused.
    const int side = 2 * _corner + 1;
    if (rect.width() < side || rect.height() < side)
        return false;
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (_picture.isNull() || _picture.devicePixelRatio() != ratio)
        _makePicture(ratio);

    const int c = _corner;
    const int innerWidth = rect.width() - 2 * c;
    const int innerHeight = rect.height() - 2 * c;
    // The first column of the right-hand corners, not the last column of the box: for left 0,
    // width 100 and corner 12 it is 88, while rect.right() is 99. The bottom is meant likewise.
    const int right = rect.left() + c + innerWidth;
    const int bottom = rect.top() + c + innerHeight;
    // Targets are in logical pixels but a pixmap's source is in its device pixels, hence the
    // scaling: at ratio 2 the middle column at 12, one wide, is read from 24, two wide.
    const auto part = [&](int x, int y, int width, int height, QRect source) {
        painter.drawPixmap(QRectF(x, y, width, height), _picture,
                           QRectF(source.x() * ratio, source.y() * ratio, source.width() * ratio,
                                  source.height() * ratio));
    };
    painter.save();
    // Stretching repeats the middle row and column; smoothing would blend in their neighbours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    part(rect.left(), rect.top(), c, c, QRect(0, 0, c, c));
    part(right, rect.top(), c, c, QRect(c + 1, 0, c, c));
    part(rect.left(), bottom, c, c, QRect(0, c + 1, c, c));
    part(right, bottom, c, c, QRect(c + 1, c + 1, c, c));
    if (!_opaqueInside.isValid()) {
        part(rect.left() + c, rect.top(), innerWidth, c, QRect(c, 0, 1, c));
        part(rect.left() + c, bottom, innerWidth, c, QRect(c, c + 1, 1, c));
        part(rect.left(), rect.top() + c, c, innerHeight, QRect(0, c, c, 1));
        part(right, rect.top() + c, c, innerHeight, QRect(c + 1, c, c, 1));
        part(rect.left() + c, rect.top() + c, innerWidth, innerHeight, QRect(c, c, 1, 1));
    } else {
        // Only the border's own rows and columns are stretched; the rest is filled.
        const int t = _border;
        part(rect.left() + c, rect.top(), innerWidth, t, QRect(c, 0, 1, t));
        part(rect.left() + c, rect.bottom() + 1 - t, innerWidth, t, QRect(c, side - t, 1, t));
        part(rect.left(), rect.top() + c, t, innerHeight, QRect(0, c, t, 1));
        part(rect.right() + 1 - t, rect.top() + c, t, innerHeight, QRect(side - t, c, t, 1));
        // Three fills cover the inside: the middle columns from border to border, then a strip on
        // either side between the two corner rows. With corner 12 and border 1 the strips are 11
        // wide.
        painter.fillRect(QRect(rect.left() + c, rect.top() + t, innerWidth, rect.height() - 2 * t),
                         _opaqueInside);
        painter.fillRect(QRect(rect.left() + t, rect.top() + c, c - t, innerHeight), _opaqueInside);
        painter.fillRect(QRect(right, rect.top() + c, c - t, innerHeight), _opaqueInside);
    }
    painter.restore();
    return true;
}

void NinePatch::_makePicture(qreal ratio)
{
    const int side = 2 * _corner + 1;
    QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    _paint(painter, QRectF(0, 0, side, side));
    painter.end();
    // The centre pixel stands for the whole inside. Unless it is fully opaque the colour is left
    // invalid, which tells draw() to stretch the middle too.
    const QRgb inside = image.pixel(QPoint(_corner, _corner) * ratio);
    _opaqueInside = qAlpha(inside) == 255 ? QColor::fromRgba(inside) : QColor();
    // The border's thickness: the rows down the middle column until the inside begins, the
    // same on every side.
    const int middle = int(_corner * ratio);
    int row = 0;
    while (row < middle && image.pixel(middle, row) != inside)
        ++row;
    // Rounded up, so the fills do not cover part of the border: 2 device rows at ratio 1.5 are
    // 1.33, giving 2. The search stops at the middle row, which keeps the border from exceeding
    // the corner and the strip widths in draw() from going negative.
    _border = int(std::ceil(row / ratio));
    _picture = QPixmap::fromImage(image);
}
