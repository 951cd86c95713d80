/*
 * Runs the application's start-up against fake platform services and checks the order of its
 * steps, what happens when one service is missing, and how the auth gate swaps screens with the
 * session. The recording fakes write a journal line when their step is reached and then hand the
 * call to the plain fakes. The window fake also holds its show until a test starts its timer,
 * which separates the end of start-up from the window's appearance. The journal and the pointer to
 * the root's view are shared by all of them, so the set-up renews both, along with the service
 * singletons.
 */
#include "await_task.h"
#include "loopback_site.h"
#include "main.h"
#include "platform/platform_registry.h"
#include "platform_fakes.h"
#include "screens/auth/auth_text_field.h"
#include "screens/auth/sign_in_screen.h"
#include "screens/auth_gate.h"
#include "screens/home_screen.h"
#include "services/orvane_auth_service.h"
#include "services/update_notification_service.h"
#include "widget_lookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroSignal>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The order in which start-up reaches the platform services, and whether the root was there yet.
QStringList journal;
// Follows the fixture's view and turns null with it, so a late note cannot reach a destroyed
// widget.
QPointer<QWidget> startupView;

// A step reached once the root exists is written as, for example, "session after the root". A
// journal of bare names therefore proves both the order and that each step came before the root.
void note(const QString &step)
{
    const bool rootShown = startupView && startupView->findChild<ZivovuRedeApp *>();
    journal << (rootShown ? step + QStringLiteral(" after the root") : step);
}

// A window whose show waits until the test opens the gate.
class JournalWindowManager : public FakeWindowManager
{
public:
    JournalWindowManager() { gate.setSingleShot(true); }

    QCoro::Task<void> ensureInitialized() override
    {
        // Noted before the wait, so the journal tells when a step was reached and not when it was
        // done.
        note(QStringLiteral("window"));
        co_await FakeWindowManager::ensureInitialized();
    }

    QCoro::Task<void> show() override
    {
        // Waits for the next timeout. One that fired earlier is not remembered, so a test starts
        // the timer after start-up has come this far, or the show never resumes.
        co_await qCoro(&gate, &QTimer::timeout);
        co_await FakeWindowManager::show();
    }

    QTimer gate;
};

class JournalNotifications : public FakeNotifications
{
public:
    QCoro::Task<void> setup(QString applicationName) override
    {
        note(QStringLiteral("notifications"));
        co_await FakeNotifications::setup(applicationName);
    }
};

class JournalSecureStore : public FakeSecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        note(QStringLiteral("session"));
        co_return co_await FakeSecureStore::read(key);
    }
};

class StartupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        journal.clear();
        startupView = &view;
        // The singletons are dropped before the new fakes are registered, so no service carries
        // state over from the test before.
        UpdateNotificationService::resetInstance();
        OrvaneAuthService::resetInstance();
        PlatformRegistry &registry = PlatformRegistry::instance();
        registry.setWindowManager(window);
        registry.setNotifications(notifications);
        registry.setSecureStore(secureStore);
    }

    // Declared first, so it is built before the recording fakes and destroyed after them.
    PlatformFakes fakes;
    std::shared_ptr<JournalWindowManager> window = std::make_shared<JournalWindowManager>();
    std::shared_ptr<JournalNotifications> notifications = std::make_shared<JournalNotifications>();
    std::shared_ptr<JournalSecureStore> secureStore = std::make_shared<JournalSecureStore>();
    // Declared last, so the view and the widgets inside it are destroyed while the fakes still
    // exist.
    QWidget view;
};

} // namespace

TEST_F(StartupTest, EachStepInTurnThenTheRootWhileTheWindowIsStillComingUp)
{
    // Returns although the window's timer was never started, so start-up does not wait for the
    // window to show.
    awaitTask(orvaneMain(&view, {}));

    EXPECT_EQ(journal, (QStringList{QStringLiteral("window"), QStringLiteral("notifications"),
                                    QStringLiteral("session")}));
    EXPECT_EQ(notifications->setups, QStringList{QStringLiteral("Orvane Core")});
    ASSERT_NE(view.findChild<ZivovuRedeApp *>(), nullptr);
    EXPECT_NE(view.findChild<SignInScreen *>(), nullptr);
    EXPECT_EQ(view.findChild<HomeScreen *>(), nullptr);
    EXPECT_FALSE(window->visible);

    // A zero timer fires on the next turn of the event loop and lets the held show go on. Focus is
    // waited for first; the window's other properties are read once it has come.
    window->gate.start(0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->focused; }));
    EXPECT_TRUE(window->visible);
    EXPECT_FALSE(window->resizable);
    EXPECT_FALSE(window->maximizable);
}

