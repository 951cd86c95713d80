// Loaded into a program with LD_PRELOAD by program_bench: once the program's first frame that
// holds a label is drawn, writes the monotonic clock's milliseconds (std::chrono::steady_clock)
// into the file that ORVANE_BENCH_FIRST_FRAME names. Without that variable it does nothing. From
// then on it keeps the window's repaints (FrameCounters: how many, the longest, the longest time
// between two) in the file that ORVANE_BENCH_FRAMES names, mapped shared, so that keeping them
// costs no system call per frame.
//
// The label's paint event comes before the label draws its text, and in a window that is only a
// label, before anything is drawn. So the time is taken in a queued call, which runs once the
// whole frame, the label's text included, has been painted and flushed.
#include "frame_counters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <QWidget>
#include <chrono>
#include <ctime>
#include <new>

namespace {

class FirstFrameProbe : public QObject
{
public:
    explicit FirstFrameProbe(QString path, const QString &framesPath)
        : QObject(QCoreApplication::instance()), _path(std::move(path)), _frames(framesPath)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && _counters && !_repainting) {
            repaint(watched, event);
            return true;
        }
        if (event->type() == QEvent::Paint && qobject_cast<QLabel *>(watched) && !_seenFirst) {
            _seenFirst = true;
            QCoreApplication::instance()->removeEventFilter(this);
            _window = static_cast<QWidget *>(watched)->window();
            QMetaObject::invokeMethod(this, &FirstFrameProbe::noteFrameDrawn, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void noteFrameDrawn()
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        // Written whole or not at all: the benchmark reads it as soon as it appears.
        QSaveFile file(_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::number(
                std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
            file.commit();
        }
        // Only after the time is taken, so that the first frame does not pay for it.
        if (_window)
            countFrames(_window);
    }

    // The window's repaints start with an update request sent to the window alone.
    void countFrames(QWidget *window)
    {
        if (!_frames.open(QIODevice::ReadWrite) || !_frames.resize(sizeof(FrameCounters)))
            return;
        uchar *mapped = _frames.map(0, sizeof(FrameCounters));
        if (!mapped)
            return;
        _counters = new (mapped) FrameCounters;
        _clock.start();
        window->installEventFilter(this);
    }

    // Hands the update request on to the window, which repaints, and times it.
    void repaint(QObject *window, QEvent *request)
    {
        const qint64 startUs = _clock.nsecsElapsed() / 1000;
        const qint64 startCpuUs = threadCpuUs();
        _repainting = true;
        QCoreApplication::sendEvent(window, request);
        _repainting = false;
        const qint64 endUs = _clock.nsecsElapsed() / 1000;
        _counters->repaints.fetch_add(1, std::memory_order_relaxed);
        keepLongest(_counters->longestRepaintUs, endUs - startUs);
        keepLongest(_counters->longestRepaintCpuUs, threadCpuUs() - startCpuUs);
        if (_lastStartUs >= 0)
            keepLongest(_counters->longestIntervalUs, startUs - _lastStartUs);
        _lastStartUs = startUs;
    }

    // Processor time of this thread so far, in microseconds.
    static qint64 threadCpuUs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    }

    static void keepLongest(std::atomic<std::uint64_t> &longest, qint64 us)
    {
        if (std::uint64_t(us) > longest.load(std::memory_order_relaxed))
            longest.store(std::uint64_t(us), std::memory_order_relaxed);
    }

    QString _path;
    QPointer<QWidget> _window;
    QFile _frames;
    FrameCounters *_counters = nullptr;
    QElapsedTimer _clock;
    qint64 _lastStartUs = -1;
    bool _repainting = false;
    bool _seenFirst = false;
};

void startProbe()
{
    const QString path = qEnvironmentVariable("ORVANE_BENCH_FIRST_FRAME");
    if (!path.isEmpty())
        new FirstFrameProbe(path, qEnvironmentVariable("ORVANE_BENCH_FRAMES"));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
