#include "widgets/wireframe_backdrop.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr QRgb ground = 0xFF050506;
constexpr QRgb accent = 0xFFFF6A2B;
// Qt's raster engine hands a blend of more than about 96 rows (or spans) to its thread pool and
// waits for it; for blends this small the hand-off costs more than the blending.
constexpr int rowsPerBlend = 64;

// The next multiple of 64: the scratch image grows in steps, as the figures swell a little in
// each frame.
int roundedUp(int length)
{
    return (length + 63) / 64 * 64;
}

// Draws `source` of `image` at `target` in bands of rows few enough for the blend to stay on
// this thread.
void drawInBands(QPainter &painter, QPoint target, const QImage &image, const QRect &source)
{
    for (int y = 0; y < source.height(); y += rowsPerBlend) {
        painter.drawImage(target + QPoint(0, y), image,
                          QRect(source.left(), source.top() + y, source.width(),
                                std::min(rowsPerBlend, source.height() - y)));
    }
}

} // namespace

QRadialGradient WireframeBackdrop::fade(QSizeF size)
{
    const qreal shorter = std::min(std::abs(size.width()), std::abs(size.height()));
    QRadialGradient gradient(QPointF(size.width() / 2, size.height() / 2 * (1 - 0.2)),
                             1.1 * shorter);
    const std::pair<qreal, qreal> veilStops[] = {{0, 0.72}, {0.5, 0.92}, {1, 1}};
    for (const auto &[position, veilAlpha] : veilStops) {
        QColor color(accent);
        color.setAlphaF(float(1 - veilAlpha));
        gradient.setColorAt(position, color);
    }
    return gradient;
}

void WireframeBackdrop::paint(QPainter &painter, QSize size, const WireframePainter &wireframe)
{
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(ground));
    // Device pixels per logical pixel, as the painter draws them.
    const qreal ratio = painter.deviceTransform().m11();
    _prepare(size, ratio);
    painter.save();
    // The cached pictures are blended pixel for pixel: the frame is drawn in device pixels.
    painter.scale(1 / ratio, 1 / ratio);
    for (int i = 0; i < WireframePainter::figureCount; ++i) {
        const WireframeFigure figure = wireframe.figure(i, size);
        for (const auto &[pen, polygon] : {std::pair{WireframePainter::outerPen(), figure.outer},
                                           std::pair{WireframePainter::innerPen(), figure.inner}}) {
            const QPainterPath path = polygon.path();
            _stroke(painter, pen, path.boundingRect(),
                    [&](QPainter &scratch) { scratch.drawPath(path); });
        }
        _stroke(painter, WireframePainter::linkPen(),
                QRectF(figure.link.p1(), figure.link.p2()).normalized(),
                [&](QPainter &scratch) { scratch.drawLine(figure.link); });
    }
    _paintGrid(painter, wireframe.gridOffset());
    painter.restore();
}

void WireframeBackdrop::_prepare(QSize size, qreal ratio)
{
    if (ratio == _ratio && QSizeF(size) == _size)
        return;
    _ratio = ratio;
    _size = size;
    _fade = QImage((_size * ratio).toSize(), QImage::Format_Alpha8);
    _fade.fill(Qt::transparent);
    QPainter painter(&_fade);
    painter.scale(ratio, ratio);
    painter.fillRect(QRectF(QPointF(0, 0), _size), fade(_size));
    _gridCoverage =
        QImage(std::max(_fade.width(), _fade.height()), 1, QImage::Format_ARGB32_Premultiplied);
    _gridLine = QImage(_gridCoverage.width(), 1, QImage::Format_ARGB32_Premultiplied);
}

