#include "widgets/wireframe_stroke_runs.h"

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstring>

namespace {

// The first pixel from `from` on that is not fully transparent, or `to`: eight at a time where
// all are transparent, as most of a stroke's box is.
QRgb *firstDrawn(QRgb *from, QRgb *to)
{
    for (; to - from >= 8; from += 8) {
        quint64 a, b, c, d;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + 2, 8);
        std::memcpy(&c, from + 4, 8);
        std::memcpy(&d, from + 6, 8);
        if ((a | b | c | d) != 0)
            break;
    }
    while (from < to && *from == 0)
        ++from;
    return from;
}

// One past the last pixel before `to` that is not fully transparent, or `from`.
QRgb *lastDrawn(QRgb *from, QRgb *to)
{
    for (; to - from >= 8; to -= 8) {
        quint64 a, b, c, d;
        std::memcpy(&a, to - 8, 8);
        std::memcpy(&b, to - 6, 8);
        std::memcpy(&c, to - 4, 8);
        std::memcpy(&d, to - 2, 8);
        if ((a | b | c | d) != 0)
            break;
    }
    while (to > from && to[-1] == 0)
        --to;
    return to;
}

} // namespace

void WireframeStrokeRuns::clear(int rowCount)
{
    _pixels.clear();
    _runs.clear();
    _rows.clear();
    _rowStarts.fill(0, rowCount + 1);
}

void WireframeStrokeRuns::take(QImage &layer, const QRect &box)
{
    const int rowCount = int(_rowStarts.size()) - 1;
    for (int row = 0; row < box.height(); ++row) {
        auto *pixels = reinterpret_cast<QRgb *>(layer.scanLine(row));
        const int y = box.top() + row;
        if (y >= 0 && y < rowCount)
            _takeRow(pixels, box.width(), box.left(), y);
        else
            std::fill(pixels, pixels + box.width(), 0);
    }
}

void WireframeStrokeRuns::_takeRow(QRgb *layerRow, int width, int x, int y)
{
    // A stroke crosses a row at most twice, as the outlines are convex: the row holds at most a
    // piece from the left and one from the right, and the inside between them is not read.
    QRgb *end = layerRow + width;
    QRgb *left = firstDrawn(layerRow, end);
    if (left == end)
        return;
    QRgb *leftEnd = left + 1;
    for (QRgb *pixel = leftEnd; pixel < end && pixel - leftEnd < gapLength; ++pixel) {
        if (*pixel != 0)
            leftEnd = pixel + 1;
    }
    QRgb *rightEnd = lastDrawn(leftEnd, end);
    QRgb *right = rightEnd;
    for (QRgb *pixel = right - 1; pixel >= leftEnd && right - pixel <= gapLength; --pixel) {
        if (*pixel != 0)
            right = pixel;
    }
    if (right - leftEnd <= gapLength) {
        _takeRun(left, std::max(leftEnd, rightEnd), layerRow, x, y);
    } else {
        _takeRun(left, leftEnd, layerRow, x, y);
        _takeRun(right, rightEnd, layerRow, x, y);
    }
}

void WireframeStrokeRuns::_takeRun(QRgb *from, QRgb *to, const QRgb *layerRow, int x, int y)
{
    add(y, x + int(from - layerRow), from, int(to - from));
    std::fill(from, to, 0);
}

void WireframeStrokeRuns::add(int y, int left, const QRgb *pixels, int count)
{
    startRun(y, left);
    _pixels.insert(_pixels.end(), pixels, pixels + count);
    endRun();
}

void WireframeStrokeRuns::startRun(int y, int left)
{
    _runs.push_back({left, left, qsizetype(_pixels.size())});
    _rows.push_back(y);
}

void WireframeStrokeRuns::endRun()
{
    Run &run = _runs.back();
    run.right = run.left + int(qsizetype(_pixels.size()) - run.offset);
}

void WireframeStrokeRuns::finish()
{
    // Counted into place: stable, and in one pass.
    for (const int y : _rows)
        ++_rowStarts[y + 1];
    for (qsizetype y = 1; y < _rowStarts.size(); ++y)
        _rowStarts[y] += _rowStarts[y - 1];
    QList<qsizetype> next(_rowStarts.begin(), _rowStarts.end() - 1);
    _sorted.resize(_runs.size());
    for (size_t i = 0; i < _runs.size(); ++i)
        _sorted[next[_rows[i]]++] = _runs[i];
}
