/*
 * Runs the home screen in a shown window with its real controller, against an HTTP site on
 * loopback and fakes for the keychain, preferences, notifications, browser and command-line tools.
 * SetUp stores a session, starts the two service singletons and routes the catalog; a test may add
 * or replace routes and then calls createScreen, which sets off the first refresh. From there the
 * work runs through the event loop: a test clicks or waits, and reads the outcome from accessible
 * names, request counts and the fakes' records. TearDown removes the screen before it resets the
 * singletons, which would otherwise outlive the test.
 */
#include "screens/home_screen.h"

#include "screens/home/app_card.h"
#include "screens/home/card_list.h"
#include "screens/home/home_header.h"
#include "screens/home/home_view.h"
#include "screens/home/self_update_banner.h"
#include "services/orvane_auth_service.h"
#include "services/update_notification_service.h"
#include "theme/orvane_theme.h"
#include "widgets/orvane_action_button.h"
#include "widgets/orvane_progress.h"
#include "widgets/snack_bar_messenger.h"

#include "await_task.h"
#include "dialog_answers.h"
#include "fake_tool.h"
#include "loopback_site.h"
#include "platform_fakes.h"
#include "theme_screenshot.h"
#include "widget_lookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Served as the launcher's own latest.json by the tests that want an update: 1.1.0 is above the
// running 1.0.0 that the banner names. Without this route no banner shows, as the creation test
// checks.
const QByteArray launcherRelease =
    R"({"version": "1.1.0", "downloadUrl": "/downloads/orvane-core/Orvane-Core-1.1.0.dmg",
                                       "filename": "Orvane-Core-1.1.0.dmg"})";

