#include "plugins/dbus_desktop_notifications.h"
#include "services/update_notification_service.h"

#include "await_task.h"
#include "platform/platform_registry.h"
#include "platform_fakes.h"
#include "test_files.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString appFlag = QStringLiteral("notified_app_update_quill_1.3.0");
const QString launcherFlag = QStringLiteral("notified_self_update_1.1.0");
const QString launcherTitle = QStringLiteral("Orvane Core update available");
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

AppRelease launcherRelease()
{
    return {QStringLiteral("1.1.0"),
            QStringLiteral("https://www.orvane.example/downloads/orvane-core/Orvane-Core.dmg"),
            QStringLiteral("Orvane-Core.dmg"), std::nullopt};
}

struct ShownNotification
{
    QString application;
    QString title;
    QString body;
};

// A notification server the test starts as a program of its own on the private bus.
class NotificationServer
{
public:
    virtual ~NotificationServer() = default;

    // Starts the server and waits until it serves; fails the test if it does not.
    virtual void start() = 0;
    virtual qint64 processId() const = 0;
    // Every notification it has shown, oldest first.
    virtual QList<ShownNotification> shown() = 0;
    // A person's click on the one notification on screen.
    virtual void clickTheShownNotification() = 0;

    QStringList shownTitles()
    {
        QStringList titles;
        for (const ShownNotification &notification : shown())
            titles.append(notification.title);
        return titles;
    }
};

// Ends a process the test started, also when it is stopped.
void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGCONT);
    process.kill();
    process.waitForFinished();
}

// The tests' own server (tests/e2e/notification_server.cpp), which reports on its output what it
// shows and takes clicks on its input.
class OwnServer : public NotificationServer
{
public:
    ~OwnServer() override { end(_process); }

    void start() override
    {
        _process.start(QStringLiteral(NOTIFICATION_SERVER),
                       {_folder.filePath(QStringLiteral("titles"))});
        ASSERT_TRUE(_process.waitForReadyRead(20000))
            << "the notification server did not start (exit code " << _process.exitCode()
            << "): " << _process.readAllStandardError().toStdString();
        _output = _process.readAllStandardOutput();
    }

    qint64 processId() const override { return _process.processId(); }

    QList<ShownNotification> shown() override
    {
        _output += _process.readAllStandardOutput();
        QList<ShownNotification> notifications;
        for (const QByteArray &line : _output.split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 5 && fields[0] == "shown")
                notifications.append({QString::fromUtf8(fields[2]), QString::fromUtf8(fields[3]),
                                      QString::fromUtf8(fields[4])});
        }
        return notifications;
    }

    void clickTheShownNotification() override
    {
        _process.write("click " + QByteArray::number(shown().size()) + '\n');
    }

private:
    QTemporaryDir _folder;
    QProcess _process;
    QByteArray _output;
};

// Debian's dunst, on an X server of its own, set to keep every notification on screen until it is
// clicked or closed.
class Dunst : public NotificationServer
{
public:
    ~Dunst() override
    {
        end(_dunst);
        end(_display);
    }

    void start() override
    {
        _display.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-noreset")});
        ASSERT_TRUE(_display.waitForReadyRead(20000)) << "Xvfb did not start";
        const QByteArray display = _display.readAllStandardOutput().trimmed();
        const QString config = _folder.filePath(QStringLiteral("dunstrc"));
        TestFiles::write(config, "[global]\n    follow = none\n"
                                 "[urgency_low]\n    timeout = 0\n"
                                 "[urgency_normal]\n    timeout = 0\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"),
                           QLatin1Char(':') + QString::fromUtf8(display));
        _dunst.setProcessEnvironment(environment);
        _dunst.start(QStringLiteral("dunst"), {QStringLiteral("-config"), config});
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    notificationsName);
            },
            20000))
            << "dunst did not take the notifications' name: "
            << _dunst.readAllStandardError().toStdString();
    }

    qint64 processId() const override { return _dunst.processId(); }

    // Closes what dunst shows, which moves it into its history, and reads the history.
    QList<ShownNotification> shown() override
    {
        callDunst(QStringLiteral("NotificationCloseAll"));
        const QDBusMessage history = callDunst(QStringLiteral("NotificationListHistory"));
        QList<std::pair<int, ShownNotification>> byId;
        const QDBusArgument entries = history.arguments().value(0).value<QDBusArgument>();
        entries.beginArray();
        while (!entries.atEnd()) {
            QVariantMap entry;
            entries >> entry;
            byId.append({entry.value(QStringLiteral("id")).toInt(),
                         {entry.value(QStringLiteral("appname")).toString(),
                          entry.value(QStringLiteral("summary")).toString(),
                          entry.value(QStringLiteral("body")).toString()}});
        }
        entries.endArray();
        std::sort(byId.begin(), byId.end(),
                  [](const auto &left, const auto &right) { return left.first < right.first; });
        QList<ShownNotification> notifications;
        for (const auto &[id, notification] : byId)
            notifications.append(notification);
        return notifications;
    }

    // What `dunstctl action` does: the default action of the first notification on screen.
    void clickTheShownNotification() override
    {
        callDunst(QStringLiteral("NotificationAction"), {QVariant::fromValue(uint(0))});
    }

