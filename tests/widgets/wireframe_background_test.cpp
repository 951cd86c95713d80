#include "theme/orvane_theme.h"
#include "widgets/wireframe_auth_background.h"
#include "widgets/wireframe_backdrop.h"
#include "widgets/wireframe_painter.h"

#include "theme_screenshot.h"

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const QSizeF window(1100, 760);

// A frame of the backdrop at moment t, drawn by itself.
QImage backdropFrame(qreal t, QSize size, qreal ratio);

TEST(WireframePainter, FigureZeroStartsAsATriangleAtItsBasePosition)
{
    const WireframeFigure figure = WireframePainter(0).figure(0, window);
    EXPECT_EQ(figure.outer.sides, 3);
    EXPECT_DOUBLE_EQ(figure.outer.centre.x(), 0.15 * 1100);
    EXPECT_DOUBLE_EQ(figure.outer.centre.y(), 0.28 * 760);
    EXPECT_DOUBLE_EQ(figure.outer.rotation, 0);
    EXPECT_NEAR(figure.outer.radius, 0.12 * 760, 1e-9);
    EXPECT_DOUBLE_EQ(figure.inner.centre.x(), 0.15 * 1100 + 24);
    EXPECT_DOUBLE_EQ(figure.inner.centre.y(), 0.28 * 760);
    EXPECT_EQ(figure.inner.sides, 4);
    EXPECT_NEAR(figure.inner.radius, 0.55 * 0.12 * 760, 1e-9);

    // The path runs through sides + 1 points from the angle of the rotation and is closed.
    const QPainterPath path = figure.outer.path();
    EXPECT_EQ(path.elementCount(), 4);
    EXPECT_NEAR(path.elementAt(0).x, 165 + 0.12 * 760, 1e-9);
    EXPECT_NEAR(path.elementAt(0).y, 212.8, 1e-9);
    EXPECT_NEAR(path.elementAt(1).x, 165 + 0.12 * 760 * std::cos(2 * M_PI / 3), 1e-9);
    EXPECT_NEAR(path.elementAt(3).x, path.elementAt(0).x, 1e-9);
    EXPECT_NEAR(path.elementAt(3).y, path.elementAt(0).y, 1e-9);
    // The link joins the centres of the two bounding boxes; a triangle's lies off its own centre.
    EXPECT_EQ(figure.link.p1(), path.boundingRect().center());
    EXPECT_EQ(figure.link.p2(), figure.inner.path().boundingRect().center());
    EXPECT_NEAR(figure.link.p1().x(), 165 + 0.12 * 760 / 4, 1e-9);
}

// Moments across a whole cycle, a hundredth apart.
std::vector<qreal> cycle()
{
    std::vector<qreal> moments;
    for (int step = 0; step < 100; ++step)
        moments.push_back(step / 100.0);
    return moments;
}

// Over a cycle, each figure drifts around its own base position, which the seven spread from
// 15 % to 87 % of the width, by up to 5 % of the width either way, and stays inside the area; its
// size follows the area's shorter side, and its inner figure, one side more and a little over
// half as large, circles its centre.
TEST(WireframePainter, FiguresDriftAroundTheirPlacesInsideTheArea)
{
    for (const QSizeF size : {window, QSizeF(800, 600), QSizeF(600, 900)}) {
        const qreal shorter = std::min(size.width(), size.height());
        for (int i = 0; i < WireframePainter::figureCount; ++i) {
            SCOPED_TRACE(testing::Message()
                         << "figure " << i << " in " << size.width() << " x " << size.height());
            qreal left = size.width(), right = 0;
            for (const qreal t : cycle()) {
                const WireframeFigure figure = WireframePainter(t).figure(i, size);
                const QPointF centre = figure.outer.centre;
                const QRectF area(QPointF(0, 0), size);
                EXPECT_TRUE(area.contains(centre)) << t;
                EXPECT_TRUE(area.contains(figure.inner.centre)) << t;
                left = std::min(left, centre.x());
                right = std::max(right, centre.x());
                EXPECT_GE(figure.outer.radius, 0.06 * shorter - 1e-9) << t;
                EXPECT_LE(figure.outer.radius, 0.18 * shorter + 1e-9) << t;
                EXPECT_NEAR(figure.inner.radius, 0.55 * figure.outer.radius, 1e-9) << t;
                const QPointF circling = figure.inner.centre - centre;
                EXPECT_NEAR(std::hypot(circling.x() / 24, circling.y() / 18), 1, 1e-9) << t;
                EXPECT_EQ(figure.inner.sides, figure.outer.sides + 1) << t;
            }
            // Around its base position, swinging most of 5 % of the width either way.
            const qreal base = (0.15 + 0.12 * i) * size.width();
            EXPECT_GE(left, base - 0.05 * size.width() - 1e-9);
            EXPECT_LE(right, base + 0.05 * size.width() + 1e-9);
            EXPECT_GT(right - left, 0.05 * size.width());
        }
    }
    const WireframePainter any(0.37);
    EXPECT_EQ(any.figure(5, window).outer.sides, 4);
    EXPECT_EQ(any.figure(5, window).inner.sides, 5);
    EXPECT_EQ(any.figure(3, window).outer.sides, 6);
    EXPECT_EQ(any.figure(3, window).inner.sides, 7);
}

