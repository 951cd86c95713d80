#include "widgets/wireframe_backdrop.h"

#include "widgets/wireframe_painter.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr QRgb background = 0xFF050506;

QImage transparentImage(QSize deviceSize, qreal devicePixelRatio)
{
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

// Where a stroke of this pen around these bounds can draw: wide enough for mitred corners (at
// most the miter limit times the pen's half width) and the anti-aliased edge; whole logical
// pixels, so that the box is whole device pixels too.
QRect strokeBox(const QPen &pen, const QRectF &bounds)
{
    const qreal margin = pen.widthF() * pen.miterLimit() / 2 + 1;
    return bounds.adjusted(-margin, -margin, margin, margin).toAlignedRect();
}

// The next multiple of 64.
int roundedUp(int length)
{
    return (length + 63) / 64 * 64;
}

} // namespace

void WireframeBackdrop::paint(QPainter &painter, QSize size, qreal devicePixelRatio,
                              const WireframePainter &wireframe)
{
    const std::optional<Pixels> pixels = _reachablePixels(painter, size, devicePixelRatio);
    if (pixels && devicePixelRatio == std::round(devicePixelRatio)) {
        _paintPixels(painter, *pixels, size, devicePixelRatio, wireframe);
        return;
    }
    _paintThroughPainter(painter, size, devicePixelRatio, wireframe);
    if (pixels)
        _veilInPlace(*pixels, size, devicePixelRatio);
    else
        painter.fillRect(QRect(QPoint(0, 0), size), WireframeVeil::gradient(size));
}

void WireframeBackdrop::prepareAhead(QSize size, qreal devicePixelRatio)
{
    _veilAhead.start(size, devicePixelRatio);
}

void WireframeBackdrop::_prepareVeil(QSize size, qreal devicePixelRatio)
{
    if (!_veilAhead.takeInto(_veil, size, devicePixelRatio))
        _veil.prepare(size, devicePixelRatio);
}

void WireframeBackdrop::_veilInPlace(const Pixels &pixels, QSize size, qreal devicePixelRatio)
{
    _prepareVeil(size, devicePixelRatio);
    for (const QRect &rect : pixels.region) {
        const std::pair<int, int> columns[] = {
            {rect.left() - pixels.origin.x(), rect.right() + 1 - pixels.origin.x()}};
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(pixels.image->scanLine(y)) + pixels.origin.x();
            _veil.blend(row, row, y - pixels.origin.y(), columns[0].first, columns[0].second,
                        columns);
        }
    }
}

std::optional<WireframeBackdrop::Pixels>
WireframeBackdrop::_reachablePixels(QPainter &painter, QSize size, qreal devicePixelRatio)
{
    QPaintEngine *engine = painter.paintEngine();
    QPaintDevice *device = engine->paintDevice();
    if (painter.hasClipping() || painter.opacity() != 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        device->devType() != QInternal::Image)
        return {};
    auto *image = static_cast<QImage *>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied &&
        image->format() != QImage::Format_RGB32)
        return {};
    // A widget's painter draws into its window's image, moved by whole device pixels.
    const QTransform transform = painter.deviceTransform();
    const QPoint origin(qRound(transform.dx()), qRound(transform.dy()));
    if (origin.x() < 0 || origin.y() < 0 || transform.type() > QTransform::TxScale ||
        transform.m11() != devicePixelRatio || transform.m22() != devicePixelRatio ||
        QPointF(origin) != QPointF(transform.dx(), transform.dy()))
        return {};
    const QSize deviceSize = (QSizeF(size) * devicePixelRatio).toSize();
    QRegion region = QRegion(QRect(origin, deviceSize)) & image->rect();
    // What a widget may paint in this paint event.
    if (const QRegion allowed = engine->systemClip(); !allowed.isEmpty())
        region &= allowed;
    return Pixels{image, origin, region};
}

void WireframeBackdrop::_paintThroughPainter(QPainter &painter, QSize size, qreal devicePixelRatio,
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
}

