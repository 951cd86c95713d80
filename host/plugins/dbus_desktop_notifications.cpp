#include "plugins/dbus_desktop_notifications.h"

#include "support/errors.h"

#include <QCoroDBusPendingReply>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString clickAction = QStringLiteral("default");
// The server's own default display time.
constexpr int serverDefaultTimeout = -1;

// No server on the bus, or one that did not answer within the call's limit.
bool noNotificationServerAnswered(const QDBusError &error)
{
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected ||
           error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
}

} // namespace

DbusDesktopNotifications::DbusDesktopNotifications(QDBusConnection connection,
                                                   std::chrono::milliseconds callLimit,
                                                   QObject *parent)
    : QObject(parent), _connection(std::move(connection)), _callLimit(callLimit)
{
}

QCoro::Task<void> DbusDesktopNotifications::setup(QString applicationName)
{
    _applicationName = std::move(applicationName);
    if (!_listening) {
        _listening =
            _connection.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                                SLOT(_onActionInvoked(uint, QString))) &&
            _connection.connect(service, path, interface, QStringLiteral("NotificationClosed"),
                                this, SLOT(_onNotificationClosed(uint, uint)));
    }
    co_return;
}

QCoro::Task<bool> DbusDesktopNotifications::show(DesktopNotification notification)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // An empty label: the default action is the click on the notification, not a button.
    const QStringList actions{clickAction, QString()};
    const QVariantMap hints{{QStringLiteral("suppress-sound"), false}};
    call << _applicationName << uint(0) << QString() << notification.title << notification.body
         << actions << hints << serverDefaultTimeout;
    const QDBusPendingReply<uint> reply =
        co_await QDBusPendingReply<uint>(_connection.asyncCall(call, int(_callLimit.count())));
    // A desktop without a notification server is like a Mac whose user turned notifications off:
    // nothing is shown and nothing fails.
    if (reply.isError() && noNotificationServerAnswered(reply.error()))
        co_return false;
    if (reply.isError()) {
        throw GeneralException(QStringLiteral("The notification could not be shown (%1: %2)")
                                   .arg(reply.error().name(), reply.error().message()));
    }
    _open.insert(reply.value(),
                 {std::move(notification.identifier), std::move(notification.onClick)});
    co_return true;
}

void DbusDesktopNotifications::_onActionInvoked(uint serverId, const QString &actionKey)
{
    const auto open = _open.constFind(serverId);
    if (actionKey != clickAction || open == _open.constEnd() || !open->onClick)
        return;
    // A copy: the click action may show another notification, which changes the table.
    const std::function<void()> onClick = open->onClick;
    onClick();
}

void DbusDesktopNotifications::_onNotificationClosed(uint serverId, uint)
{
    _open.remove(serverId);
}
