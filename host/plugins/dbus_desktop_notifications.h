#pragma once

#include "platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <chrono>

// Desktop notifications through the desktop's org.freedesktop.Notifications service. Every
// notification carries the "default" action, which the server invokes on a click; the server's id
// of each shown notification leads to its click action until the server reports it closed.
class DbusDesktopNotifications : public QObject, public DesktopNotifications
{
    Q_OBJECT

public:
    // A server that has not answered a notification within this time is taken for stalled (a
    // stopped daemon): the notification counts as not shown, far sooner than D-Bus's own 25 s.
    static constexpr std::chrono::milliseconds defaultCallLimit = std::chrono::seconds(3);

    explicit DbusDesktopNotifications(QDBusConnection connection = QDBusConnection::sessionBus(),
                                      std::chrono::milliseconds callLimit = defaultCallLimit,
                                      QObject *parent = nullptr);

    QCoro::Task<void> setup(QString applicationName) override;
    QCoro::Task<bool> show(DesktopNotification notification) override;

private Q_SLOTS:
    void _onActionInvoked(uint serverId, const QString &actionKey);
    void _onNotificationClosed(uint serverId, uint reason);

private:
    struct OpenNotification
    {
        QString identifier;
        std::function<void()> onClick;
    };

    QDBusConnection _connection;
    std::chrono::milliseconds _callLimit;
    QString _applicationName;
    bool _listening = false;
    // By the server's id: the notifications whose closing the server has not reported yet.
    QHash<uint, OpenNotification> _open;
};
