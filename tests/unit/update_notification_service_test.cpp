/*
 * Exercises UpdateNotificationService, which announces application and launcher updates on the
 * desktop and prompts the home screen through an attached callback. A flag in the preferences
 * store, keyed by version, stops a shown notification from being repeated even after a restart,
 * while an unanswered one is remembered only by the running service. The service is a singleton
 * that has to be initialized before it posts or prompts, so the fixture resets it around each test
 * and keeps the fakes alive across restarts.
 */
#include "services/update_notification_service.h"

#include "await_task.h"
#include "platform_fakes.h"

#include <QSet>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Only the version varies between tests; the download address and file name stay fixed.
AppRelease launcherRelease(const QString &version)
{
    return {version,
            QStringLiteral("https://www.orvane.example/downloads/orvane-core/Orvane-Core.dmg"),
            QStringLiteral("Orvane-Core.dmg"), std::nullopt};
}

class UpdateNotificationServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UpdateNotificationService::resetInstance();
        // Attached before initialize, so a prompt made too early would be counted too.
        service().attachHomeScreen([this] { ++prompts; });
    }

    // The attached callback captures this fixture, so the service is dropped before the fixture is
    // destroyed.
    void TearDown() override { UpdateNotificationService::resetInstance(); }

    static UpdateNotificationService &service() { return UpdateNotificationService::instance(); }

    // A new start of the launcher: a fresh service over the same preferences store.
    void restart()
    {
        // Whatever the old service held in memory goes here, while the fakes and the prompt count
        // carry on. The new service needs its own initialize and callback.
        UpdateNotificationService::resetInstance();
        awaitTask(service().initialize());
        service().attachHomeScreen([this] { ++prompts; });
    }

    QStringList titles() const
    {
        QStringList result;
        for (const DesktopNotification &shown : platform.notifications->shown)
            result.append(shown.title);
        return result;
    }

    // Belongs to the fixture, not the service, so stored flags and shown notifications survive
    // restart().
    PlatformFakes platform;
    int prompts = 0;
};

TEST_F(UpdateNotificationServiceTest, BeforeInitializeNothingIsPostedReadOrPrompted)
{
    awaitTask(service().notifyAppUpdateAvailable(QStringLiteral("quill"), QStringLiteral("Quill"),
                                                 QStringLiteral("1.3.0")));
    awaitTask(service().handleSelfUpdateAvailable(launcherRelease(QStringLiteral("1.1.0"))));

    EXPECT_TRUE(platform.notifications->shown.isEmpty());
    // Reads are counted separately because an empty map cannot show whether a lookup took place.
    EXPECT_EQ(platform.preferences->reads, 0);
    EXPECT_TRUE(platform.preferences->values.isEmpty());
    EXPECT_EQ(prompts, 0);
}

TEST_F(UpdateNotificationServiceTest, InitializeSetsUpTheNotificationServiceOnce)
{
    awaitTask(service().initialize());
    awaitTask(service().initialize());
    EXPECT_EQ(platform.notifications->setups, QStringList{QStringLiteral("Orvane Core")});
}

TEST_F(UpdateNotificationServiceTest, AnApplicationUpdateIsAnnouncedWithItsTextsAndFlagged)
{
    awaitTask(service().initialize());
    awaitTask(service().notifyAppUpdateAvailable(QStringLiteral("quill"), QStringLiteral("Quill"),
                                                 QStringLiteral("1.3.0")));

    // Asserted, not just expected, because first() on an empty list is not allowed.
    ASSERT_EQ(platform.notifications->shown.size(), 1);
    const DesktopNotification &shown = platform.notifications->shown.first();
    EXPECT_EQ(shown.title, QStringLiteral("Quill update available"));
    EXPECT_EQ(shown.body, QStringLiteral("Version 1.3.0 is ready to install in Orvane Core."));
    // Text that is not a UUID parses to a null QUuid, whose version is not Random, so this checks
    // the format as well.
    EXPECT_EQ(QUuid(shown.identifier).version(), QUuid::Random) << shown.identifier.toStdString();
    EXPECT_EQ(platform.preferences->values.value(QStringLiteral("notified_app_update_quill_1.3.0")),
              QVariant(true));
    EXPECT_EQ(prompts, 0);
}

