/*
 * Checks a push button's look and behaviour by reading back pixels, sending mouse and key events,
 * and steering its spin animation directly. The fixture owns a window with a row layout. A test
 * adds buttons first, then calls show(), because colours, focus and repaints need an exposed
 * window. Callbacks made by counting() raise the shared press counter, while an empty callback
 * gives a disabled button. For the spinning border, sweepColour() and over() work out the expected
 * colour independently, and holdSpinAt() freezes the animation so that the frame can be compared
 * with it.
 */
#include "theme/orvane_theme.h"
#include "widgets/orvane_action_button.h"

#include "shown_colours.h"
#include "theme_screenshot.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTest>
#include <QVariantAnimation>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Glyph = OrvaneIcons::Glyph;

// Records the region of every paint event a widget receives.
class PaintRecorder : public QObject
{
public:
    // One entry for each paint event, in order of arrival and in the watched widget's own
    // coordinates.
    QList<QRegion> regions;

    // Takes effect once installed on a widget with installEventFilter().
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The type check is what makes the cast below valid.
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        // False lets the event travel on, so the widget still paints as usual while it is being
        // watched.
        return false;
    }
};

class ActionButtonTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The theme is applied before any button is created, and the expected colours come from
        // the same theme.
        OrvaneTheme::applyTo(*qApp);
        window.resize(600, 120);
        layout = new QHBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
    }

    // The layout hands the button to the window, which deletes it, so tests can use a bare new.
    // Returning the button lets a test create and keep it in one expression.
    OrvaneActionButton *add(OrvaneActionButton *button)
    {
        layout->addWidget(button);
        return button;
    }

    void show()
    {
        // The stretch takes up the spare width so that the buttons aren't widened to fill the row.
        // Widgets added after this call would land to the right of the gap.
        layout->addStretch();
        window.show();
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The pill's inside left of its content, and the middle of the border along its top.
    static QColor pillColour(OrvaneActionButton *button)
    {
        // The 6 by 8 patch starts at y = 18, so in a button 44 high it is centred on the middle
        // line, y = 22.
        return shownColour(button, {8, 18, 6, 8});
    }
    static QColor topBorderColour(OrvaneActionButton *button)
    {
        return shownColour(button, {button->width() / 2.0 - 10, 0, 20, 1});
    }

    // How thick the accent border along the top is, in logical pixels: the accent's share of
    // each device pixel down the middle, over the black pill, added up.
    static qreal accentBorderThickness(OrvaneActionButton *button)
    {
        // Rows are read in device pixels, while the result is divided by the ratio again. At a
        // ratio of 2, twelve rows are read, and three fully lit ones give 3 / 2 = 1.5. Red alone
        // serves as the measure: black adds none, so a half-covered pixel has half the accent's
        // red.
        const QImage shown = windowImage(button);
        const QColor accent = OrvaneTheme::dark().actionButton.hoverBorder;
        const qreal ratio = shown.devicePixelRatio();
        const QPoint middle = button->mapTo(button->window(), QPoint(button->width() / 2, 0));
        qreal covered = 0;
        for (int row = 0; row < int(6 * ratio); ++row)
            covered +=
                shown.pixelColor(int(middle.x() * ratio), int(middle.y() * ratio) + row).redF() /
                accent.redF();
        return covered / ratio;
    }

    // Looks the animation up by type among the button's children. It is there for idle buttons
    // too, since a test reads its Stopped state.
    static QVariantAnimation *spin(OrvaneActionButton *button)
    {
        return button->findChild<QVariantAnimation *>();
    }

    // Holds the spin at a fraction of a turn.
    static void holdSpinAt(OrvaneActionButton *button, qreal progress)
    {
        // The animation has to be running, as Qt refuses to pause a stopped one. Without the pause
        // the clock would move it on from the chosen time.
        spin(button)->pause();
        spin(button)->setCurrentTime(int(progress * OrvaneActionButton::spinPeriodMs));
        // Runs the event loop briefly so that the repaint for the new angle happens before pixels
        // are read.
        QTest::qWait(20);
    }

    std::function<void()> counting()
    {
        return [this] { ++presses; };
    }

    QWidget window;
    QHBoxLayout *layout = nullptr;
    int presses = 0;
};

