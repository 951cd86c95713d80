#include "theme/orvane_icons.h"
#include "theme/orvane_style.h"
#include "theme/orvane_theme.h"

#include "theme_screenshot.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class ThemeTest : public testing::Test
{
protected:
    void SetUp() override { OrvaneTheme::applyTo(*qApp); }

    // The colour at a point of a widget, as its window shows it.
    static QColor pixel(QWidget *widget, QPoint point)
    {
        QWidget *window = widget->window();
        return window->grab().toImage().pixelColor(widget->mapTo(window, point));
    }

    // Shows a widget alone in a themed window and waits until it is laid out.
    static void show(QWidget *widget)
    {
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    }
};

TEST_F(ThemeTest, DarkSchemeHasTheLaunchersColours)
{
    const OrvaneTheme theme = OrvaneTheme::dark();
    const std::vector<std::pair<QColor, QRgb>> expected = {
        {theme.colors.primary, 0xFFFF6A2B},
        {theme.colors.onPrimary, 0xFF050506},
        {theme.colors.secondary, 0xFF03DAC6},
        {theme.colors.onSecondary, 0xFF000000},
        {theme.colors.error, 0xFFCF6679},
        {theme.colors.onError, 0xFF000000},
        {theme.colors.surface, 0xFF0A0A0A},
        {theme.colors.onSurface, 0xFFF4F4F5},
        {theme.colors.outline, 0xFF2A2A2A},
        {theme.colors.background, 0xFF121212},
        {theme.colors.onBackground, 0xFFFFFFFF},
        {theme.screenBackground, 0xFF050506},
        {theme.topBarBackground, 0xFF050506},
        {theme.topBarForeground, 0xFFF4F4F5},
        {theme.cardColor, 0xFF121214},
        {theme.cardBorder, 0xFF1A1A1A},
        {theme.textButtonForeground, 0xFFFF6A2B},
        {theme.iconButtonColor, 0xFF9CA3AF},
        {theme.progressColor, 0xFFFF6A2B},
        {theme.linearTrackColor, 0xFF1A1A1A},
        {theme.scrollThumb, 0xFF2A2A2A},
        {theme.fieldFill, 0xFF0A0A0A},
        {theme.fieldBorder, 0xFF2A2A2A},
        {theme.fieldFocusBorder, 0xFFFF6A2B},
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i].first.rgba(), expected[i].second) << "colour " << i;
    EXPECT_EQ(theme.cardRadius, 16);
    EXPECT_EQ(theme.fieldRadius, 12);
    EXPECT_DOUBLE_EQ(theme.fieldFocusBorderWidth, 1.5);
}

TEST_F(ThemeTest, TextStylesHaveTheirSizesWeightsAndColours)
{
    const OrvaneTheme theme = OrvaneTheme::dark();
    struct Case
    {
        OrvaneTextStyle style;
        int size;
        QColor color;
    };
    const std::vector<Case> cases = {
        {theme.headline, 22, QColor(0xFFF4F4F5)},
        {theme.title, 16, QColor(0xFFF4F4F5)},
        {theme.body, 14, QColor(0xFF9CA3AF)},
        {theme.label, 13, QColor()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.style.font.pixelSize(), c.size);
        EXPECT_EQ(c.style.font.weight(), QFont::Normal);
        EXPECT_EQ(c.style.color, c.color);
    }
    // The font keeps letter spacing in 64ths of a pixel.
    EXPECT_NEAR(theme.headline.font.letterSpacing(), -0.02, 1.0 / 64);
    EXPECT_DOUBLE_EQ(theme.body.lineHeight, 1.45);
}

