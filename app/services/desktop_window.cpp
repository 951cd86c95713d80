#include "services/desktop_window.h"

#include "platform/platform_registry.h"
#include "platform/window_manager.h"
#include "support/errors.h"

#include <QSize>
#include <exception>
#include <memory>

namespace {

constexpr QSize windowSize(1100, 760);

QString windowTitle()
{
    return QStringLiteral("Orvane Core");
}

// The ready callback: pins the size, locks the window against resizing and zooming, and brings
// it up. Takes the window manager by value: it runs on after initDesktopWindow has completed. A
// window that could not be pinned or locked is still brought up, and the failure is logged in one
// line: nobody is left with a window that never shows.
QCoro::Task<void> finishWhenReady(std::shared_ptr<WindowManager> windowManager)
{
    std::exception_ptr failure;
    try {
        co_await windowManager->setMinimumSize(windowSize);
        co_await windowManager->setMaximumSize(windowSize);
        co_await windowManager->setSize(windowSize);
        co_await windowManager->setResizable(false);
        co_await windowManager->setMaximizable(false);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await windowManager->show();
        co_await windowManager->focus();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        qWarning("Start-up: the window failed: %s", qPrintable(printedError(failure)));
}

} // namespace

QCoro::Task<void> initDesktopWindow()
{
    const std::shared_ptr<WindowManager> windowManager =
        PlatformRegistry::instance().windowManager();
    std::exception_ptr failure;
    try {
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
    } catch (...) {
        failure = std::current_exception();
    }

    // Started, not awaited: start-up goes on while the window is locked and shown. Started after a
    // failed preparation too, so that the window still comes up.
    finishWhenReady(windowManager);
    if (failure)
        std::rethrow_exception(failure);
}
