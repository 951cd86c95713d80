/*
 * Simulates a window with plain fields. Each operation first goes through record(), which logs it
 * and may throw, and only then changes or returns a field. A refused call therefore appears in
 * `calls` but leaves the state as it was.
 */
#include "fake_window_manager.h"

#include "support/errors.h"

// Logs before deciding on failure, so tests can see the refused attempt too. Matching is by
// prefix: "setSize" refuses "setSize(800x600)", while "setTitle" also refuses
// "setTitleBarStyleNormal". The operations are coroutines, so the exception reaches the caller
// when it awaits the task.
void FakeWindowManager::record(const QString &call)
{
    calls << call;
    if (!failingCall.isEmpty() && call.startsWith(failingCall))
        throw StateError(QStringLiteral("the window manager refused ") + call);
}

QCoro::Task<void> FakeWindowManager::ensureInitialized()
{
    record(QStringLiteral("ensureInitialized"));
    co_return;
}
QCoro::Task<void> FakeWindowManager::waitUntilReadyToShow()
{
    record(QStringLiteral("waitUntilReadyToShow"));
    co_return;
}
QCoro::Task<void> FakeWindowManager::setTitleBarStyleNormal()
{
    record(QStringLiteral("setTitleBarStyleNormal"));
    co_return;
}
QCoro::Task<bool> FakeWindowManager::isFullScreen()
{
    record(QStringLiteral("isFullScreen"));
    co_return fullScreen;
}
QCoro::Task<bool> FakeWindowManager::isMaximized()
{
    record(QStringLiteral("isMaximized"));
    co_return maximized;
}
QCoro::Task<bool> FakeWindowManager::isMinimized()
{
    record(QStringLiteral("isMinimized"));
    co_return minimized;
}
QCoro::Task<void> FakeWindowManager::center()
{
    record(QStringLiteral("center"));
    co_return;
}

QCoro::Task<void> FakeWindowManager::setFullScreen(bool value)
{
    // A bool is formatted as a number, so the log reads setFullScreen(1) or setFullScreen(0).
    record(QStringLiteral("setFullScreen(%1)").arg(value));
    fullScreen = value;
    co_return;
}

QCoro::Task<void> FakeWindowManager::unmaximize()
{
    record(QStringLiteral("unmaximize"));
    maximized = false;
    co_return;
}

QCoro::Task<void> FakeWindowManager::restore()
{
    record(QStringLiteral("restore"));
    minimized = false;
    co_return;
}

QCoro::Task<void> FakeWindowManager::setSize(QSize value)
{
    record(QStringLiteral("setSize(%1x%2)").arg(value.width()).arg(value.height()));
    size = value;
    co_return;
}

QCoro::Task<void> FakeWindowManager::setMinimumSize(QSize value)
{
    // The limits exist only in the log: nothing stores them, and setSize() does not clamp to them.
    record(QStringLiteral("setMinimumSize(%1x%2)").arg(value.width()).arg(value.height()));
    co_return;
}

QCoro::Task<void> FakeWindowManager::setMaximumSize(QSize value)
{
    record(QStringLiteral("setMaximumSize(%1x%2)").arg(value.width()).arg(value.height()));
    co_return;
}

QCoro::Task<void> FakeWindowManager::setTitle(QString value)
{
    record(QStringLiteral("setTitle(%1)").arg(value));
    title = value;
    co_return;
}

QCoro::Task<void> FakeWindowManager::setResizable(bool value)
{
    record(QStringLiteral("setResizable(%1)").arg(value));
    resizable = value;
    co_return;
}

QCoro::Task<void> FakeWindowManager::setMaximizable(bool value)
{
    record(QStringLiteral("setMaximizable(%1)").arg(value));
    maximizable = value;
    co_return;
}

QCoro::Task<void> FakeWindowManager::show()
{
    record(QStringLiteral("show"));
    // Showing also ends the minimized state, as restore() does, but leaves `maximized` and
    // `fullScreen` alone.
    minimized = false;
    visible = true;
    co_return;
}

QCoro::Task<void> FakeWindowManager::focus()
{
    record(QStringLiteral("focus"));
    // Nothing in this class clears the flag again; a test that needs a fresh answer resets it.
    focused = true;
    co_return;
}
