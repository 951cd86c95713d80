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
    wireframe.paintFigures(painter, size);
    _paintGrid(painter, size, devicePixelRatio, wireframe);
    painter.drawImage(QPointF(0, 0), _veilImage(size, devicePixelRatio));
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
