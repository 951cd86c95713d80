#include "plugins/silent_desktop_notifications.h"

QCoro::Task<void> SilentDesktopNotifications::setup(QString)
{
    co_return;
}

QCoro::Task<bool> SilentDesktopNotifications::show(DesktopNotification)
{
    co_return false;
}