// Within a cycle the picture moves a little from one moment to the next, the outlines are
// regular polygons whose corners lie on their circle, and the link joins the two figures.
TEST(WireframePainter, OutlinesAreRegularAndMoveSmoothlyWithinACycle)
{
    const qreal frame = 1.0 / (18 * 60);
    for (const qreal t : cycle()) {
        for (int i = 0; i < WireframePainter::figureCount; ++i) {
            const WireframeFigure now = WireframePainter(t).figure(i, window);
            const WireframeFigure next = WireframePainter(t + frame).figure(i, window);
            EXPECT_LT(QLineF(now.outer.centre, next.outer.centre).length(), 1) << t;
            EXPECT_LT(std::abs(now.outer.radius - next.outer.radius), 1) << t;
            for (const WireframePolygon &polygon : {now.outer, now.inner}) {
                const QPainterPath path = polygon.path();
                ASSERT_EQ(path.elementCount(), polygon.sides + 1);
                for (int j = 0; j < path.elementCount(); ++j)
                    EXPECT_NEAR(QLineF(polygon.centre, path.elementAt(j)).length(), polygon.radius,
                                1e-9);
                EXPECT_EQ(QPointF(path.elementAt(polygon.sides)), QPointF(path.elementAt(0)));
            }
            EXPECT_TRUE(now.outer.path().boundingRect().contains(now.link.p1()));
            EXPECT_TRUE(now.inner.path().boundingRect().contains(now.link.p2()));
        }
    }
}

TEST(WireframePainter, TheGridMovesFortyPixelsPerRadianAndWrapsEvery48)
{
    EXPECT_DOUBLE_EQ(WireframePainter(0).gridOffset(), 0);
    EXPECT_NEAR(WireframePainter(0.25).gridOffset(), 14.8319, 1e-4); // (40 · π/2) mod 48
    // A whole cycle moves it by 40 · 2π ≈ 251.3 pixels, wrapped into [0, 48) on the way.
    qreal travelled = 0;
    qreal last = 0;
    for (const qreal t : cycle()) {
        const qreal offset = WireframePainter(t).gridOffset();
        EXPECT_GE(offset, 0);
        EXPECT_LT(offset, 48);
        travelled += std::fmod(offset - last + 48, 48);
        last = offset;
    }
    travelled += std::fmod(WireframePainter(0.999999).gridOffset() - last + 48, 48);
    EXPECT_NEAR(travelled, 40 * 2 * M_PI, 1e-3);
    // The motion is not periodic in t: the picture jumps when the cycle starts again.
    EXPECT_GT(std::abs(WireframePainter(0.999).gridOffset() - WireframePainter(0).gridOffset()), 1);
    const QPointF late = WireframePainter(0.999).figure(0, window).outer.centre;
    EXPECT_GT(QLineF(late, WireframePainter(0).figure(0, window).outer.centre).length(), 1);
}

TEST(WireframePainter, RepaintsOnlyWhenTheMomentChanged)
{
    EXPECT_FALSE(WireframePainter(0.5).shouldRepaint(WireframePainter(0.5)));
    EXPECT_TRUE(WireframePainter(0.5).shouldRepaint(WireframePainter(0.25)));
}

