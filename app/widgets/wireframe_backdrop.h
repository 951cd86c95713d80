#pragma once

#include "widgets/wireframe_painter.h"

#include <QImage>
#include <QRadialGradient>

class QPainter;

// Draws frames of the sign-in backdrop: the near-black ground and the wireframe of one moment,
// faded towards the rim. The backdrop's radial veil is the ground's own colour laid over that
// ground, so over plain ground it changes nothing; all it does is fade the lines: a line pixel of
// alpha a shows the accent at a × (1 − the veil's alpha). So the wireframe is drawn with that
// fade:
// - the figures' outlines and links are drawn in short pieces straight onto the frame, each in the
//   pen's colour faded as at its middle (the fade changes by less than a level of colour along a
//   piece), a corner with the ends of its two edges, so that it keeps its mitred join;
// - each grid line is the fade's gradient filled along the column (or row) under it, blended at
//   the share of it that Qt's own drawing of the line covers.
// Qt's raster engine hands every blend of more than about a hundred spans to its thread pool and
// waits; for lines this thin the hand-offs cost more than the drawing (a frame took several times
// as long). A piece of a line is short enough to stay below that, and filling a grid line as one
// row and blending whole images onto the frame stay on this thread.
class WireframeBackdrop
{
public:
    void paint(QPainter &painter, QSize size, const WireframePainter &wireframe);

    // The accent at 1 − the veil's alpha over an area of this size: the veil runs from alpha 0.72
    // at its centre (0.2 of the half-height above the middle) through 0.92 halfway to opaque at
    // its rim, 1.1 times the shorter side away.
    static QRadialGradient fade(QSizeF size);
    // The same fade at one point: the share of a line's alpha that the veil leaves there.
    static qreal fadeAt(QPointF point, QSizeF size);

private:
    // Makes the grid's images for the area's size in device pixels, unless they are made already.
    void _prepare(QSize size, qreal ratio);
    void _strokeOutline(QPainter &frame, const QPen &pen, const WireframePolygon &polygon) const;
    void _strokeLine(QPainter &frame, const QPen &pen, const QLineF &line) const;
    // Sets the pen, in its colour faded as at `middle`, for the next piece.
    void _setFadedPen(QPainter &frame, const QPen &pen, QPointF middle) const;
    void _paintGrid(QPainter &frame, qreal offset);
    // The faded accent along column or row `index` of the area, in device pixels, made in
    // `_gridLine`: valid until the next line is made.
    QImage _fadedLine(int index, Qt::Orientation orientation);

    qreal _ratio = 0;
    // The area's size in logical pixels and in device pixels.
    QSizeF _size;
    QSize _deviceSize;
    // One device pixel high, as long as the area's longer side: where the grid's lines are drawn
    // across, to learn how much of each pixel they cover.
    QImage _gridCoverage;
    // As long as the area's longer side: where the fade along a grid line is made.
    QImage _gridLine;
};
