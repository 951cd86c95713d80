#include "widgets/wireframe_auth_background.h"
#include "widgets/wireframe_backdrop.h"
#include "widgets/wireframe_outline_raster.h"
#include "widgets/wireframe_painter.h"
#include "widgets/wireframe_stroke_runs.h"
#include "widgets/wireframe_veil.h"
#include "widgets/wireframe_veil_ahead.h"

#include "theme_screenshot.h"

#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <QThreadPool>
#include <QVariantAnimation>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// What one stroke of a paint was: a path or a line, with the pen it was drawn with.
struct Stroke
{
    bool isLine = false;
    QPen pen;
    QPainterPath path;
    QLineF line;
};

// A paint device that records strokes instead of drawing them.
class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            _pen = state.pen();
    }
    void drawPath(const QPainterPath &path) override { strokes.append({false, _pen, path, {}}); }
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            strokes.append({true, _pen, {}, lines[i]});
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}

    QList<Stroke> strokes;

private:
    QPen _pen;
};

class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(QSize size) : _size(size) {}

    QPaintEngine *paintEngine() const override { return &engine; }

    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize _size;
};

QList<Stroke> paintedStrokes(qreal t, QSize size)
{
    RecordingDevice device(size);
    QPainter painter(&device);
    WireframePainter(t).paint(painter, size);
    painter.end();
    return device.engine.strokes;
}

const QSizeF window(1100, 760);

