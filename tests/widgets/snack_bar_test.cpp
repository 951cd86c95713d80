/*
 * Checks the snack bar that a shared messenger lays over a host window: its place, its text, how
 * long it stays and what a screen reader finds. The messenger is one object that outlives each
 * test, so the fixture gives it a new window as host beforehand and takes that window away
 * afterwards. A test shows a message through the messenger, then finds the bar by searching the
 * window. Where the bar changes through posted events, the test runs the event loop before it
 * looks.
 */
#include "theme/orvane_theme.h"
#include "widgets/snack_bar_messenger.h"

#include "theme_screenshot.h"
#include "widget_lookup.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A stand-in for a screen: fills the window, as the account and home screens do.
QWidget *screen(QWidget *window, const QString &title)
{
    // The window owns the widget as its parent, though a caller may delete it sooner. Its filled
    // background is what would hide a bar lying underneath.
    auto *widget = new QWidget(window);
    widget->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(widget);
    layout->addWidget(new QLabel(title));
    widget->setGeometry(window->rect());
    // A child added to a window that is already visible stays hidden until it is shown itself.
    widget->show();
    return widget;
}

class SnackBarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OrvaneTheme::applyTo(*qApp);
        window.resize(1100, 760);
        SnackBarMessenger::instance().setHost(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The window dies with the fixture while the messenger lives on, so the messenger has to let
    // go of it here. The bar is hidden first, while its host is still set.
    void TearDown() override
    {
        SnackBarMessenger::instance().hide();
        SnackBarMessenger::instance().setHost(nullptr);
    }

    // Whether the bar is what a person sees at its own centre.
    bool barIsOnTop()
    {
        QWidget *bar = shownSnackBar(&window);
        if (!bar || !bar->isVisible())
            return false;
        // The bar is a direct child of the window, so its geometry is already in the window's
        // coordinates. childAt gives the deepest widget at the point, often the label within the
        // bar, so a descendant counts as well.
        QWidget *seen = window.childAt(bar->geometry().center());
        return seen == bar || bar->isAncestorOf(seen);
    }

    QWidget window;
};

TEST_F(SnackBarTest, MessageShowsAtTheBottomCentreOfTheWindow)
{
    SnackBarMessenger::instance().show(QStringLiteral("Signed in as ada@example.com"));
    QWidget *bar = shownSnackBar(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(snackMessage(&window), QStringLiteral("Signed in as ada@example.com"));
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Signed in as ada@example.com"));
    EXPECT_EQ(bar->parentWidget(), &window);
    // QRect counts its bottom as the last row inside, hence the extra 1: in a window 760 high with
    // a 24-pixel gap the bar ends at row 735.
    EXPECT_EQ(bar->geometry().bottom(), window.height() - 24 - 1);
    EXPECT_NEAR(bar->geometry().center().x(), window.width() / 2, 1);
    EXPECT_TRUE(barIsOnTop());
}

TEST_F(SnackBarTest, BarStaysOverTheNewScreenWhenScreensAreSwapped)
{
    QWidget *signIn = screen(&window, QStringLiteral("Sign in"));
    SnackBarMessenger::instance().show(QStringLiteral("Signed in as ada@example.com"));
    // The old screen goes and a new one is made after the bar. Qt stacks a later child above its
    // siblings, so the bar has to be raised again to stay in sight.
    delete signIn;
    screen(&window, QStringLiteral("Home"));
    // Lets whatever the swap has posted run before the stacking is checked.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(snackMessage(&window), QStringLiteral("Signed in as ada@example.com"));
    EXPECT_TRUE(barIsOnTop());
    EXPECT_FALSE(saveScreenshot(&window, QStringLiteral("snack_bar_over_screen")).isEmpty());
}

TEST_F(SnackBarTest, BarGoesAwayAfterItsDuration)
{
    SnackBarMessenger::instance().show(QStringLiteral("Code sent"), 30ms);
    EXPECT_FALSE(snackMessage(&window).isEmpty());
    // Polls until the bar is gone instead of sleeping for exactly 30 ms, so a slow machine does
    // not fail the test.
    EXPECT_TRUE(QTest::qWaitFor([this] { return shownSnackBar(&window) == nullptr; }));
    EXPECT_TRUE(snackMessage(&window).isEmpty());
}

TEST_F(SnackBarTest, ANewMessageReplacesTheShownOne)
{
    SnackBarMessenger::instance().show(QStringLiteral("First"));
    SnackBarMessenger::instance().show(QStringLiteral("Second"));
    QCoreApplication::processEvents();
    EXPECT_EQ(snackMessage(&window), QStringLiteral("Second"));
    QTest::qWait(0);
    // Carries out pending deleteLater calls, which processEvents alone may leave waiting, so a
    // replaced bar is gone before the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int bars = 0;
    // A visible bar adds 1 and a hidden one 0, so a leftover that is already hidden does no harm.
    for (QWidget *child : window.findChildren<QWidget *>(QStringLiteral("orvaneSnackBar")))
        bars += child->isVisible();
    EXPECT_EQ(bars, 1);
}

TEST_F(SnackBarTest, FollowsTheWindowWhenItIsResized)
{
    SnackBarMessenger::instance().show(QStringLiteral("Resized"));
    // The place is read right after the resize with no wait, so the bar has to follow at once: 600
    // - 24 - 1 puts its last row at 575.
    window.resize(800, 600);
    QWidget *bar = shownSnackBar(&window);
    EXPECT_EQ(bar->geometry().bottom(), 600 - 24 - 1);
}

TEST_F(SnackBarTest, MarkupInAMessageIsShownAsPlainText)
{
    SnackBarMessenger::instance().show(QStringLiteral("Failed"));
    // The height for one short word is the yardstick. Were the markup rendered, its 60-pixel
    // heading would make the bar taller than this.
    const int plainHeight = shownSnackBar(&window)->height();
    const QString markup = QStringLiteral(
        "<h1 style=\"font-size:60px\">Failed</h1><a href=\"https://x.example\">x</a>");
    SnackBarMessenger::instance().show(markup);
    QWidget *bar = shownSnackBar(&window);
    const auto *label = bar->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(snackMessage(&window), markup);
    // One line of body text, as for any short message: no heading, no picture.
    EXPECT_EQ(bar->height(), plainHeight);
}

TEST_F(SnackBarTest, WithoutAHostTheOnlyWindowIsUsed)
{
    // With no host set, the messenger has to find a window by itself, and the fixture's is the one
    // it should name.
    SnackBarMessenger::instance().setHost(nullptr);
    EXPECT_EQ(SnackBarMessenger::instance().host(), &window);
    SnackBarMessenger::instance().show(QStringLiteral("Hello"));
    ASSERT_NE(shownSnackBar(&window), nullptr);
    EXPECT_EQ(shownSnackBar(&window)->window(), &window);
}

TEST_F(SnackBarTest, ScreenReadersFindANotificationNamedAfterTheMessage)
{
    // Orca speaks a notification as it is shown.
    SnackBarMessenger::instance().show(QStringLiteral("Invalid email or password."));
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(shownSnackBar(&window));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::Notification);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Invalid email or password."));
    EXPECT_FALSE(bar->state().invisible);
}

} // namespace