// The message handler has to be a plain function pointer, so its lambda can capture nothing and
// reaches the lines through this function.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

TEST_F(StartupTest, AStepWhosePluginIsMissingIsLoggedInOneLineAndPassedOver)
{
    // Undoes the registration made in the set-up. The fake still exists, but start-up can no
    // longer find it.
    PlatformRegistry::instance().setNotifications(nullptr);
    logLines().clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
            logLines().append(line);
        });

    awaitTask(orvaneMain(&view, {}));
    // The former handler comes back before the checks, so that later messages are not collected as
    // start-up's.
    qInstallMessageHandler(previous);

    EXPECT_EQ(journal, (QStringList{QStringLiteral("window"), QStringLiteral("session")}));
    // The whole list is compared, so a second line from any step would fail the test as surely as
    // a wrong text.
    EXPECT_EQ(logLines(), QStringList{QStringLiteral(
                              "Start-up: the notification service failed: Bad state: The "
                              "desktop notifications plug-in is not registered.")});
    EXPECT_NE(view.findChild<SignInScreen *>(), nullptr);
    // Start-up's last step, held at the window's gate, runs to its end.
    window->gate.start(0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->focused; }));
}

TEST_F(StartupTest, TheGateSwapsTheWholeScreenWithTheSession)
{
    // Declared before the gate, so it is destroyed after the gate and the screens that send their
    // requests to it.
    LoopbackSite site;
    site.route("POST", "/api/core/graphql",
               SiteResponse::json(R"({"data":{"login":{"accessToken":"fresh","refreshToken":"r",)"
                                  R"("user":{"email":"ada@example.com"}}}})"));
    OrvaneGraphqlSettings account;
    account.endpoint = site.url(QStringLiteral("/api/core/graphql"));
    // Replaces the service once more, now with a client that talks to the loopback site. The
    // stored token must be in place before initialize, which then finds a session, so the gate
    // opens on the home screen.
    OrvaneAuthService::resetInstance({OrvaneGraphql(account)});
    secureStore->values.insert(OrvaneAuthService::accessTokenKey, QStringLiteral("stored"));
    awaitTask(OrvaneAuthService::instance().initialize());

    ControllerSettings home;
    home.catalog.siteBaseUrl = site.baseUrl();
    AuthGate gate(home);
    gate.show();
    gate.activateWindow();
    // Qt reports a focus widget only while a window is active, and the focus checks below depend
    // on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gate));
    QPointer<HomeScreen> firstHome = gate.findChild<HomeScreen *>();
    ASSERT_NE(firstHome, nullptr);
    EXPECT_EQ(gate.findChild<SignInScreen *>(), nullptr);
    // Puts the focus on a control that is about to vanish, so that finding it on the email field
    // later shows that the gate moved it.
    named(firstHome, QStringLiteral("Sign out"))->setFocus(Qt::TabFocusReason);

    // The keyboard focus goes to the new screen's first control.
    awaitTask(OrvaneAuthService::instance().signOut());
    // The old screen may outlive the sign-out for a moment; the null pointer tells when it is
    // really gone.
    EXPECT_TRUE(QTest::qWaitFor([&firstHome] { return firstHome.isNull(); }));
    SignInScreen *signIn = gate.findChild<SignInScreen *>();
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), named<QLineEdit>(signIn, QStringLiteral("Email")));
    // Counted while the sign-in screen is up. Requests made for the first home screen are part of
    // this number, so a higher one later points to the second.
    const qsizetype catalogRequests =
        site.requestCount("GET", "/downloads/orvane-core/catalog.json");

    EXPECT_EQ(awaitTask(OrvaneAuthService::instance().signInWithPassword(
                  QStringLiteral("ada@example.com"), QStringLiteral("secret"))),
              std::nullopt);
    QPointer<HomeScreen> secondHome = gate.findChild<HomeScreen *>();
    ASSERT_NE(secondHome, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), named(secondHome, QStringLiteral("Sign out")));
    // The new home screen is there and has the focus before the old sign-in screen has to be gone,
    // hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&gate] { return gate.findChild<SignInScreen *>() == nullptr; }));
    // The fresh home screen starts its own refresh.
    EXPECT_TRUE(QTest::qWaitFor([&site, catalogRequests] {
        return site.requestCount("GET", "/downloads/orvane-core/catalog.json") > catalogRequests;
    }));
    // The refresh runs to its end before the site goes, as it would for a user: Refresh is back.
    EXPECT_TRUE(QTest::qWaitFor(
        [&secondHome] { return named(secondHome, QStringLiteral("Refresh"))->isEnabled(); }));
}
