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

// What became of a notification handed to the desktop's notification service.
enum class NotificationOutcome {
    // The notification service took it.
    shown,
    // Nothing showed it: the desktop runs no notification service, or the one it has could not be
    // started, failed or refused the notification.
    notShown,
    // The notification service did not answer in time: it may still show the notification later.
    unanswered,
};

// The desktop's notification service.
class DesktopNotifications
{
public:
    virtual ~DesktopNotifications() = default;

    virtual QCoro::Task<void> setup(QString applicationName) = 0;
    // Completes with what became of the notification; never fails.
    virtual QCoro::Task<NotificationOutcome> show(DesktopNotification notification) = 0;
};
