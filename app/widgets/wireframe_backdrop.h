#pragma once

#include "widgets/wireframe_outline_raster.h"
#include "widgets/wireframe_painter.h"
#include "widgets/wireframe_stroke_runs.h"
#include "widgets/wireframe_veil.h"
#include "widgets/wireframe_veil_ahead.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QRegion>
#include <QSize>
#include <functional>
#include <optional>

// Draws whole frames of the sign-in backdrop: the near-black fill, the wireframe of one moment and
// the radial veil over it. Only the figures are stroked afresh for each frame: the fill with the
// grid is copied from one strip a grid square high, as all the grid's lines share the same
// sub-pixel phase, and the veil is blended from runs made once per size (WireframeVeil). The grid
// goes under the figures here (the stroked picture draws it over them): both are the accent over
// the background, so the order changes only the rounding where a line crosses an outline, by one
// level at most.
//
// Where the painter draws straight into an image at a whole pixel ratio, the frame is written
// once, row by row: the strip's row under the veil, most of it the plain background whose veiled
// colour is known, and the pixels the figures' strokes drew (WireframeStrokeRuns) blended under
// the veil. At other ratios the frame is drawn through the painter and veiled in place.
//
// Qt's raster engine hands every anti-aliased fill of more than about a hundred spans to its
// global thread pool and waits for it; the figures' outlines are such fills, and the hand-offs
// cost more than the drawing. So each outline is first drawn alone, replacing what was there,
// into its box on a transparent layer (that path stays on this thread), and the box is then
// blended onto the frame: the same pixels as the outline blended in place.
class WireframeBackdrop
{
public:
    void paint(QPainter &painter, QSize size, qreal devicePixelRatio,
               const WireframePainter &wireframe);
    // Starts making the veil for the size of the first frame on another thread.
    void prepareAhead(QSize size, qreal devicePixelRatio);

private:
    // The pixels of the image a painter draws into, when it can reach them.
    struct Pixels
    {
        QImage *image;
        // Where the area's top left corner is in the image, in device pixels; not outside it.
        QPoint origin;
        // The part of the image that may be painted, in device pixels.
        QRegion region;
    };
    static std::optional<Pixels> _reachablePixels(QPainter &painter, QSize size,
                                                  qreal devicePixelRatio);
    // The fill, the grid and the figures, without the veil.
    void _paintThroughPainter(QPainter &painter, QSize size, qreal devicePixelRatio,
                              const WireframePainter &wireframe);
    void _veilInPlace(const Pixels &pixels, QSize size, qreal devicePixelRatio);
    // Into the stroke runs when given the frame's pixels, or else through the painter.
    void _paintFigures(QPainter &painter, QSize size, qreal devicePixelRatio,
                       const WireframePainter &wireframe, bool intoRuns = false);
    // The painters of one frame's figures: onto the frame, and onto the layer (begun once it is
    // needed); and whether the strokes go into the stroke runs instead of onto the frame.
    struct Strokes
    {
        QPainter &frame;
        QPainter layer;
        qreal devicePixelRatio;
        bool intoRuns;
        // The area's size in device pixels.
        QSize deviceSize;
    };
    void _strokeOutline(Strokes &strokes, const QPen &pen, const QPainterPath &outline);
    // Draws one stroke (`draw` draws it with the pen set) alone on the layer, replacing, then
    // blends its box onto the frame.
    void _blendStroke(Strokes &strokes, const QPen &pen, const QRectF &bounds,
                      const std::function<void(QPainter &)> &draw);
    // Makes the layer transparent at least over its top left `deviceSize`.
    void _clearStrokeLayer(QSize deviceSize);

    // The frame written row by row into the image: the ground and grid veiled, and the figures,
    // drawn first, blended under the veil.
    void _paintPixels(QPainter &painter, const Pixels &pixels, QSize size, qreal devicePixelRatio,
                      const WireframePainter &wireframe);
    // Writes the image's pixels [left, right) of row y.
    void _writeRow(const Pixels &pixels, int y, int left, int right) const;

    // The background fill and the grid over it, in strips one grid square high.
    void _paintGroundAndGrid(QPainter &painter, QSize size, qreal devicePixelRatio,
                             const WireframePainter &wireframe);
    // `offset` is the grid's offset in device pixels.
    void _renderGridStrip(QSize size, qreal devicePixelRatio, qreal offset);
    // Notes where the strip's lines are, from the two line images placed `lineStart` device
    // pixels from each multiple of the grid's spacing.
    void _noteLines(QSize size, qreal devicePixelRatio, qreal lineStart);
    // Row y of the strip, 0 <= y < its height.
    const QRgb *_stripRow(int y) const;
    // The veil for the frame's size: taken from `_veilAhead` if it is made by the first frame.
    void _prepareVeil(QSize size, qreal devicePixelRatio);

    WireframeVeil _veil;
    WireframeVeilAhead _veilAhead;
    // What the figures' strokes drew, when the frame is written row by row.
    WireframeStrokeRuns _strokeRuns;
    // Strokes the outlines of pens wider than a device pixel into the stroke runs.
    WireframeOutlineRaster _outlineRaster;
    // Where each stroke of the figures is drawn alone, at its top left corner, before it is
    // blended onto the frame; as large as the largest stroke so far.
    QImage _strokeLayer;
    // The top left part of the stroke layer known to be transparent, in device pixels.
    QSize _strokeLayerCleared;
    // The background and the grid over it, one grid square high and the area's width, which
    // repeats every square downwards. All its rows are the same but where the horizontal line
    // crosses them, so only the different ones are kept: the plain row first, then each row of
    // the horizontal line, in order; a few kilobytes instead of the whole strip.
    QImage _stripRows;
    qreal _gridStripOffset = -1;
    // The strip's height in device pixels, and for each of its rows the row of `_stripRows`.
    int _stripHeight = 0;
    QList<int> _stripRowIndex;
    // The whole strip, assembled only where the frame is drawn through the painter.
    QImage _wholeStrip;
    // One line of each direction that the strip is made of: the vertical one as high as
    // `_stripRows`, the horizontal one as high as the rows below its first.
    QImage _verticalLine;
    QImage _horizontalLine;
    // The columns [first, second) of the strip's vertical lines.
    QList<std::pair<int, int>> _lineColumns;
};
