/*
 * Times the gaps between turns of a 5 ms timer on the constructing thread's event loop. Each tick
 * closes one gap, notes the thread's scheduler times over it, and updates the longest gap and the
 * list of long ones. Both queries tick first, so a gap still open counts too.
 */
#include "event_loop_stalls.h"

#include <QFile>
#include <QList>

namespace {

constexpr qint64 kLongGapMs = 10;

} // namespace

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

EventLoopStalls::Gap EventLoopStalls::longestOverlapping(const Gap &other)
{
    tick();
    Gap longest;
    for (const Gap &gap : _longGaps) {
        // Gaps that only touch don't overlap: 100 to 120 ms and 120 to 140 ms fail the strict
        // comparison.
        if (gap.startMs < other.endMs && other.startMs < gap.endMs && gap.ms > longest.ms)
            longest = gap;
    }
    return longest;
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
    // Must be read before restart() moves the reference: a reference of 5000 with 12 ms elapsed
    // gives a gap from 5000 to 5012.
    const qint64 startMs = _clock.msecsSinceReference();
    const qint64 ms = _clock.restart();
    const ThreadTimes now = threadTimes();
    const Gap gap{ms, double(now.running - _atLastTick.running) / 1e6,
                  double(now.waiting - _atLastTick.waiting) / 1e6, startMs, startMs + ms};
    _atLastTick = now;
    if (ms > _longest.ms)
        _longest = gap;
    if (ms > kLongGapMs)
        _longGaps.push_back(gap);
}
