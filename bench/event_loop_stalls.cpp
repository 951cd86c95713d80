#include "event_loop_stalls.h"

#include <QFile>
#include <QList>

EventLoopStalls::EventLoopStalls()
{
    _ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_ticker, &QTimer::timeout, [this] { tick(); });
    _ticker.start(5);
    _clock.start();
    _atLastTick = threadTimes();
}

EventLoopStalls::Gap EventLoopStalls::longest()
{
    tick();
    return _longest;
}

// The kernel's scheduler figures of this thread: time on a processor, time runnable but waiting
// for one (both in nanoseconds), and the number of time slices.
EventLoopStalls::ThreadTimes EventLoopStalls::threadTimes()
{
    QFile schedstat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!schedstat.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = schedstat.readAll().split(' ');
    return {fields.value(0).toLongLong(), fields.value(1).toLongLong()};
}

void EventLoopStalls::tick()
{
    const qint64 gap = _clock.restart();
    const ThreadTimes now = threadTimes();
    if (gap > _longest.ms) {
        _longest.ms = gap;
        _longest.runningMs = double(now.running - _atLastTick.running) / 1e6;
        _longest.waitingForProcessorMs = double(now.waiting - _atLastTick.waiting) / 1e6;
    }
    _atLastTick = now;
}
