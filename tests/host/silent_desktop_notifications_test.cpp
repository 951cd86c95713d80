#include "plugins/silent_desktop_notifications.h"

#include "await_task.h"

#include <gtest/gtest.h>

namespace {

// A platform without a notification service of its own: every notification is reported not shown,
// as on a desktop that runs none, and nothing is clicked.
TEST(SilentDesktopNotificationsTest, ShowsNothingAndSaysSo)
{
    SilentDesktopNotifications notifications;
    awaitTask(notifications.setup(QStringLiteral("Orvane Core")));
    bool clicked = false;
    EXPECT_EQ(awaitTask(notifications.show(
                  {QStringLiteral("id"), QStringLiteral("Quillmere update available"),
                   QStringLiteral("Version 3.2.0 is ready."), [&clicked] { clicked = true; }})),
              NotificationOutcome::notShown);
    EXPECT_FALSE(clicked);
}

} // namespace