TEST(WireframeAuthBackground, RunsAnEighteenSecondCycleForeverAndDrawsEachMoment)
{
    auto *content = new QLabel(QStringLiteral("content"));
    WireframeAuthBackground background(content);
    background.resize(1100, 760);
    QVariantAnimation *controller = background.findChild<QVariantAnimation *>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->duration(), 18000);
    EXPECT_EQ(controller->loopCount(), -1);
    EXPECT_EQ(controller->direction(), QAbstractAnimation::Forward);
    EXPECT_EQ(controller->easingCurve().type(), QEasingCurve::Linear);
    EXPECT_EQ(controller->startValue().toReal(), 0.0);
    EXPECT_EQ(controller->endValue().toReal(), 1.0);
    // Started, but it ticks only once the backdrop can be seen.
    EXPECT_EQ(controller->state(), QAbstractAnimation::Paused);
    EXPECT_EQ(content->parentWidget(), &background);

    background.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
    EXPECT_EQ(controller->state(), QAbstractAnimation::Running);
    // A corner the content leaves bare shows the frame of the moment reached.
    const QRect corner(0, 0, 200, 150);
    const auto cornerAt = [&](qreal t) {
        return backdropFrame(t, background.size(), 1).copy(corner);
    };
    controller->setCurrentTime(4500);
    EXPECT_EQ(background.grab(corner).toImage().convertToFormat(QImage::Format_RGB32),
              cornerAt(0.25));
    // In the second cycle the moment starts again from 0.
    controller->setCurrentTime(18000 + 9000);
    EXPECT_EQ(background.grab(corner).toImage().convertToFormat(QImage::Format_RGB32),
              cornerAt(0.5));
    EXPECT_EQ(content->geometry(), background.rect());
    saveScreenshot(&background, QStringLiteral("wireframe_background"));

    background.hide();
    EXPECT_EQ(controller->state(), QAbstractAnimation::Paused);
    background.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
    EXPECT_EQ(controller->state(), QAbstractAnimation::Running);
    const int shownAt = controller->currentTime();

    // Minimised, it stops where it was; restored, it goes on from there.
    background.showMinimized();
    EXPECT_EQ(controller->state(), QAbstractAnimation::Paused);
    background.showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
    EXPECT_EQ(controller->state(), QAbstractAnimation::Running);
    EXPECT_GE(controller->currentTime(), shownAt);
}

// The picture moves on with every second tick of a 60 Hz screen, evenly, to the moment the cycle
// has reached; a tick that comes late or early by a few milliseconds changes nothing, and a new
// cycle is shown at once.
TEST(WireframeAuthBackground, RepaintsThirtyTimesASecondAtTheMomentReached)
{
    const QSize size(600, 400);
    WireframeAuthBackground background(new QWidget);
    background.resize(size);
    QVariantAnimation *controller = background.findChild<QVariantAnimation *>();
    const auto frameAt = [&](double ms) {
        return backdropFrame(ms / WireframeAuthBackground::cycleMs, size, 1);
    };
    const struct
    {
        int tickMs;
        double shownMs;
    } ticks[] = {
        {17, 0},
        {33, 33},
        {50, 33},
        {67, 67},
        {83, 67},
        {100, 100},
        // Late by 6 ms, then early by 5: still every second tick.
        {123, 100},
        {133, 133},
        {145, 133},
        {162, 162},
        // The cycle starts again, and goes on as before.
        {17990, 17990},
        {18000 + 7, 7},
        {18000 + 24, 7},
        {18000 + 40, 40},
    };
    for (const auto &[tickMs, shownMs] : ticks) {
        controller->setCurrentTime(tickMs);
        QImage drawn(size, QImage::Format_RGB32);
        background.render(&drawn);
        EXPECT_EQ(drawn, frameAt(shownMs)) << "tick at " << tickMs << " ms";
        const int reachedMs = tickMs % WireframeAuthBackground::cycleMs;
        if (reachedMs != shownMs) {
            EXPECT_NE(drawn, frameAt(reachedMs)) << "tick at " << tickMs << " ms";
        }
    }
}

// The theme's colours of the backdrop, read once.
QRgb ground()
{
    static const QRgb rgb = OrvaneTheme::dark().wireframeGround.rgb();
    return rgb;
}

QRgb accent()
{
    static const QRgb rgb = OrvaneTheme::dark().wireframe.rgb();
    return rgb;
}

QImage backdropFrame(qreal t, QSize size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    WireframeBackdrop().paint(painter, size, WireframePainter(t));
    return image;
}

// How far a point lies from the veil's centre (horizontally centred, 0.2 of the half-height above
// the middle), as a share of its radius, 1.1 times the shorter side.
qreal veilDistance(QPointF point, QSizeF size)
{
    const QPointF centre(size.width() / 2, size.height() * 0.4);
    return QLineF(centre, point).length() / (1.1 * std::min(size.width(), size.height()));
}

// The share of the accent left after the veil, whose alpha runs linearly from 0.72 at its centre
// through 0.92 halfway to 1 at its rim and stays 1 beyond.
qreal fadeAt(qreal u)
{
    return 1 - (u <= 0.5 ? 0.72 + 0.4 * u : std::min(1.0, 0.92 + 0.16 * (u - 0.5)));
}

