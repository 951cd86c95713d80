#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

// One desktop notification: no subtitle, no action buttons, not silent; a click runs onClick.
struct DesktopNotification
{
    QString identifier;
    QString title;
    QString body;
    std::function<void()> onClick;
};

// The desktop's notification service.
class DesktopNotifications
{
public:
    virtual ~DesktopNotifications() = default;

    virtual QCoro::Task<void> setup(QString applicationName) = 0;
    // Completes when the notification service has taken the notification (true), or with false
    // when there is none to take it: the desktop runs none, or the one it runs did not answer in
    // time. A notification service that refuses the notification fails.
    virtual QCoro::Task<bool> show(DesktopNotification notification) = 0;
};
