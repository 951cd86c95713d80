#include "theme/orvane_theme.h"
#include "widgets/orvane_status_chip.h"

#include "theme_screenshot.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct ChipCase
{
    InstallState state;
    bool comingSoon;
    const char *label;
    bool filled;
    QRgb color;
    QRgb textColor;
};

const ChipCase chipCases[] = {
    {InstallState::notInstalled, false, "Not installed", false, 0xFF2A2A2A, 0xFF9CA3AF},
    {InstallState::upToDate, false, "Up to date", false, 0xFF34D399, 0xFF34D399},
    {InstallState::updateAvailable, false, "Update available", true, 0xFF7C6CFF, 0xFFFFFFFF},
    {InstallState::unknown, false, "Status unknown", false, 0xFF2A2A2A, 0xFF9CA3AF},
    // Coming-soon entries have the state unknown; any other state but up to date still says so.
    {InstallState::unknown, true, "Coming soon", false, 0xFF2A2A2A, 0xFF9CA3AF},
    {InstallState::notInstalled, true, "Coming soon", false, 0xFF2A2A2A, 0xFF9CA3AF},
    {InstallState::updateAvailable, true, "Coming soon", false, 0xFF2A2A2A, 0xFF9CA3AF},
    {InstallState::upToDate, true, "Up to date", false, 0xFF34D399, 0xFF34D399},
};

class StatusChipTest : public testing::Test
{
protected:
    void SetUp() override { OrvaneTheme::applyTo(*qApp); }
};

TEST_F(StatusChipTest, EachStateHasItsChip)
{
    for (const ChipCase &c : chipCases) {
        OrvaneStatusChip chip(c.state, c.comingSoon);
        EXPECT_EQ(chip.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(OrvaneStatusChip::labelFor(c.state, c.comingSoon), chip.label());
        EXPECT_EQ(chip.accessibleName(), QStringLiteral("Install status: ") + chip.label());
        EXPECT_EQ(chip.isFilled(), c.filled) << c.label;
        EXPECT_EQ(chip.color().rgba(), c.color) << c.label;
        EXPECT_EQ(chip.textColor().rgba(), c.textColor) << c.label;
        EXPECT_EQ(chip.sizeHint().height(), 28);
    }
}

TEST_F(StatusChipTest, ChipsArePillsThatShowTheirLook)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *outlined = new OrvaneStatusChip(InstallState::upToDate, false);
    auto *filled = new OrvaneStatusChip(InstallState::updateAvailable, false);
    layout->addWidget(outlined);
    layout->addWidget(filled);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    const auto at = [&](QWidget *chip, QPoint point) {
        return image.pixelColor(chip->mapTo(&window, point)).rgb();
    };
    const QColor background(0xFF050506);
    // Outlined: a green line along the top, the window's background inside and in the corners.
    EXPECT_EQ(at(outlined, QPoint(outlined->width() / 2, 0)), QColor(0xFF34D399).rgb());
    EXPECT_EQ(at(outlined, QPoint(4, 14)), background.rgb());
    EXPECT_EQ(at(outlined, QPoint(0, 0)), background.rgb());
    // Filled: violet inside, round corners.
    EXPECT_EQ(at(filled, QPoint(6, 14)), QColor(0xFF7C6CFF).rgb());
    EXPECT_EQ(at(filled, QPoint(0, 0)), background.rgb());
    // The width follows the label with 12 pixels on each side.
    EXPECT_GT(filled->width(), outlined->width());
    EXPECT_EQ(filled->height(), 28);
}

TEST_F(StatusChipTest, RebuildSwitchesTheChip)
{
    OrvaneStatusChip chip(InstallState::updateAvailable, false);
    EXPECT_TRUE(chip.isFilled());
    chip.rebuild(InstallState::upToDate, false);
    EXPECT_FALSE(chip.isFilled());
    EXPECT_EQ(chip.label(), QStringLiteral("Up to date"));
}

TEST_F(StatusChipTest, AllChipsScreenshot)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(16, 16, 16, 16);
    for (const ChipCase &c : chipCases)
        if (!c.comingSoon || c.state == InstallState::unknown)
            layout->addWidget(new OrvaneStatusChip(c.state, c.comingSoon));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(saveScreenshot(&window, QStringLiteral("status_chips")).isEmpty());
}

} // namespace
