#include "widgets/wireframe_veil.h"

#include "widgets/premultiplied_pixel.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace {

constexpr QRgb background = 0xFF050506;
// The veil is rendered this many rows at a time: no image of the whole area is needed.
constexpr int bandHeight = 32;

QColor backgroundAt(qreal opacity)
{
    QColor color(background);
    color.setAlphaF(float(opacity));
    return color;
}

// A premultiplied colour over a pixel.
inline QRgb over(QRgb colour, QRgb pixel)
{
    return colour + multipliedPixel(pixel, 255 - qAlpha(colour));
}

// The premultiplied `pixel` as if drawn under the premultiplied `veil` onto `veiled`, an opaque
// pixel already under the veil: pixel * (1 - veil alpha) + veil * pixel alpha + veiled * (1 -
// pixel alpha), each channel rounded once.
inline QRgb folded(QRgb pixel, QRgb veil, QRgb veiled)
{
    const uint alpha = qAlpha(pixel);
    const uint inverseVeilAlpha = 255 - qAlpha(veil);
    const auto channel = [&](int shift) {
        const uint sum = ((pixel >> shift) & 0xff) * inverseVeilAlpha +
                         ((veil >> shift) & 0xff) * alpha +
                         ((veiled >> shift) & 0xff) * (255 - alpha);
        return std::min((sum + 127) / 255, 255u) << shift;
    };
    return 0xff000000 | channel(16) | channel(8) | channel(0);
}

// Fills [from, to) with one colour. The veil's runs are short, a dozen pixels on average, so four
// pixels are written at a time and the last four may overlap the ones before, instead of
// lining up and finishing pixel by pixel.
inline void fillRun(QRgb *from, QRgb *to, QRgb colour)
{
    if (to - from < 4) {
        while (from < to)
            *from++ = colour;
        return;
    }
    const QRgb four[4] = {colour, colour, colour, colour};
    QRgb *const last = to - 4;
    for (; from < last; from += 4)
        std::memcpy(from, four, sizeof four);
    std::memcpy(last, four, sizeof four);
}

// Whether a run ends after column x.
constexpr auto endsAfter = [](int x, const auto &run) { return x < run.end; };

} // namespace

QRadialGradient WireframeVeil::gradient(QSizeF size)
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

void WireframeVeil::prepare(QSize size, qreal devicePixelRatio)
{
    if (size == _size && devicePixelRatio == _devicePixelRatio)
        return;
    _size = size;
    _devicePixelRatio = devicePixelRatio;
    _veil = {};
    _colours.clear();
    _groundColours.clear();
    Indices indices;
    indices.lastByAlpha.fill(-1);
    const QSize deviceSize = (QSizeF(size) * devicePixelRatio).toSize();
    QImage band(deviceSize.width(), bandHeight, QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(devicePixelRatio);
    const QRadialGradient veil = gradient(size);
    for (int top = 0; top < deviceSize.height(); top += bandHeight) {
        band.fill(Qt::transparent);
        QPainter painter(&band);
        painter.translate(0, -top / devicePixelRatio);
        painter.fillRect(QRect(QPoint(0, 0), size), veil);
        painter.end();
        for (int y = 0; y < bandHeight && top + y < deviceSize.height(); ++y)
            _appendRow(reinterpret_cast<const QRgb *>(band.constScanLine(y)), band.width(),
                       indices);
    }
}

void WireframeVeil::_appendRow(const QRgb *pixels, int width, Indices &indices)
{
    // Neighbours mostly share a colour: a run is added, and its colour looked up, only where the
    // colour changes.
    for (int start = 0; start < width;) {
        const QRgb colour = pixels[start];
        int end = start + 1;
        while (end < width && pixels[end] == colour)
            ++end;
        _veil.append(end, _colourIndex(colour, indices));
        start = end;
    }
    _veil.endRow();
}

quint16 WireframeVeil::_colourIndex(QRgb colour, Indices &indices)
{
    int &last = indices.lastByAlpha[qAlpha(colour)];
    if (last >= 0 && _colours[last] == colour)
        return quint16(last);
    auto found = indices.byColour.constFind(colour);
    if (found == indices.byColour.constEnd()) {
        found = indices.byColour.insert(colour, quint16(_colours.size()));
        _colours.append(colour);
        _groundColours.append(over(colour, background));
    }
    last = *found;
    return *found;
}

void WireframeVeil::Rows::append(int end, quint16 colour)
{
    if (runs.size() > starts.last() && runs.last().colour == colour)
        runs.last().end = quint16(end);
    else
        runs.append({quint16(end), colour});
}

const WireframeVeil::Run *WireframeVeil::Rows::find(int x, int y) const
{
    return std::upper_bound(runs.constData() + starts[y], runs.constData() + starts[y + 1], x,
                            endsAfter);
}

void WireframeVeil::blend(const QRgb *source, QRgb *target, int y, int left, int right,
                          std::span<const std::pair<int, int>> columns) const
{
    if (left >= right)
        return;
    const Run *run = _veil.find(left, y);
    int x = left;
    for (const auto &[first, second] : columns) {
        x = std::max(x, first);
        const int stop = std::min(second, right);
        if (x >= stop)
            continue;
        while (run->end <= x)
            ++run;
        for (;; ++run) {
            const QRgb colour = _colours[run->colour];
            const uint inverseAlpha = 255 - qAlpha(colour);
            for (const int runStop = std::min(stop, int(run->end)); x < runStop; ++x)
                target[x] = colour + multipliedPixel(source[x], inverseAlpha);
            if (x == stop)
                break;
        }
    }
}

void WireframeVeil::blendUnder(const QRgb *layer, const QRgb *unveiled, QRgb *target, int y,
                               int left, int right) const
{
    const Run *run = nullptr;
    for (int i = 0; i < right - left; ++i) {
        const QRgb pixel = layer[i];
        if (pixel == 0)
            continue;
        if (!run)
            run = _veil.find(left + i, y);
        while (run->end <= left + i)
            ++run;
        const QRgb veil = _colours[run->colour];
        const uint inverseAlpha = 255 - qAlpha(veil);
        if (target[i] == veil + multipliedPixel(unveiled[i], inverseAlpha)) {
            // The first stroke here: the same arithmetic as blending it and then the veil.
            target[i] = veil + multipliedPixel(over(pixel, unveiled[i]), inverseAlpha);
        } else {
            // Over an earlier stroke, whose colour before the veil is gone: the veil's share is
            // folded in, rounded once.
            target[i] = folded(pixel, veil, target[i]);
        }
    }
}

void WireframeVeil::fillGround(QRgb *target, int y, int left, int right) const
{
    if (left >= right)
        return;
    for (const Run *run = _veil.find(left, y); left < right; ++run) {
        const int stop = std::min(right, int(run->end));
        fillRun(target + left, target + stop, _groundColours[run->colour]);
        left = stop;
    }
}