private:
    static QDBusMessage callDunst(const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            notificationsName, notificationsPath, QStringLiteral("org.dunstproject.cmd0"), method);
        call.setArguments(arguments);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply;
    }

    QTemporaryDir _folder;
    QProcess _display;
    QProcess _dunst;
};

enum class Server {
    own,
    dunst,
};

std::string serverName(const testing::TestParamInfo<Server> &server)
{
    return server.param == Server::own ? "OwnServer" : "Dunst";
}

// The update notifications as a refresh posts them, through the desktop's notification service on
// a private session bus, whose server is a program of its own that the test starts, stops with
// SIGSTOP (a stalled daemon) and lets go on: the tests' own server, and Debian's dunst.
class UpdateNotificationsOnTheBus : public testing::TestWithParam<Server>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run on a private bus";
        PlatformRegistry::instance().setNotifications(notifications);
        UpdateNotificationService::resetInstance();
        awaitTask(service().initialize());
        if (GetParam() == Server::own)
            server = std::make_unique<OwnServer>();
        else
            server = std::make_unique<Dunst>();
    }

    void TearDown() override
    {
        server.reset();
        UpdateNotificationService::resetInstance();
    }

    static UpdateNotificationService &service() { return UpdateNotificationService::instance(); }

    bool flagged(const QString &key) const { return platform.preferences->values.contains(key); }

    QCoro::Task<void> notifyQuill() const
    {
        return service().notifyAppUpdateAvailable(QStringLiteral("quill"), QStringLiteral("Quill"),
                                                  QStringLiteral("1.3.0"));
    }

    PlatformFakes platform;
    // The program's own limit on a call to the server.
    std::shared_ptr<DbusDesktopNotifications> notifications =
        std::make_shared<DbusDesktopNotifications>();
    std::unique_ptr<NotificationServer> server;
};

TEST_P(UpdateNotificationsOnTheBus, WithoutAServerNothingIsFlaggedAndTheNextRefreshShowsIt)
{
    // A refresh on a desktop without a notification server goes on, and remembers nothing.
    EXPECT_EQ(awaitFailure(notifyQuill()), QString());
    EXPECT_EQ(awaitFailure(service().handleSelfUpdateAvailable(launcherRelease())), QString());
    EXPECT_FALSE(flagged(appFlag));
    EXPECT_FALSE(flagged(launcherFlag));

    // Once a server has appeared, the next refresh shows both, once.
    ASSERT_NO_FATAL_FAILURE(server->start());
    for (int refresh = 0; refresh < 2; ++refresh) {
        awaitTask(notifyQuill());
        awaitTask(service().handleSelfUpdateAvailable(launcherRelease()));
    }
    EXPECT_EQ(server->shownTitles(),
              QStringList({QStringLiteral("Quill update available"), launcherTitle}));
    EXPECT_TRUE(flagged(appFlag));
    EXPECT_TRUE(flagged(launcherFlag));
}

TEST_P(UpdateNotificationsOnTheBus, TheServerShowsTheExactTextsAndAClickBringsTheWindowUp)
{
    ASSERT_NO_FATAL_FAILURE(server->start());
    awaitTask(notifyQuill());
    platform.windowManager->minimized = true;

    server->clickTheShownNotification();
    ASSERT_TRUE(QTest::qWaitFor([this] { return platform.windowManager->focused; }, 20000));
    EXPECT_EQ(platform.windowManager->calls,
              QStringList({QStringLiteral("show"), QStringLiteral("focus")}));
    EXPECT_FALSE(platform.windowManager->minimized);

    const QList<ShownNotification> shown = server->shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].application, QStringLiteral("Orvane Core"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Quill update available"));
    EXPECT_EQ(shown[0].body, QStringLiteral("Version 1.3.0 is ready to install in Orvane Core."));
}

// A stalled server holds a refresh only for the call's limit; once it goes on it shows the
// notification late, and the later refreshes of the same run do not show it a second time.
TEST_P(UpdateNotificationsOnTheBus, AStalledServerHoldsARefreshOnlyForTheLimitAndShowsItOnce)
{
    // Ends the test if the server did not start: the process id of no process is 0, and kill()
    // would stop the whole process group.
    ASSERT_NO_FATAL_FAILURE(server->start());
    ASSERT_EQ(::kill(pid_t(server->processId()), SIGSTOP), 0);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(awaitFailure(service().handleSelfUpdateAvailable(launcherRelease())), QString());
    const qint64 held = clock.elapsed();
    // Held until the limit (D-Bus's clock may end it a few milliseconds early), not for the 25 s
    // of D-Bus's own limit.
    EXPECT_GT(held, DbusDesktopNotifications::defaultCallLimit.count() * 9 / 10);
    EXPECT_LT(held, 15000);
    EXPECT_FALSE(flagged(launcherFlag));

    // The server goes on and shows it late.
    ASSERT_EQ(::kill(pid_t(server->processId()), SIGCONT), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !server->shownTitles().isEmpty(); }, 20000));

    // The next refreshes of this run hand it over no more.
    for (int refresh = 0; refresh < 2; ++refresh)
        awaitTask(service().handleSelfUpdateAvailable(launcherRelease()));
    EXPECT_EQ(server->shownTitles(), QStringList{launcherTitle});
}

INSTANTIATE_TEST_SUITE_P(OwnServerAndDunst, UpdateNotificationsOnTheBus,
                         testing::Values(Server::own, Server::dunst), serverName);

} // namespace
