#include "plugins/dbus_desktop_notifications.h"

#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <memory>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString clickAction = QStringLiteral("default");
// The server's own default display time.
constexpr int serverDefaultTimeout = -1;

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

// A desktop without a notification server, or with one that fails, is like a Mac whose user turned
// notifications off: nothing is shown and nothing fails.
QCoro::Task<NotificationOutcome> DbusDesktopNotifications::show(DesktopNotification notification)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // An empty label: the default action is the click on the notification, not a button.
    const QStringList actions{clickAction, QString()};
    const QVariantMap hints{{QStringLiteral("suppress-sound"), false}};
    call << _applicationName << uint(0) << QString() << notification.title << notification.body
         << actions << hints << serverDefaultTimeout;
    auto *answer = new QDBusPendingCallWatcher(
        _connection.asyncCall(call, int(lateAnswerLimit.count())), this);
    const std::optional<QDBusPendingCallWatcher *> answered =
        co_await qCoro(answer, &QDBusPendingCallWatcher::finished, _callLimit);
    if (answered) {
        const bool shown = _takeAnswer(answer, notification);
        answer->deleteLater();
        co_return shown ? NotificationOutcome::shown : NotificationOutcome::notShown;
    }
    // A slow server may still show it: its click then still leads to the click action.
    const auto late = std::make_shared<DesktopNotification>(std::move(notification));
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer, late] {
        _takeAnswer(answer, *late);
        answer->deleteLater();
    });
    co_return NotificationOutcome::unanswered;
}

bool DbusDesktopNotifications::_takeAnswer(QDBusPendingCallWatcher *answer,
                                           DesktopNotification &notification)
{
    const QDBusPendingReply<uint> reply = *answer;
    if (reply.isError())
        return false;
    _open.insert(reply.value(),
                 {std::move(notification.identifier), std::move(notification.onClick)});
    return true;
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
