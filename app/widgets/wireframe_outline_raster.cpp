#include "widgets/wireframe_outline_raster.h"

#include "widgets/premultiplied_pixel.h"
#include "widgets/wireframe_stroke_runs.h"

#include <QLineF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Positions are kept in steps of 1/256 of a device pixel.
constexpr int pixelBits = 8;
constexpr qint64 onePixel = qint64(1) << pixelBits;

// The cell (pixel) a position is in.
qint64 cellOf(qint64 position)
{
    return position >> pixelBits;
}

qint64 positionOf(qint64 cell)
{
    return cell * onePixel;
}

// A device coordinate rounded to 1/64 of a pixel, as Qt hands outlines to its rasteriser.
qint64 fixedPoint(qreal device)
{
    return qint64(qRound(device * 64)) * (onePixel / 64);
}

// A quotient rounded down, and the remainder that goes with it (0 <= remainder < divisor).
std::pair<qint64, qint64> floorDivided(qint64 dividend, qint64 divisor)
{
    qint64 quotient = dividend / divisor;
    qint64 remainder = dividend % divisor;
    if (remainder < 0) {
        --quotient;
        remainder += divisor;
    }
    return {quotient, remainder};
}

// Equal steps that add up exactly: each `lift` or one more, as the remainders accumulate.
struct Steps
{
    qint64 lift;
    qint64 remainder;
    qint64 divisor;
    // The accumulated remainder, less the divisor.
    qint64 excess;

    qint64 next()
    {
        excess += remainder;
        if (excess < 0)
            return lift;
        excess -= divisor;
        return lift + 1;
    }
};

// How far the edge from `from` to `to` moves to its left, half the pen's width.
QPointF leftShift(QPointF from, QPointF to, qreal halfWidth)
{
    const QPointF along = to - from;
    const qreal scale = halfWidth / std::sqrt(along.x() * along.x() + along.y() * along.y());
    return QPointF(along.y() * scale, -along.x() * scale);
}

} // namespace

void WireframeOutlineRaster::stroke(const QPainterPath &outline, qreal width,
                                    qreal devicePixelRatio, QRgb colour, QSize deviceSize,
                                    WireframeStrokeRuns &runs)
{
    // The path ends on its first point.
    QList<QPointF> corners;
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPointF point = outline.elementAt(i);
        if (corners.isEmpty() || (point != corners.last() && point != corners.first()))
            corners.append(point);
    }
    if (corners.size() < 3)
        return;
    _deviceSize = deviceSize;
    _cells.clear();
    _cellOutside = true;
    _addLoop(corners, width / 2, devicePixelRatio);
    std::reverse(corners.begin(), corners.end());
    _addLoop(corners, width / 2, devicePixelRatio);
    _recordCell();
    _sweep(colour, runs);
}

void WireframeOutlineRaster::_addLoop(const QList<QPointF> &corners, qreal halfWidth,
                                      qreal devicePixelRatio)
{
    const qsizetype count = corners.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF from = corners[i];
        const QPointF to = corners[(i + 1) % count];
        const QPointF next = corners[(i + 2) % count];
        const QPointF shift = leftShift(from, to, halfWidth);
        const QPointF nextShift = leftShift(to, next, halfWidth);
        const QLineF edge(from + shift, to + shift);
        const QLineF nextEdge(to + nextShift, next + nextShift);
        if (i == 0)
            _moveTo(edge.p1(), devicePixelRatio);
        _lineTo(edge.p2(), devicePixelRatio);
        const QPointF turn = next - to;
        const QPointF along = to - from;
        if (along.x() * turn.y() - along.y() * turn.x() > 0) {
            // Turning away from the side the edges moved to: the miter tip.
            QPointF tip;
            edge.intersects(nextEdge, &tip);
            _lineTo(tip, devicePixelRatio);
        } else {
            // Turning towards it: back through the corner itself.
            _lineTo(to, devicePixelRatio);
        }
        // The last edge ends where the first one started.
        _lineTo(nextEdge.p1(), devicePixelRatio);
    }
}

void WireframeOutlineRaster::_moveTo(QPointF point, qreal devicePixelRatio)
{
    _recordCell();
    _cellArea = 0;
    _cellCover = 0;
    _x = fixedPoint(point.x() * devicePixelRatio);
    _y = fixedPoint(point.y() * devicePixelRatio);
    _rowTop = positionOf(cellOf(_y));
    _cellOutside = true;
    _setCell(cellOf(_x), cellOf(_y));
}

