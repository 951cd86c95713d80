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
    // Completes when the notification service has taken the notification.
    virtual QCoro::Task<void> show(DesktopNotification notification) = 0;
};
