#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// Centres a window again once its frame is known. Until a window manager has framed a window,
// the frame (title bar and borders) has no size, so a window centred before it is first shown
// sits low and to the right by half of its frame; this moves it to the centre once the frame
// shows up in the window's geometry, then goes away.
class FrameCentring : public QObject
{
public:
    // Watches `window` (which owns the watcher) until its frame is known.
    FrameCentring(QWidget *window, QRect area);

    // Where a frame of `size` has its top-left corner when centred in `area`.
    static QPoint centredTopLeft(const QRect &area, QSize size);
    // True when the frame of `window` is known: it differs from the window's own geometry.
    static bool frameKnown(const QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_window;
    QRect _area;
};
