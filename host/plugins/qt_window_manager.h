#pragma once

#include "platform/window_manager.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class FrameCentring;
class ScreenInfo;

// The program's main window behind the window manager interface. Title bar buttons follow the
// maximizable setting; a window that is not resizable is held at its current size.
class QtWindowManager : public WindowManager
{
public:
    QtWindowManager(QWidget *window, std::shared_ptr<ScreenInfo> screens);

    QCoro::Task<void> ensureInitialized() override;
    QCoro::Task<void> waitUntilReadyToShow() override;
    QCoro::Task<void> setTitleBarStyleNormal() override;
    QCoro::Task<bool> isFullScreen() override;
    QCoro::Task<void> setFullScreen(bool fullScreen) override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<void> unmaximize() override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<void> restore() override;
    QCoro::Task<void> setSize(QSize size) override;
    QCoro::Task<void> center() override;
    QCoro::Task<void> setMinimumSize(QSize size) override;
    QCoro::Task<void> setMaximumSize(QSize size) override;
    QCoro::Task<void> setTitle(QString title) override;
    QCoro::Task<void> setResizable(bool resizable) override;
    QCoro::Task<void> setMaximizable(bool maximizable) override;
    QCoro::Task<void> show() override;
    QCoro::Task<void> focus() override;

private:
    // The window, or a state error once it is gone.
    QWidget &window() const;
    void setStateFlag(Qt::WindowState flag, bool on);
    void applySizeLimits();
    void applyTitleBar();

    QPointer<QWidget> _window;
    std::shared_ptr<ScreenInfo> _screens;
    // Centres the window again once it is framed, after a centring before it was shown.
    QPointer<FrameCentring> _frameCentring;
    QSize _minimumSize{0, 0};
    QSize _maximumSize{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    bool _resizable = true;
    bool _maximizable = true;
};
