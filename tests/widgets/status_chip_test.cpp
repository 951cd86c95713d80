/*
 * Checks that a status chip has the right label, size and colours for its install state and
 * coming-soon flag, by reading the pixels of a shown window. A table gives the expected look of
 * each pairing, and one loop compares it with the chip at the same place in the row. A test first
 * adds its chips to the fixture's layout and then calls the fixture's show, because widths and
 * pixels mean something only once the window is laid out and painted.
 */
#include "theme/orvane_theme.h"
#include "widgets/orvane_status_chip.h"

#include "shown_colours.h"
#include "theme_screenshot.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Chips = OrvaneTheme::ChipColors;

// The colours are pointers to members, not values, so the table can be built without a theme. The
// test applies them to its own theme when it compares.
struct ChipCase
{
    InstallState state;
    bool comingSoon;
    const char *label;
    bool filled;
    QColor Chips::*color; // the border of an outlined chip, the fill of a filled one
    QColor Chips::*textColor;
};

// The four states, each with and without the flag. The order matters: the width check takes
// entries 2 and 1, "Update available" and the shorter "Up to date".
const ChipCase chipCases[] = {
    {InstallState::notInstalled, false, "Not installed", false, &Chips::neutralBorder,
     &Chips::neutralText},
    {InstallState::upToDate, false, "Up to date", false, &Chips::upToDate, &Chips::upToDate},
    {InstallState::updateAvailable, false, "Update available", true, &Chips::updateFill,
     &Chips::updateText},
    {InstallState::unknown, false, "Status unknown", false, &Chips::neutralBorder,
     &Chips::neutralText},
    // Coming-soon entries have the state unknown; any other state but up to date still says so.
    {InstallState::unknown, true, "Coming soon", false, &Chips::neutralBorder, &Chips::neutralText},
    {InstallState::notInstalled, true, "Coming soon", false, &Chips::neutralBorder,
     &Chips::neutralText},
    {InstallState::updateAvailable, true, "Coming soon", false, &Chips::neutralBorder,
     &Chips::neutralText},
    {InstallState::upToDate, true, "Up to date", false, &Chips::upToDate, &Chips::upToDate},
};

class StatusChipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OrvaneTheme::applyTo(*qApp);
        // The window owns the layout it is given, so nothing has to delete it.
        layout = new QHBoxLayout(&window);
        layout->setContentsMargins(16, 16, 16, 16);
    }

    void show()
    {
        // The stretch takes the spare width, so the chips are not pulled wider than they ask to
        // be. It also means that chips must be added before this call.
        layout->addStretch();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Whether some pixel along the chip's middle shows the colour: the label's strokes.
    static bool labelShows(const QImage &shown, const OrvaneStatusChip *chip, QColor colour)
    {
        // Skips the 12 pixels of padding at each side and looks at rows 9 to 18 of 28. That keeps
        // out the border, which on the up-to-date chip has the same colour as the text. The
        // tolerance of 24 allows for thin strokes blended with what lies behind them.
        for (int x = 12; x < chip->width() - 12; ++x) {
            for (int y = 9; y < 19; ++y) {
                if (colourNear(regionColour(shown, chip, {qreal(x), qreal(y), 1, 1}), colour, 24))
                    return true;
            }
        }
        return false;
    }

    const OrvaneTheme theme = OrvaneTheme::dark();
    QWidget window;
    QHBoxLayout *layout = nullptr;
};

TEST_F(StatusChipTest, EachStateHasItsChipDrawnInItsColours)
{
    std::vector<OrvaneStatusChip *> chips;
    for (const ChipCase &c : chipCases) {
        chips.push_back(new OrvaneStatusChip(c.state, c.comingSoon));
        layout->addWidget(chips.back());
    }
    show();
    const QImage shown = windowImage(&window);
    for (size_t i = 0; i < chips.size(); ++i) {
        const ChipCase &c = chipCases[i];
        const OrvaneStatusChip *chip = chips[i];
        // Adds the label to any failure below, since the same checks run for each entry.
        SCOPED_TRACE(c.label);
        const QString label = QString::fromUtf8(c.label);
        EXPECT_EQ(OrvaneStatusChip::labelFor(c.state, c.comingSoon), label);
        EXPECT_EQ(chip->accessibleName(), QStringLiteral("Install status: ") + label);
        EXPECT_EQ(chip->height(), 28);
        // The member pointer picks one colour out of theme.chips: for "Update available" this is
        // updateFill.
        const QColor colour = theme.chips.*c.color;
        // A filled chip is its colour inside; an outlined one has it along its top, and the
        // window's background inside.
        const QRectF inside(6, 4, 4, 20);
        const qreal middle = chip->width() / 2.0;
        if (c.filled) {
            EXPECT_TRUE(colourNear(regionColour(shown, chip, inside), colour));
        } else {
            // The eight middle pixels of the top row lie on the straight part of the border, away
            // from the round ends.
            EXPECT_TRUE(colourNear(regionColour(shown, chip, {middle - 4, 0, 8, 1}), colour));
            EXPECT_TRUE(colourNear(regionColour(shown, chip, inside), theme.screenBackground));
        }
        EXPECT_TRUE(labelShows(shown, chip, theme.chips.*c.textColor));
        // Round ends: the background shows in the corners.
        EXPECT_TRUE(colourNear(regionColour(shown, chip, {0, 0, 2, 2}), theme.screenBackground));
    }
    // The width follows the label with 12 pixels on each side.
    EXPECT_GT(chips[2]->width(), chips[1]->width());
}

TEST_F(StatusChipTest, RebuildSwitchesTheChip)
{
    auto *chip = new OrvaneStatusChip(InstallState::updateAvailable, false);
    layout->addWidget(chip);
    show();
    // Columns 6 to 9 and rows 4 to 23, left of the label, which begins 12 pixels in, so the text
    // does not colour the sample.
    const QRectF inside(6, 4, 4, 20);
    EXPECT_TRUE(colourNear(shownColour(chip, inside), theme.chips.updateFill));
    // Goes from a filled chip to an outlined one in place, so the same area has to turn from the
    // fill to the window's background.
    chip->rebuild(InstallState::upToDate, false);
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Install status: Up to date"));
    EXPECT_TRUE(colourNear(shownColour(chip, inside), theme.screenBackground));
}

TEST_F(StatusChipTest, AllChipsScreenshot)
{
    // Leaves out three entries that would repeat a label already shown and keeps five chips, one
    // for each different label.
    for (const ChipCase &c : chipCases)
        if (!c.comingSoon || c.state == InstallState::unknown)
            layout->addWidget(new OrvaneStatusChip(c.state, c.comingSoon));
    show();
    EXPECT_FALSE(saveScreenshot(&window, QStringLiteral("status_chips")).isEmpty());
}

} // namespace