// A home screen with a real controller in a window, against the maker's site on loopback.
class HomeScreenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OrvaneTheme::applyTo(*qApp);
        signIn();
        // The singleton keeps its state from one test to the next, so each test starts with a new
        // instance. The fakes are fixture members and therefore exist before SetUp runs.
        UpdateNotificationService::resetInstance();
        awaitTask(UpdateNotificationService::instance().initialize());
        const QByteArray base = site.baseUrl().toUtf8();
        // Quill has a manifest and can be installed; Atlas is marked as coming soon and has none.
        // The paths are resolved against baseUrl: /quill becomes a page of the loopback site,
        // which is the address the card test expects in the browser.
        site.route("GET", "/downloads/orvane-core/catalog.json",
                   SiteResponse::json(R"({"baseUrl": ")" + base + R"(", "apps": [
            {"id": "quill", "name": "Quill", "tagline": "Notes that keep up.", "productUrl": "/quill",
             "latestManifest": "/downloads/quill/latest.json"},
            {"id": "atlas", "name": "Atlas", "comingSoon": true}]})"));
        // The filename decides what the download is called on disk: the card test looks for
        // Quill-1.3.0.dmg in the downloads folder when it reads the open tool's arguments.
        site.route("GET", "/downloads/quill/latest.json", SiteResponse::json(R"({"version": "1.3.0",
            "downloadUrl": "/downloads/quill/Quill-1.3.0.dmg", "filename": "Quill-1.3.0.dmg"})"));
        site.route("GET", "/downloads/quill/Quill-1.3.0.dmg",
                   SiteResponse::text("quill installer", "application/octet-stream"));
        window.resize(1100, 760);
        // The layout installs itself on the window and is owned by it; createScreen fetches it
        // again through window.layout().
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.show();
        // A fatal failure here or in signIn keeps the test body from running, but TearDown still
        // runs, so it has to cope with a screen that was never created.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        // A dialog left open is answered "no", and the answer, which reaches the coroutine
        // awaiting it through a queued connection, is delivered before the screen goes.
        if (QDialog *dialog = openDialog(&window))
            dialog->reject();
        QCoreApplication::processEvents();
        // Deleting null does nothing, which covers a test that has already deleted its screen. The
        // window would delete the screen too, but only after this function, when the services
        // below have already been reset.
        delete screen;
        UpdateNotificationService::resetInstance();
        OrvaneAuthService::resetInstance();
    }

    // A session stored by an earlier launch.
    void signIn()
    {
        // The tokens go into the secure store and the email into the preferences before the
        // service is reset and initialized, because the new instance restores the session from
        // what it finds there.
        platform.secureStore->values.insert(OrvaneAuthService::accessTokenKey,
                                            QStringLiteral("access"));
        platform.secureStore->values.insert(OrvaneAuthService::refreshTokenKey,
                                            QStringLiteral("refresh"));
        platform.preferences->values.insert(OrvaneAuthService::emailKey,
                                            QStringLiteral("ada@orvane.example"));
        OrvaneAuthService::resetInstance();
        awaitTask(OrvaneAuthService::instance().initialize());
        ASSERT_TRUE(OrvaneAuthService::instance().isSignedIn());
    }

    // The default period of an hour keeps silent refreshes out of a test, so exact request counts
    // hold; the test of the silent refresh passes a short period instead.
    void createScreen(std::chrono::milliseconds refreshPeriod = 1h)
    {
        ControllerSettings settings;
        settings.refreshPeriod = refreshPeriod;
        settings.catalog.siteBaseUrl = site.baseUrl();
        // Downloads and both tools are redirected into the temporary folder, so an install leaves
        // the user's own folders alone and starts a fake instead of the system's tool.
        settings.installer.downloadsDirectory = folder.filePath(QStringLiteral("downloads"));
        settings.installer.openTool = open.path();
        settings.installer.xattrTool = xattr.path();
        // With no pause, the refresh that follows an install comes without a wait, and the card
        // test can count it soon after.
        settings.installRefreshPause = 0ms;
        screen = new HomeScreen(settings);
        window.layout()->addWidget(screen);
        // The window is already visible, and a layout shows a newly added widget only once events
        // are processed. Showing it here lets a test check the loading ring straight away.
        screen->show();
    }

    // The screen's parts, found as screen readers find them.
    template <typename Widget = QWidget> Widget *part(const QString &name) const
    {
        return named<Widget>(&window, name);
    }
    QAbstractButton *button(const QString &name) const { return part<QAbstractButton>(name); }
    SelfUpdateBanner *banner() const
    {
        return part<SelfUpdateBanner>(QStringLiteral("Orvane Core update"));
    }
    bool listShown() const
    {
        return isShown<AppCard>(&window, QStringLiteral("Quill")) &&
               isShown<AppCard>(&window, QStringLiteral("Atlas"));
    }
    qsizetype catalogRequests() const
    {
        // A refresh asks for the catalog once, so this count stands for the number of refreshes
        // since the test began.
        return site.requestCount("GET", "/downloads/orvane-core/catalog.json");
    }
    static bool eventually(const std::function<bool()> &condition)
    {
        // The event loop runs between checks, and the wait ends as soon as the condition holds: 20
        // seconds is the limit, not a delay. After that the result is false, which the caller has
        // to assert.
        return QTest::qWaitFor(condition, 20000);
    }

    void shot(const QString &name)
    {
        // Gives pending layout and painting time to finish before the picture is taken.
        QTest::qWait(30);
        EXPECT_FALSE(saveScreenshot(&window, QStringLiteral("home_screen_%1").arg(name)).isEmpty());
    }

    // Declared before the tools because their initializers use its path. Members are destroyed in
    // reverse order, so the window goes before the site and the fakes.
    QTemporaryDir folder;
    PlatformFakes platform;
    LoopbackSite site;
    FakeTool open{folder.path(), QStringLiteral("open")};
    FakeTool xattr{folder.path(), QStringLiteral("xattr")};
    QWidget window;
    // The window becomes its parent in createScreen. A test that deletes the screen itself must
    // set this to null, or TearDown would delete it a second time.
    HomeScreen *screen = nullptr;
};

TEST_F(HomeScreenTest, CreationShowsTheLoadingRingThenTheCatalog)
{
    createScreen();
    // The test has not run the event loop since creation, so the first refresh is still under way
    // here.
    EXPECT_TRUE(isShown(&window, QStringLiteral("Loading catalog")));
    EXPECT_FALSE(button(QStringLiteral("Refresh"))->isEnabled());

    ASSERT_TRUE(eventually([&] { return listShown(); }));
    EXPECT_TRUE(button(QStringLiteral("Refresh"))->isEnabled());
    EXPECT_TRUE(shownTexts(part<AppCard>(QStringLiteral("Quill")))
                    .contains(QStringLiteral("Notes that keep up.")));
    // The catalog came from the site, so there is no notice about it; no launcher release is
    // routed, so there is no banner either.
    EXPECT_FALSE(isShown(&window, QStringLiteral("Catalog notice")));
    EXPECT_FALSE(isShown(&window, QStringLiteral("Orvane Core update")));
    EXPECT_EQ(catalogRequests(), 1);
    EXPECT_TRUE(shownTexts(&window).contains(QStringLiteral("ada@orvane.example")));
    shot(QStringLiteral("list"));
}

