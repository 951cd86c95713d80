#include "fake_notifications.h"

#include "support/errors.h"

QCoro::Task<void> FakeNotifications::setup(QString applicationName)
{
    setups.append(applicationName);
    co_return;
}

QCoro::Task<void> FakeNotifications::show(DesktopNotification notification)
{
    if (failing)
        throw GeneralException(QStringLiteral("notification service unavailable"));
    shown.append(std::move(notification));
    co_return;
}
