#include "widgets/wireframe_backdrop.h"

#include "theme/orvane_theme.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The longest piece of a line drawn at once, in device pixels: a piece of a line this thin
// covers fewer spans than Qt's raster engine hands to its thread pool.
constexpr qreal pieceLength = 16;
// The veil's alpha at its centre, halfway and at its rim.
constexpr std::pair<qreal, qreal> veilStops[] = {{0, 0.72}, {0.5, 0.92}, {1, 1}};

// The veil's centre and radius over an area of this size.
std::pair<QPointF, qreal> veilCircle(QSizeF size)
{
    const qreal shorter = std::min(std::abs(size.width()), std::abs(size.height()));
    return {QPointF(size.width() / 2, size.height() / 2 * (1 - 0.2)), 1.1 * shorter};
}

// How many pieces a line of this length in device pixels is drawn in.
int piecesOf(qreal deviceLength)
{
    return std::max(1, int(std::ceil(deviceLength / pieceLength)));
}

// Draws a piece of a line. Drawn as a polyline, its ends cover the share of their pixels that
// they should, and so two pieces meet without a seam; Qt's faster path for lines leaves one.
void drawPiece(QPainter &painter, const QLineF &piece)
{
    const QPointF ends[] = {piece.p1(), piece.p2()};
    painter.drawPolyline(ends, 2);
}

} // namespace

QRadialGradient WireframeBackdrop::fade(QSizeF size)
{
    const auto [centre, radius] = veilCircle(size);
    QRadialGradient gradient(centre, radius);
    for (const auto &[position, veilAlpha] : veilStops) {
        QColor color = OrvaneTheme::dark().wireframe;
        color.setAlphaF(float(1 - veilAlpha));
        gradient.setColorAt(position, color);
    }
    return gradient;
}

qreal WireframeBackdrop::fadeAt(QPointF point, QSizeF size)
{
    const auto [centre, radius] = veilCircle(size);
    const qreal u = QLineF(centre, point).length() / radius;
    // Between two stops the veil's alpha runs linearly; beyond the rim it stays opaque.
    for (size_t i = 1; i < std::size(veilStops); ++i) {
        const auto [from, fromAlpha] = veilStops[i - 1];
        const auto [to, toAlpha] = veilStops[i];
        if (u <= to)
            return 1 - (fromAlpha + (toAlpha - fromAlpha) * (u - from) / (to - from));
    }
    return 0;
}

void WireframeBackdrop::paint(QPainter &painter, QSize size, const WireframePainter &wireframe)
{
    painter.fillRect(QRect(QPoint(0, 0), size), OrvaneTheme::dark().wireframeGround);
    // Device pixels per logical pixel, as the painter draws them.
    const qreal ratio = painter.deviceTransform().m11();
    _prepare(size, ratio);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < WireframePainter::figureCount; ++i) {
        const WireframeFigure figure = wireframe.figure(i, size);
        _strokeOutline(painter, WireframePainter::outerPen(), figure.outer);
        _strokeOutline(painter, WireframePainter::innerPen(), figure.inner);
        _strokeLine(painter, WireframePainter::linkPen(), figure.link);
    }
    // The grid's cached images are blended pixel for pixel: it is drawn in device pixels.
    painter.scale(1 / ratio, 1 / ratio);
    _paintGrid(painter, wireframe.gridOffset());
    painter.restore();
}

void WireframeBackdrop::_prepare(QSize size, qreal ratio)
{
    if (ratio == _ratio && QSizeF(size) == _size)
        return;
    _ratio = ratio;
    _size = size;
    _deviceSize = (_size * ratio).toSize();
    _gridCoverage = QImage(std::max(_deviceSize.width(), _deviceSize.height()), 1,
                           QImage::Format_ARGB32_Premultiplied);
    _gridLine = QImage(_gridCoverage.width(), 1, QImage::Format_ARGB32_Premultiplied);
}