TEST_F(ThemeTest, PillStylesMatchTheirTables)
{
    const OrvanePillStyle filled = OrvaneTheme::pillFilled();
    const OrvanePillStyle outlined = OrvaneTheme::pillOutlined();
    EXPECT_EQ(filled.fill.rgba(), 0xFFFF6A2Bu);
    EXPECT_EQ(filled.disabledFill.rgba(), 0xFF2A2A2Au);
    EXPECT_EQ(filled.foreground.rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(filled.disabledForeground.rgba(), 0xFF6B7280u);
    EXPECT_EQ(filled.borderWidth, 0);
    EXPECT_EQ(outlined.fill.alpha(), 0);
    EXPECT_EQ(outlined.foreground.rgba(), 0xFF9CA3AFu);
    EXPECT_EQ(outlined.disabledForeground.rgba(), 0xFF6B7280u);
    EXPECT_EQ(outlined.border.rgba(), 0xFF2A2A2Au);
    EXPECT_EQ(outlined.borderWidth, 1);
    EXPECT_EQ(outlined.label.font.pixelSize(), 14);
    EXPECT_EQ(outlined.label.font.weight(), QFont::Normal);
    for (const OrvanePillStyle &pill : {filled, outlined}) {
        EXPECT_EQ(pill.minimumHeight, 44);
        EXPECT_EQ(pill.horizontalPadding, 22);
    }
    // The hover highlight is the text colour laid over the fill.
    EXPECT_EQ(filled.highlighted(0.08).rgba(), 0xFFFF763Cu);
    EXPECT_EQ(outlined.highlighted(0.08),
              QColor::fromRgbF(0x9C / 255.0, 0xA3 / 255.0, 0xAF / 255.0, 0.08));
}

TEST_F(ThemeTest, FilledAndOutlinedButtonsArePillsOfTheirColours)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *filled = new QPushButton(QStringLiteral("Sign in"));
    auto *disabled = new QPushButton(QStringLiteral("Sign in"));
    auto *outlined = new QPushButton(QStringLiteral("Create account"));
    OrvaneTheme::stylePill(filled, OrvaneTheme::ButtonKind::filled);
    OrvaneTheme::stylePill(disabled, OrvaneTheme::ButtonKind::filled);
    disabled->setEnabled(false);
    layout->addWidget(filled);
    layout->addWidget(disabled);
    layout->addWidget(outlined);
    show(&window);
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();

    for (QPushButton *button : {filled, disabled, outlined})
        EXPECT_EQ(button->height(), 44);
    const QPoint nearLeftEdge(12, 22);
    EXPECT_EQ(pixel(filled, nearLeftEdge).rgb(), QColor(0xFFFF6A2B).rgb());
    EXPECT_EQ(pixel(disabled, nearLeftEdge).rgb(), QColor(0xFF2A2A2A).rgb());
    // The corners are cut round: the window's background shows there.
    EXPECT_EQ(pixel(filled, QPoint(1, 1)).rgb(), QColor(0xFF050506).rgb());
    // The outlined pill is not filled and has a 1-pixel border along its top.
    EXPECT_EQ(pixel(outlined, QPoint(outlined->width() / 2, 0)).rgb(), QColor(0xFF2A2A2A).rgb());
    EXPECT_EQ(pixel(outlined, QPoint(outlined->width() / 2, 3)).rgb(), QColor(0xFF050506).rgb());
    EXPECT_EQ(filled->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ThemeTest, TextButtonsUseTheLabelStyleAndShowOnlyKeyboardFocus)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    auto *text = new QPushButton(QStringLiteral("Product page"));
    OrvaneTheme::stylePill(text, OrvaneTheme::ButtonKind::text);
    layout->addWidget(field);
    layout->addWidget(text);
    show(&window);
    window.activateWindow();
    EXPECT_EQ(text->font().pixelSize(), OrvaneTheme::dark().label.font.pixelSize());
    EXPECT_EQ(text->font().pixelSize(), 13);

    const QPoint nearLeftEdge(4, text->height() / 2);
    QTest::mouseClick(text, Qt::LeftButton);
    QTest::mouseMove(field);
    ASSERT_TRUE(text->hasFocus());
    EXPECT_EQ(pixel(text, nearLeftEdge).rgb(), QColor(0xFF050506).rgb()) << "focused by a click";
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(text->hasFocus());
    EXPECT_NE(pixel(text, nearLeftEdge).rgb(), QColor(0xFF050506).rgb()) << "focused by Tab";
}

TEST_F(ThemeTest, TextFieldBorderTurnsAccentWhenFocused)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *email = new QLineEdit;
    auto *other = new QLineEdit;
    layout->addWidget(email);
    layout->addWidget(other);
    show(&window);
    window.activateWindow();
    other->setFocus();
    const QPoint top(email->width() / 2, 0);
    EXPECT_EQ(pixel(email, top).rgb(), QColor(0xFF2A2A2A).rgb());
    EXPECT_EQ(pixel(email, QPoint(email->width() / 2, email->height() / 2)).rgb(),
              QColor(0xFF0A0A0A).rgb());
    email->setFocus();
    ASSERT_TRUE(email->hasFocus());
    const QColor focused = pixel(email, top);
    EXPECT_EQ(focused.rgb(), QColor(0xFFFF6A2B).rgb());
}

TEST_F(ThemeTest, EveryIconHasItsGlyphInTheBundledFont)
{
    using Glyph = OrvaneIcons::Glyph;
    for (Glyph glyph : {Glyph::logOut, Glyph::refresh, Glyph::cloudOff, Glyph::systemUpdate,
                        Glyph::download, Glyph::downloading, Glyph::installDesktop, Glyph::atSign,
                        Glyph::lock, Glyph::eye, Glyph::eyeOff, Glyph::back}) {
        EXPECT_TRUE(OrvaneIcons::hasGlyph(glyph)) << int(glyph);
        const QImage image = OrvaneIcons::pixmap(glyph, Qt::white, 24).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixelColor(x, y).alpha() > 128;
        EXPECT_GT(inked, 20) << "glyph " << int(glyph) << " draws nothing";
    }
}

