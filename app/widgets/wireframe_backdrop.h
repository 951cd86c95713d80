#pragma once

#include "widgets/wireframe_painter.h"

#include <QImage>
#include <QRadialGradient>
#include <functional>

class QPainter;

// Draws frames of the sign-in backdrop: the near-black ground and the wireframe of one moment,
// faded towards the rim. The backdrop's radial veil is the ground's own colour laid over that
// ground, so over plain ground it changes nothing; all it does is fade the lines: a line pixel of
// alpha a shows the accent at a × (1 − the veil's alpha). So the wireframe is drawn with that
// fade:
// - each stroke of the figures is drawn alone on a scratch image in the accent at the pen's alpha,
//   takes the fade's alpha from one alpha-only picture of it made per size (`_fade`, a byte a
//   pixel: the fade does not move), and is blended onto the frame;
// - each grid line is the fade's gradient filled along the column (or row) under it, blended at
//   the share of it that Qt's own drawing of the line covers.
// Qt's raster engine hands every blend of more than about a hundred spans to its thread pool and
// waits; for lines this thin the hand-offs cost more than the drawing (they doubled the time of a
// frame). Drawing in one colour onto the scratch image, replacing what was there, taking the
// fade's alpha in bands of rows, filling a grid line as one row, and blending whole images onto
// the frame stay on this thread.
class WireframeBackdrop
{
public:
    void paint(QPainter &painter, QSize size, const WireframePainter &wireframe);

    // The accent at 1 − the veil's alpha over an area of this size: the veil runs from alpha 0.72
    // at its centre (0.2 of the half-height above the middle) through 0.92 halfway to opaque at
    // its rim, 1.1 times the shorter side away.
    static QRadialGradient fade(QSizeF size);

private:
    // Makes the fade picture for the area's size in device pixels, unless it is made already.
    void _prepare(QSize size, qreal ratio);
    // Draws a stroke of `pen` within `bounds` (`draw` draws it with the pen set) faded onto the
    // frame, whose painter draws in device pixels.
    void _stroke(QPainter &frame, const QPen &pen, const QRectF &bounds,
                 const std::function<void(QPainter &)> &draw);
    void _paintGrid(QPainter &frame, qreal offset);
    // The faded accent along column or row `index` of the area, in device pixels, made in
    // `_gridLine`: valid until the next line is made.
    QImage _fadedLine(int index, Qt::Orientation orientation);

    qreal _ratio = 0;
    // The area's size in logical pixels.
    QSizeF _size;
    QImage _fade;
    // Where each stroke of the figures is drawn alone; as large as the largest stroke so far.
    QImage _scratch;
    // One device pixel high, as long as the area's longer side: where the grid's lines are drawn
    // across, to learn how much of each pixel they cover.
    QImage _gridCoverage;
    // As long as the area's longer side: where the fade along a grid line is made.
    QImage _gridLine;
};
