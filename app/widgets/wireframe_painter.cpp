/*
 * Computes the wireframe's geometry and pens; nothing is drawn here. A figure follows only from
 * its index, the area's size and the stored moment, so calls may come in any order and repeat
 * exactly. Its link is measured on the finished paths of its two polygons.
 */
#include "widgets/wireframe_painter.h"

#include "theme/orvane_theme.h"

#include <QtMath>
#include <cmath>

namespace {

QPen outline(qreal width, qreal opacity)
{
    QColor color = OrvaneTheme::dark().wireframe;
    color.setAlphaF(float(opacity));
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

QPainterPath WireframePolygon::path() const
{
    QPainterPath result;
    for (int j = 0; j <= sides; ++j) {
        const qreal angle = qreal(j) / sides * 2 * M_PI + rotation;
        const QPointF point(centre.x() + radius * std::cos(angle),
                            centre.y() + radius * std::sin(angle));
        if (j == 0)
            result.moveTo(point);
        else
            result.lineTo(point);
    }
    result.closeSubpath();
    return result;
}

WireframeFigure WireframePainter::figure(int index, QSizeF size) const
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal s = std::min(std::abs(w), std::abs(h));
    const qreal d = 0.9 * index + 2 * M_PI * _t;
    const qreal cx = (0.15 + 0.12 * index + 0.05 * std::sin(0.7 * d)) * w;
    const qreal cy = (0.2 + 0.1 * (index % 3) + 0.08 * std::cos(0.5 * d)) * h;
    const qreal k = 0.12 + 0.06 * std::sin(d + index);

    WireframeFigure figure;
    figure.outer = {{cx, cy}, 3 + index % 4, s * k, 0.4 * d + 0.3 * index};
    figure.inner = {
        {cx + 24 * std::cos(d), cy + 18 * std::sin(d)}, 4 + index % 4, 0.55 * s * k, -0.55 * d};
    // A box's centre can differ from the polygon's own: a triangle of radius 1 at rotation 0 spans
    // x from -0.5 to 1, so its end of the link lies 0.25 to the right.
    figure.link = QLineF(figure.outer.path().boundingRect().center(),
                         figure.inner.path().boundingRect().center());
    return figure;
}

qreal WireframePainter::gridOffset() const
{
    const qreal offset = std::fmod(40 * 2 * M_PI * _t, gridSpacing);
    // fmod keeps the sign of its first operand, so a negative moment needs one spacing added. At t
    // = 0.5, 125.66 leaves 29.66.
    return offset < 0 ? offset + gridSpacing : offset;
}

QPen WireframePainter::outerPen()
{
    // Built on the first call and kept, theme colour included.
    static const QPen pen = outline(1.2, 0.38);
    return pen;
}
QPen WireframePainter::innerPen()
{
    static const QPen pen = outline(0.9, 0.14);
    return pen;
}
QPen WireframePainter::linkPen()
{
    static const QPen pen = outline(1.2, 0.22);
    return pen;
}
QPen WireframePainter::gridPen()
{
    static const QPen pen = outline(1.0, 0.06);
    return pen;
}