TEST_F(ThemeTest, IconTakesItsColour)
{
    const QImage image =
        OrvaneIcons::pixmap(OrvaneIcons::Glyph::lock, QColor(0xFF9CA3AF), 48).toImage();
    const QColor centre = image.pixelColor(24, 36);
    ASSERT_GT(centre.alpha(), 200);
    EXPECT_EQ(centre.rgb(), QColor(0xFF9CA3AF).rgb());
}

TEST_F(ThemeTest, LabelsShowTheirNewTextFontAndWidthAfterAPaint)
{
    const QString line = QStringLiteral("Use the same account as our other desktop apps.");
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *plain = new QLabel(QStringLiteral("Email"));
    auto *paragraph = new QLabel;
    OrvaneTheme::setParagraph(paragraph, line, OrvaneTheme::dark().body);
    layout->addWidget(plain);
    layout->addWidget(paragraph);
    window.resize(400, 400);
    show(&window);
    plain->grab();
    paragraph->grab();

    plain->setText(QStringLiteral("Password"));
    plain->setFont(OrvaneTheme::font(18));
    OrvaneTheme::setParagraph(paragraph, line + line, OrvaneTheme::dark().body);
    paragraph->grab();
    auto *freshPlain = new QLabel(QStringLiteral("Password"));
    freshPlain->setFont(OrvaneTheme::font(18));
    auto *freshParagraph = new QLabel;
    OrvaneTheme::setParagraph(freshParagraph, line + line, OrvaneTheme::dark().body);
    layout->addWidget(freshPlain);
    layout->addWidget(freshParagraph);
    window.resize(250, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return freshParagraph->width() < 250; }));

    ASSERT_EQ(plain->size(), freshPlain->size());
    EXPECT_TRUE(plain->grab().toImage() == freshPlain->grab().toImage());
    ASSERT_EQ(paragraph->size(), freshParagraph->size());
    EXPECT_TRUE(paragraph->grab().toImage() == freshParagraph->grab().toImage());
}

// A sheet of the kit's pieces, for a person to look at.
TEST_F(ThemeTest, KitSheetScreenshot)
{
    const OrvaneTheme theme = OrvaneTheme::dark();
    QWidget window;
    window.resize(520, 640);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto *headline = new QLabel(QStringLiteral("Welcome back"));
    OrvaneTheme::applyTextStyle(headline, theme.headline);
    auto *title = new QLabel(QStringLiteral("Title text"));
    OrvaneTheme::applyTextStyle(title, theme.title);
    auto *body = new QLabel;
    OrvaneTheme::setParagraph(body,
                              QStringLiteral("Body text over two lines, to show the line height of "
                                             "the body style when a sentence wraps."),
                              theme.body);
    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Email"));
    field->addAction(OrvaneIcons::icon(OrvaneIcons::Glyph::atSign, theme.iconButtonColor, 20),
                     QLineEdit::LeadingPosition);
    auto *filled = new QPushButton(QStringLiteral("Sign in"));
    OrvaneTheme::stylePill(filled, OrvaneTheme::ButtonKind::filled);
    auto *outlined = new QPushButton(QStringLiteral("Create account"));
    OrvaneTheme::stylePill(outlined, OrvaneTheme::ButtonKind::outlined);
    auto *text = new QPushButton(QStringLiteral("Forgot password"));
    OrvaneTheme::stylePill(text, OrvaneTheme::ButtonKind::text);
    auto *card = new QFrame;
    card->setMinimumHeight(80);
    OrvaneTheme::styleCard(card);
    auto *icons = new QLabel;
    QPixmap strip(11 * 28, 24);
    strip.fill(Qt::transparent);
    {
        QPainter painter(&strip);
        int x = 0;
        for (auto glyph : {0xe9ba, 0xe5d5, 0xe2c1, 0xe62a, 0xf090, 0xf001, 0xeb71, 0xe0e6, 0xe897,
                           0xe8f4, 0xe8f5}) {
            painter.drawPixmap(x, 0, OrvaneIcons::pixmap(OrvaneIcons::Glyph(glyph), Qt::white, 24));
            x += 28;
        }
    }
    icons->setPixmap(strip);
    for (QWidget *widget : std::initializer_list<QWidget *>{headline, title, body, field, filled,
                                                            outlined, text, card, icons})
        layout->addWidget(widget);
    layout->addStretch();
    show(&window);
    field->setFocus();
    EXPECT_FALSE(saveScreenshot(&window, QStringLiteral("theme_kit")).isEmpty());
}

} // namespace