void WireframeBackdrop::_paintFigures(QPainter &painter, QSize size, qreal devicePixelRatio,
                                      const WireframePainter &wireframe, bool intoRuns)
{
    if (devicePixelRatio != std::round(devicePixelRatio)) {
        // A box would not fall on whole device pixels: stroke the figures in place.
        wireframe.paintFigures(painter, size);
        return;
    }
    Strokes strokes{painter, QPainter(), devicePixelRatio, intoRuns, size * int(devicePixelRatio)};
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
        if (strokes.intoRuns) {
            _outlineRaster.stroke(outline, pen.widthF(), strokes.devicePixelRatio,
                                  qPremultiply(pen.color().rgba()), strokes.deviceSize,
                                  _strokeRuns);
            return;
        }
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
    const QRect box = strokeBox(pen, bounds);
    const QSize deviceSize = box.size() * int(strokes.devicePixelRatio);
    QPainter &layer = strokes.layer;
    if (_strokeLayer.devicePixelRatio() != strokes.devicePixelRatio ||
        _strokeLayer.width() < deviceSize.width() || _strokeLayer.height() < deviceSize.height()) {
        if (layer.isActive())
            layer.end();
        // Grown in steps, as the figures swell a little in each frame. The smaller layer goes
        // first, so that the two are never held at once; the new one is cleared only as far as
        // strokes reach, so memory is taken only there.
        const QSize larger = deviceSize.expandedTo(_strokeLayer.size());
        _strokeLayer = QImage();
        _strokeLayer = QImage(QSize(roundedUp(larger.width()), roundedUp(larger.height())),
                              QImage::Format_ARGB32_Premultiplied);
        _strokeLayer.setDevicePixelRatio(strokes.devicePixelRatio);
        _strokeLayerCleared = QSize(0, 0);
    }
    _clearStrokeLayer(deviceSize);
    if (!layer.isActive()) {
        layer.begin(&_strokeLayer);
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setCompositionMode(QPainter::CompositionMode_Source);
    }
    // The layer is transparent between strokes.
    layer.setTransform(QTransform::fromTranslate(-box.left(), -box.top()));
    layer.setPen(pen);
    draw(layer);
    if (strokes.intoRuns) {
        _strokeRuns.take(_strokeLayer,
                         QRect(box.topLeft() * int(strokes.devicePixelRatio), deviceSize));
        return;
    }
    strokes.frame.drawImage(QRectF(box), _strokeLayer, QRectF(QPointF(0, 0), QSizeF(deviceSize)));
    layer.resetTransform();
    layer.fillRect(QRect(QPoint(0, 0), box.size()), Qt::transparent);
}

void WireframeBackdrop::_clearStrokeLayer(QSize deviceSize)
{
    if (_strokeLayerCleared.width() >= deviceSize.width() &&
        _strokeLayerCleared.height() >= deviceSize.height())
        return;
    _strokeLayerCleared = _strokeLayerCleared.expandedTo(deviceSize);
    const size_t rowBytes = size_t(_strokeLayerCleared.width()) * sizeof(QRgb);
    for (int y = 0; y < _strokeLayerCleared.height(); ++y)
        std::memset(_strokeLayer.scanLine(y), 0, rowBytes);
}

void WireframeBackdrop::_paintPixels(QPainter &painter, const Pixels &pixels, QSize size,
                                     qreal devicePixelRatio, const WireframePainter &wireframe)
{
    _prepareVeil(size, devicePixelRatio);
    _renderGridStrip(size, devicePixelRatio, wireframe.gridOffset() * devicePixelRatio);
    _strokeRuns.clear(size.height() * int(devicePixelRatio));
    _paintFigures(painter, size, devicePixelRatio, wireframe, true);
    _strokeRuns.finish();
    for (const QRect &rect : pixels.region) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            _writeRow(pixels, y, rect.left(), rect.right() + 1);
    }
}

void WireframeBackdrop::_writeRow(const Pixels &pixels, int y, int left, int right) const
{
    const int areaY = y - pixels.origin.y();
    const int stripY = areaY % _stripHeight;
    const QRgb *strip = _stripRow(stripY);
    QRgb *row = reinterpret_cast<QRgb *>(pixels.image->scanLine(y)) + pixels.origin.x();
    left -= pixels.origin.x();
    right -= pixels.origin.x();
    _veil.fillGround(row, areaY, left, right);
    // The grid's pixels: its lines' columns, or all of a row on a horizontal line.
    const std::pair<int, int> wholeRow[] = {{left, right}};
    _veil.blend(strip, row, areaY, left, right,
                _stripRowIndex[stripY] != 0 ? std::span<const std::pair<int, int>>(wholeRow)
                                            : std::span<const std::pair<int, int>>(_lineColumns));
    for (auto run = _strokeRuns.rowBegin(areaY); run != _strokeRuns.rowEnd(areaY); ++run) {
        const int from = std::max(run->left, left);
        const int to = std::min(run->right, right);
        if (from < to) {
            _veil.blendUnder(_strokeRuns.pixels() + run->offset + (from - run->left), strip + from,
                             row + from, areaY, from, to);
        }
    }
}

