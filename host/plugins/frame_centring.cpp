#include "plugins/frame_centring.h"

#include <QEvent>
#include <QWidget>

FrameCentring::FrameCentring(QWidget *window, QRect area)
    : QObject(window), _window(window), _area(area)
{
    window->installEventFilter(this);
}

QPoint FrameCentring::centredTopLeft(const QRect &area, QSize size)
{
    return {area.x() + (area.width() - size.width()) / 2,
            area.y() + (area.height() - size.height()) / 2};
}

bool FrameCentring::frameKnown(const QWidget &window)
{
    return window.frameGeometry() != window.geometry();
}

bool FrameCentring::eventFilter(QObject *watched, QEvent *event)
{
    // Some platforms know the frame as the window is shown; with a window manager, its framing
    // reaches the window later as a move or a resize.
    const QEvent::Type type = event->type();
    const bool mayBeFramed = type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize;
    if (watched == _window && mayBeFramed && frameKnown(*_window)) {
        _window->move(centredTopLeft(_area, _window->frameGeometry().size()));
        _window->removeEventFilter(this);
        deleteLater();
    }
    return false;
}
