/*
 * Tests the D-Bus notifications against a fake server living in the same process on a second
 * connection to the session bus. The fixture puts the server on the bus before setup runs and
 * takes it off after each test. A show reaches the fake's Notify, which records the call and hands
 * out predictable ids; the tests then emit the fake's signals to play clicks and closings. These
 * signals travel over the bus, so their effects are awaited in the event loop and not checked
 * right after the emit.
 */
#include "plugins/dbus_desktop_notifications.h"

#include "await_task.h"
#include "test_files.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QFile>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

// Notify fills this by position, so the fields must stay in the order of its initialiser list.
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
    // Holds its answers back until answerLate() (a slow daemon).
    bool slow = false;

    // Sends the answers held back.
    void answerLate()
    {
        // Each answer goes out on the connection its call came in on. Clearing the list afterwards
        // keeps a second call from answering twice.
        for (const auto &[connection, answer] : std::as_const(_heldBack))
            connection.send(answer);
        _heldBack.clear();
    }

public Q_SLOTS:
    // QtDBus finds this slot by its name and parameter types, so both must match the method the
    // client calls.
    uint Notify(const QString &applicationName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        if (failing) {
            // Once an error reply is sent, the returned 0 is not. The call is refused before it is
            // recorded, so it does not count in calls.
            sendErrorReply(QDBusError::Failed, QStringLiteral("no notifications today"));
            return 0;
        }
        calls.append({applicationName, replacesId, icon, summary, body, actions, hints, timeout});
        // The call is already appended here, so the first id is 101 and the second 102; the tests
        // use these numbers directly.
        const uint id = uint(100 + calls.size());
        if (slow) {
            // Keeps QtDBus from sending the return value itself; the reply stored below carries
            // the id in its place.
            setDelayedReply(true);
            _heldBack.append({connection(), message().createReply(QVariant::fromValue(id))});
        }
        return id;
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QList<std::pair<QDBusConnection, QDBusMessage>> _heldBack;
};

// Makes the bus read its service folder again.
void reloadBusConfiguration()
{
    // A blocking call, so the test goes on only after the bus has answered.
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
}

class DbusDesktopNotificationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverBus.isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(serverBus.registerObject(objectPath, &server,
                                             QDBusConnection::ExportAllSlots |
                                                 QDBusConnection::ExportAllSignals));
        // The object is registered before the name, so whoever finds the name on the bus also
        // finds the object behind it.
        ASSERT_TRUE(serverBus.registerService(serviceName));
        awaitTask(notifications.setup(QStringLiteral("Orvane Core")));
    }

    void TearDown() override
    {
        serverBus.unregisterService(serviceName);
        serverBus.unregisterObject(objectPath);
        // connectToBus hands back an existing connection of the same name; dropping it gives the
        // next test a new one.
        QDBusConnection::disconnectFromBus(serverBus.name());
    }

    // The click action keeps the pointer, so the counter must live as long as a click can still
    // arrive.
    DesktopNotification notification(const QString &title, int *clicks)
    {
        return {QStringLiteral("0b6c7e0e-6f55-4a8e-9d3e-1f2a3b4c5d6e"), title,
                QStringLiteral("Version 1.3.0"), [clicks] { ++*clicks; }};
    }

    // A connection of its own lets a test take the server's name off the bus without touching the
    // shared session connection.
    QDBusConnection serverBus = QDBusConnection::connectToBus(
        QDBusConnection::SessionBus, QStringLiteral("fake-notification-server"));
    FakeNotificationServer server;
    DbusDesktopNotifications notifications;
};

TEST_F(DbusDesktopNotificationsTest, ShowsWithTheApplicationNameAndTheDefaultAction)
{
    int clicks = 0;
    EXPECT_EQ(awaitTask(notifications.show(
                  notification(QStringLiteral("Quill update available"), &clicks))),
              NotificationOutcome::shown);

    ASSERT_EQ(server.calls.size(), 1);
    const NotifyCall &call = server.calls.first();
    EXPECT_EQ(call.applicationName, QStringLiteral("Orvane Core"));
    // 0 asks for a new notification and not for the replacement of an earlier one.
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, QStringLiteral("Quill update available"));
    EXPECT_EQ(call.body, QStringLiteral("Version 1.3.0"));
    // The list alternates keys and labels: the key "default", the action of a click on the
    // notification itself, with an empty label.
    EXPECT_EQ(call.actions, QStringList({QStringLiteral("default"), QString()}));
    EXPECT_EQ(call.hints.value(QStringLiteral("suppress-sound")), QVariant(false));
    // -1 leaves the time of expiry to the server.
    EXPECT_EQ(call.timeout, -1);
}

