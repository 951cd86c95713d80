#include "plugins/dbus_desktop_notifications.h"

#include "await_task.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

struct NotifyCall
{
    QString applicationName;
    uint replacesId;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout;
};

// The desktop's notification server, on its own connection to the private bus.
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<NotifyCall> calls;
    bool failing = false;

public Q_SLOTS:
    uint Notify(const QString &applicationName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        if (failing) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("no notifications today"));
            return 0;
        }
        calls.append({applicationName, replacesId, icon, summary, body, actions, hints, timeout});
        return uint(100 + calls.size());
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
};

class DbusDesktopNotificationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverBus.isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(serverBus.registerObject(objectPath, &server,
                                             QDBusConnection::ExportAllSlots |
                                                 QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(serverBus.registerService(serviceName));
        awaitTask(notifications.setup(QStringLiteral("Orvane Core")));
    }

    void TearDown() override
    {
        serverBus.unregisterService(serviceName);
        serverBus.unregisterObject(objectPath);
        QDBusConnection::disconnectFromBus(serverBus.name());
    }

    DesktopNotification notification(const QString &title, int *clicks)
    {
        return {QStringLiteral("0b6c7e0e-6f55-4a8e-9d3e-1f2a3b4c5d6e"), title,
                QStringLiteral("Version 1.3.0"), [clicks] { ++*clicks; }};
    }

    QDBusConnection serverBus = QDBusConnection::connectToBus(
        QDBusConnection::SessionBus, QStringLiteral("fake-notification-server"));
    FakeNotificationServer server;
    DbusDesktopNotifications notifications;
};

TEST_F(DbusDesktopNotificationsTest, ShowsWithTheApplicationNameAndTheDefaultAction)
{
    int clicks = 0;
    EXPECT_TRUE(awaitTask(
        notifications.show(notification(QStringLiteral("Quill update available"), &clicks))));

    ASSERT_EQ(server.calls.size(), 1);
    const NotifyCall &call = server.calls.first();
    EXPECT_EQ(call.applicationName, QStringLiteral("Orvane Core"));
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, QStringLiteral("Quill update available"));
    EXPECT_EQ(call.body, QStringLiteral("Version 1.3.0"));
    EXPECT_EQ(call.actions, QStringList({QStringLiteral("default"), QString()}));
    EXPECT_EQ(call.hints.value(QStringLiteral("suppress-sound")), QVariant(false));
    EXPECT_EQ(call.timeout, -1);
}

TEST_F(DbusDesktopNotificationsTest, AClickRunsTheClickActionOfThatNotification)
{
    int firstClicks = 0;
    int secondClicks = 0;
    awaitTask(notifications.show(notification(QStringLiteral("first"), &firstClicks)));
    awaitTask(notifications.show(notification(QStringLiteral("second"), &secondClicks)));

    Q_EMIT server.ActionInvoked(102, QStringLiteral("default"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondClicks == 1; }));
    EXPECT_EQ(firstClicks, 0);

    Q_EMIT server.ActionInvoked(101, QStringLiteral("default"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstClicks == 1; }));
    EXPECT_EQ(secondClicks, 1);
}

TEST_F(DbusDesktopNotificationsTest, OtherActionsAndOtherIdsDoNothing)
{
    int clicks = 0;
    int marker = 0;
    awaitTask(notifications.show(notification(QStringLiteral("first"), &clicks)));
    awaitTask(notifications.show(notification(QStringLiteral("marker"), &marker)));

    Q_EMIT server.ActionInvoked(101, QStringLiteral("snooze"));
    Q_EMIT server.ActionInvoked(999, QStringLiteral("default"));
    // Signals arrive in order: once the marker's click is in, the two before it were handled.
    Q_EMIT server.ActionInvoked(102, QStringLiteral("default"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker == 1; }));
    EXPECT_EQ(clicks, 0);
}

TEST_F(DbusDesktopNotificationsTest, AClosedNotificationNoLongerReachesItsClickAction)
{
    int clicks = 0;
    int marker = 0;
    awaitTask(notifications.show(notification(QStringLiteral("closed"), &clicks)));
    awaitTask(notifications.show(notification(QStringLiteral("marker"), &marker)));

    Q_EMIT server.NotificationClosed(101, 2);
    Q_EMIT server.ActionInvoked(101, QStringLiteral("default"));
    Q_EMIT server.ActionInvoked(102, QStringLiteral("default"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker == 1; }));
    EXPECT_EQ(clicks, 0);
}

TEST_F(DbusDesktopNotificationsTest, AServerErrorFailsTheShow)
{
    server.failing = true;
    int clicks = 0;
    const QString failure =
        awaitFailure(notifications.show(notification(QStringLiteral("refused"), &clicks)));
    EXPECT_EQ(failure,
              QStringLiteral("Exception: The notification could not be shown "
                             "(org.freedesktop.DBus.Error.Failed: no notifications today)"));
}

TEST_F(DbusDesktopNotificationsTest, ADesktopWithoutANotificationServerShowsNothingAndDoesNotFail)
{
    serverBus.unregisterService(serviceName);
    int clicks = 0;
    EXPECT_FALSE(
        awaitTask(notifications.show(notification(QStringLiteral("nobody listens"), &clicks))));
    EXPECT_TRUE(server.calls.isEmpty());
}

} // namespace

#include "desktop_notifications_test.moc"
