/*
 * Checks how the host window behaves around the app: its state, size and place once the app has
 * started, the window manager's calls on a bare widget, a start with plugins taken away, and
 * SIGTERM as a quit request. The tests reach the plugins through the process-wide
 * PlatformRegistry, which the fixture empties before and after each test and which is expected to
 * be filled once a MainWindow exists. Window changes arrive as events, so the tests that start the
 * app poll with the event loop running.
 */
#include "await_task.h"
#include "main.h"
#include "main_window.h"
#include "platform/platform_registry.h"
#include "platform/quit_requests.h"
#include "platform/screen_info.h"
#include "platform_fakes.h"
#include "plugins/qt_window_manager.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Pointer and displays are fixed at construction, so a case can describe any layout without regard
// to the screens of the machine that runs the test.
class FixedScreens : public ScreenInfo
{
public:
    FixedScreens(QPoint cursor, QList<Display> displays)
        : _cursor(cursor), _displays(std::move(displays))
    {
    }

    QPoint cursorPosition() const override { return _cursor; }
    QList<Display> displays() const override { return _displays; }

private:
    QPoint _cursor;
    QList<Display> _displays;
};

// The colour in the middle of a window each time it is shown.
class ShownColours : public QObject
{
public:
    QList<QColor> colours;

    // An event filter runs before the watched object handles the event, so the grab renders the
    // window as it stands at that moment. The cast requires that this filter is installed on
    // widgets only. Returning false lets the event go on to the window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *window = static_cast<QWidget *>(watched);
            colours.append(window->grab().toImage().pixelColor(window->rect().center()));
        }
        return false;
    }
};

// For 1100x760 in the area (1920,25 2560x1350) this gives x = 1920 + 1460 / 2 = 2650 and y = 25 +
// 590 / 2 = 320. Integer division drops a half pixel.
QPoint centredTopLeft(const QRect &area, QSize size)
{
    return {area.x() + (area.width() - size.width()) / 2,
            area.y() + (area.height() - size.height()) / 2};
}

// Ends the event loop with `code` on the loop's next pass after a close request reached the
// window, whatever the window made of it.
class AfterClose : public QObject
{
public:
    AfterClose(QWidget *window, int code) : _code(code) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The zero timer fires after the close event has been delivered, so the window has already
        // accepted or ignored it. The code is copied into the lambda, which therefore does not
        // need this object to live on.
        if (event->type() == QEvent::Close)
            QTimer::singleShot(0, [code = _code] { QCoreApplication::exit(code); });
        return false;
    }

private:
    int _code;
};

class HostWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts with no preferences and no downloads of an earlier one (the standard
        // folders are the tests' own).
        for (const auto location :
             {QStandardPaths::GenericDataLocation, QStandardPaths::GenericConfigLocation})
            QDir(QStandardPaths::writableLocation(location) + QStringLiteral("/Orvane Labs"))
                .removeRecursively();
        // The registry is a singleton and outlives a test, so plugins of an earlier window would
        // otherwise still be found.
        PlatformFakes::clearRegistry();
    }
    void TearDown() override { PlatformFakes::clearRegistry(); }
};

} // namespace

TEST_F(HostWindowTest, AppTakesOverAWindowLeftMaximizedAndBringsItUpFixedCentredAndActive)
{
    MainWindow window;
    PlatformRegistry &registry = PlatformRegistry::instance();
    // SetUp emptied the registry, so whatever these lookups find was registered while MainWindow
    // was constructed.
    EXPECT_NO_THROW(registry.notifications());
    EXPECT_NO_THROW(registry.screenInfo());
    EXPECT_NO_THROW(registry.preferences());
    EXPECT_NO_THROW(registry.urlLauncher());
    EXPECT_NO_THROW(registry.windowManager());
    EXPECT_NO_THROW(registry.secureStore());
    window.setWindowState(Qt::WindowMaximized | Qt::WindowFullScreen);
    ShownColours shown;
    // Has to be in place before the app starts, or the first Show would go unrecorded.
    window.installEventFilter(&shown);

    startOrvaneApp(window.view());
    ASSERT_TRUE(QTest::qWaitFor([&window] {
        return window.isActiveWindow() && window.view()->findChild<ZivovuRedeApp *>();
    }));

    EXPECT_EQ(window.windowState(), Qt::WindowNoState);
    EXPECT_EQ(window.size(), QSize(1100, 760));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), QSize(1100, 760));
    EXPECT_EQ(window.maximumSize(), QSize(1100, 760));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvane Core"));
    // Centred before it was shown, when a window manager has not yet framed it: the frame, title
    // bar included, ends up centred once it is known.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto frameCentred = [&window, &area] {
        const QRect frame = window.frameGeometry();
        const QPoint offset = frame.topLeft() - centredTopLeft(area, frame.size());
        // One pixel of slack on each axis allows for halves lost to integer division.
        return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
    };
    EXPECT_TRUE(QTest::qWaitFor(frameCentred))
        << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height()
        << " in the area " << area.x() << "," << area.y() << " " << area.width() << "x"
        << area.height();
    // The window comes up dark before the root is in it: the theme came first.
    ASSERT_FALSE(shown.colours.isEmpty());
    EXPECT_EQ(shown.colours.first().rgb(), QColor(0xFF050506).rgb());
}

