#pragma once

#include <QCoroTask>
#include <QSize>
#include <QString>

// The desktop window manager: the operations start-up and notification clicks use on the main
// window.
class WindowManager
{
public:
    virtual ~WindowManager() = default;

    virtual QCoro::Task<void> ensureInitialized() = 0;
    virtual QCoro::Task<void> waitUntilReadyToShow() = 0;
    virtual QCoro::Task<void> setTitleBarStyleNormal() = 0;
    virtual QCoro::Task<bool> isFullScreen() = 0;
    virtual QCoro::Task<void> setFullScreen(bool fullScreen) = 0;
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<void> unmaximize() = 0;
    virtual QCoro::Task<bool> isMinimized() = 0;
    virtual QCoro::Task<void> restore() = 0;
    virtual QCoro::Task<void> setSize(QSize size) = 0;
    // Centres the window on the visible area of the display under the mouse pointer,
    // or of the primary display when no display holds the pointer.
    virtual QCoro::Task<void> center() = 0;
    virtual QCoro::Task<void> setMinimumSize(QSize size) = 0;
    virtual QCoro::Task<void> setMaximumSize(QSize size) = 0;
    virtual QCoro::Task<void> setTitle(QString title) = 0;
    virtual QCoro::Task<void> setResizable(bool resizable) = 0;
    virtual QCoro::Task<void> setMaximizable(bool maximizable) = 0;
    // Shows the window as the active window, restoring it first when it is minimized.
    virtual QCoro::Task<void> show() = 0;
    virtual QCoro::Task<void> focus() = 0;
};
