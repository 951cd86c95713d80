#pragma once

#include "platform/desktop_notifications.h"

#include <QList>

// Records notifications instead of showing them; a test clicks one with click(). `failing` makes
// the notification service refuse them, `absent` makes it a desktop without one.
class FakeNotifications : public DesktopNotifications
{
public:
    QCoro::Task<void> setup(QString applicationName) override;
    QCoro::Task<bool> show(DesktopNotification notification) override;

    void click(qsizetype index) const { shown.at(index).onClick(); }

    QStringList setups;
    QList<DesktopNotification> shown;
    bool failing = false;
    bool absent = false;
};