TEST_F(ActionButtonTest, EnabledButtonIsABlackPillWhoseBorderLightsUpUnderThePointer)
{
    auto *button =
        add(new OrvaneActionButton(QStringLiteral("Install"), Glyph::download, counting(), false));
    show();
    // Keyboard focus lights the border as well, so any focus gained when the window opened has to
    // go before the resting colour is read.
    button->clearFocus();

    const OrvaneTheme::ActionButtonColors colours = OrvaneTheme::dark().actionButton;
    EXPECT_EQ(button->height(), 44);
    EXPECT_TRUE(colourNear(pillColour(button), colours.activeFill));
    EXPECT_TRUE(colourNear(topBorderColour(button), colours.restBorder));
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseMove(button, QPoint(20, 20));
    EXPECT_TRUE(colourNear(topBorderColour(button), colours.hoverBorder));
    // 1.5 pixels wide.
    EXPECT_NEAR(accentBorderThickness(button), 1.5, 0.2);

    // This point lies in the window's 24 pixel margin, off the button, so the pointer leaves it.
    QTest::mouseMove(&window, QPoint(590, 110));
    EXPECT_TRUE(colourNear(topBorderColour(button), colours.restBorder));

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 2)); // a transparent corner counts too
    EXPECT_EQ(presses, 1);
}

TEST_F(ActionButtonTest, DisabledButtonIsGreyShowsNoHighlightAndIgnoresClicks)
{
    auto *button =
        add(new OrvaneActionButton(QStringLiteral("Downloading…"), Glyph::downloading, {}, false));
    show();

    const OrvaneTheme::ActionButtonColors colours = OrvaneTheme::dark().actionButton;
    EXPECT_TRUE(colourNear(pillColour(button), colours.inactiveFill));
    QTest::mouseMove(button, QPoint(20, 20));
    EXPECT_TRUE(colourNear(topBorderColour(button), colours.restBorder));
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(spin(button)->state(), QAbstractAnimation::Stopped);
}

TEST_F(ActionButtonTest, DisabledBusyButtonIsBlackAndSpinsButIgnoresClicks)
{
    auto *button =
        add(new OrvaneActionButton(QStringLiteral("Installing…"), Glyph::installDesktop, {}, true));
    show();

    EXPECT_EQ(spin(button)->state(), QAbstractAnimation::Running);
    // The spinning border must fit inside the usual height instead of adding to it.
    EXPECT_EQ(button->height(), 44);
    // The pill is inset by 2 pixels; inside it is black.
    EXPECT_TRUE(colourNear(shownColour(button, {10, 18, 6, 8}),
                           OrvaneTheme::dark().actionButton.activeFill));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
}

TEST_F(ActionButtonTest, HeightIsFortyFourInEveryState)
{
    struct Case
    {
        bool enabled;
        bool busy;
    };
    // The four cases are all combinations of enabled and busy, with an empty callback standing for
    // disabled.
    for (const Case c :
         {Case{true, false}, Case{false, false}, Case{false, true}, Case{true, true}})
        add(new OrvaneActionButton(QStringLiteral("Update"), Glyph::systemUpdate,
                                   c.enabled ? counting() : std::function<void()>(), c.busy));
    show();
    for (auto *button : window.findChildren<OrvaneActionButton *>()) {
        EXPECT_EQ(button->height(), 44);
        // The hint is checked as well because the layout, not the button, could be what sets the
        // actual height.
        EXPECT_EQ(button->sizeHint().height(), 44);
    }
}