TEST_F(HostWindowTest, CentresOnTheDisplayUnderThePointerElseOnThePrimary)
{
    // Each display's visible area leaves out a 25-pixel menu bar and a dock at the bottom.
    const ScreenInfo::Display primary{QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 1000)};
    const ScreenInfo::Display second{QRect(1920, 0, 2560, 1440), QRect(1920, 25, 2560, 1350)};
    // The expected area is the visible one, not the whole display: on the second display the
    // window's top is 25 + (1350 - 760) / 2 = 320, where the full height would give 340. The last
    // pointer position lies on neither display and falls back to the primary.
    const QList<QPair<QPoint, QRect>> cases{
        {QPoint(2500, 700), second.visibleArea},
        {QPoint(2500, 10), second.visibleArea},   // on the second display's menu bar
        {QPoint(3000, 1430), second.visibleArea}, // on its dock
        {QPoint(10, 10), primary.visibleArea},
        {QPoint(-500, -500), primary.visibleArea},
    };
    for (const auto &[cursor, expected] : cases) {
        QWidget widget;
        QtWindowManager windowManager(
            &widget,
            std::make_shared<FixedScreens>(cursor, QList<ScreenInfo::Display>{primary, second}));
        // The size comes first because the centred position is computed from it.
        awaitTask(windowManager.setSize(QSize(1100, 760)));
        awaitTask(windowManager.center());
        EXPECT_EQ(widget.pos(), centredTopLeft(expected, QSize(1100, 760)));
    }
}

TEST_F(HostWindowTest, ANonResizableWindowKeepsItsSizeAndUndoesEachLeftOverState)
{
    QWidget widget;
    QtWindowManager windowManager(
        &widget, std::make_shared<FixedScreens>(QPoint(), QList<ScreenInfo::Display>{}));
    awaitTask(windowManager.setSize(QSize(1100, 760)));
    awaitTask(windowManager.setResizable(false));
    // Resizes the widget directly, past the window manager: the fixed size must hold there too.
    widget.resize(1400, 900);
    EXPECT_EQ(widget.size(), QSize(1100, 760));

    const QList<Qt::WindowState> states{Qt::WindowFullScreen, Qt::WindowMaximized,
                                        Qt::WindowMinimized};
    for (Qt::WindowState state : states) {
        widget.setWindowState(state);
        // One check serves all three states: whichever was set, its own query must answer yes, so
        // the undoing below starts from a real left-over state.
        EXPECT_TRUE(awaitTask(windowManager.isFullScreen()) ||
                    awaitTask(windowManager.isMaximized()) ||
                    awaitTask(windowManager.isMinimized()));
        // All three calls run for each state, so those whose state is not set must do no harm.
        awaitTask(windowManager.setFullScreen(false));
        awaitTask(windowManager.unmaximize());
        awaitTask(windowManager.restore());
        EXPECT_EQ(widget.windowState(), Qt::WindowNoState);
    }
}

TEST_F(HostWindowTest, TheProgramStartsWithAPluginMissing)
{
    MainWindow window;
    // Taken away only after MainWindow is constructed, so that its registration cannot put them
    // back.
    PlatformRegistry::instance().setNotifications(nullptr);
    PlatformRegistry::instance().setUrlLauncher(nullptr);

    startOrvaneApp(window.view());
    ASSERT_TRUE(QTest::qWaitFor([&window] {
        return window.isActiveWindow() && window.view()->findChild<ZivovuRedeApp *>();
    }));
}

TEST_F(HostWindowTest, SigtermIsTheQuitRequestAndIsTurnedDownWhileRefused)
{
    MainWindow window;
    window.show();
    const std::shared_ptr<QuitRequests> requests =
        PlatformRegistry::instance().quitRequestsIfRegistered();
    ASSERT_TRUE(requests);
    {
        constexpr int refusedAndGoingOn = 7;
        // The block ends this filter's life before the second run of the loop, which has to end by
        // itself and not through this exit code.
        const AfterClose afterClose(&window, refusedAndGoingOn);
        requests->setRefused(true);
        // Raised from a timer so that the signal arrives while the event loop is running.
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        EXPECT_EQ(QApplication::exec(), refusedAndGoingOn);
        EXPECT_TRUE(window.isVisible());
    }

    // With the refusal lifted, the same signal has to close the window and end the loop with 0,
    // without AfterClose's help.
    requests->setRefused(false);
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
}
