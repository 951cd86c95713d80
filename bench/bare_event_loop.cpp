#include "bare_event_loop.h"

EventLoopStalls::Gap BareEventLoop::stop()
{
    quit();
    wait();
    return _longest;
}

void BareEventLoop::run()
{
    EventLoopStalls stalls;
    exec();
    _longest = stalls.longest();
}
