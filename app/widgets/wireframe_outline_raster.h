#pragma once

#include <QList>
#include <QPointF>
#include <QRgb>
#include <QSize>
#include <QtGlobal>
#include <vector>

class QPainterPath;
class WireframeStrokeRuns;

// Strokes the wireframe's outlines, closed convex polygons drawn with a mitred pen, straight into
// stroke runs: the same pixels as Qt's anti-aliased stroke of them drawn alone on a transparent
// layer, at a cost that follows the outline's length instead of its box.
//
// Qt strokes a closed path into two loops: the outside one along the edges moved out by half the
// pen's width, through the miter tip at each corner, and the inside one along the edges moved in,
// back through the corner itself at each join (so that the inside carries small loops at the
// corners, counted twice). Its rasteriser rounds those points to 1/64 of a device pixel and adds,
// for each pixel, the signed area and height that each edge sweeps over it in steps of 1/256 of a
// pixel, with integer divisions; a pixel's coverage is that area, truncated to 256 levels. This
// does the same, edge by edge, keeping only the pixels (cells) that edges cross, sorted by row.
//
// The miter limit (2 pen widths) is never reached: the sharpest corner, a triangle's, has its tip
// one pen width from the corner.
class WireframeOutlineRaster
{
public:
    // Adds the stroke of `outline`, in logical pixels, with a mitred pen `width` logical pixels
    // wide in the premultiplied colour, at this device pixel ratio, to `runs`, clipped to an area
    // of `deviceSize` device pixels.
    void stroke(const QPainterPath &outline, qreal width, qreal devicePixelRatio, QRgb colour,
                QSize deviceSize, WireframeStrokeRuns &runs);

private:
    // A pixel that edges cross: the height they cross it by and twice the area to their left,
    // in steps of 1/256 of a pixel.
    struct Cell
    {
        int x;
        int y;
        int cover;
        int area;
    };

    // One loop of the stroke through these corners: the edges moved by half the pen's width to
    // the left of their direction, joined at each corner.
    void _addLoop(const QList<QPointF> &corners, qreal halfWidth, qreal devicePixelRatio);
    void _moveTo(QPointF point, qreal devicePixelRatio);
    void _lineTo(QPointF point, qreal devicePixelRatio);
    // The edge from the current point to (x, y), in 1/256 of a device pixel.
    void _renderLine(qint64 x, qint64 y);
    void _renderScanline(qint64 ey, qint64 x1, qint64 y1, qint64 x2, qint64 y2);
    void _setCell(qint64 ex, qint64 ey);
    void _recordCell();
    // Writes the covered pixels of the cells' rows into `runs`.
    void _sweep(QRgb colour, WireframeStrokeRuns &runs);
    // Sorts a row's cells by column.
    static void _sortRow(Cell *begin, Cell *end);
    void _sweepRow(int y, const Cell *begin, const Cell *end, QRgb colour,
                   WireframeStrokeRuns &runs);
    // Adds `count` pixels of row y from column x with the coverage that twice this area (in
    // 1/256 of a pixel squared) gives.
    void _addPixels(int y, int x, int count, qint64 area, QRgb colour, WireframeStrokeRuns &runs);

    QSize _deviceSize;
    // The current point, and the top of its row, in 1/256 of a device pixel.
    qint64 _x = 0;
    qint64 _y = 0;
    qint64 _rowTop = 0;
    // The cell being added to.
    qint64 _cellX = 0;
    qint64 _cellY = 0;
    qint64 _cellCover = 0;
    qint64 _cellArea = 0;
    bool _cellOutside = true;
    // Kept between strokes, so that no stroke allocates.
    std::vector<Cell> _cells;
    std::vector<Cell> _sortedCells;
    std::vector<int> _rowStarts;
    // One past the last column of the run being added along a row, or -1 before the row's first.
    int _runEnd = -1;
};
