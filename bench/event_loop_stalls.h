#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest gap between the turns of a 5 ms ticker on this thread's event loop: how long the
// work on the loop (the UI thread in the program) kept everything else waiting.
class EventLoopStalls
{
public:
    EventLoopStalls();

    // The longest gap so far, the current one included.
    qint64 longestMs();

private:
    void tick();

    QTimer _ticker;
    QElapsedTimer _clock;
    qint64 _longest = 0;
};