TEST_F(HomeScreenTest, TheSilentRefreshRunsEveryPeriodWithoutBusyingTheRefreshButton)
{
    createScreen(300ms);
    ASSERT_TRUE(eventually([&] { return listShown(); }));
    // Request 1 belongs to the creation, so 2 and 3 are the first two silent refreshes. The button
    // is checked as soon as a request is counted, when that refresh may still be running.
    for (qsizetype expected = 2; expected <= 3; ++expected) {
        ASSERT_TRUE(eventually([&] { return catalogRequests() == expected; }));
        EXPECT_TRUE(button(QStringLiteral("Refresh"))->isEnabled());
    }
}

TEST_F(HomeScreenTest, ConfirmedSignOutEndsTheSession)
{
    createScreen();
    ASSERT_TRUE(eventually([&] { return listShown(); }));
    int authChanges = 0;
    QObject::connect(&OrvaneAuthService::instance(), &OrvaneAuthService::changed, screen,
                     [&] { ++authChanges; });

    QTest::mouseClick(button(QStringLiteral("Sign out")), Qt::LeftButton);
    ASSERT_NE(awaitDialog(&window), nullptr);
    answerDialog(openDialog(&window), DialogAnswer::confirm);

    // The answer reaches the waiting coroutine through the event loop, so the end of the sign-out
    // is awaited, not checked at once.
    ASSERT_TRUE(eventually([&] { return authChanges == 1; }));
    EXPECT_FALSE(OrvaneAuthService::instance().isSignedIn());
    EXPECT_FALSE(platform.secureStore->values.contains(OrvaneAuthService::accessTokenKey));
}

// A sign-out whose stored session the keychain will not remove says what happened: with the
// access token still stored the user stays signed in; with it gone the next start finds no
// session, so the user is signed out, and told what was left behind.
TEST_F(HomeScreenTest, ASignOutTheKeychainRefusesSaysWhatHappened)
{
    const QString refused = QStringLiteral(
        "Exception: Could not remove from the keychain: The keychain's prompt was dismissed.");
    // keptKey is the entry the fake store refuses to remove. Keeping the access token must leave
    // signedIn true; keeping the refresh token alone must leave it false, with the other message.
    const struct
    {
        const char *name;
        QString keptKey;
        QString message;
        bool signedIn;
    } cases[] = {
        {"sign_out_refused", OrvaneAuthService::accessTokenKey,
         QStringLiteral("Could not sign out: ") + refused, true},
        {"sign_out_partly_refused", OrvaneAuthService::refreshTokenKey,
         QStringLiteral("Signed out, but part of the session could not be removed from this "
                        "computer: ") +
             refused,
         false},
    };
    for (const auto &testCase : cases) {
        // The session is stored anew for each case, because the sign-out of the case before may
        // have removed part of it.
        signIn();
        createScreen();
        ASSERT_TRUE(eventually([&] { return listShown(); })) << testCase.name;
        // Assigning replaces the refusal of the previous case, so one key at a time is refused.
        platform.secureStore->removalRefusedFor = {testCase.keptKey};

        QTest::mouseClick(button(QStringLiteral("Sign out")), Qt::LeftButton);
        ASSERT_NE(awaitDialog(&window), nullptr) << testCase.name;
        answerDialog(openDialog(&window), DialogAnswer::confirm);

        EXPECT_TRUE(eventually([&] { return isShown(&window, testCase.message); }))
            << testCase.name;
        EXPECT_EQ(OrvaneAuthService::instance().isSignedIn(), testCase.signedIn) << testCase.name;
        EXPECT_TRUE(platform.secureStore->values.contains(testCase.keptKey)) << testCase.name;
        shot(QString::fromLatin1(testCase.name));
        // The messenger is a singleton and outlives the screen; hiding it keeps this case's
        // message out of the next one.
        SnackBarMessenger::instance().hide();
        // The screen of the next case awaits its own refresh.
        ASSERT_TRUE(eventually([&] { return button(QStringLiteral("Refresh"))->isEnabled(); }));
        // The next case adds its own screen to the same layout, and lookups by name would then
        // find the parts of two screens.
        delete screen;
        screen = nullptr;
    }
}

TEST_F(HomeScreenTest, TheCardsActOnTheController)
{
    createScreen();
    ASSERT_TRUE(eventually([&] { return listShown(); }));

    QTest::mouseClick(button(QStringLiteral("Product page of Quill")), Qt::LeftButton);
    // Asserted, not just expected, because first() below needs an element.
    ASSERT_EQ(platform.urlLauncher->launched.size(), 1);
    EXPECT_EQ(platform.urlLauncher->launched.first(), QUrl(site.url(QStringLiteral("/quill"))));

    QTest::mouseClick(button(QStringLiteral("Install Quill")), Qt::LeftButton);
    // The open tool runs after the installer has been downloaded, so its first invocation marks
    // that the file is in place.
    ASSERT_TRUE(eventually([&] { return !open.invocations().isEmpty(); }));
    EXPECT_EQ(open.invocations().first(),
              QStringList{folder.filePath(QStringLiteral("downloads/Quill-1.3.0.dmg"))});
    // The refresh that follows the install.
    EXPECT_TRUE(eventually([&] { return catalogRequests() == 2; }));
}

