/*
 * Paints a shape from a cached picture, so the caller's paint function runs only when the cache is
 * stale. draw() has _makePicture() refill it when needed, then copies both ends and fills or
 * stretches the middle, guided by what _makePicture() found in the pixels.
 */
#include "theme/three_patch.h"

#include <QPainter>

bool ThreePatch::draw(QPainter &painter, const QRect &rect, int end, const Paint &paint)
{
    if (rect.width() < 2 * end + 1)
        return false;
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Neither width nor paint is compared: a new width reuses the picture, a new look needs
    // forget() first.
    if (_picture.isNull() || _end != end || _picture.height() != qRound(rect.height() * ratio) ||
        _picture.devicePixelRatio() != ratio)
        _makePicture(end, rect.height(), ratio, paint);
    if (_blank)
        return true;

    const int middleWidth = rect.width() - 2 * end;
    const qreal height = rect.height();
    const auto part = [&](qreal x, qreal width, qreal sourceX, qreal sourceWidth) {
        painter.drawPixmap(QRectF(x, rect.top(), width, height), _picture,
                           QRectF(sourceX * ratio, 0, sourceWidth * ratio, height * ratio));
    };
    painter.save();
    // Stretching repeats the middle column; smoothing would blend in its neighbours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    part(rect.left(), end, 0, end);
    // With end 10 and width 50, this end lands 40 from the left, read from column 11, past the
    // middle column.
    part(rect.left() + end + middleWidth, end, end + 1, end);
    const QRect middle(rect.left() + end, rect.top(), middleWidth, rect.height());
    if (_opaqueMiddle.isValid())
        painter.fillRect(middle, _opaqueMiddle);
    else
        part(middle.left(), middleWidth, end, 1);
    painter.restore();
    return true;
}

void ThreePatch::forget()
{
    // A null picture makes the next drawing rebuild everything, _blank and _opaqueMiddle included.
    _picture = QPixmap();
}

void ThreePatch::_makePicture(int end, int height, qreal ratio, const Paint &paint)
{
    _end = end;
    // The size rounds as in draw()'s height test (33 at ratio 1.5 gives 50 in both); otherwise
    // every draw would rebuild.
    QImage image(QSize(2 * end + 1, height) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, 2 * end + 1, height));
    painter.end();

    _blank = true;
    for (int y = 0; y < image.height() && _blank; ++y)
        for (int x = 0; x < image.width() && _blank; ++x)
            _blank = qAlpha(image.pixel(x, y)) == 0;
    const int middle = int(end * ratio);
    const QRgb first = image.pixel(middle, 0);
    // A translucent or varied column leaves the colour invalid, so draw() stretches it.
    bool uniform = qAlpha(first) == 255;
    for (int y = 0; y < image.height() && uniform; ++y)
        uniform = image.pixel(middle, y) == first;
    _opaqueMiddle = uniform ? QColor::fromRgba(first) : QColor();
    _picture = QPixmap::fromImage(image);
}
