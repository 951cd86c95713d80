#pragma once

#include "platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <chrono>

class QDBusPendingCallWatcher;

// Desktop notifications through the desktop's org.freedesktop.Notifications service. Every
// notification carries the "default" action, which the server invokes on a click; the server's id
// of each shown notification leads to its click action until the server reports it closed.
//
// Nothing the server does fails a show: no server, one the bus could not start, an error reply and
// no answer within the call's limit all leave the notification not shown (or unanswered).
class DbusDesktopNotifications : public QObject, public DesktopNotifications
{
    Q_OBJECT

public:
    // A server that has not answered a notification within this time is taken for stalled (a
    // stopped daemon): the notification counts as unanswered, far sooner than D-Bus's own 25 s.
    static constexpr std::chrono::milliseconds defaultCallLimit = std::chrono::seconds(3);
    // How long an unanswered notification's answer is still awaited: a server that shows it this
    // late still leads its click to the click action.
    static constexpr std::chrono::milliseconds lateAnswerLimit = std::chrono::minutes(2);

    explicit DbusDesktopNotifications(QDBusConnection connection = QDBusConnection::sessionBus(),
                                      std::chrono::milliseconds callLimit = defaultCallLimit,
                                      QObject *parent = nullptr);

    QCoro::Task<void> setup(QString applicationName) override;
    QCoro::Task<NotificationOutcome> show(DesktopNotification notification) override;

private Q_SLOTS:
    void _onActionInvoked(uint serverId, const QString &actionKey);
    void _onNotificationClosed(uint serverId, uint reason);

private:
    struct OpenNotification
    {
        QString identifier;
        std::function<void()> onClick;
    };

    // Takes the server's answer to a Notify call: the shown notification's click action is kept
    // under the server's id. False when the answer is an error.
    bool _takeAnswer(QDBusPendingCallWatcher *answer, DesktopNotification &notification);

    QDBusConnection _connection;
    std::chrono::milliseconds _callLimit;
    QString _applicationName;
    bool _listening = false;
    // By the server's id: the notifications whose closing the server has not reported yet.
    QHash<uint, OpenNotification> _open;
};
