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

// The next multiple of 64.
int roundedUp(int length)
{
    return (length + 63) / 64 * 64;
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
    const qreal spacing = WireframePainter::gridSpacing * devicePixelRatio;
    if (spacing == std::round(spacing)) {
        _paintGroundAndGrid(painter, size, devicePixelRatio, wireframe);
        _paintFigures(painter, size, devicePixelRatio, wireframe);
    } else {
        // The lines would fall on different sub-pixel phases: stroke each of them.
        painter.fillRect(QRect(QPoint(0, 0), size), QColor(background));
        _paintFigures(painter, size, devicePixelRatio, wireframe);
        wireframe.paintGrid(painter, size);
    }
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
    Strokes strokes{painter, QPainter(), devicePixelRatio};
    for (int i = 0; i < WireframePainter::figureCount; ++i) {
        const WireframeFigure shape = wireframe.figure(i, size);
        _strokeOutline(strokes, WireframePainter::outerPen(), shape.outer.path());
        _strokeOutline(strokes, WireframePainter::innerPen(), shape.inner.path());
        _blendStroke(strokes, WireframePainter::linkPen(),
                     QRectF(shape.link.p1(), shape.link.p2()).normalized(),
                     [&](QPainter &layer) { layer.drawLine(shape.link); });
    }
}

void WireframeBackdrop::_strokeOutline(Strokes &strokes, const QPen &pen,
                                       const QPainterPath &outline)
{
    if (pen.widthF() * strokes.devicePixelRatio > 1) {
        _blendStroke(strokes, pen, outline.boundingRect(),
                     [&](QPainter &layer) { layer.drawPath(outline); });
        return;
    }
    // Qt draws a pen of one device pixel or less segment by segment, blending twice where two
    // segments meet: so does this.
    for (int i = 1; i < outline.elementCount(); ++i) {
        const QLineF segment(outline.elementAt(i - 1), outline.elementAt(i));
        _blendStroke(strokes, pen, QRectF(segment.p1(), segment.p2()).normalized(),
                     [&](QPainter &layer) { layer.drawLine(segment); });
    }
}

void WireframeBackdrop::_blendStroke(Strokes &strokes, const QPen &pen, const QRectF &bounds,
                                     const std::function<void(QPainter &)> &draw)
{
    // Wide enough for mitred corners (at most the miter limit times the pen's half width) and
    // the anti-aliased edge; whole logical pixels, so that the box is whole device pixels too.
    const qreal margin = pen.widthF() * pen.miterLimit() / 2 + 1;
    const QRect box = bounds.adjusted(-margin, -margin, margin, margin).toAlignedRect();
    const QSize deviceSize = box.size() * int(strokes.devicePixelRatio);
    QPainter &layer = strokes.layer;
    if (_strokeLayer.devicePixelRatio() != strokes.devicePixelRatio ||
        _strokeLayer.width() < deviceSize.width() || _strokeLayer.height() < deviceSize.height()) {
        if (layer.isActive())
            layer.end();
        // Grown in steps, as the figures swell a little in each frame.
        const QSize larger = deviceSize.expandedTo(_strokeLayer.size());
        _strokeLayer = transparentImage(
            QSize(roundedUp(larger.width()), roundedUp(larger.height())), strokes.devicePixelRatio);
    }
    if (!layer.isActive()) {
        layer.begin(&_strokeLayer);
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setCompositionMode(QPainter::CompositionMode_Source);
    }
    layer.resetTransform();
    layer.fillRect(QRect(QPoint(0, 0), box.size()), Qt::transparent);
    layer.translate(-box.topLeft());
    layer.setPen(pen);
    draw(layer);
    strokes.frame.drawImage(QRectF(box), _strokeLayer, QRectF(QPointF(0, 0), QSizeF(deviceSize)));
}

void WireframeBackdrop::_paintGroundAndGrid(QPainter &painter, QSize size, qreal devicePixelRatio,
                                            const WireframePainter &wireframe)
{
    _renderGridStrip(size, devicePixelRatio, wireframe.gridOffset() * devicePixelRatio);
    for (qreal y = 0; y < size.height(); y += WireframePainter::gridSpacing)
        painter.drawImage(QPointF(0, y), _gridStrip);
}

void WireframeBackdrop::_renderGridStrip(QSize size, qreal devicePixelRatio, qreal offset)
{
    const QSize deviceSize = (QSizeF(size) * devicePixelRatio).toSize();
    if (offset == _gridStripOffset && _gridStrip.devicePixelRatio() == devicePixelRatio &&
        _gridStrip.width() == deviceSize.width())
        return;
    _gridStripOffset = offset;
    // One line of each direction, `margin` device pixels in from the image's edge plus the
    // grid's sub-pixel phase: every row of a vertical line is the same, and so is every column
    // of a horizontal one.
    const int margin = int(std::ceil(devicePixelRatio)) + 1;
    const int thickness = 2 * margin + 1;
    const qreal whole = std::floor(offset);
    const qreal at = (margin + offset - whole) / devicePixelRatio;
    const qreal step = WireframePainter::gridSpacing;
    const int stripHeight = int(step * devicePixelRatio);
    if (_gridStrip.size() != QSize(deviceSize.width(), stripHeight) ||
        _gridStrip.devicePixelRatio() != devicePixelRatio) {
        // Made once per size and filled afresh as the grid moves: no allocation per frame.
        _gridStrip = QImage(QSize(deviceSize.width(), stripHeight), QImage::Format_RGB32);
        _gridStrip.setDevicePixelRatio(devicePixelRatio);
        _verticalLine = transparentImage(QSize(thickness, stripHeight), devicePixelRatio);
        _horizontalLine = transparentImage(QSize(deviceSize.width(), thickness), devicePixelRatio);
    }
    for (QImage *line : {&_verticalLine, &_horizontalLine}) {
        line->fill(Qt::transparent);
        QPainter painter(line);
        painter.setRenderHint(QPainter::Antialiasing);
        // Onto a transparent image replacing is blending, and it stays on this thread.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(WireframePainter::gridPen());
        painter.drawLine(line == &_verticalLine ? QLineF(at, 0, at, step)
                                                : QLineF(0, at, size.width(), at));
    }

    // The background with the vertical lines over it and then the horizontal line, the parts of
    // its neighbours above and below included: the same pixels as the stroked grid.
    _gridStrip.fill(QColor(background));
    QPainter strip(&_gridStrip);
    for (qreal x0 = -step; x0 < size.width() + step; x0 += step)
        strip.drawImage(QPointF((x0 * devicePixelRatio + whole - margin) / devicePixelRatio, 0),
                        _verticalLine);
    for (const qreal y0 : {-step, 0.0, step})
        strip.drawImage(QPointF(0, (y0 * devicePixelRatio + whole - margin) / devicePixelRatio),
                        _horizontalLine);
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
