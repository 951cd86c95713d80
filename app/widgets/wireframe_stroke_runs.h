#pragma once

#include <QList>
#include <QRgb>
#include <vector>

class QImage;
class QRect;

// The pixels that a frame's strokes drew on their layers, kept as runs along each row in the order
// drawn, so that they can be blended while the frame is written row by row: each row of the frame
// is then touched once, while it is in the processor's cache, instead of again for every stroke.
class WireframeStrokeRuns
{
public:
    // Pieces of a row closer than this many transparent pixels are kept as one run.
    static constexpr int gapLength = 8;

    struct Run
    {
        int left;
        int right;
        // Where its pixels start in pixels().
        qsizetype offset;
    };

    // Forgets the runs of the last frame, for a frame this many rows high.
    void clear(int rowCount);
    // Adds what a layer holds in its top left corner, drawn at `box` of the frame, and clears it
    // there: the layer is left transparent.
    void take(QImage &layer, const QRect &box);
    // Adds `count` pixels of row y from column `left`, drawn after those added so far.
    void add(int y, int left, const QRgb *pixels, int count);
    // Starts a run of row y at column `left`, drawn after those added so far: its pixels follow
    // one by one, up to endRun().
    void startRun(int y, int left);
    void addPixel(QRgb pixel) { _pixels.push_back(pixel); }
    void endRun();
    // Sorts the runs by row, keeping the order in which they were drawn; call before reading.
    void finish();

    // The runs of row y, in the order drawn.
    const Run *rowBegin(int y) const { return _sorted.data() + _rowStarts[y]; }
    const Run *rowEnd(int y) const { return _sorted.data() + _rowStarts[y + 1]; }
    // The runs' pixels, premultiplied.
    const QRgb *pixels() const { return _pixels.data(); }

private:
    void _takeRow(QRgb *layerRow, int width, int x, int y);
    // Keeps and clears the pixels [from, to) of a layer's row that is drawn from column x.
    void _takeRun(QRgb *from, QRgb *to, const QRgb *layerRow, int x, int y);

    std::vector<QRgb> _pixels;
    std::vector<Run> _runs;
    std::vector<int> _rows;
    std::vector<Run> _sorted;
    // Where each row's runs start in `_sorted`, and one past the last row's.
    QList<qsizetype> _rowStarts;
};
