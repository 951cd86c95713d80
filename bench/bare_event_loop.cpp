/*
 * Meters stalls on a separate thread; stop() stores the gap to compare before quit(), since run()
 * reads it after exec().
 */
#include "bare_event_loop.h"

BareEventLoop::~BareEventLoop()
{
    quit();
    wait();
}

BareEventLoop::Stalls BareEventLoop::stop(const EventLoopStalls::Gap &busyLongest)
{
    _busyLongest = busyLongest;
    quit();
    wait();
    return _stalls;
}

void BareEventLoop::run()
{
    EventLoopStalls stalls;
    exec();
    _stalls = {stalls.longest(), stalls.longestOverlapping(_busyLongest)};
}
