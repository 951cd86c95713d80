// Loaded into a program with LD_PRELOAD by program_bench: once the program's first frame that
// holds a label is drawn, writes the monotonic clock's milliseconds (std::chrono::steady_clock)
// into the file that ORVANE_BENCH_FIRST_FRAME names. Without that variable it does nothing.
//
// The label's paint event comes before the label draws its text, and in a window that is only a
// label, before anything is drawn. So the time is taken in a queued call, which runs once the
// whole frame, the label's text included, has been painted and flushed.
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QSaveFile>
#include <chrono>

namespace {

class FirstFrameProbe : public QObject
{
public:
    explicit FirstFrameProbe(QString path)
        : QObject(QCoreApplication::instance()), _path(std::move(path))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<QLabel *>(watched)) {
            QCoreApplication::instance()->removeEventFilter(this);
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
    }

    QString _path;
};

void startProbe()
{
    const QString path = qEnvironmentVariable("ORVANE_BENCH_FIRST_FRAME");
    if (!path.isEmpty())
        new FirstFrameProbe(path);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