TEST_F(HomeScreenTest, ANewerLauncherShowsTheBannerAndOffersTheDialogOncePerVersion)
{
    // Routed before the screen exists, because its first refresh already looks for a newer
    // launcher.
    site.route("GET", "/downloads/orvane-core/latest.json", SiteResponse::json(launcherRelease));
    createScreen();
    ASSERT_TRUE(eventually([&] { return openDialog(&window) != nullptr; }));

    // The dialog opens while the refresh goes on; the banner comes with the refresh's end.
    ASSERT_TRUE(eventually([&] { return banner()->isVisible(); }));
    EXPECT_EQ(shownTexts(banner()).value(0),
              QStringLiteral("Orvane Core 1.1.0 is available (you have 1.0.0)."));
    QDialog *dialog = awaitDialog(&window);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Update Orvane Core?"));
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts.append(label->accessibleName());
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Version 1.1.0 is available. You are on 1.0.0. Install now to get the "
                       "latest fixes and features.")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(platform.notifications->shown.size(), 1);
    shot(QStringLiteral("self_update_dialog"));

    answerDialog(dialog, DialogAnswer::cancel);
    ASSERT_EQ(openDialog(&window), nullptr);

    // Neither a click on the launcher notification nor a later refresh offers 1.1.0 again.
    platform.notifications->click(0);
    QTest::mouseClick(button(QStringLiteral("Refresh")), Qt::LeftButton);
    // The count reaches 2 when the request arrives, while the refresh is still running; the
    // enabled button marks its end.
    ASSERT_TRUE(eventually(
        [&] { return catalogRequests() == 2 && button(QStringLiteral("Refresh"))->isEnabled(); }));
    // The dialog opens with a delay, so its absence proves something only after events have run
    // for a while.
    QTest::qWait(50);
    EXPECT_EQ(openDialog(&window), nullptr);
    // These two calls come from the click on the notification, which brings the window forward
    // even though no dialog is offered.
    EXPECT_EQ(platform.windowManager->calls,
              QStringList({QStringLiteral("show"), QStringLiteral("focus")}));
    EXPECT_TRUE(banner()->isVisible());
}

TEST_F(HomeScreenTest, TheDialogOpensFromTheControllersReleaseWhileTheRefreshStillRuns)
{
    site.route("GET", "/downloads/orvane-core/latest.json", SiteResponse::json(launcherRelease));
    // The application's manifest would answer only after the refresh's time limit, so the refresh
    // is still running when the notification service prompts the screen.
    SiteResponse late = SiteResponse::json("{}");
    // A minute also outlasts the 20 seconds of eventually, so the dialog cannot have waited for
    // this reply.
    late.delay = 1min;
    site.route("GET", "/downloads/quill/latest.json", late);
    createScreen();
    ASSERT_TRUE(eventually([&] { return openDialog(&window) != nullptr; }));
    EXPECT_FALSE(button(QStringLiteral("Refresh"))->isEnabled()) << "the refresh still runs";
    answerDialog(awaitDialog(&window), DialogAnswer::cancel);
}

TEST_F(HomeScreenTest, DisposalDuringARefreshDetachesThePromptAndTheRefreshCompletesUnseen)
{
    site.route("GET", "/downloads/orvane-core/latest.json", SiteResponse::json(launcherRelease));
    createScreen();
    ASSERT_TRUE(isShown(&window, QStringLiteral("Loading catalog")));

    delete screen;
    screen = nullptr;

    // The first refresh goes on without the screen and reaches the site once. (The controller's
    // own test follows such a refresh to its end; the sanitizers' run finds nothing of it left.)
    ASSERT_TRUE(eventually([&] { return catalogRequests() == 1; }));
    // Leaves time for a second request to show itself before the count is checked again.
    QTest::qWait(100);
    EXPECT_EQ(catalogRequests(), 1);
    // A launcher update found now prompts nobody.
    awaitTask(UpdateNotificationService::instance().handleSelfUpdateAvailable(
        AppRelease{QStringLiteral("1.2.0"), site.url(QStringLiteral("/x.dmg")),
                   QStringLiteral("x.dmg"), std::nullopt}));
    // The service shows its notification without a screen to prompt; the count covers the whole
    // test.
    EXPECT_EQ(platform.notifications->shown.size(), 1);
}

} // namespace