void WireframeOutlineRaster::_lineTo(QPointF point, qreal devicePixelRatio)
{
    _renderLine(fixedPoint(point.x() * devicePixelRatio), fixedPoint(point.y() * devicePixelRatio));
}

void WireframeOutlineRaster::_renderLine(qint64 toX, qint64 toY)
{
    // ey: the rows of the ends, fy: their heights within those rows.
    qint64 ey1 = cellOf(_rowTop);
    const qint64 ey2 = cellOf(toY);
    const qint64 fy1 = _y - _rowTop;
    const qint64 fy2 = toY - positionOf(ey2);
    qint64 dx = toX - _x;
    qint64 dy = toY - _y;

    // Rows above or below the area add nothing.
    if (std::min(ey1, ey2) >= _deviceSize.height() || std::max(ey1, ey2) < 0) {
        _x = toX;
        _y = toY;
        _rowTop = positionOf(ey2);
        return;
    }
    if (ey1 == ey2) {
        _renderScanline(ey1, _x, fy1, toX, fy2);
    } else {
        // Row by row, the steps along x kept exact with a remainder.
        qint64 p = (onePixel - fy1) * dx;
        qint64 first = onePixel;
        qint64 increment = 1;
        if (dy < 0) {
            p = fy1 * dx;
            first = 0;
            increment = -1;
            dy = -dy;
        }
        const auto [delta, mod] = floorDivided(p, dy);
        qint64 x = _x + delta;
        _renderScanline(ey1, _x, fy1, x, first);
        ey1 += increment;
        _setCell(cellOf(x), ey1);
        if (ey1 != ey2) {
            p = onePixel * dx;
            const auto [lift, remainder] = floorDivided(p, dy);
            Steps steps{lift, remainder, dy, mod - dy};
            while (ey1 != ey2) {
                const qint64 x2 = x + steps.next();
                _renderScanline(ey1, x, onePixel - first, x2, first);
                x = x2;
                ey1 += increment;
                _setCell(cellOf(x), ey1);
            }
        }
        _renderScanline(ey1, x, onePixel - first, toX, fy2);
    }
    _x = toX;
    _y = toY;
    _rowTop = positionOf(ey2);
}

void WireframeOutlineRaster::_renderScanline(qint64 ey, qint64 x1, qint64 y1, qint64 x2, qint64 y2)
{
    qint64 ex1 = cellOf(x1);
    const qint64 ex2 = cellOf(x2);
    const qint64 fx1 = x1 - positionOf(ex1);
    const qint64 fx2 = x2 - positionOf(ex2);
    if (y1 == y2) {
        _setCell(ex2, ey);
        return;
    }
    if (ex1 == ex2) {
        _cellArea += (fx1 + fx2) * (y2 - y1);
        _cellCover += y2 - y1;
        return;
    }
    // Cell by cell along the row, the steps along y kept exact with a remainder.
    qint64 dx = x2 - x1;
    qint64 p = (onePixel - fx1) * (y2 - y1);
    qint64 first = onePixel;
    qint64 increment = 1;
    if (dx < 0) {
        p = fx1 * (y2 - y1);
        first = 0;
        increment = -1;
        dx = -dx;
    }
    auto [delta, mod] = floorDivided(p, dx);
    _cellArea += (fx1 + first) * delta;
    _cellCover += delta;
    ex1 += increment;
    _setCell(ex1, ey);
    y1 += delta;
    if (ex1 != ex2) {
        p = onePixel * (y2 - y1 + delta);
        const auto [lift, remainder] = floorDivided(p, dx);
        Steps steps{lift, remainder, dx, mod - dx};
        while (ex1 != ex2) {
            delta = steps.next();
            _cellArea += onePixel * delta;
            _cellCover += delta;
            y1 += delta;
            ex1 += increment;
            _setCell(ex1, ey);
        }
    }
    delta = y2 - y1;
    _cellArea += (fx2 + onePixel - first) * delta;
    _cellCover += delta;
}

void WireframeOutlineRaster::_setCell(qint64 ex, qint64 ey)
{
    // Everything left of the area adds to its rows' cover from column -1, everything right of
    // it ends the cover at the area's edge.
    ex = std::clamp<qint64>(ex, -1, _deviceSize.width());
    if (!_cellOutside && ex == _cellX && ey == _cellY)
        return;
    _recordCell();
    _cellX = ex;
    _cellY = ey;
    _cellArea = 0;
    _cellCover = 0;
    _cellOutside = ey < 0 || ey >= _deviceSize.height();
}

