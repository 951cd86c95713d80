#pragma once

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QElapsedTimer>

// Advances the application's animations once per refresh of the primary screen, as a display
// shows them, instead of Qt's default of a coarse timer every 16 milliseconds: on a 60 Hz screen
// that paints about 64 frames a second, a few of which are never seen. Ticks are scheduled
// against the time the ticker started, so rounding each wait to whole milliseconds does not
// drift the rate.
class FrameTicker : public QAnimationDriver
{
    Q_OBJECT

public:
    explicit FrameTicker(QObject *parent = nullptr);

    // Makes a ticker the driver of every animation of the application, once, and gives it.
    static FrameTicker *installForApplication();

protected:
    void start() override;
    void stop() override;
    void timerEvent(QTimerEvent *event) override;

private:
    void _scheduleNextTick();

    QBasicTimer _timer;
    QElapsedTimer _clock;
    double _periodMs = 0;
    qint64 _ticks = 0;
};
