#pragma once

#include "event_loop_stalls.h"

#include <QThread>

// An event loop with nothing to do but the stall meter, on a thread of its own: the reference for
// the stalls of a busy loop measured over the same time, on the same machine.
class BareEventLoop : public QThread
{
public:
    BareEventLoop() { start(); }
    ~BareEventLoop() override { stop(); }

    // Ends the loop and yields its longest gap.
    EventLoopStalls::Gap stop();

protected:
    void run() override;

private:
    EventLoopStalls::Gap _longest;
};
