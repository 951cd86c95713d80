#pragma once

#include "event_loop_stalls.h"

#include <QThread>

// An event loop with nothing to do but the stall meter, on a thread of its own: the reference for
// the stalls of a busy loop measured over the same time, on the same machine.
class BareEventLoop : public QThread
{
public:
    struct Stalls
    {
        EventLoopStalls::Gap longest;
        // Its longest gap at the same moment as the busy loop's longest: when the machine held
        // both loops up, about as long as the busy loop's.
        EventLoopStalls::Gap atTheSameTime;
    };

    BareEventLoop() { start(); }
    ~BareEventLoop() override;

    // Ends the loop and yields its stalls, beside the busy loop's longest gap.
    Stalls stop(const EventLoopStalls::Gap &busyLongest);

protected:
    void run() override;

private:
    EventLoopStalls::Gap _busyLongest;
    Stalls _stalls;
};
