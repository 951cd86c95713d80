#pragma once

#include <QImage>
#include <QRadialGradient>
#include <QSize>

class QPainter;
class WireframePainter;

// Draws whole frames of the sign-in backdrop: the near-black fill, the wireframe of one moment and
// the radial veil over it. Only the figures are stroked afresh for each frame: the veil is
// rendered once per size, and the grid is blitted from one rendered vertical and one horizontal
// line, as all its lines share the same sub-pixel phase. The frames match the wireframe drawn
// stroke by stroke up to rounding.
class WireframeBackdrop
{
public:
    // The veil over the wireframe for an area of this size.
    static QRadialGradient veil(QSizeF size);

    void paint(QPainter &painter, QSize size, qreal devicePixelRatio,
               const WireframePainter &wireframe);

private:
    void _paintGrid(QPainter &painter, QSize size, qreal devicePixelRatio,
                    const WireframePainter &wireframe);
    void _renderGridLines(QSize size, qreal devicePixelRatio, qreal phase, int margin);
    const QImage &_veilImage(QSize size, qreal devicePixelRatio);

    QImage _veil;
    // One grid line of each direction, `margin` device pixels in from the image's edge plus the
    // grid's sub-pixel phase.
    QImage _verticalLine;
    QImage _horizontalLine;
    qreal _linesPhase = -1;
};
