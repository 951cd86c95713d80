#include "plugins/dbus_desktop_notifications.h"
#include "services/update_notification_service.h"

#include "await_task.h"
#include "platform/platform_registry.h"
#include "platform_fakes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString appFlag = QStringLiteral("notified_app_update_quill_1.3.0");
const QString launcherFlag = QStringLiteral("notified_self_update_1.1.0");

AppRelease launcherRelease()
{
    return {QStringLiteral("1.1.0"),
            QStringLiteral("https://www.orvane.example/downloads/orvane-core/Orvane-Core.dmg"),
            QStringLiteral("Orvane-Core.dmg"), std::nullopt};
}

// The update notifications as a refresh posts them, through the desktop's notification service on
// a private session bus, whose server is a program of its own that the test starts, stops with
// SIGSTOP (a stalled daemon) and lets go on.
class UpdateNotificationsOnTheBus : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        PlatformRegistry::instance().setNotifications(notifications);
        UpdateNotificationService::resetInstance();
        awaitTask(service().initialize());
    }

    void TearDown() override
    {
        if (server.state() != QProcess::NotRunning) {
            ::kill(pid_t(server.processId()), SIGCONT);
            server.kill();
            server.waitForFinished();
        }
        UpdateNotificationService::resetInstance();
    }

    static UpdateNotificationService &service() { return UpdateNotificationService::instance(); }

    void startServer()
    {
        server.start(QStringLiteral(NOTIFICATION_SERVER), {titlesPath});
        ASSERT_TRUE(server.waitForReadyRead(20000))
            << "the notification server did not start (exit code " << server.exitCode()
            << "): " << server.readAllStandardError().toStdString();
    }

    // The titles the server has shown, in order.
    QStringList shownTitles() const
    {
        QFile titles(titlesPath);
        if (!titles.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(titles.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool flagged(const QString &key) const { return platform.preferences->values.contains(key); }

    QCoro::Task<void> notifyQuill() const
    {
        return service().notifyAppUpdateAvailable(QStringLiteral("quill"), QStringLiteral("Quill"),
                                                  QStringLiteral("1.3.0"));
    }

    QTemporaryDir folder;
    const QString titlesPath = folder.filePath(QStringLiteral("titles"));
    PlatformFakes platform;
    // The program's own limit on a call to the server.
    std::shared_ptr<DbusDesktopNotifications> notifications =
        std::make_shared<DbusDesktopNotifications>();
    QProcess server;
};

TEST_F(UpdateNotificationsOnTheBus, WithoutAServerNothingIsFlaggedAndTheNextRefreshShowsIt)
{
    // A refresh on a desktop without a notification server goes on, and remembers nothing.
    EXPECT_EQ(awaitFailure(notifyQuill()), QString());
    EXPECT_EQ(awaitFailure(service().handleSelfUpdateAvailable(launcherRelease())), QString());
    EXPECT_FALSE(flagged(appFlag));
    EXPECT_FALSE(flagged(launcherFlag));

    // Once a server has appeared, the next refresh shows both, once.
    ASSERT_NO_FATAL_FAILURE(startServer());
    for (int refresh = 0; refresh < 2; ++refresh) {
        awaitTask(notifyQuill());
        awaitTask(service().handleSelfUpdateAvailable(launcherRelease()));
    }
    EXPECT_EQ(shownTitles(), QStringList({QStringLiteral("Quill update available"),
                                          QStringLiteral("Orvane Core update available")}));
    EXPECT_TRUE(flagged(appFlag));
    EXPECT_TRUE(flagged(launcherFlag));
}

TEST_F(UpdateNotificationsOnTheBus, AStalledServerHoldsARefreshOnlyForTheCallsLimit)
{
    // Ends the test if the server did not start: the process id of no process is 0, and kill()
    // would stop the whole process group.
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_EQ(::kill(pid_t(server.processId()), SIGSTOP), 0);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(awaitFailure(service().handleSelfUpdateAvailable(launcherRelease())), QString());
    const qint64 held = clock.elapsed();
    // Held until the limit (D-Bus's clock may end it a few milliseconds early), not for the 25 s
    // of D-Bus's own limit.
    EXPECT_GT(held, DbusDesktopNotifications::defaultCallLimit.count() * 9 / 10);
    EXPECT_LT(held, 15000);
    EXPECT_FALSE(flagged(launcherFlag));

    // The server goes on: the next refresh shows the notification and remembers it.
    ASSERT_EQ(::kill(pid_t(server.processId()), SIGCONT), 0);
    awaitTask(service().handleSelfUpdateAvailable(launcherRelease()));
    EXPECT_TRUE(flagged(launcherFlag));
    EXPECT_TRUE(shownTitles().contains(QStringLiteral("Orvane Core update available")));
}

} // namespace
