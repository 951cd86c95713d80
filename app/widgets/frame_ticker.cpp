#include "widgets/frame_ticker.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>
#include <cmath>

namespace {

// Screens that report no rate, or a nonsensical one, are taken to refresh 60 times a second.
double refreshPeriodMs()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0;
    return 1000.0 / (rate >= 1 && rate <= 1000 ? rate : 60.0);
}

} // namespace

FrameTicker::FrameTicker(QObject *parent) : QAnimationDriver(parent) {}

FrameTicker *FrameTicker::installForApplication()
{
    static FrameTicker *ticker = nullptr;
    if (ticker)
        return ticker;
    ticker = new FrameTicker;
    ticker->install();
    // Removed while the application still has its event dispatcher: Qt's own driver, which
    // takes over again, would otherwise start its timer on a thread without one.
    qAddPostRoutine([] {
        delete ticker;
        ticker = nullptr;
    });
    return ticker;
}

void FrameTicker::start()
{
    _periodMs = refreshPeriodMs();
    _ticks = 0;
    _clock.start();
    _scheduleNextTick();
    QAnimationDriver::start();
}

void FrameTicker::stop()
{
    _timer.stop();
    QAnimationDriver::stop();
}

void FrameTicker::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _timer.timerId())
        return QAnimationDriver::timerEvent(event);
    ++_ticks;
    _scheduleNextTick();
    advance();
}

void FrameTicker::_scheduleNextTick()
{
    // After a late tick the next one comes at its time on the schedule, not the ones that were
    // missed: a busy moment never leads to a burst of frames.
    const double nextTickMs = double(_ticks + 1) * _periodMs;
    const double now = double(_clock.nsecsElapsed()) / 1e6;
    if (nextTickMs < now)
        _ticks = qint64(now / _periodMs);
    const double waitMs = double(_ticks + 1) * _periodMs - now;
    _timer.start(int(std::lround(waitMs)), Qt::PreciseTimer, this);
}