TEST(WireframePainter, FigureZeroStartsAsATriangleAtItsBasePosition)
{
    const WireframeFigure figure = WireframePainter(0).figure(0, window);
    EXPECT_EQ(figure.outer.sides, 3);
    EXPECT_DOUBLE_EQ(figure.outer.centre.x(), 0.15 * 1100);
    EXPECT_DOUBLE_EQ(figure.outer.centre.y(), 0.28 * 760);
    EXPECT_DOUBLE_EQ(figure.outer.rotation, 0);
    EXPECT_NEAR(figure.outer.radius, 0.12 * 760 + 0.06 * 760 * std::sin(0.0), 1e-9);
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

TEST(WireframePainter, FiguresFollowTheirFormulas)
{
    const qreal t = 0.37;
    const qreal a = 2 * M_PI * t;
    for (int i = 0; i < WireframePainter::figureCount; ++i) {
        const WireframeFigure figure = WireframePainter(t).figure(i, QSizeF(800, 600));
        const qreal d = 0.9 * i + a;
        const qreal k = 0.12 + 0.06 * std::sin(d + i);
        EXPECT_NEAR(figure.outer.centre.x(), (0.15 + 0.12 * i + 0.05 * std::sin(0.7 * d)) * 800,
                    1e-9)
            << i;
        EXPECT_NEAR(figure.outer.centre.y(), (0.2 + 0.1 * (i % 3) + 0.08 * std::cos(0.5 * d)) * 600,
                    1e-9)
            << i;
        EXPECT_NEAR(figure.outer.radius, 600 * k, 1e-9) << i;
        EXPECT_NEAR(figure.outer.rotation, 0.4 * d + 0.3 * i, 1e-9) << i;
        EXPECT_NEAR(figure.inner.centre.x(), figure.outer.centre.x() + 24 * std::cos(d), 1e-9) << i;
        EXPECT_NEAR(figure.inner.centre.y(), figure.outer.centre.y() + 18 * std::sin(d), 1e-9) << i;
        EXPECT_NEAR(figure.inner.radius, 0.55 * 600 * k, 1e-9) << i;
        EXPECT_NEAR(figure.inner.rotation, -0.55 * d, 1e-9) << i;
        EXPECT_EQ(figure.outer.sides, 3 + i % 4) << i;
        EXPECT_EQ(figure.inner.sides, 4 + i % 4) << i;
    }
    EXPECT_EQ(WireframePainter(t).figure(5, window).outer.sides, 4);
    EXPECT_EQ(WireframePainter(t).figure(5, window).inner.sides, 5);
    EXPECT_EQ(WireframePainter(t).figure(3, window).outer.sides, 6);
    EXPECT_EQ(WireframePainter(t).figure(3, window).inner.sides, 7);
}

TEST(WireframePainter, TheGridMovesFortyPixelsPerRadianAndWrapsEvery48)
{
    EXPECT_DOUBLE_EQ(WireframePainter(0).gridOffset(), 0);
    EXPECT_NEAR(WireframePainter(0.25).gridOffset(), 14.8319, 1e-4);
    EXPECT_NEAR(WireframePainter(0.999).gridOffset(), std::fmod(40 * 2 * M_PI * 0.999, 48), 1e-9);
    // The motion is not periodic in t: the picture jumps when the cycle starts again.
    EXPECT_GT(std::abs(WireframePainter(0.999).gridOffset() - WireframePainter(0).gridOffset()), 1);
    const QPointF late = WireframePainter(0.999).figure(0, window).outer.centre;
    EXPECT_GT(QLineF(late, WireframePainter(0).figure(0, window).outer.centre).length(), 1);
}

TEST(WireframePainter, PaintsFiguresThenTheGridWithTheirOwnStrokes)
{
    const QList<Stroke> strokes = paintedStrokes(0.25, QSize(1100, 760));
    // Seven figures of outer outline, inner outline and link, then the grid.
    ASSERT_EQ(strokes.size(), 7 * 3 + 25 + 18);
    for (int i = 0; i < 7; ++i) {
        const WireframeFigure figure = WireframePainter(0.25).figure(i, window);
        const Stroke &outer = strokes[3 * i];
        const Stroke &inner = strokes[3 * i + 1];
        const Stroke &link = strokes[3 * i + 2];
        EXPECT_FALSE(outer.isLine);
        EXPECT_EQ(outer.path, figure.outer.path());
        EXPECT_NEAR(outer.pen.color().alphaF(), 0.38, 0.003) << i;
        EXPECT_DOUBLE_EQ(outer.pen.widthF(), 1.2);
        EXPECT_EQ(inner.path, figure.inner.path());
        EXPECT_NEAR(inner.pen.color().alphaF(), 0.14, 0.003) << i;
        EXPECT_DOUBLE_EQ(inner.pen.widthF(), 0.9);
        EXPECT_TRUE(link.isLine);
        EXPECT_EQ(link.line, figure.link);
        EXPECT_NEAR(link.pen.color().alphaF(), 0.22, 0.003) << i;
        EXPECT_DOUBLE_EQ(link.pen.widthF(), 1.2);
        for (const Stroke *stroke : {&outer, &inner, &link}) {
            EXPECT_EQ(stroke->pen.color().rgb(), QColor(0xFFFF6A2B).rgb());
            EXPECT_EQ(stroke->pen.brush().style(), Qt::SolidPattern);
        }
    }
    const qreal offset = WireframePainter(0.25).gridOffset();
    for (int j = 0; j < 25; ++j) {
        const Stroke &line = strokes[21 + j];
        EXPECT_EQ(line.line, QLineF(-48 + 48 * j + offset, 0, -48 + 48 * j + offset, 760)) << j;
        EXPECT_NEAR(line.pen.color().alphaF(), 0.06, 0.003);
        EXPECT_DOUBLE_EQ(line.pen.widthF(), 1.0);
    }
    for (int j = 0; j < 18; ++j)
        EXPECT_EQ(strokes[46 + j].line,
                  QLineF(0, -48 + 48 * j + offset, 1100, -48 + 48 * j + offset))
            << j;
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
    QVariantAnimation *controller = background.controller();
    EXPECT_EQ(controller->duration(), 18000);
    EXPECT_EQ(controller->loopCount(), -1);
    EXPECT_EQ(controller->direction(), QAbstractAnimation::Forward);
    EXPECT_EQ(controller->easingCurve().type(), QEasingCurve::Linear);
    EXPECT_EQ(controller->startValue().toReal(), 0.0);
    EXPECT_EQ(controller->endValue().toReal(), 1.0);
    // Started, but it ticks only once the backdrop can be seen.
    EXPECT_EQ(controller->state(), QAbstractAnimation::Paused);
    EXPECT_EQ(background.content(), content);
    EXPECT_EQ(content->parentWidget(), &background);

    background.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
    EXPECT_EQ(controller->state(), QAbstractAnimation::Running);
    controller->setCurrentTime(4500);
    EXPECT_DOUBLE_EQ(background.wireframe().t(), 0.25);
    // In the second cycle the moment starts again from 0.
    controller->setCurrentTime(18000 + 9000);
    EXPECT_DOUBLE_EQ(background.wireframe().t(), 0.5);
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

// The frame drawn stroke by stroke: fill, wireframe, veil.
QImage strokedFrame(qreal t, QSize size, qreal devicePixelRatio)
{
    QImage image((QSizeF(size) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(0xFF050506));
    WireframePainter(t).paint(painter, size);
    painter.fillRect(QRect(QPoint(0, 0), size), WireframeVeil::gradient(size));
    return image;
}

QImage cachedFrame(WireframeBackdrop &backdrop, qreal t, QSize size, qreal devicePixelRatio)
{
    QImage image((QSizeF(size) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    backdrop.paint(painter, size, devicePixelRatio, WireframePainter(t));
    return image;
}

// The largest difference of any colour channel between two frames, and how many pixels differ.
std::pair<int, int> difference(const QImage &a, const QImage &b)
{
    int largest = 0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int channel = std::max({std::abs(qRed(lineA[x]) - qRed(lineB[x])),
                                          std::abs(qGreen(lineA[x]) - qGreen(lineB[x])),
                                          std::abs(qBlue(lineA[x]) - qBlue(lineB[x])),
                                          std::abs(qAlpha(lineA[x]) - qAlpha(lineB[x]))});
            largest = std::max(largest, channel);
            differing += channel > 0;
        }
    }
    return {largest, differing};
}

TEST(WireframeBackdrop, DrawsTheSameFramesAsTheStrokedWireframe)
{
    const QSize size(1100, 760);
    for (const qreal ratio : {1.0, 2.0, 1.5}) {
        WireframeBackdrop backdrop;
        for (const qreal t : {0.0, 0.13, 0.25, 0.5, 0.77, 0.999}) {
            const QImage stroked = strokedFrame(t, size, ratio);
            const auto [largest, differing] =
                difference(cachedFrame(backdrop, t, size, ratio), stroked);
            // At most rounding where a cached layer is blended instead of being drawn in place
            // and where the grid, laid under the figures, crosses an outline; a grid one pixel
            // off differs by 3 or more on a twentieth of the pixels.
            EXPECT_LE(largest, 1) << "t " << t << ", ratio " << ratio;
            EXPECT_LT(differing, stroked.width() * stroked.height() / 1000)
                << "t " << t << ", ratio " << ratio;
        }
    }
    // The frames compared are pictures that move, not blank ones.
    EXPECT_GT(difference(strokedFrame(0.25, size, 1), strokedFrame(0.5, size, 1)).second, 10000);
}

// The outline stroked by Qt alone on a transparent image of the area, and rasterised into runs
// laid out on one.
std::pair<QImage, QImage> outlineStrokes(const WireframePolygon &polygon, const QPen &pen,
                                         QSize size, qreal devicePixelRatio)
{
    const QSize deviceSize = size * int(devicePixelRatio);
    QImage stroked(deviceSize, QImage::Format_ARGB32_Premultiplied);
    stroked.setDevicePixelRatio(devicePixelRatio);
    stroked.fill(Qt::transparent);
    QPainter painter(&stroked);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(pen);
    painter.drawPath(polygon.path());
    painter.end();

    WireframeStrokeRuns runs;
    runs.clear(deviceSize.height());
    WireframeOutlineRaster().stroke(polygon.path(), pen.widthF(), devicePixelRatio,
                                    qPremultiply(pen.color().rgba()), deviceSize, runs);
    runs.finish();
    QImage rasterised(deviceSize, QImage::Format_ARGB32_Premultiplied);
    rasterised.fill(Qt::transparent);
    for (int y = 0; y < deviceSize.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(rasterised.scanLine(y));
        for (auto run = runs.rowBegin(y); run != runs.rowEnd(y); ++run) {
            EXPECT_TRUE(run->left >= 0 && run->right <= deviceSize.width()) << "row " << y;
            for (int x = std::max(run->left, 0); x < std::min(run->right, deviceSize.width()); ++x)
                row[x] = runs.pixels()[run->offset + x - run->left];
        }
    }
    return {stroked, rasterised};
}

TEST(WireframeOutlineRaster, DrawsThePixelsOfQtsStrokeOfTheOutline)
{
    const QSize size(300, 200);
    const std::pair<const char *, WireframePolygon> outlines[] = {
        {"a triangle, whose corners are the sharpest", {{150, 100}, 3, 80, 0.3}},
        {"a hexagon across the left edge", {{10, 90}, 6, 60, 0.1}},
        {"a square across the right edge", {{290, 120}, 4, 50, 0.7}},
        {"a pentagon across the top left corner", {{20, 10}, 5, 45, 1.1}},
        {"a heptagon across the bottom edge", {{150, 195}, 7, 70, 2.0}},
    };
    for (const auto &[name, polygon] : outlines) {
        for (const qreal ratio : {1.0, 2.0}) {
            for (const QPen &pen : {WireframePainter::outerPen(), WireframePainter::innerPen()}) {
                if (pen.widthF() * ratio <= 1)
                    continue;
                const auto [stroked, rasterised] = outlineStrokes(polygon, pen, size, ratio);
                EXPECT_EQ(difference(rasterised, stroked).second, 0)
                    << name << ", ratio " << ratio << ", pen " << pen.widthF();
                // The outline is drawn, at least partly, in the area.
                QImage blank(stroked.size(), stroked.format());
                blank.fill(Qt::transparent);
                EXPECT_GT(difference(stroked, blank).second, 100) << name;
            }
        }
    }
}

TEST(WireframeAuthBackground, PaintsOnlyTheAreaItIsAskedToAndTheSameFrameThere)
{
    const QSize size(1100, 760);
    const QImage stroked = strokedFrame(0.25, size, 1);
    // Alone, and inside a window of its size, where its veil is made ahead on another thread.
    QWidget window;
    window.resize(size);
    for (QWidget *parent : {static_cast<QWidget *>(nullptr), &window}) {
        WireframeAuthBackground background(new QWidget, parent);
        QThreadPool::globalInstance()->waitForDone();
        background.resize(size);
        background.controller()->setCurrentTime(4500);
        // Two separate parts of it, painted with its top left corner at a point inside the image.
        const QRegion asked = QRegion(100, 50, 300, 200) + QRegion(600, 400, 250, 120);
        const QPoint at(30, 20);
        QImage image(size + QSize(60, 40), QImage::Format_ARGB32_Premultiplied);
        const QRgb marker = 0xFF00FF00;
        image.fill(marker);
        background.render(&image, at + asked.boundingRect().topLeft(), asked);

        int largest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPoint inArea = QPoint(x, y) - at;
                const QRgb pixel = image.pixel(x, y);
                if (!asked.contains(inArea)) {
                    ASSERT_EQ(pixel, marker) << x << ", " << y;
                    continue;
                }
                const QRgb expected = stroked.pixel(inArea);
                largest = std::max({largest, std::abs(qRed(pixel) - qRed(expected)),
                                    std::abs(qGreen(pixel) - qGreen(expected)),
                                    std::abs(qBlue(pixel) - qBlue(expected))});
            }
        }
        EXPECT_LE(largest, 1) << (parent ? "in a window" : "alone");
    }
}

// A row of the veil over the background, as the veil writes it.
std::vector<QRgb> groundRow(const WireframeVeil &veil, int y, int width)
{
    std::vector<QRgb> row(static_cast<size_t>(width));
    veil.fillGround(row.data(), y, 0, width);
    return row;
}

TEST(WireframeVeilAhead, HandsOverTheVeilMadeOnAnotherThreadOnceAndOnlyForItsSize)
{
    const QSize size(1100, 760);
    WireframeVeil made;
    made.prepare(size, 1);

    WireframeVeilAhead ahead;
    ahead.start(size, 1);
    QThreadPool::globalInstance()->waitForDone();
    WireframeVeil taken;
    ASSERT_TRUE(ahead.takeInto(taken, size, 1));
    for (const int y : {0, 304, 759})
        EXPECT_EQ(groundRow(taken, y, size.width()), groundRow(made, y, size.width())) << y;
    EXPECT_FALSE(ahead.takeInto(taken, size, 1)) << "taken twice";

    for (const auto &[otherSize, ratio] : {std::pair{QSize(800, 600), 1.0}, std::pair{size, 2.0}}) {
        ahead.start(otherSize, ratio);
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_FALSE(ahead.takeInto(taken, size, 1)) << otherSize.width() << " at " << ratio;
    }
}

TEST(WireframeVeil, DarkensTowardsTheRim)
{
    const QRadialGradient veil = WireframeVeil::gradient(window);
    EXPECT_EQ(veil.center(), QPointF(550, 304));
    EXPECT_DOUBLE_EQ(veil.radius(), 1.1 * 760);
    EXPECT_EQ(veil.spread(), QGradient::PadSpread);
    const QGradientStops stops = veil.stops();
    ASSERT_EQ(stops.size(), 3);
    const std::vector<std::pair<qreal, qreal>> expected = {{0.0, 0.72}, {0.5, 0.92}, {1.0, 1.0}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(stops[qsizetype(i)].first, expected[i].first);
        EXPECT_NEAR(stops[qsizetype(i)].second.alphaF(), expected[i].second, 0.003);
        EXPECT_EQ(stops[qsizetype(i)].second.rgb(), QColor(0xFF050506).rgb());
    }
}

} // namespace
