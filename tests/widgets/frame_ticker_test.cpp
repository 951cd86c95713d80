#include "widgets/frame_ticker.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace {

// Qt's default driver ticks about 64 times a second; a busy machine only ever gives fewer ticks.
// Once nothing is animated, the ticker stops: an idle launcher costs nothing.
TEST(FrameTicker, AdvancesAnimationsOncePerScreenRefreshAtMostAndStopsWithThem)
{
    const FrameTicker *ticker = FrameTicker::installForApplication();
    const double refreshRate = QGuiApplication::primaryScreen()->refreshRate();
    ASSERT_GE(refreshRate, 1);

    constexpr int durationMs = 3000;
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(durationMs);
    int steps = 0;
    QObject::connect(&animation, &QVariantAnimation::valueChanged, [&] { ++steps; });
    QSignalSpy finished(&animation, &QAbstractAnimation::finished);
    animation.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps > 1; }, durationMs));
    EXPECT_TRUE(ticker->isRunning()) << "the animation moved without the ticker";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 4 * durationMs))
        << "the animation never finished";
    EXPECT_EQ(animation.currentValue().toDouble(), 1.0);
    EXPECT_LE(steps, refreshRate * durationMs / 1000 + 2);
    EXPECT_GE(steps, 10) << "the animation hardly moved";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ticker->isRunning(); }, 5000))
        << "the ticker kept ticking with nothing to animate";
}

} // namespace
