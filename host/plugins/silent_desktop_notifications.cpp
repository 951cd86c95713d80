/*
 * Completes both calls at once without using their arguments, and show reports notShown.
 */
#include "plugins/silent_desktop_notifications.h"

QCoro::Task<void> SilentDesktopNotifications::setup(QString)
{
    co_return;
}

QCoro::Task<NotificationOutcome> SilentDesktopNotifications::show(DesktopNotification)
{
    co_return NotificationOutcome::notShown;
}
