#pragma once

#include "platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

// Desktop notifications through the desktop's org.freedesktop.Notifications service. Every
// notification carries the "default" action, which the server invokes on a click; the server's id
// of each shown notification leads to its click action until the server reports it closed.
class DbusDesktopNotifications : public QObject, public DesktopNotifications
{
    Q_OBJECT

public:
    explicit DbusDesktopNotifications(QDBusConnection connection = QDBusConnection::sessionBus(),
                                      QObject *parent = nullptr);

    QCoro::Task<void> setup(QString applicationName) override;
    QCoro::Task<void> show(DesktopNotification notification) override;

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
    QString _applicationName;
    bool _listening = false;
    // By the server's id: the notifications whose closing the server has not reported yet.
    QHash<uint, OpenNotification> _open;
};