TEST_F(ActionButtonTest, LeavingBusyResetsTheSpinSoTheNextPeriodStartsAtZero)
{
    auto *button =
        add(new OrvaneActionButton(QStringLiteral("Installing…"), Glyph::installDesktop, {}, true));
    show();
    holdSpinAt(button, 0.6);
    // The tolerance covers the cut to whole milliseconds in holdSpinAt().
    EXPECT_NEAR(button->spinProgress(), 0.6, 0.01);

    button->rebuild(QStringLiteral("Install"), Glyph::download, counting(), false);
    EXPECT_EQ(spin(button)->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(button->spinProgress(), 0.0);

    button->rebuild(QStringLiteral("Installing…"), Glyph::installDesktop, {}, true);
    EXPECT_EQ(spin(button)->state(), QAbstractAnimation::Running);
    // The old 0.6 would fail here; a little progress since the restart is allowed.
    EXPECT_LT(button->spinProgress(), 0.1);
    // A rebuild while busy keeps the running turn going.
    holdSpinAt(button, 0.3);
    // holdSpinAt() left the animation paused, so it is resumed to let the rebuild meet a running
    // spin. A restart would drop the progress from 0.3 to about 0.
    spin(button)->resume();
    button->rebuild(QStringLiteral("Installing…"), Glyph::installDesktop, {}, true);
    EXPECT_GE(button->spinProgress(), 0.3);
}

// The sweep's colour at a clockwise screen angle, as the spinning border defines it: the
// theme's stops, mixed without premultiplied alpha.
QColor sweepColour(qreal clockwiseTurn, qreal progress)
{
    const QGradientStops stops = OrvaneTheme::dark().actionButton.spin;
    // The gradient is squeezed into the part of the turn after progress. With progress 0.25, a
    // turn of 0.625 gives 0.375 / 0.75 = 0.5, and turns before 0.25 clamp to 0. Progress must stay
    // below 1, or the divisor becomes zero.
    const qreal t = std::clamp((clockwiseTurn - progress) / (1 - progress), 0.0, 1.0);
    for (qsizetype i = 1; i < stops.size(); ++i) {
        // Finds the first stop at or after t; this relies on the stops being sorted by position.
        if (t > stops[i].first)
            continue;
        const auto &[s0, c0] = stops[i - 1];
        const auto &[s1, c1] = stops[i];
        // The share of the way between the two stops: for stops at 0.2 and 0.6, t = 0.3 gives
        // 0.25.
        const qreal f = (t - s0) / (s1 - s0);
        const auto mix = [f](qreal a, qreal b) { return a + (b - a) * f; };
        return QColor::fromRgbF(mix(c0.redF(), c1.redF()), mix(c0.greenF(), c1.greenF()),
                                mix(c0.blueF(), c1.blueF()), mix(c0.alphaF(), c1.alphaF()));
    }
    return stops.back().second;
}

// Blends by the colour's alpha and returns an opaque result: at alpha 0.25, a quarter of the
// colour and three quarters of the background.
QColor over(QColor colour, QColor background)
{
    const qreal a = colour.alphaF();
    return QColor::fromRgbF(colour.redF() * a + background.redF() * (1 - a),
                            colour.greenF() * a + background.greenF() * (1 - a),
                            colour.blueF() * a + background.blueF() * (1 - a));
}

TEST_F(ActionButtonTest, SpinningBorderFollowsTheClockwiseSweepFromTheProgressAngle)
{
    auto *button =
        add(new OrvaneActionButton(QStringLiteral("Installing…"), Glyph::installDesktop, {}, true));
    show();
    // Where the sweep is translucent, the window's background shows through it.
    const QColor ground = OrvaneTheme::dark().screenBackground;
    for (const qreal progress : {0.0, 0.25, 0.7}) {
        holdSpinAt(button, progress);
        const QImage frame = windowImage(button);
        const QPointF centre(button->width() / 2.0, button->height() / 2.0);
        int checked = 0;
        // Pixels on the stroke's middle along the straight top and bottom edges.
        for (int x = 26; x < button->width() - 26; x += 7) {
            for (const int y : {1, button->height() - 2}) {
                // The half pixel aims at the pixel's centre. Since y grows downwards on screen,
                // atan2 runs clockwise here, starting from the right.
                const qreal angle = std::atan2(y + 0.5 - centre.y(), x + 0.5 - centre.x());
                // Maps atan2's range of -0.5 to 0.5 turns onto 0 to 1: straight up is -0.25, which
                // becomes 0.75.
                const qreal turn = std::fmod(angle / (2 * M_PI) + 1.0, 1.0);
                const QColor expected = over(sweepColour(turn, progress), ground);
                EXPECT_TRUE(colourNear(regionColour(frame, button, {qreal(x), qreal(y), 1, 1}),
                                       expected, 14))
                    << progress << " at " << x << "," << y;
                ++checked;
            }
        }
        // Each column gives two checks, so at least six columns are needed; a button too narrow
        // for the loop can't pass unnoticed.
        EXPECT_GT(checked, 10);
    }
}

TEST_F(ActionButtonTest, EachTickRepaintsOnlyTheBorderRing)
{
    auto *button =
        add(new OrvaneActionButton(QStringLiteral("Installing…"), Glyph::installDesktop, {}, true));
    show();
    // Lets the first full paint finish before recording starts, as it would cover the middle too.
    QTest::qWait(50);
    PaintRecorder recorder;
    button->installEventFilter(&recorder);
    QTest::qWait(200);
    button->removeEventFilter(&recorder);

    // At Qt's usual 16 ms tick, 200 ms holds about twelve repaints, so three leaves room for a
    // slow machine.
    ASSERT_GE(recorder.regions.size(), 3) << "the spin should repaint about every frame";
    const QPoint pillMiddle(button->width() / 2, button->height() / 2);
    for (const QRegion &region : recorder.regions) {
        // Outside the middle but across the top edge means the update was limited to the ring.
        EXPECT_FALSE(region.contains(pillMiddle));
        EXPECT_TRUE(region.contains(QPoint(pillMiddle.x(), 0)));
    }
}

TEST_F(ActionButtonTest, KeyboardReachesAndPressesTheButton)
{
    auto *field = new QLineEdit;
    layout->addWidget(field);
    auto *button = add(
        new OrvaneActionButton(QStringLiteral("Update"), Glyph::systemUpdate, counting(), false));
    auto *disabled =
        add(new OrvaneActionButton(QStringLiteral("Downloading…"), Glyph::downloading, {}, false));
    show();
    // hasFocus() is true only in the active window.
    window.activateWindow();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(colourNear(topBorderColour(button), OrvaneTheme::dark().actionButton.hoverBorder));
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(presses, 2);
    // Mirrors Qt's accessibility, which falls back to a button's text when no accessible name is
    // set.
    EXPECT_EQ(button->accessibleName().isEmpty() ? button->text() : button->accessibleName(),
              QStringLiteral("Update"));
    // Passes if the button either refuses focus or is disabled; one of the two keeps Tab from
    // stopping there.
    EXPECT_FALSE(disabled->focusPolicy() != Qt::NoFocus && disabled->isEnabled());
}

TEST_F(ActionButtonTest, OnlyKeyboardFocusLightsTheBorderAndDisablingPassesNoFocusOn)
{
    auto *field = new QLineEdit;
    layout->addWidget(field);
    auto *button =
        add(new OrvaneActionButton(QStringLiteral("Install"), Glyph::download, counting(), false));
    // Qt moves focus to the next widget when the focused one is disabled, so this button is the
    // one that would receive it.
    auto *next = add(
        new OrvaneActionButton(QStringLiteral("Update"), Glyph::systemUpdate, counting(), false));
    show();
    window.activateWindow();
    const OrvaneTheme::ActionButtonColors colours = OrvaneTheme::dark().actionButton;
    QTest::mouseClick(button, Qt::LeftButton);
    // Takes the pointer off the button, so that hovering can't be what lights the border.
    QTest::mouseMove(field);
    ASSERT_TRUE(button->hasFocus());
    ASSERT_FALSE(button->underMouse());
    EXPECT_TRUE(colourNear(topBorderColour(button), colours.restBorder)) << "focused by a click";
    // Focus must leave and come back by Tab, because what counts is how it arrived.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(colourNear(topBorderColour(button), colours.hoverBorder)) << "focused by Tab";

    button->rebuild(QStringLiteral("Downloading…"), Glyph::downloading, {}, false);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_FALSE(next->hasFocus()) << "Space would start the next action";
}

TEST_F(ActionButtonTest, StatesScreenshot)
{
    add(new OrvaneActionButton(QStringLiteral("Install"), Glyph::download, counting(), false));
    auto *hovered = add(
        new OrvaneActionButton(QStringLiteral("Update"), Glyph::systemUpdate, counting(), false));
    add(new OrvaneActionButton(QStringLiteral("Downloading…"), Glyph::downloading, {}, false));
    auto *busy =
        add(new OrvaneActionButton(QStringLiteral("Installing…"), Glyph::installDesktop, {}, true));
    show();
    // Leaves the hovered button as the one lit up in the picture.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    QTest::mouseMove(hovered, QPoint(10, 10));
    holdSpinAt(busy, 0.2);
    EXPECT_FALSE(saveScreenshot(&window, QStringLiteral("action_button_states")).isEmpty());
}

} // namespace
