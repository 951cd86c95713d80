#pragma once

#include <QLineF>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QSizeF>

// One regular polygon outline of the wireframe.
struct WireframePolygon
{
    QPointF centre;
    int sides = 0;
    qreal radius = 0;
    qreal rotation = 0;

    // A closed path through sides + 1 points (the last on the first), the first at `rotation`.
    QPainterPath path() const;
};

// One of the drifting figures: an outer outline, a fainter inner one, and the line between the
// centres of their bounding boxes.
struct WireframeFigure
{
    WireframePolygon outer;
    WireframePolygon inner;
    QLineF link;
};

// The wireframe background at one moment t of its cycle (0 <= t < 1): seven figures of thin
// accent-coloured outlines, and over them a square grid that moves diagonally. The motion is not
// periodic in t: the picture jumps when the cycle starts again. WireframeBackdrop draws it.
class WireframePainter
{
public:
    static constexpr int figureCount = 7;
    static constexpr qreal gridSpacing = 48;

    explicit WireframePainter(qreal t = 0) : _t(t) {}

    qreal t() const { return _t; }
    bool shouldRepaint(const WireframePainter &old) const { return old._t != _t; }

    WireframeFigure figure(int index, QSizeF size) const;
    // How far the grid has moved from its base lines, in [0, 48) pixels in both directions.
    qreal gridOffset() const;

    static QPen outerPen();
    static QPen innerPen();
    static QPen linkPen();
    static QPen gridPen();

private:
    qreal _t;
};
