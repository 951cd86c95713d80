/*
 * Runs initDesktopWindow() against fake platform services and checks which window calls it makes,
 * in which order, and what state the window ends in. The work has two stages: a preparation that
 * the awaited task covers, and a ready callback that locks the size, then shows and focuses the
 * window. The tests tell the stages apart by holding back show() or by making one named call fail.
 * Log output is collected through Qt's process-wide message handler, which has to be put back
 * afterwards.
 */
#include "await_task.h"
#include "platform/platform_registry.h"
#include "platform_fakes.h"
#include "services/desktop_window.h"

#include <QCoroSignal>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// One starting state of the window, with the calls expected to undo it.
struct LeftOverState
{
    const char *name;
    bool fullScreen;
    bool maximized;
    bool minimized;
    QStringList undoCalls;
};

// Builds the complete expected call list. The three state queries are always in it, while an undo
// call follows its query only if undoCalls names it. For a maximized window the middle part reads
// isFullScreen, isMaximized, unmaximize, isMinimized. The order inside undoCalls does not matter.
QStringList expectedCalls(const QStringList &undoCalls)
{
    QStringList calls{QStringLiteral("ensureInitialized"), QStringLiteral("waitUntilReadyToShow"),
                      QStringLiteral("setTitleBarStyleNormal"), QStringLiteral("isFullScreen")};
    const auto undo = [&](const QString &call) {
        if (undoCalls.contains(call))
            calls << call;
    };
    undo(QStringLiteral("setFullScreen(0)"));
    calls << QStringLiteral("isMaximized");
    undo(QStringLiteral("unmaximize"));
    calls << QStringLiteral("isMinimized");
    undo(QStringLiteral("restore"));
    // Equal minimum and maximum sizes leave 1100x760 as the only size. The ready callback sets
    // them a second time before the window is shown.
    calls << QStringList{
        QStringLiteral("setSize(1100x760)"), QStringLiteral("center"),
        QStringLiteral("setMinimumSize(1100x760)"), QStringLiteral("setMaximumSize(1100x760)"),
        QStringLiteral("setTitle(Orvane Core)"),
        // The ready callback.
        QStringLiteral("setMinimumSize(1100x760)"), QStringLiteral("setMaximumSize(1100x760)"),
        QStringLiteral("setSize(1100x760)"), QStringLiteral("setResizable(0)"),
        QStringLiteral("setMaximizable(0)"), QStringLiteral("show"), QStringLiteral("focus")};
    return calls;
}

// A window manager whose show waits until the test opens the gate.
class GatedWindowManager : public FakeWindowManager
{
public:
    // With an interval of 0 a repeating timer would fire on every pass of the event loop; a single
    // shot opens the gate once.
    GatedWindowManager() { gate.setSingleShot(true); }

    QCoro::Task<void> show() override
    {
        // The await sees only a timeout that comes after it, so the gate must be started once
        // show() has been reached.
        co_await qCoro(&gate, &QTimer::timeout);
        co_await FakeWindowManager::show();
    }

    QTimer gate;
};

} // namespace

TEST(DesktopWindow, AWindowLeftInAnyStateComesUpNormalFixedCentredActiveAndFocused)
{
    const QList<LeftOverState> cases{
        {"normal", false, false, false, {}},
        {"full screen", true, false, false, {QStringLiteral("setFullScreen(0)")}},
        {"maximized", false, true, false, {QStringLiteral("unmaximize")}},
        {"minimized", false, false, true, {QStringLiteral("restore")}},
        {"all three",
         true,
         true,
         true,
         {QStringLiteral("setFullScreen(0)"), QStringLiteral("unmaximize"),
          QStringLiteral("restore")}},
    };
    for (const LeftOverState &state : cases) {
        SCOPED_TRACE(state.name);
        // Fresh fakes for each state keep the recorded calls of one pass out of the next.
        PlatformFakes fakes;
        FakeWindowManager &window = *fakes.windowManager;
        window.fullScreen = state.fullScreen;
        window.maximized = state.maximized;
        window.minimized = state.minimized;

        awaitTask(initDesktopWindow());

        // The whole list is compared, so an extra, repeated or reordered call fails too, including
        // those of the ready callback.
        EXPECT_EQ(window.calls, expectedCalls(state.undoCalls));
        EXPECT_FALSE(window.fullScreen);
        EXPECT_FALSE(window.maximized);
        EXPECT_FALSE(window.minimized);
        EXPECT_EQ(window.size, QSize(1100, 760));
        EXPECT_EQ(window.title, QStringLiteral("Orvane Core"));
        EXPECT_FALSE(window.resizable);
        EXPECT_FALSE(window.maximizable);
        EXPECT_TRUE(window.visible);
        EXPECT_TRUE(window.focused);
    }
}

TEST(DesktopWindow, CompletesWithoutWaitingForTheReadyCallback)
{
    PlatformFakes fakes;
    auto window = std::make_shared<GatedWindowManager>();
    // This must follow the construction of PlatformFakes, so that the gated manager is the one in
    // use.
    PlatformRegistry::instance().setWindowManager(window);

    awaitTask(initDesktopWindow());
    // The callback has got as far as show() and is suspended there. Had the call waited for it,
    // awaitTask would not return, since the gate is started only below.
    EXPECT_EQ(window->calls.last(), QStringLiteral("setMaximizable(0)"));
    EXPECT_FALSE(window->visible);

    window->gate.start(0);
    // Waiting runs the event loop, which the timer needs to fire. Focus comes after show, so it
    // marks the end of the callback.
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window->focused; }));
    EXPECT_TRUE(window->visible);
}

namespace {

// The message handler is a plain function pointer and cannot capture a local list, so the lines go
// into this shared one.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

} // namespace

// A window manager that fails on the way still brings the window up: a failed preparation fails
// the call (start-up logs it), a failed lock is logged in one line by the ready callback.
TEST(DesktopWindow, AFailureOnTheWayStillBringsTheWindowUp)
{
    const struct
    {
        const char *name;
        // The bare method name, without arguments. Each name chosen occurs in one stage only:
        // center in the preparation, setMaximizable in the ready callback.
        QString failingCall;
        QString failure;
        QStringList log;
    } cases[] = {
        {"the centring",
         QStringLiteral("center"),
         QStringLiteral("Bad state: the window manager refused center"),
         {}},
        {"the lock against zooming",
         QStringLiteral("setMaximizable"),
         QString(),
         {QStringLiteral("Start-up: the window failed: Bad state: the window manager refused "
                         "setMaximizable(0)")}},
    };
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
            logLines().append(line);
        });
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The list outlives each pass, so lines of the case before must go first.
        logLines().clear();
        PlatformFakes fakes;
        FakeWindowManager &window = *fakes.windowManager;
        window.failingCall = testCase.failingCall;

        EXPECT_EQ(awaitFailure(initDesktopWindow()), testCase.failure);
        EXPECT_TRUE(QTest::qWaitFor([&window] { return window.focused; }));
        EXPECT_TRUE(window.visible);
        // Comparing the full list also catches any unexpected line logged during the case.
        EXPECT_EQ(logLines(), testCase.log);
    }
    // EXPECT checks carry on after a mismatch, so the old handler is restored even then.
    qInstallMessageHandler(previous);
}
