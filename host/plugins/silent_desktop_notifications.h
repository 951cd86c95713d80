#pragma once

#include "platform/desktop_notifications.h"

// The desktop notifications of a platform without a notification plug-in of its own: nothing is
// shown, as on a desktop that runs no notification service, so the launcher goes on without them
// (the update is still offered in the banner and the dialog).
class SilentDesktopNotifications : public DesktopNotifications
{
public:
    QCoro::Task<void> setup(QString applicationName) override;
    QCoro::Task<NotificationOutcome> show(DesktopNotification notification) override;
};