// A line of the wireframe in logical pixels: its pen's width and alpha.
struct Stroke
{
    QLineF line;
    qreal width;
    qreal alpha;
};

// Every line the formulas put in a frame: the figures' edges and links, and the grid.
QList<Stroke> strokesOf(qreal t, QSizeF size)
{
    const WireframePainter wireframe(t);
    QList<Stroke> strokes;
    const auto addEdges = [&](const WireframePolygon &polygon, const QPen &pen) {
        const QPainterPath path = polygon.path();
        for (int i = 1; i < path.elementCount(); ++i)
            strokes.append({QLineF(path.elementAt(i - 1), path.elementAt(i)), pen.widthF(),
                            pen.color().alphaF()});
    };
    for (int i = 0; i < WireframePainter::figureCount; ++i) {
        const WireframeFigure figure = wireframe.figure(i, size);
        addEdges(figure.outer, WireframePainter::outerPen());
        addEdges(figure.inner, WireframePainter::innerPen());
        strokes.append({figure.link, 1.2, 0.22});
    }
    const qreal offset = wireframe.gridOffset();
    for (qreal x0 = -48; x0 < size.width() + 48; x0 += 48)
        strokes.append({QLineF(x0 + offset, 0, x0 + offset, size.height()), 1, 0.06});
    for (qreal y0 = -48; y0 < size.height() + 48; y0 += 48)
        strokes.append({QLineF(0, y0 + offset, size.width(), y0 + offset), 1, 0.06});
    return strokes;
}

qreal distanceToSegment(QPointF point, const QLineF &segment)
{
    const QPointF along = segment.p2() - segment.p1();
    const qreal lengthSquared = QPointF::dotProduct(along, along);
    const qreal f =
        lengthSquared == 0
            ? 0
            : std::clamp(QPointF::dotProduct(point - segment.p1(), along) / lengthSquared, 0.0,
                         1.0);
    return QLineF(point, segment.pointAt(f)).length();
}

// The largest difference of any colour channel between a pixel and the accent at `alpha` over
// the ground.
int offBy(QRgb pixel, qreal alpha)
{
    const auto channel = [&](int (*part)(QRgb)) {
        const qreal expected = part(ground()) + alpha * (part(accent()) - part(ground()));
        return int(std::ceil(std::abs(part(pixel) - expected)));
    };
    return std::max({channel(qRed), channel(qGreen), channel(qBlue)});
}

// Pixels a single line covers whole, away from every other line, show the accent at the line's
// alpha times the fade: the figures and the grid lie where, and look as, the formulas say. Pixels
// away from every line are the ground's colour exactly, beyond the veil's rim too.
TEST(WireframeBackdrop, DrawsTheLinesOfTheFormulasFadedTowardsTheRim)
{
    const struct
    {
        QSize size;
        qreal ratio;
        qreal t;
    } frames[] = {
        {{1100, 760}, 1, 0},
        {{1100, 760}, 2, 0.25},
        {{1100, 300}, 1, 0.5},
        {{1100, 300}, 2, 0.1},
    };
    // Samples by the veil's part: within a fifth of its radius, around halfway, beyond the rim.
    int nearCentre = 0, halfway = 0, beyondRim = 0, gridSamples = 0;
    for (const auto &[size, ratio, t] : frames) {
        const QImage image = backdropFrame(t, size, ratio);
        const QList<Stroke> strokes = strokesOf(t, size);
        const auto clearOfOthers = [&](QPointF point, const Stroke *except, qreal margin) {
            return std::all_of(strokes.begin(), strokes.end(), [&](const Stroke &other) {
                return &other == except ||
                       distanceToSegment(point, other.line) > other.width / 2 + margin;
            });
        };
        const QString frame = QStringLiteral("%1 x %2 at ratio %3, t %4")
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(ratio)
                                  .arg(t);
        for (const Stroke &stroke : strokes) {
            // The middle of the line, a device pixel at a time.
            const qreal deviceLength = stroke.line.length() * ratio;
            for (qreal at = 0.2 * deviceLength; at < 0.8 * deviceLength; at += 1) {
                const QPoint pixel = (stroke.line.pointAt(at / deviceLength) * ratio).toPoint();
                const QRectF square = QRectF(pixel, QSizeF(1, 1));
                const QPointF corners[] = {square.topLeft(), square.topRight(), square.bottomLeft(),
                                           square.bottomRight()};
                const bool covered =
                    std::all_of(std::begin(corners), std::end(corners), [&](QPointF c) {
                        return distanceToSegment(c / ratio, stroke.line) < stroke.width / 2 - 0.02;
                    });
                const QPointF centre = square.center() / ratio;
                if (!covered || !image.rect().contains(pixel) ||
                    !clearOfOthers(centre, &stroke, 1.5))
                    continue;
                const qreal u = veilDistance(centre, size);
                const qreal fade = fadeAt(u);
                ASSERT_LE(offBy(image.pixel(pixel), stroke.alpha * fade), 2)
                    << frame.toStdString() << ", pixel " << pixel.x() << ", " << pixel.y()
                    << " of a line of alpha " << stroke.alpha << ", fade " << fade;
                nearCentre += u < 0.2;
                halfway += u > 0.4 && u < 0.6;
                beyondRim += u > 1;
                gridSamples += stroke.alpha == 0.06 && fade > 0.2;
            }
        }
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7) {
                if (clearOfOthers(QPointF(x + 0.5, y + 0.5) / ratio, nullptr, 1.5)) {
                    ASSERT_EQ(image.pixel(x, y), ground())
                        << frame.toStdString() << " at " << x << ", " << y;
                }
            }
        }
    }
    EXPECT_GT(nearCentre, 200);
    EXPECT_GT(halfway, 200);
    EXPECT_GT(beyondRim, 200);
    EXPECT_GT(gridSamples, 200);
}

