#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest gap between the turns of a 5 ms ticker on this thread's event loop: how long the
// work on the loop (the UI thread in the program) kept everything else waiting. For that gap it
// also keeps how the thread spent it: running (work on the loop), or runnable but waiting for a
// processor (other work on the machine); the rest of the gap the thread was asleep or blocked.
class EventLoopStalls
{
public:
    struct Gap
    {
        qint64 ms = 0;
        double runningMs = 0;
        double waitingForProcessorMs = 0;
    };

    EventLoopStalls();

    // The longest gap so far, the current one included.
    qint64 longestMs() { return longest().ms; }
    Gap longest();

private:
    // The thread's time running and waiting to run so far, in nanoseconds.
    struct ThreadTimes
    {
        qint64 running = 0;
        qint64 waiting = 0;
    };
    static ThreadTimes threadTimes();
    void tick();

    QTimer _ticker;
    QElapsedTimer _clock;
    ThreadTimes _atLastTick;
    Gap _longest;
};
