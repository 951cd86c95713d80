// The sign-in screen's animated backdrop: the processor time of one frame as the backdrop draws it,
// against the same frame drawn plainly, line by line with a veil over the whole frame,
// alternating in rounds, at 1100 x 760; then the whole sign-in screen, its animation moved on a
// frame of a 60 Hz display at a time: repainted whole for each frame, and repainted as the
// program does (where and when the screen asks for it), back to back and paced at 60 frames a
// second. At device pixel ratios 1 and 2 (QT_SCALE_FACTOR, as a Mac's display), or at the one
// ratio given.
//
//   wireframe_bench [--ratio R] [rounds, default 7] [frames per round, default 60]
#include "machine_load.h"
#include "pixel_ratio.h"
#include "process_cpu.h"
#include "ratio_rounds.h"
#include "screens/auth/sign_in_screen.h"
#include "theme/orvane_theme.h"
#include "widgets/wireframe_auth_background.h"
#include "widgets/wireframe_backdrop.h"
#include "widgets/wireframe_painter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

const QSize windowSize(1100, 760);
// One frame at 60 frames per second.
constexpr qint64 frameNs = 1'000'000'000 / 60;

// The processor time per frame of `frames` frames, t moving as at 60 frames per second.
double cpuMsPerFrame(int frames, int firstFrame, const std::function<void(qreal)> &drawFrame)
{
    const double start = ProcessCpu::milliseconds();
    for (int frame = firstFrame; frame < firstFrame + frames; ++frame)
        drawFrame(std::fmod(frame / 60.0 / 18.0, 1.0));
    return (ProcessCpu::milliseconds() - start) / frames;
}

// The frame as the picture is described: the ground, the figures and the grid stroked over it,
// and the veil over the whole frame.
void paintPlainly(QPainter &painter, qreal t)
{
    const QColor ground(0xFF050506);
    painter.fillRect(QRect(QPoint(0, 0), windowSize), ground);
    painter.setRenderHint(QPainter::Antialiasing);
    const WireframePainter wireframe(t);
    for (int i = 0; i < WireframePainter::figureCount; ++i) {
        const WireframeFigure figure = wireframe.figure(i, windowSize);
        painter.setPen(WireframePainter::outerPen());
        painter.drawPath(figure.outer.path());
        painter.setPen(WireframePainter::innerPen());
        painter.drawPath(figure.inner.path());
        painter.setPen(WireframePainter::linkPen());
        painter.drawLine(figure.link);
    }
    painter.setPen(WireframePainter::gridPen());
    const qreal offset = wireframe.gridOffset();
    for (qreal x0 = -48; x0 < windowSize.width() + 48; x0 += 48)
        painter.drawLine(QLineF(x0 + offset, 0, x0 + offset, windowSize.height()));
    for (qreal y0 = -48; y0 < windowSize.height() + 48; y0 += 48)
        painter.drawLine(QLineF(0, y0 + offset, windowSize.width(), y0 + offset));
    QRadialGradient veil = WireframeBackdrop::fade(windowSize);
    QGradientStops stops = veil.stops();
    for (QGradientStop &stop : stops) {
        QColor color = ground;
        color.setAlphaF(1 - stop.second.alphaF());
        stop.second = color;
    }
    veil.setStops(stops);
    painter.fillRect(QRect(QPoint(0, 0), windowSize), veil);
}

