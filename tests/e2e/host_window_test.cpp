#include "await_task.h"
#include "main.h"
#include "main_window.h"
#include "platform/platform_registry.h"
#include "platform/screen_info.h"
#include "plugins/qt_window_manager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FixedScreens : public ScreenInfo
{
public:
    FixedScreens(QPoint cursor, QList<QRect> areas) : _cursor(cursor), _areas(std::move(areas)) {}

    QPoint cursorPosition() const override { return _cursor; }
    QList<QRect> visibleAreas() const override { return _areas; }

private:
    QPoint _cursor;
    QList<QRect> _areas;
};

QPoint centredTopLeft(const QRect &area, QSize size)
{
    return {area.x() + (area.width() - size.width()) / 2,
            area.y() + (area.height() - size.height()) / 2};
}

class HostWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        PlatformRegistry::instance().clear();
    }
    void TearDown() override { PlatformRegistry::instance().clear(); }

    QTemporaryDir home;
};

} // namespace

TEST_F(HostWindowTest, AppTakesOverAWindowLeftMaximizedAndBringsItUpFixedCentredAndActive)
{
    MainWindow window;
    PlatformRegistry &registry = PlatformRegistry::instance();
    EXPECT_NO_THROW(registry.notifications());
    EXPECT_NO_THROW(registry.screenInfo());
    EXPECT_NO_THROW(registry.preferences());
    EXPECT_NO_THROW(registry.urlLauncher());
    EXPECT_NO_THROW(registry.windowManager());
    EXPECT_NO_THROW(registry.secureStore());
    window.setWindowState(Qt::WindowMaximized | Qt::WindowFullScreen);

    startOrvaneApp(window.view());
    ASSERT_TRUE(QTest::qWaitFor([&window] {
        return window.isActiveWindow() && window.view()->findChild<ZivovuRedeApp *>();
    }));

    EXPECT_EQ(window.windowState(), Qt::WindowNoState);
    EXPECT_EQ(window.size(), QSize(1100, 760));
    EXPECT_EQ(window.minimumSize(), QSize(1100, 760));
    EXPECT_EQ(window.maximumSize(), QSize(1100, 760));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvane Core"));
    // Centred before it was shown, when the platform had not yet added its frame.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint offset = window.pos() - centredTopLeft(area, QSize(1100, 760));
    const QSize frame = window.frameGeometry().size() - window.size();
    EXPECT_LE(std::abs(offset.x()), frame.width());
    EXPECT_LE(std::abs(offset.y()), frame.height());
}

TEST_F(HostWindowTest, CentresOnTheDisplayUnderThePointerElseOnThePrimary)
{
    const QRect primary(0, 0, 1920, 1050);
    const QRect second(1920, 0, 2560, 1400);
    const QList<QPair<QPoint, QRect>> cases{
        {QPoint(2500, 700), second},
        {QPoint(10, 10), primary},
        {QPoint(-500, -500), primary},
    };
    for (const auto &[cursor, expected] : cases) {
        QWidget widget;
        QtWindowManager windowManager(
            &widget, std::make_shared<FixedScreens>(cursor, QList<QRect>{primary, second}));
        awaitTask(windowManager.setSize(QSize(1100, 760)));
        awaitTask(windowManager.center());
        EXPECT_EQ(widget.pos(), centredTopLeft(expected, QSize(1100, 760)));
    }
}

TEST_F(HostWindowTest, ANonResizableWindowKeepsItsSizeAndUndoesEachLeftOverState)
{
    QWidget widget;
    QtWindowManager windowManager(&widget,
                                  std::make_shared<FixedScreens>(QPoint(), QList<QRect>{}));
    awaitTask(windowManager.setSize(QSize(1100, 760)));
    awaitTask(windowManager.setResizable(false));
    widget.resize(1400, 900);
    EXPECT_EQ(widget.size(), QSize(1100, 760));

    const QList<Qt::WindowState> states{Qt::WindowFullScreen, Qt::WindowMaximized,
                                        Qt::WindowMinimized};
    for (Qt::WindowState state : states) {
        widget.setWindowState(state);
        EXPECT_TRUE(awaitTask(windowManager.isFullScreen()) ||
                    awaitTask(windowManager.isMaximized()) ||
                    awaitTask(windowManager.isMinimized()));
        awaitTask(windowManager.setFullScreen(false));
        awaitTask(windowManager.unmaximize());
        awaitTask(windowManager.restore());
        EXPECT_EQ(widget.windowState(), Qt::WindowNoState);
    }
}

TEST_F(HostWindowTest, TheProgramStartsWithAPluginMissing)
{
    MainWindow window;
    PlatformRegistry::instance().setNotifications(nullptr);
    PlatformRegistry::instance().setUrlLauncher(nullptr);

    startOrvaneApp(window.view());
    ASSERT_TRUE(QTest::qWaitFor([&window] {
        return window.isActiveWindow() && window.view()->findChild<ZivovuRedeApp *>();
    }));
}
