#pragma once

#include <QImage>
#include <QRadialGradient>
#include <QSize>
#include <functional>

class QPainter;
class QPainterPath;
class QPen;
class WireframePainter;

// Draws whole frames of the sign-in backdrop: the near-black fill, the wireframe of one moment and
// the radial veil over it. Only the figures are stroked afresh for each frame: the veil is
// rendered once per size, and the grid is blitted from one rendered vertical and one horizontal
// line, as all its lines share the same sub-pixel phase. The frames match the wireframe drawn
// stroke by stroke up to rounding.
//
// Qt's raster engine hands every anti-aliased fill of more than about a hundred spans to its
// global thread pool and waits for it; the figures' outlines are such fills, and the hand-offs
// cost more than the drawing. So each outline is first drawn alone, replacing what was there,
// into its box on a transparent layer (that path stays on this thread), and the box is then
// blended onto the frame: the same pixels as the outline blended in place.
class WireframeBackdrop
{
public:
    // The veil over the wireframe for an area of this size.
    static QRadialGradient veil(QSizeF size);

    void paint(QPainter &painter, QSize size, qreal devicePixelRatio,
               const WireframePainter &wireframe);

private:
    void _paintFigures(QPainter &painter, QSize size, qreal devicePixelRatio,
                       const WireframePainter &wireframe);
    void _strokeOutline(QPainter &frame, qreal devicePixelRatio, const QPen &pen,
                        const QPainterPath &outline);
    // Draws one stroke (`draw` draws it with the pen set) alone on the layer, replacing, then
    // blends its box onto the frame.
    void _blendStroke(QPainter &frame, qreal devicePixelRatio, const QPen &pen,
                      const QRectF &bounds, const std::function<void(QPainter &)> &draw);
    void _paintGrid(QPainter &painter, QSize size, qreal devicePixelRatio,
                    const WireframePainter &wireframe);
    void _renderGridLines(QSize size, qreal devicePixelRatio, qreal phase, int margin);
    const QImage &_veilImage(QSize size, qreal devicePixelRatio);

    QImage _veil;
    // Where each stroke of the figures is drawn alone, at its top left corner, before it is
    // blended onto the frame; as large as the largest stroke so far.
    QImage _strokeLayer;
    // One grid line of each direction, `margin` device pixels in from the image's edge plus the
    // grid's sub-pixel phase.
    QImage _verticalLine;
    QImage _horizontalLine;
    qreal _linesPhase = -1;
};