TEST_F(UpdateNotificationServiceTest,
       OneNotificationPerApplicationAndVersionAcrossRefreshesAndRestarts)
{
    awaitTask(service().initialize());
    struct Found
    {
        const char *id;
        const char *name;
        const char *version;
    };
    // Row two repeats row one and adds nothing. Row three has the same version under another id,
    // and row four a new version of the first id, so both count as new updates.
    const Found founds[] = {
        {"quill", "Quill", "1.3.0"},
        {"quill", "Quill", "1.3.0"},
        {"lumen", "Lumen", "1.3.0"},
        {"quill", "Quill", "1.4.0"},
    };
    // The first pass shows three notifications. The second runs on a fresh service and shows none,
    // because the stored flags are all that is left to stop it.
    for (int start = 0; start < 2; ++start) {
        for (const Found &found : founds) {
            awaitTask(service().notifyAppUpdateAvailable(QString::fromUtf8(found.id),
                                                         QString::fromUtf8(found.name),
                                                         QString::fromUtf8(found.version)));
        }
        restart();
    }

    EXPECT_EQ(titles(), QStringList({QStringLiteral("Quill update available"),
                                     QStringLiteral("Lumen update available"),
                                     QStringLiteral("Quill update available")}));
    EXPECT_EQ(platform.notifications->shown.last().body,
              QStringLiteral("Version 1.4.0 is ready to install in Orvane Core."));
    QSet<QString> identifiers;
    for (const DesktopNotification &shown : platform.notifications->shown)
        identifiers.insert(shown.identifier);
    EXPECT_EQ(identifiers.size(), 3);
}

TEST_F(UpdateNotificationServiceTest, ALauncherUpdateIsAnnouncedOncePerVersionAndPromptsEveryTime)
{
    awaitTask(service().initialize());
    // Of the three calls for 1.1.0, the first posts and prompts, the repeat only prompts, and so
    // does the one after the restart: one notification, three prompts.
    awaitTask(service().handleSelfUpdateAvailable(launcherRelease(QStringLiteral("1.1.0"))));
    awaitTask(service().handleSelfUpdateAvailable(launcherRelease(QStringLiteral("1.1.0"))));
    restart();
    awaitTask(service().handleSelfUpdateAvailable(launcherRelease(QStringLiteral("1.1.0"))));

    ASSERT_EQ(platform.notifications->shown.size(), 1);
    const DesktopNotification &shown = platform.notifications->shown.first();
    EXPECT_EQ(shown.title, QStringLiteral("Orvane Core update available"));
    EXPECT_EQ(
        shown.body,
        QStringLiteral(
            "Version 1.1.0 is ready. You are on 1.0.0. Click to open Orvane Core and update."));
    EXPECT_EQ(platform.preferences->values.value(QStringLiteral("notified_self_update_1.1.0")),
              QVariant(true));
    EXPECT_EQ(prompts, 3);

    // The flag belongs to 1.1.0, so 1.2.0 is announced as a second notification.
    awaitTask(service().handleSelfUpdateAvailable(launcherRelease(QStringLiteral("1.2.0"))));
    EXPECT_EQ(platform.notifications->shown.size(), 2);
}

TEST_F(UpdateNotificationServiceTest, ANotificationNotShownLeavesNoFlagSoTheNextRefreshTriesAgain)
{
    awaitTask(service().initialize());
    platform.notifications->outcome = NotificationOutcome::notShown;
    // A notification that was not shown is no error to the caller: awaitFailure gives an empty
    // string here, unlike the message it gives for a broken store.
    EXPECT_EQ(
        awaitFailure(service().handleSelfUpdateAvailable(launcherRelease(QStringLiteral("1.1.0")))),
        QString());
    EXPECT_EQ(awaitFailure(service().notifyAppUpdateAvailable(
                  QStringLiteral("quill"), QStringLiteral("Quill"), QStringLiteral("1.3.0"))),
              QString());
    EXPECT_TRUE(platform.preferences->values.isEmpty());
    EXPECT_EQ(prompts, 1) << "the home screen is prompted whether or not a notification showed";

    platform.notifications->outcome = NotificationOutcome::shown;
    awaitTask(service().handleSelfUpdateAvailable(launcherRelease(QStringLiteral("1.1.0"))));
    awaitTask(service().notifyAppUpdateAvailable(QStringLiteral("quill"), QStringLiteral("Quill"),
                                                 QStringLiteral("1.3.0")));
    EXPECT_EQ(platform.notifications->shown.size(), 2);
    // Offers count attempts, shown or not: two while the outcome was notShown and two after it
    // changed.
    EXPECT_EQ(platform.notifications->offered, 4);
    EXPECT_EQ(prompts, 2);
}