void WireframeBackdrop::_stroke(QPainter &frame, const QPen &pen, const QRectF &bounds,
                                const std::function<void(QPainter &)> &draw)
{
    // Wide enough for mitred corners (at most the miter limit times half the pen's width) and the
    // anti-aliased edge.
    const qreal margin = (pen.widthF() * pen.miterLimit() / 2 + 1) * _ratio;
    const QRect box = QRectF(bounds.topLeft() * _ratio, bounds.size() * _ratio)
                          .adjusted(-margin, -margin, margin, margin)
                          .toAlignedRect() &
                      _fade.rect();
    if (box.isEmpty())
        return;
    if (_scratch.width() < box.width() || _scratch.height() < box.height()) {
        const QSize larger = box.size().expandedTo(_scratch.size());
        _scratch = QImage(roundedUp(larger.width()), roundedUp(larger.height()),
                          QImage::Format_ARGB32_Premultiplied);
    }
    QPainter scratch(&_scratch);
    // Onto cleared pixels, replacing is blending.
    scratch.setCompositionMode(QPainter::CompositionMode_Source);
    scratch.fillRect(QRect(QPoint(0, 0), box.size()), Qt::transparent);
    scratch.setRenderHint(QPainter::Antialiasing);
    scratch.setTransform(QTransform(_ratio, 0, 0, _ratio, -box.left(), -box.top()));
    scratch.setPen(pen);
    draw(scratch);
    // The stroke, in the accent at the pen's alpha, takes the fade's alpha as well.
    scratch.resetTransform();
    scratch.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    drawInBands(scratch, QPoint(0, 0), _fade, box);
    scratch.end();
    frame.drawImage(box.topLeft(), _scratch, QRect(QPoint(0, 0), box.size()));
}

void WireframeBackdrop::_paintGrid(QPainter &frame, qreal offset)
{
    // The lines of both directions lie at the same offsets from the area's corner: drawn across
    // a strip one pixel high, they cover each of its pixels as they cover a column of the area,
    // and a row.
    _gridCoverage.fill(Qt::transparent);
    {
        QPainter across(&_gridCoverage);
        across.setRenderHint(QPainter::Antialiasing);
        across.scale(_ratio, _ratio);
        QPen pen = WireframePainter::gridPen();
        pen.setColor(QColor(accent));
        across.setPen(pen);
        const qreal step = WireframePainter::gridSpacing;
        const qreal longer = std::max(_size.width(), _size.height());
        for (qreal x0 = -step; x0 < longer + step; x0 += step)
            across.drawLine(QLineF(x0 + offset, -1, x0 + offset, 1));
    }
    const qreal alpha = WireframePainter::gridPen().color().alphaF();
    const auto *coverage = reinterpret_cast<const QRgb *>(_gridCoverage.constScanLine(0));
    for (int i = 0; i < _gridCoverage.width(); ++i) {
        if (qAlpha(coverage[i]) == 0)
            continue;
        frame.setOpacity(alpha * qAlpha(coverage[i]) / 255);
        if (i < _fade.width())
            frame.drawImage(QPoint(i, 0), _fadedLine(i, Qt::Vertical));
        if (i < _fade.height())
            frame.drawImage(QPoint(0, i), _fadedLine(i, Qt::Horizontal));
    }
}

QImage WireframeBackdrop::_fadedLine(int index, Qt::Orientation orientation)
{
    const bool vertical = orientation == Qt::Vertical;
    const int length = vertical ? _fade.height() : _fade.width();
    // Pixel j of the line is pixel (index, j) of the area for a column, (j, index) for a row.
    const QTransform toLine =
        vertical ? QTransform(0, 1, 1, 0, 0, -index) : QTransform::fromTranslate(0, -index);
    QBrush fadeBrush(fade(_size));
    fadeBrush.setTransform(QTransform::fromScale(_ratio, _ratio) * toLine);
    QPainter painter(&_gridLine);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, length, 1), fadeBrush);
    painter.end();
    // A column is the same pixels one above the other: the row read four bytes to a line.
    return QImage(_gridLine.constBits(), vertical ? 1 : length, vertical ? length : 1,
                  vertical ? 4 : _gridLine.bytesPerLine(), _gridLine.format());
}