TEST_F(DbusDesktopNotificationsTest, AClickRunsTheClickActionOfThatNotification)
{
    int firstClicks = 0;
    int secondClicks = 0;
    awaitTask(notifications.show(notification(QStringLiteral("first"), &firstClicks)));
    awaitTask(notifications.show(notification(QStringLiteral("second"), &secondClicks)));

    // The later notification is clicked first, so a client that ran the oldest or only the latest
    // action would be caught by one of the two halves.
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

    // Each of these differs from a real click in one respect: a known id with another key, then
    // the default key with an unknown id.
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

    // The closing goes out before the click on the same id, and the marker's click last, so its
    // arrival shows that the other two were handled.
    Q_EMIT server.NotificationClosed(101, 2);
    Q_EMIT server.ActionInvoked(101, QStringLiteral("default"));
    Q_EMIT server.ActionInvoked(102, QStringLiteral("default"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker == 1; }));
    EXPECT_EQ(clicks, 0);
}

// Nothing the server does fails a show: each of these leaves the notification not shown.
TEST_F(DbusDesktopNotificationsTest, NoServerAServerThatCannotStartOrRefusesShowsNothing)
{
    // The environment must name the folder from which the bus reads its service files; the third
    // case puts one there.
    const QString serviceFile =
        qEnvironmentVariable("ORVANE_TEST_BUS_SERVICES") + QStringLiteral("/notifications.service");
    // The cases build on each other and their order matters: the third needs the name already
    // freed by the second, since the bus starts a server only for a name without an owner.
    const struct
    {
        const char *name;
        std::function<void()> arrange;
    } cases[] = {
        {"the server refuses it", [this] { server.failing = true; }},
        {"no server on the bus", [this] { serverBus.unregisterService(serviceName); }},
        // dunst as Debian installs it, which the bus starts on demand and which ends at once
        // without a display.
        {"the bus cannot start the server",
         [&serviceFile] {
             TestFiles::write(serviceFile, "[D-BUS Service]\nName=org.freedesktop.Notifications\n"
                                           "Exec=/usr/bin/dunst\n");
             reloadBusConfiguration();
         }},
    };
    for (const auto &testCase : cases) {
        testCase.arrange();
        int clicks = 0;
        EXPECT_EQ(awaitTask(notifications.show(notification(QStringLiteral("refused"), &clicks))),
                  NotificationOutcome::notShown)
            << testCase.name;
    }
    // Without the file and a second reload, later tests could have the bus try to start this
    // server.
    QFile::remove(serviceFile);
    reloadBusConfiguration();
    // The fake refused the first call before recording it, and the other two had no fake to reach.
    EXPECT_EQ(server.calls.size(), 0);
}

// A server that answers after the limit: the show ends at the limit as unanswered, and once the
// server has shown the notification, a click on it still reaches its click action.
TEST_F(DbusDesktopNotificationsTest, ALateAnswerStillLeadsTheClickToItsAction)
{
    // The fake holds its answer until answerLate, so the 300 ms limit is sure to pass first,
    // however fast the machine is.
    server.slow = true;
    DbusDesktopNotifications impatient(QDBusConnection::sessionBus(), 300ms);
    awaitTask(impatient.setup(QStringLiteral("Orvane Core")));
    int clicks = 0;
    EXPECT_EQ(awaitTask(impatient.show(notification(QStringLiteral("late"), &clicks))),
              NotificationOutcome::unanswered);

    server.answerLate();
    // Clicked until the answer has arrived: a click before it finds no notification.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Each round of the wait clicks again, so several clicks may be on their way when the
        // answer is in; hence more than 0 and not exactly 1.
        Q_EMIT server.ActionInvoked(101, QStringLiteral("default"));
        return clicks > 0;
    }));
}

} // namespace

#include "desktop_notifications_test.moc"