void WireframeOutlineRaster::_recordCell()
{
    if (!_cellOutside && (_cellArea != 0 || _cellCover != 0))
        _cells.push_back({int(_cellX), int(_cellY), int(_cellCover), int(_cellArea)});
    _cellArea = 0;
    _cellCover = 0;
}

void WireframeOutlineRaster::_sweep(QRgb colour, WireframeStrokeRuns &runs)
{
    if (_cells.empty())
        return;
    // Counted into their rows, then sorted along each row: a row holds a few cells.
    const auto [lowest, highest] = std::minmax_element(
        _cells.begin(), _cells.end(), [](const Cell &a, const Cell &b) { return a.y < b.y; });
    const int firstRow = lowest->y;
    const int rowCount = highest->y - firstRow + 1;
    _rowStarts.assign(size_t(rowCount) + 1, 0);
    for (const Cell &cell : _cells)
        ++_rowStarts[size_t(cell.y - firstRow) + 1];
    for (size_t row = 1; row < _rowStarts.size(); ++row)
        _rowStarts[row] += _rowStarts[row - 1];
    _sortedCells.resize(_cells.size());
    for (const Cell &cell : _cells)
        _sortedCells[size_t(_rowStarts[size_t(cell.y - firstRow)]++)] = cell;
    // Each start moved to the next row's: the first row starts at 0.
    int begin = 0;
    for (int row = 0; row < rowCount; ++row) {
        const int end = _rowStarts[size_t(row)];
        Cell *rowBegin = _sortedCells.data() + begin;
        Cell *rowEnd = _sortedCells.data() + end;
        _sortRow(rowBegin, rowEnd);
        _sweepRow(firstRow + row, rowBegin, rowEnd, colour, runs);
        begin = end;
    }
}

void WireframeOutlineRaster::_sortRow(Cell *begin, Cell *end)
{
    const auto byColumn = [](const Cell &a, const Cell &b) { return a.x < b.x; };
    // Most rows hold a few cells, in a few short stretches each in order, as each loop crosses
    // the row twice: sorted in place faster than by a general sort.
    if (end - begin > 32) {
        std::sort(begin, end, byColumn);
        return;
    }
    for (Cell *next = begin + 1; next < end; ++next) {
        const Cell cell = *next;
        Cell *place = next;
        for (; place > begin && byColumn(cell, place[-1]); --place)
            *place = place[-1];
        *place = cell;
    }
}

void WireframeOutlineRaster::_sweepRow(int y, const Cell *begin, const Cell *end, QRgb colour,
                                       WireframeStrokeRuns &runs)
{
    _runEnd = -1;
    qint64 cover = 0;
    int x = 0;
    for (const Cell *cell = begin; cell != end;) {
        const int cellX = cell->x;
        qint64 cellArea = 0;
        qint64 cellCover = 0;
        for (; cell != end && cell->x == cellX; ++cell) {
            cellArea += cell->area;
            cellCover += cell->cover;
        }
        if (cellX > x && cover != 0)
            _addPixels(y, x, cellX - x, cover * 2 * onePixel, colour, runs);
        cover += cellCover;
        const qint64 area = cover * 2 * onePixel - cellArea;
        if (area != 0 && cellX >= 0 && cellX < _deviceSize.width())
            _addPixels(y, cellX, 1, area, colour, runs);
        x = cellX + 1;
    }
    if (_runEnd >= 0)
        runs.endRun();
}

void WireframeOutlineRaster::_addPixels(int y, int x, int count, qint64 area, QRgb colour,
                                        WireframeStrokeRuns &runs)
{
    // 256 levels, truncated; where edges overlap the area counts twice, up to full coverage.
    const qint64 coverage = std::min<qint64>(std::abs(area >> (pixelBits * 2 + 1 - 8)), 255);
    if (coverage == 0)
        return;
    if (_runEnd >= 0 && x - _runEnd > WireframeStrokeRuns::gapLength) {
        runs.endRun();
        _runEnd = -1;
    }
    if (_runEnd < 0) {
        runs.startRun(y, x);
        _runEnd = x;
    }
    for (; _runEnd < x; ++_runEnd)
        runs.addPixel(0);
    const QRgb pixel = multipliedPixel(colour, uint(coverage));
    for (; _runEnd < x + count; ++_runEnd)
        runs.addPixel(pixel);
}
