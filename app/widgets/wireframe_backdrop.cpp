#include "widgets/wireframe_backdrop.h"

#include "widgets/wireframe_painter.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr QRgb background = 0xFF050506;

QColor backgroundAt(qreal opacity)
{
    QColor color(background);
    color.setAlphaF(float(opacity));
    return color;
}

QImage transparentImage(QSize deviceSize, qreal devicePixelRatio)
{
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QRadialGradient WireframeBackdrop::veil(QSizeF size)
{
    // Centred horizontally, a fifth of the half-height above the middle; the radius is a multiple
    // of the shorter side. Beyond the rim the opaque colour continues.
    const QPointF centre(size.width() / 2, size.height() / 2 * (1 - 0.2));
    QRadialGradient gradient(centre, 1.1 * std::min(size.width(), size.height()));
    gradient.setStops(
        {{0.0, backgroundAt(0.72)}, {0.5, backgroundAt(0.92)}, {1.0, backgroundAt(1.0)}});
    gradient.setSpread(QGradient::PadSpread);
    return gradient;
}

void WireframeBackdrop::paint(QPainter &painter, QSize size, qreal devicePixelRatio,
                              const WireframePainter &wireframe)
{
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(background));
    _paintFigures(painter, size, devicePixelRatio, wireframe);
    _paintGrid(painter, size, devicePixelRatio, wireframe);
    painter.drawImage(QPointF(0, 0), _veilImage(size, devicePixelRatio));
}

void WireframeBackdrop::_paintFigures(QPainter &painter, QSize size, qreal devicePixelRatio,
                                      const WireframePainter &wireframe)
{
    if (devicePixelRatio != std::round(devicePixelRatio)) {
        // A box would not fall on whole device pixels: stroke the figures in place.
        wireframe.paintFigures(painter, size);
        return;
    }
    for (int i = 0; i < WireframePainter::figureCount; ++i) {
        const WireframeFigure shape = wireframe.figure(i, size);
        _strokeOutline(painter, devicePixelRatio, WireframePainter::outerPen(), shape.outer.path());
        _strokeOutline(painter, devicePixelRatio, WireframePainter::innerPen(), shape.inner.path());
        _blendStroke(painter, devicePixelRatio, WireframePainter::linkPen(),
                     QRectF(shape.link.p1(), shape.link.p2()).normalized(),
                     [&](QPainter &layer) { layer.drawLine(shape.link); });
    }
}

void WireframeBackdrop::_strokeOutline(QPainter &frame, qreal devicePixelRatio, const QPen &pen,
                                       const QPainterPath &outline)
{
    if (pen.widthF() * devicePixelRatio > 1) {
        _blendStroke(frame, devicePixelRatio, pen, outline.boundingRect(),
                     [&](QPainter &layer) { layer.drawPath(outline); });
        return;
    }
    // Qt draws a pen of one device pixel or less segment by segment, blending twice where two
    // segments meet: so does this.
    for (int i = 1; i < outline.elementCount(); ++i) {
        const QLineF segment(outline.elementAt(i - 1), outline.elementAt(i));
        _blendStroke(frame, devicePixelRatio, pen, QRectF(segment.p1(), segment.p2()).normalized(),
                     [&](QPainter &layer) { layer.drawLine(segment); });
    }
}

void WireframeBackdrop::_blendStroke(QPainter &frame, qreal devicePixelRatio, const QPen &pen,
                                     const QRectF &bounds,
                                     const std::function<void(QPainter &)> &draw)
{
    // Wide enough for mitred corners (at most the miter limit times the pen's half width) and
    // the anti-aliased edge; whole logical pixels, so that the box is whole device pixels too.
    const qreal margin = pen.widthF() * pen.miterLimit() / 2 + 1;
    const QRect box = bounds.adjusted(-margin, -margin, margin, margin).toAlignedRect();
    const QSize deviceSize = box.size() * int(devicePixelRatio);
    if (_strokeLayer.devicePixelRatio() != devicePixelRatio ||
        _strokeLayer.width() < deviceSize.width() || _strokeLayer.height() < deviceSize.height())
        _strokeLayer =
            transparentImage(deviceSize.expandedTo(_strokeLayer.size()), devicePixelRatio);
    {
        QPainter layer(&_strokeLayer);
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setCompositionMode(QPainter::CompositionMode_Source);
        layer.fillRect(QRect(QPoint(0, 0), box.size()), Qt::transparent);
        layer.translate(-box.topLeft());
        layer.setPen(pen);
        draw(layer);
    }
    frame.drawImage(QRectF(box), _strokeLayer, QRectF(QPointF(0, 0), QSizeF(deviceSize)));
}

void WireframeBackdrop::_paintGrid(QPainter &painter, QSize size, qreal devicePixelRatio,
                                   const WireframePainter &wireframe)
{
    const qreal spacing = WireframePainter::gridSpacing * devicePixelRatio;
    if (spacing != std::round(spacing)) {
        // The lines would fall on different sub-pixel phases: stroke each of them.
        wireframe.paintGrid(painter, size);
        return;
    }
    const qreal offset = wireframe.gridOffset() * devicePixelRatio;
    const qreal whole = std::floor(offset);
    const int margin = int(std::ceil(devicePixelRatio)) + 1;
    _renderGridLines(size, devicePixelRatio, offset - whole, margin);

    // The same lines as the stroked grid, each placed on whole device pixels.
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal step = WireframePainter::gridSpacing;
    for (qreal x0 = -step; x0 < w + step; x0 += step) {
        const qreal left = x0 * devicePixelRatio + whole - margin;
        painter.drawImage(QPointF(left / devicePixelRatio, 0), _verticalLine);
    }
    for (qreal y0 = -step; y0 < h + step; y0 += step) {
        const qreal top = y0 * devicePixelRatio + whole - margin;
        painter.drawImage(QPointF(0, top / devicePixelRatio), _horizontalLine);
    }
}

void WireframeBackdrop::_renderGridLines(QSize size, qreal devicePixelRatio, qreal phase,
                                         int margin)
{
    const QSize deviceSize = (QSizeF(size) * devicePixelRatio).toSize();
    if (phase == _linesPhase && _verticalLine.devicePixelRatio() == devicePixelRatio &&
        _verticalLine.height() == deviceSize.height() &&
        _horizontalLine.width() == deviceSize.width())
        return;
    _linesPhase = phase;
    const int thickness = 2 * margin + 1;
    const qreal at = (margin + phase) / devicePixelRatio;
    _verticalLine = transparentImage(QSize(thickness, deviceSize.height()), devicePixelRatio);
    _horizontalLine = transparentImage(QSize(deviceSize.width(), thickness), devicePixelRatio);
    for (QImage *line : {&_verticalLine, &_horizontalLine}) {
        QPainter painter(line);
        painter.setRenderHint(QPainter::Antialiasing);
        // Onto a transparent image replacing is blending, and it stays on this thread.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(WireframePainter::gridPen());
        painter.drawLine(line == &_verticalLine ? QLineF(at, 0, at, size.height())
                                                : QLineF(0, at, size.width(), at));
    }
}

const QImage &WireframeBackdrop::_veilImage(QSize size, qreal devicePixelRatio)
{
    const QSize deviceSize = (QSizeF(size) * devicePixelRatio).toSize();
    if (_veil.size() != deviceSize || _veil.devicePixelRatio() != devicePixelRatio) {
        _veil = transparentImage(deviceSize, devicePixelRatio);
        QPainter painter(&_veil);
        painter.fillRect(QRect(QPoint(0, 0), size), veil(size));
    }
    return _veil;
}