// A notification service that did not answer may still show the notification: it is not handed
// over again while the launcher runs, and, not flagged, it is after a restart.
TEST_F(UpdateNotificationServiceTest, AnUnansweredNotificationIsNotHandedOverAgainInTheSameRun)
{
    awaitTask(service().initialize());
    platform.notifications->outcome = NotificationOutcome::unanswered;
    // Three rounds offer each of the two updates once, giving two offers, while the launcher
    // update prompts in each round, giving three prompts.
    for (int refresh = 0; refresh < 3; ++refresh) {
        awaitTask(service().notifyAppUpdateAvailable(
            QStringLiteral("quill"), QStringLiteral("Quill"), QStringLiteral("1.3.0")));
        awaitTask(service().handleSelfUpdateAvailable(launcherRelease(QStringLiteral("1.1.0"))));
    }
    EXPECT_EQ(platform.notifications->offered, 2);
    // With no flag stored, only the service's own memory holds back the repeats, and that is why
    // the restart below allows another offer.
    EXPECT_TRUE(platform.preferences->values.isEmpty());
    EXPECT_EQ(prompts, 3);

    // Another version is another update.
    awaitTask(service().handleSelfUpdateAvailable(launcherRelease(QStringLiteral("1.2.0"))));
    EXPECT_EQ(platform.notifications->offered, 3);

    restart();
    platform.notifications->outcome = NotificationOutcome::shown;
    awaitTask(service().notifyAppUpdateAvailable(QStringLiteral("quill"), QStringLiteral("Quill"),
                                                 QStringLiteral("1.3.0")));
    // The count goes from three to four as the same application version is offered again, and now
    // that it is shown its flag is written.
    EXPECT_EQ(platform.notifications->offered, 4);
    EXPECT_EQ(platform.preferences->values.value(QStringLiteral("notified_app_update_quill_1.3.0")),
              QVariant(true));
}

TEST_F(UpdateNotificationServiceTest, ABrokenPreferencesStoreFailsTheCaller)
{
    awaitTask(service().initialize());
    // Switched on after initialize has finished, so the failure comes from the notify call itself.
    platform.preferences->failing = true;
    EXPECT_EQ(awaitFailure(service().notifyAppUpdateAvailable(
                  QStringLiteral("quill"), QStringLiteral("Quill"), QStringLiteral("1.3.0"))),
              QStringLiteral("Exception: preferences store unavailable"));
    // The store's failure stops the call before anything is shown, so a notification never appears
    // without its flag having been looked up.
    EXPECT_TRUE(platform.notifications->shown.isEmpty());
}

TEST_F(UpdateNotificationServiceTest,
       ClickingAnApplicationUpdateBringsTheMinimizedWindowBackAndNothingElse)
{
    awaitTask(service().initialize());
    awaitTask(service().notifyAppUpdateAvailable(QStringLiteral("quill"), QStringLiteral("Quill"),
                                                 QStringLiteral("1.3.0")));
    platform.windowManager->minimized = true;

    platform.notifications->click(0);

    // The exact list rules out further window calls and fixes show before focus. Nothing is
    // awaited after the click, so both calls are made within it.
    EXPECT_EQ(platform.windowManager->calls,
              QStringList({QStringLiteral("show"), QStringLiteral("focus")}));
    EXPECT_FALSE(platform.windowManager->minimized);
    EXPECT_TRUE(platform.windowManager->visible);
    EXPECT_TRUE(platform.windowManager->focused);
    EXPECT_EQ(prompts, 0);
}

TEST_F(UpdateNotificationServiceTest,
       ClickingTheLauncherUpdateFocusesTheWindowThenPromptsTheHomeScreen)
{
    awaitTask(service().initialize());
    awaitTask(service().handleSelfUpdateAvailable(launcherRelease(QStringLiteral("1.1.0"))));
    QStringList order;
    // Replaces the fixture's callback after the update has already prompted once, so order records
    // only the prompt caused by the click. The text copies the window calls made so far; prompting
    // before the window calls would leave that part blank.
    service().attachHomeScreen([&] {
        order.append(QStringLiteral("prompt (window %1)")
                         .arg(platform.windowManager->calls.join(QLatin1Char(' '))));
    });

    platform.notifications->click(0);

    EXPECT_EQ(order, QStringList{QStringLiteral("prompt (window show focus)")});
}

TEST_F(UpdateNotificationServiceTest, AfterTheHomeScreenLeftAClickOnlyBringsTheWindowBack)
{
    awaitTask(service().initialize());
    awaitTask(service().handleSelfUpdateAvailable(launcherRelease(QStringLiteral("1.1.0"))));
    // This one prompt comes from the update itself; the count has to be unchanged after the click.
    ASSERT_EQ(prompts, 1);
    // Detached after the notification was posted, so the click has to use the callback attached at
    // that moment, not one remembered from posting.
    service().detachHomeScreen();

    platform.notifications->click(0);

    EXPECT_EQ(platform.windowManager->calls,
              QStringList({QStringLiteral("show"), QStringLiteral("focus")}));
    EXPECT_EQ(prompts, 1);
}

TEST_F(UpdateNotificationServiceTest, AttachingAgainReplacesThePrompt)
{
    awaitTask(service().initialize());
    int laterPrompts = 0;
    // There is a single callback slot: the fixture's counter stays at zero and only the later one
    // is raised.
    service().attachHomeScreen([&] { ++laterPrompts; });
    awaitTask(service().handleSelfUpdateAvailable(launcherRelease(QStringLiteral("1.1.0"))));
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(laterPrompts, 1);
}

} // namespace