// How far a picture is from another: the largest difference of a colour channel, and how many
// pixels differ by more than 2 levels.
std::pair<int, int> difference(const QImage &a, const QImage &b)
{
    int largest = 0;
    int beyondRounding = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int channel =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
            largest = std::max(largest, channel);
            beyondRounding += channel > 2;
        }
    }
    return {largest, beyondRounding};
}

// The backdrop looks as it did when the veil was laid over the whole frame (the pictures were
// made then). Fading each line before blending it, rather than veiling the blended lines, leaves
// differences of rounding (up to 2 levels) and, where two lines cross, makes the crossing
// brighter by a1 × a2 × f × (1 − f) of the accent (alphas a, fade f at most 0.28): at most about
// 7 levels for two outer outlines. So no channel differs by more than 9, and fewer than 1 pixel in
// 10,000 by more than 2; the picture half a frame later (at 60 frames a second), moved by a
// fraction of a pixel, already fails that.
TEST(WireframeBackdrop, LooksAsBeforeButForRoundingAndCrossings)
{
    const QSize size(1100, 760);
    for (const int ratio : {1, 2}) {
        for (const QString &t : {QStringLiteral("0"), QStringLiteral("0.5")}) {
            const QString name =
                QStringLiteral(":/wireframe_backdrop_t%1_ratio%2.png").arg(t).arg(ratio);
            const QImage before = QImage(name).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(before.size(), size * ratio) << name.toStdString();
            const auto [largest, beyondRounding] =
                difference(backdropFrame(t.toDouble(), size, ratio), before);
            EXPECT_LE(largest, 9) << name.toStdString();
            const int allowed = before.width() * before.height() / 10000;
            EXPECT_LE(beyondRounding, allowed) << name.toStdString();
            const qreal halfFrame = 0.5 / 60 / 18;
            EXPECT_GT(
                difference(backdropFrame(t.toDouble() + halfFrame, size, ratio), before).second,
                allowed)
                << name.toStdString();
        }
    }
}

TEST(WireframeAuthBackground, PaintsOnlyTheAreaItIsAskedToAndTheFrameThere)
{
    const QSize size(1100, 760);
    const QImage frame = backdropFrame(0.25, size, 1);
    WireframeAuthBackground background(new QWidget);
    background.resize(size);
    background.findChild<QVariantAnimation *>()->setCurrentTime(4500);
    // Two separate parts of it, painted with its top left corner at a point inside the image.
    const QRegion asked = QRegion(100, 50, 300, 200) + QRegion(600, 400, 250, 120);
    const QPoint at(30, 20);
    QImage image(size + QSize(60, 40), QImage::Format_RGB32);
    const QRgb marker = 0xFF00FF00;
    image.fill(marker);
    background.render(&image, at + asked.boundingRect().topLeft(), asked);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPoint inArea = QPoint(x, y) - at;
            ASSERT_EQ(image.pixel(x, y), asked.contains(inArea) ? frame.pixel(inArea) : marker)
                << x << ", " << y;
        }
    }
}

} // namespace