void WireframeBackdrop::_strokeOutline(QPainter &frame, const QPen &pen,
                                       const WireframePolygon &polygon) const
{
    // The corners, the last one again at the end: edge e runs from corner e to corner e + 1.
    const QPainterPath path = polygon.path();
    QList<QPointF> corners;
    for (int i = 0; i < path.elementCount(); ++i)
        corners.append(path.elementAt(i));
    const qsizetype edges = corners.size() - 1;
    QList<QLineF> edge;
    QList<int> pieces;
    for (qsizetype e = 0; e < edges; ++e) {
        edge.append(QLineF(corners[e], corners[e + 1]));
        pieces.append(piecesOf(edge.last().length() * _ratio));
    }
    // Each edge: half a piece at either end, drawn with the corner there, and whole pieces
    // between.
    for (qsizetype e = 0; e < edges; ++e) {
        const int n = pieces[e];
        for (int k = 0; k + 1 < n; ++k) {
            const QLineF piece(edge[e].pointAt((k + 0.5) / n), edge[e].pointAt((k + 1.5) / n));
            _setFadedPen(frame, pen, piece.center());
            drawPiece(frame, piece);
        }
        const qsizetype before = (e + edges - 1) % edges;
        const QPointF corner[] = {edge[before].pointAt(1 - 0.5 / pieces[before]), corners[e],
                                  edge[e].pointAt(0.5 / n)};
        _setFadedPen(frame, pen, corners[e]);
        frame.drawPolyline(corner, 3);
    }
}

void WireframeBackdrop::_strokeLine(QPainter &frame, const QPen &pen, const QLineF &line) const
{
    const int n = piecesOf(line.length() * _ratio);
    for (int k = 0; k < n; ++k) {
        const QLineF piece(line.pointAt(qreal(k) / n), line.pointAt(qreal(k + 1) / n));
        _setFadedPen(frame, pen, piece.center());
        drawPiece(frame, piece);
    }
}

void WireframeBackdrop::_setFadedPen(QPainter &frame, const QPen &pen, QPointF middle) const
{
    QColor color = pen.color();
    color.setAlphaF(float(pen.color().alphaF() * fadeAt(middle, _size)));
    QPen faded = pen;
    faded.setColor(color);
    frame.setPen(faded);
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
        pen.setColor(OrvaneTheme::dark().wireframe);
        across.setPen(pen);
        const qreal step = WireframePainter::gridSpacing;
        const qreal longer = std::max(_size.width(), _size.height());
        for (qreal x0 = -step; x0 < longer + step; x0 += step)
            across.drawLine(QLineF(x0 + offset, -1, x0 + offset, 1));
    }
    const qreal alpha = WireframePainter::gridPen().color().alphaF();
    const auto *coverage = reinterpret_cast<const QRgb *>(_gridCoverage.constScanLine(0));
    const int length = _gridCoverage.width();
    for (int first = 0; first < length; ++first) {
        if (qAlpha(coverage[first]) == 0)
            continue;
        // The pixels one line covers side by side: the fade hardly changes across them (by a
        // hundredth of a level of colour), so the one made for the middle serves them all.
        int end = first + 1;
        while (end < length && qAlpha(coverage[end]) > 0)
            ++end;
        const int middle = (first + end - 1) / 2;
        for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
            const bool vertical = orientation == Qt::Vertical;
            const int across = vertical ? _deviceSize.width() : _deviceSize.height();
            if (middle >= across)
                continue;
            const QImage line = _fadedLine(middle, orientation);
            for (int i = first; i < std::min(end, across); ++i) {
                frame.setOpacity(alpha * qAlpha(coverage[i]) / 255);
                frame.drawImage(vertical ? QPoint(i, 0) : QPoint(0, i), line);
            }
        }
        first = end;
    }
}

QImage WireframeBackdrop::_fadedLine(int index, Qt::Orientation orientation)
{
    const bool vertical = orientation == Qt::Vertical;
    const int length = vertical ? _deviceSize.height() : _deviceSize.width();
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
