#include "fake_window_manager.h"

QCoro::Task<void> FakeWindowManager::ensureInitialized()
{
    calls << QStringLiteral("ensureInitialized");
    co_return;
}
QCoro::Task<void> FakeWindowManager::waitUntilReadyToShow()
{
    calls << QStringLiteral("waitUntilReadyToShow");
    co_return;
}
QCoro::Task<void> FakeWindowManager::setTitleBarStyleNormal()
{
    calls << QStringLiteral("setTitleBarStyleNormal");
    co_return;
}
QCoro::Task<bool> FakeWindowManager::isFullScreen()
{
    calls << QStringLiteral("isFullScreen");
    co_return fullScreen;
}
QCoro::Task<bool> FakeWindowManager::isMaximized()
{
    calls << QStringLiteral("isMaximized");
    co_return maximized;
}
QCoro::Task<bool> FakeWindowManager::isMinimized()
{
    calls << QStringLiteral("isMinimized");
    co_return minimized;
}
QCoro::Task<void> FakeWindowManager::center()
{
    calls << QStringLiteral("center");
    co_return;
}

QCoro::Task<void> FakeWindowManager::setFullScreen(bool value)
{
    calls << QStringLiteral("setFullScreen(%1)").arg(value);
    fullScreen = value;
    co_return;
}

QCoro::Task<void> FakeWindowManager::unmaximize()
{
    calls << QStringLiteral("unmaximize");
    maximized = false;
    co_return;
}

QCoro::Task<void> FakeWindowManager::restore()
{
    calls << QStringLiteral("restore");
    minimized = false;
    co_return;
}

QCoro::Task<void> FakeWindowManager::setSize(QSize value)
{
    calls << QStringLiteral("setSize(%1x%2)").arg(value.width()).arg(value.height());
    size = value;
    co_return;
}

QCoro::Task<void> FakeWindowManager::setMinimumSize(QSize value)
{
    calls << QStringLiteral("setMinimumSize(%1x%2)").arg(value.width()).arg(value.height());
    co_return;
}

QCoro::Task<void> FakeWindowManager::setMaximumSize(QSize value)
{
    calls << QStringLiteral("setMaximumSize(%1x%2)").arg(value.width()).arg(value.height());
    co_return;
}

QCoro::Task<void> FakeWindowManager::setTitle(QString value)
{
    calls << QStringLiteral("setTitle(%1)").arg(value);
    title = value;
    co_return;
}

QCoro::Task<void> FakeWindowManager::setResizable(bool value)
{
    calls << QStringLiteral("setResizable(%1)").arg(value);
    resizable = value;
    co_return;
}

QCoro::Task<void> FakeWindowManager::setMaximizable(bool value)
{
    calls << QStringLiteral("setMaximizable(%1)").arg(value);
    maximizable = value;
    co_return;
}

QCoro::Task<void> FakeWindowManager::show()
{
    calls << QStringLiteral("show");
    minimized = false;
    visible = true;
    co_return;
}

QCoro::Task<void> FakeWindowManager::focus()
{
    calls << QStringLiteral("focus");
    focused = true;
    co_return;
}
