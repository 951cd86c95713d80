#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <vector>

// The longest gap between the turns of a 5 ms ticker on this thread's event loop: how long the
// work on the loop (the UI thread in the program) kept everything else waiting. For each gap it
// also keeps how the thread spent it: running (work on the loop), or runnable but waiting for a
// processor (other work on the machine); the rest of the gap the thread was asleep or blocked.
// Long gaps are kept with their time, to set beside another loop's gaps at the same moment.
class EventLoopStalls
{
public:
    struct Gap
    {
        qint64 ms = 0;
        double runningMs = 0;
        double waitingForProcessorMs = 0;
        // On the monotonic clock of QElapsedTimer, shared by every thread.
        qint64 startMs = 0;
        qint64 endMs = 0;
    };

    EventLoopStalls();

    // The longest gap so far, the current one included.
    qint64 longestMs() { return longest().ms; }
    Gap longest();
    // The longest of the gaps over 10 ms so far that overlap the given one; a zero gap when none
    // does.
    Gap longestOverlapping(const Gap &other);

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
    std::vector<Gap> _longGaps;
};
