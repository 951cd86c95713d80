#include "services/desktop_window.h"

#include "platform/platform_registry.h"
#include "platform/window_manager.h"

#include <QSize>
#include <memory>

namespace {

constexpr QSize windowSize(1100, 760);

QString windowTitle()
{
    return QStringLiteral("Orvane Core");
}

// The ready callback: pins the size, locks the window against resizing and zooming, and brings
// it up. Takes the window manager by value: it runs on after initDesktopWindow has completed.
QCoro::Task<void> finishWhenReady(std::shared_ptr<WindowManager> windowManager)
{
    co_await windowManager->setMinimumSize(windowSize);
    co_await windowManager->setMaximumSize(windowSize);
    co_await windowManager->setSize(windowSize);
    co_await windowManager->setResizable(false);
    co_await windowManager->setMaximizable(false);
    co_await windowManager->show();
    co_await windowManager->focus();
}

} // namespace

QCoro::Task<void> initDesktopWindow()
{
    const std::shared_ptr<WindowManager> windowManager =
        PlatformRegistry::instance().windowManager();
    co_await windowManager->ensureInitialized();
    co_await windowManager->waitUntilReadyToShow();

    co_await windowManager->setTitleBarStyleNormal();
    if (co_await windowManager->isFullScreen())
        co_await windowManager->setFullScreen(false);
    if (co_await windowManager->isMaximized())
        co_await windowManager->unmaximize();
    if (co_await windowManager->isMinimized())
        co_await windowManager->restore();
    co_await windowManager->setSize(windowSize);
    co_await windowManager->center();
    co_await windowManager->setMinimumSize(windowSize);
    co_await windowManager->setMaximumSize(windowSize);
    co_await windowManager->setTitle(windowTitle());

    // Started, not awaited: start-up goes on while the window is locked and shown.
    finishWhenReady(windowManager);
}