void compareBackdrops(qreal ratio, int rounds, int frames)
{
    QImage image((QSizeF(windowSize) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    WireframeBackdrop backdrop;
    const auto drawn = [&](qreal t) {
        QPainter painter(&image);
        backdrop.paint(painter, windowSize, WireframePainter(t));
    };
    const auto plain = [&](qreal t) {
        QPainter painter(&image);
        paintPlainly(painter, t);
    };
    RatioRounds perRound(QStringLiteral("ratio %1: backdrop/plain CPU per frame").arg(ratio));
    Samples drawnMs;
    Samples plainMs;
    for (int round = 0; round < rounds; ++round) {
        const int first = round * frames;
        double ours = 0;
        double reference = 0;
        if (round % 2 == 0) {
            ours = cpuMsPerFrame(frames, first, drawn);
            reference = cpuMsPerFrame(frames, first, plain);
        } else {
            reference = cpuMsPerFrame(frames, first, plain);
            ours = cpuMsPerFrame(frames, first, drawn);
        }
        perRound.add(ours, reference);
        drawnMs.add(ours);
        plainMs.add(reference);
    }
    std::printf("ratio %.0f, %d x %d: backdrop %.2f ms per frame (%.2f-%.2f), plain %.2f ms "
                "(%.2f-%.2f); medians of %d rounds of %d frames\n",
                ratio, windowSize.width(), windowSize.height(), drawnMs.median(), drawnMs.lowest(),
                drawnMs.highest(), plainMs.median(), plainMs.lowest(), plainMs.highest(), rounds,
                frames);
    std::printf("%s\n",
                qPrintable(perRound.summary(
                    ratio == 1 ? QStringLiteral("backdrop <= 3 ms per frame")
                               : QStringLiteral("backdrop <= 16.7 ms per frame (60 fps)"))));
}

// Counts the repaints of a window: each starts with an update request sent to the window.
class RepaintCounter : public QObject
{
public:
    explicit RepaintCounter(QWidget *window) { window->installEventFilter(this); }
    int count() const { return _count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        _count += event->type() == QEvent::UpdateRequest;
        return false;
    }

private:
    int _count = 0;
};

// The whole sign-in screen (backdrop and form), its animation moved on by a frame of a 60 Hz
// display at a time: repainted whole for each frame, the most a frame can cost; and repainted as
// the program does, where and when the screen asks for it, back to back and paced at 60 frames
// per second, where each frame finds the processor's caches cooled by the pause before it.
void measureScreen(int frames)
{
    SignInScreen screen;
    screen.resize(windowSize);
    screen.show();
    if (!QTest::qWaitForWindowExposed(&screen))
        return;
    auto *background = screen.findChild<WireframeAuthBackground *>();
    QVariantAnimation *controller =
        background->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly);
    controller->pause();
    const qreal ratio = screen.devicePixelRatioF();
    const auto moveOn = [&](qreal t) {
        controller->setCurrentTime(int(t * WireframeAuthBackground::cycleMs));
    };
    // The backdrop repainted with all it holds: the screen's own repaint() leaves out what Qt
    // finds unchanged under its opaque backdrop.
    const double wholeMs = cpuMsPerFrame(frames, 0, [&](qreal t) {
        moveOn(t);
        background->repaint();
    });
    std::printf("sign-in screen, %d x %d at ratio %g, repainted whole for each frame: %.2f ms CPU "
                "per frame\n",
                windowSize.width(), windowSize.height(), ratio, wholeMs);
    for (const bool paced : {false, true}) {
        RepaintCounter repaints(&screen);
        QElapsedTimer clock;
        clock.start();
        const double ms = cpuMsPerFrame(frames, frames, [&](qreal t) {
            moveOn(t);
            QCoreApplication::processEvents();
            if (paced) {
                const qint64 next = (clock.nsecsElapsed() / frameNs + 1) * frameNs;
                QThread::usleep(quint64((next - clock.nsecsElapsed()) / 1000));
            }
        });
        const double perSecond = repaints.count() * 60.0 / frames;
        std::printf("sign-in screen, %d x %d at ratio %g, as the program repaints it, %s: %.1f "
                    "repaints a second, %.2f ms CPU per repaint, %.1f %% of one core\n",
                    windowSize.width(), windowSize.height(), ratio,
                    paced ? "paced at 60 fps" : "back to back", perSecond,
                    repaints.count() > 0 ? ms * frames / repaints.count() : 0.0, ms * 60 / 10);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (PixelRatio::takeOption(argc, argv) == 0)
        return PixelRatio::runAtEach({1, 2}, argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OrvaneTheme::applyTo(app);
    const int rounds = std::max(1, app.arguments().value(1, QStringLiteral("7")).toInt());
    const int frames = std::max(1, app.arguments().value(2, QStringLiteral("60")).toInt());
    std::printf("%s\n", qPrintable(MachineLoad::describe()));
    compareBackdrops(app.devicePixelRatio(), rounds, frames);
    measureScreen(rounds * frames);
    std::printf("%s\n", qPrintable(MachineLoad::describe()));
    return 0;
}