void WireframeBackdrop::_paintGroundAndGrid(QPainter &painter, QSize size, qreal devicePixelRatio,
                                            const WireframePainter &wireframe)
{
    _renderGridStrip(size, devicePixelRatio, wireframe.gridOffset() * devicePixelRatio);
    const QSize stripSize(_stripRows.width(), _stripHeight);
    if (_wholeStrip.size() != stripSize || _wholeStrip.devicePixelRatio() != devicePixelRatio) {
        _wholeStrip = QImage(stripSize, QImage::Format_RGB32);
        _wholeStrip.setDevicePixelRatio(devicePixelRatio);
    }
    for (int y = 0; y < _stripHeight; ++y)
        std::memcpy(_wholeStrip.scanLine(y), _stripRow(y),
                    size_t(stripSize.width()) * sizeof(QRgb));
    for (qreal y = 0; y < size.height(); y += WireframePainter::gridSpacing)
        painter.drawImage(QPointF(0, y), _wholeStrip);
}

void WireframeBackdrop::_renderGridStrip(QSize size, qreal devicePixelRatio, qreal offset)
{
    const QSize deviceSize = (QSizeF(size) * devicePixelRatio).toSize();
    if (offset == _gridStripOffset && _stripRows.devicePixelRatio() == devicePixelRatio &&
        _stripRows.width() == deviceSize.width())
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
    _stripHeight = int(step * devicePixelRatio);
    const QSize rowsSize(deviceSize.width(), 1 + thickness);
    if (_stripRows.size() != rowsSize || _stripRows.devicePixelRatio() != devicePixelRatio) {
        // Made once per size and filled afresh as the grid moves: no allocation per frame.
        _stripRows = QImage(rowsSize, QImage::Format_RGB32);
        _stripRows.setDevicePixelRatio(devicePixelRatio);
        _verticalLine = transparentImage(QSize(thickness, rowsSize.height()), devicePixelRatio);
        _horizontalLine = transparentImage(QSize(deviceSize.width(), thickness), devicePixelRatio);
    }
    for (QImage *line : {&_verticalLine, &_horizontalLine}) {
        line->fill(Qt::transparent);
        QPainter painter(line);
        painter.setRenderHint(QPainter::Antialiasing);
        // Onto a transparent image replacing is blending, and it stays on this thread.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(WireframePainter::gridPen());
        painter.drawLine(line == &_verticalLine
                             ? QLineF(at, 0, at, rowsSize.height() / devicePixelRatio)
                             : QLineF(0, at, size.width(), at));
    }

    // The background with the vertical lines over it, and in the rows below the plain one the
    // horizontal line's rows over that: the same pixels as the stroked grid.
    _stripRows.fill(QColor(background));
    QPainter rows(&_stripRows);
    for (qreal x0 = -step; x0 < size.width() + step; x0 += step)
        rows.drawImage(QPointF((x0 * devicePixelRatio + whole - margin) / devicePixelRatio, 0),
                       _verticalLine);
    rows.drawImage(QPointF(0, 1 / devicePixelRatio), _horizontalLine);
    _noteLines(size, devicePixelRatio, whole - margin);
}

void WireframeBackdrop::_noteLines(QSize size, qreal devicePixelRatio, qreal lineStart)
{
    // Every row of the vertical line is the same, and so is every column of the horizontal one.
    const auto *row = reinterpret_cast<const QRgb *>(_verticalLine.constScanLine(0));
    const auto drawnColumn = [&](int x) { return row[x] != 0; };
    const int width = _stripRows.width();
    const qreal step = WireframePainter::gridSpacing;
    _lineColumns.clear();
    for (qreal x0 = -step; x0 < size.width() + step; x0 += step) {
        const int left = int(x0 * devicePixelRatio + lineStart);
        for (int x = 0; x < _verticalLine.width(); ++x) {
            if (!drawnColumn(x) || left + x < 0 || left + x >= width)
                continue;
            if (!_lineColumns.isEmpty() && _lineColumns.last().second == left + x)
                ++_lineColumns.last().second;
            else
                _lineColumns.append({left + x, left + x + 1});
        }
    }
    // The horizontal line lies `lineStart` rows into every grid square, so its row y is the
    // strip's row lineStart + y, wrapped into the strip.
    const int middle = _horizontalLine.width() / 2;
    _stripRowIndex.fill(0, _stripHeight);
    for (int y = 0; y < _horizontalLine.height(); ++y) {
        const QRgb pixel = reinterpret_cast<const QRgb *>(_horizontalLine.constScanLine(y))[middle];
        if (pixel != 0)
            _stripRowIndex[((int(lineStart) + y) % _stripHeight + _stripHeight) % _stripHeight] =
                1 + y;
    }
}

const QRgb *WireframeBackdrop::_stripRow(int y) const
{
    return reinterpret_cast<const QRgb *>(_stripRows.constScanLine(_stripRowIndex[y]));
}
