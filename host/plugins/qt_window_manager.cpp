/*
 * Carries out window requests directly on one QWidget: the coroutines here await nothing and end
 * as soon as the widget calls return. Each request reaches the widget through window(), so once
 * the widget is gone the task fails with a StateError. Size limits and the maximizable setting are
 * stored first, then applied as a whole by applySizeLimits and applyTitleBar. Centring takes the
 * displays from the shared ScreenInfo and leaves a FrameCentring behind while the frame is still
 * unknown.
 */
#include "plugins/qt_window_manager.h"

#include "platform/screen_info.h"
#include "plugins/frame_centring.h"
#include "support/errors.h"

#include <algorithm>

QtWindowManager::QtWindowManager(QWidget *window, std::shared_ptr<ScreenInfo> screens)
    : _window(window), _screens(std::move(screens))
{
}

// Called only for its check: a destroyed widget makes this fail.
QCoro::Task<void> QtWindowManager::ensureInitialized()
{
    // The Qt window needs no set-up beyond existing.
    window();
    co_return;
}

QCoro::Task<void> QtWindowManager::waitUntilReadyToShow()
{
    // Ready once the native window exists; creating it takes no event-loop turn.
    window().winId();
    co_return;
}

QCoro::Task<void> QtWindowManager::setTitleBarStyleNormal()
{
    applyTitleBar();
    co_return;
}

QCoro::Task<bool> QtWindowManager::isFullScreen()
{
    co_return window().isFullScreen();
}

QCoro::Task<void> QtWindowManager::setFullScreen(bool fullScreen)
{
    setStateFlag(Qt::WindowFullScreen, fullScreen);
    co_return;
}

QCoro::Task<bool> QtWindowManager::isMaximized()
{
    co_return window().isMaximized();
}

QCoro::Task<void> QtWindowManager::unmaximize()
{
    setStateFlag(Qt::WindowMaximized, false);
    co_return;
}

QCoro::Task<bool> QtWindowManager::isMinimized()
{
    co_return window().isMinimized();
}

QCoro::Task<void> QtWindowManager::restore()
{
    setStateFlag(Qt::WindowMinimized, false);
    co_return;
}

QCoro::Task<void> QtWindowManager::setSize(QSize size)
{
    window().resize(size);
    if (!_resizable)
        applySizeLimits();
    co_return;
}

QCoro::Task<void> QtWindowManager::center()
{
    QWidget &target = window();
    const QList<ScreenInfo::Display> displays = _screens->displays();
    if (displays.isEmpty())
        co_return;
    // The display is found by all of it, as the pointer may rest on its menu bar or dock; the
    // window is centred in the part of it that is left visible.
    const QPoint pointer = _screens->cursorPosition();
    const auto under = std::find_if(displays.begin(), displays.end(),
                                    [&pointer](const ScreenInfo::Display &display) {
                                        return display.geometry.contains(pointer);
                                    });
    const QRect area = (under != displays.end() ? *under : displays.first()).visibleArea;
    // A visible area at (0, 25) of 1440 x 875 and a frame of 1100 x 760 give x = 340 / 2 = 170 and
    // y = 25 + 115 / 2 = 82, in whole pixels.
    target.move(FrameCentring::centredTopLeft(area, target.frameGeometry().size()));
    // A later centring replaces one still waiting for the frame.
    delete _frameCentring;
    // The watcher deletes itself after centring; the QPointer is then null, so the delete above
    // has nothing to do.
    if (!FrameCentring::frameKnown(target))
        _frameCentring = new FrameCentring(&target, area);
    co_return;
}

QCoro::Task<void> QtWindowManager::setMinimumSize(QSize size)
{
    _minimumSize = size;
    applySizeLimits();
    co_return;
}

QCoro::Task<void> QtWindowManager::setMaximumSize(QSize size)
{
    _maximumSize = size;
    applySizeLimits();
    co_return;
}

QCoro::Task<void> QtWindowManager::setTitle(QString title)
{
    window().setWindowTitle(title);
    co_return;
}

QCoro::Task<void> QtWindowManager::setResizable(bool resizable)
{
    _resizable = resizable;
    applySizeLimits();
    co_return;
}

QCoro::Task<void> QtWindowManager::setMaximizable(bool maximizable)
{
    _maximizable = maximizable;
    applyTitleBar();
    co_return;
}

QCoro::Task<void> QtWindowManager::show()
{
    QWidget &target = window();
    // Cleared before showing, as show() keeps the window state and would leave a minimized window
    // minimized.
    setStateFlag(Qt::WindowMinimized, false);
    target.show();
    target.raise();
    target.activateWindow();
    co_return;
}

QCoro::Task<void> QtWindowManager::focus()
{
    QWidget &target = window();
    target.activateWindow();
    // A child that already holds the window's focus keeps it; the window takes it only when there
    // is none.
    if (!target.focusWidget())
        target.setFocus(Qt::ActiveWindowFocusReason);
    co_return;
}

QWidget &QtWindowManager::window() const
{
    // The QPointer turns null when the widget is destroyed, whoever destroys it.
    if (!_window)
        throw StateError(QStringLiteral("The main window is closed."));
    return *_window;
}

void QtWindowManager::setStateFlag(Qt::WindowState flag, bool on)
{
    QWidget &target = window();
    // Only this flag changes: clearing minimized on a window that is minimized and maximized
    // leaves it maximized.
    target.setWindowState(on ? target.windowState() | flag : target.windowState() & ~flag);
}

void QtWindowManager::applySizeLimits()
{
    QWidget &target = window();
    if (_resizable) {
        target.setMinimumSize(_minimumSize);
        target.setMaximumSize(_maximumSize);
    } else {
        // This overwrites both of the widget's limits with its current size; the fields keep the
        // requested ones for when resizing is allowed again.
        target.setFixedSize(target.size());
    }
}

void QtWindowManager::applyTitleBar()
{
    QWidget &target = window();
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint;
    if (_maximizable)
        flags |= Qt::WindowMaximizeButtonHint;
    // An unchanged setting stops here, which spares a visible window from being hidden and
    // recreated.
    if (target.windowFlags() == flags)
        return;
    // Changing the flags makes a new native window, hidden and placed anew; put it back where
    // the frame was and show it again as it was.
    const bool wasVisible = target.isVisible();
    // Read before the flags change; for a top-level window pos() and move() both count the frame,
    // so the window does not drift by its title bar.
    const QPoint framePosition = target.pos();
    target.setWindowFlags(flags);
    target.move(framePosition);
    if (wasVisible)
        target.show();
}
