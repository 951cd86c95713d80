#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Draws a fetched icon into a square of the size it is shown at: a raster image covers the
// square, an SVG picture fits inside it, centred. Safe to run on any thread. Icons from the
// network are bounded before any real work: a raster image's pixel dimensions are read from its
// header before it is decoded, an SVG document's size and the number of elements drawing it would
// take (every <use> expanded) are checked before it is parsed for drawing.
class IconPicture
{
public:
    // Twice a 1024-pixel icon at double density: no icon needs more.
    static constexpr int maxRasterSide = 2048;
    static constexpr qint64 maxRasterBytes = 4 * 1024 * 1024;
    static constexpr qint64 maxSvgBytes = 512 * 1024;
    static constexpr qint64 maxSvgElementsDrawn = 10000;

    // The drawn picture, or a null image when the data is not a usable icon or exceeds the bounds.
    static QImage render(const QByteArray &data, bool svg, QSize pixelSize);
    // Whether drawing the SVG document stays within the element bound (malformed XML does not).
    static bool svgWithinBounds(const QByteArray &document);

private:
    static QImage _renderRaster(const QByteArray &data, QSize pixelSize);
    static QImage _renderSvg(const QByteArray &document, QSize pixelSize);
};
