#include "widgets/wireframe_stroke_runs.h"

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstring>

namespace {

// A run ends at a gap of this many transparent pixels: where an outline crosses a row twice, the
// inside between is left out.
constexpr int gapLength = 8;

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
    QRgb *end = layerRow + width;
    for (QRgb *from = firstDrawn(layerRow, end); from < end; from = firstDrawn(from, end)) {
        // Up to the first gap.
        QRgb *last = from;
        for (QRgb *pixel = from + 1; pixel < end && pixel - last <= gapLength; ++pixel) {
            if (*pixel != 0)
                last = pixel;
        }
        _runs.push_back(
            {x + int(from - layerRow), x + int(last + 1 - layerRow), qsizetype(_pixels.size())});
        _rows.push_back(y);
        _pixels.insert(_pixels.end(), from, last + 1);
        std::fill(from, last + 1, 0);
        from = last + 1;
    }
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
