#include "fake_notifications.h"

#include "support/errors.h"

QCoro::Task<void> FakeNotifications::setup(QString applicationName)
{
    setups.append(applicationName);
    co_return;
}

QCoro::Task<bool> FakeNotifications::show(DesktopNotification notification)
{
    if (failing)
        throw GeneralException(QStringLiteral("notification service unavailable"));
    if (absent)
        co_return false;
    shown.append(std::move(notification));
    co_return true;
}
