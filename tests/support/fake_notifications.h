#pragma once

#include "platform/desktop_notifications.h"

#include <QList>

// Records notifications instead of showing them; a test clicks one with click(). `outcome` is
// what the notification service does with the next ones: a notification that is not shown (or not
// answered) is not recorded.
class FakeNotifications : public DesktopNotifications
{
public:
    QCoro::Task<void> setup(QString applicationName) override;
    QCoro::Task<NotificationOutcome> show(DesktopNotification notification) override;

    void click(qsizetype index) const { shown.at(index).onClick(); }

    QStringList setups;
    QList<DesktopNotification> shown;
    // How many notifications were handed over, shown or not.
    int offered = 0;
    NotificationOutcome outcome = NotificationOutcome::shown;
};
