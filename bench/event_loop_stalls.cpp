#include "event_loop_stalls.h"

#include <algorithm>

EventLoopStalls::EventLoopStalls()
{
    _ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_ticker, &QTimer::timeout, [this] { tick(); });
    _ticker.start(5);
    _clock.start();
}

qint64 EventLoopStalls::longestMs()
{
    tick();
    return _longest;
}

void EventLoopStalls::tick()
{
    _longest = std::max(_longest, _clock.restart());
}
