/*
 * Counts every notification offered but keeps only those offered while `outcome` is shown, then
 * returns that outcome.
 */
#include "fake_notifications.h"

QCoro::Task<void> FakeNotifications::setup(QString applicationName)
{
    setups.append(applicationName);
    co_return;
}

QCoro::Task<NotificationOutcome> FakeNotifications::show(DesktopNotification notification)
{
    ++offered;
    if (outcome == NotificationOutcome::shown)
        shown.append(std::move(notification));
    co_return outcome;
}
