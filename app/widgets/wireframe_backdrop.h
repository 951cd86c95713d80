#pragma once

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QSize>
#include <functional>

class QPainterPath;
class QPen;
class WireframePainter;

// Draws whole frames of the sign-in backdrop: the near-black fill, the wireframe of one moment and
// the radial veil over it. Only the figures are stroked afresh for each frame: the veil is
// rendered once per size, and the fill with the grid is copied from one strip a grid square high,
// as all the grid's lines share the same sub-pixel phase. The grid goes under the figures here
// (the stroked picture draws it over them): both are the accent over the background, so the
// order changes only the rounding where a line crosses an outline, by one level at most.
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
    // The painters of one frame's figures: onto the frame, and onto the layer (begun once it is
    // needed).
    struct Strokes
    {
        QPainter &frame;
        QPainter layer;
        qreal devicePixelRatio;
    };
    void _strokeOutline(Strokes &strokes, const QPen &pen, const QPainterPath &outline);
    // Draws one stroke (`draw` draws it with the pen set) alone on the layer, replacing, then
    // blends its box onto the frame.
    void _blendStroke(Strokes &strokes, const QPen &pen, const QRectF &bounds,
                      const std::function<void(QPainter &)> &draw);
    // The background fill and the grid over it, in strips one grid square high.
    void _paintGroundAndGrid(QPainter &painter, QSize size, qreal devicePixelRatio,
                             const WireframePainter &wireframe);
    // `offset` is the grid's offset in device pixels.
    void _renderGridStrip(QSize size, qreal devicePixelRatio, qreal offset);
    const QImage &_veilImage(QSize size, qreal devicePixelRatio);

    QImage _veil;
    // Where each stroke of the figures is drawn alone, at its top left corner, before it is
    // blended onto the frame; as large as the largest stroke so far.
    QImage _strokeLayer;
    // The background and the grid over it, one grid square high and the area's width: the grid
    // repeats every square downwards.
    QImage _gridStrip;
    qreal _gridStripOffset = -1;
    // One line of each direction that the strip is made of, the vertical one a square high.
    QImage _verticalLine;
    QImage _horizontalLine;
};
