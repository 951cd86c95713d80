/*
 * Checks the dark theme in two ways: by its values, such as contrast, sizes and shared colours,
 * and by the pixels of widgets drawn with it. The set-up applies the theme to the whole
 * application, and the tests compare against a separate copy of the same theme. A drawing test
 * builds a window, waits until it is on screen and then samples small areas chosen to miss labels
 * and rounded corners. Focus and the mouse are moved on purpose before a sample where a highlight
 * would change it. The last test just saves a picture of the pieces together.
 */
#include "theme/orvane_icons.h"
#include "theme/orvane_style.h"
#include "theme/orvane_theme.h"

#include "shown_colours.h"
#include "theme_screenshot.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The relative luminance of a colour, and the contrast of two: what the web's accessibility
// guidelines measure readability by (4.5 : 1 for body text).
qreal luminance(QColor colour)
{
    // Turns a stored channel value back into an amount of light: a straight line for very dark
    // values and a power curve above them. A channel of 0.5 comes out as about 0.21, not 0.5.
    const auto linear = [](qreal c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part, so a
    // translucent colour is measured as if it were opaque.
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

qreal contrast(QColor a, QColor b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    // The lighter colour goes on top whichever argument it is, so the result is at least 1. The
    // 0.05 keeps black from dividing by zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ThemeTest : public testing::Test
{
protected:
    void SetUp() override { OrvaneTheme::applyTo(*qApp); }

    // Shows a widget alone in a themed window and waits until it is laid out.
    static void show(QWidget *widget)
    {
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    }

    const OrvaneTheme theme = OrvaneTheme::dark();
};

TEST_F(ThemeTest, OneAccentAndOneGroundServeEveryScreen)
{
    const QColor accent = theme.colors.primary;
    // These are separate fields that could drift apart, so each is held against the primary
    // colour. The spin colours are checked at the first and last entry, and a failure prints the
    // colour that differs.
    for (const QColor &use :
         {theme.textButtonForeground, theme.progressColor, theme.fieldFocusBorder,
          theme.filledButton.fill, theme.header.band, theme.downloadForeground,
          theme.actionButton.hoverBorder, theme.appIconLetter, theme.wireframe,
          theme.actionButton.spin.constFirst().second, theme.actionButton.spin.constLast().second})
        EXPECT_EQ(use, accent) << use.name().toStdString();
    for (const QColor &ground : {theme.topBarBackground, theme.wireframeGround})
        EXPECT_EQ(ground, theme.screenBackground) << ground.name().toStdString();
    // The accent stands out of the near-black ground.
    EXPECT_GT(contrast(accent, theme.screenBackground), 6);
    // So dark a ground adds little to the 0.05 in the contrast formula. On pure black, a ratio
    // above 6 asks for an accent with a luminance above 6 × 0.05 - 0.05 = 0.25.
    EXPECT_LT(luminance(theme.screenBackground), 0.01);
}

TEST_F(ThemeTest, TextIsReadableWhereItIsShown)
{
    // Pairs a text colour with the surface it lies on, since the same colour may be readable on
    // the screen's background and too weak on a card. The name tells which pair failed.
    struct Case
    {
        const char *what;
        QColor text;
        QColor ground;
    };
    const std::vector<Case> cases = {
        {"headline", theme.headline.color, theme.screenBackground},
        {"title on a card", theme.title.color, theme.cardColor},
        {"body on a card", theme.body.color, theme.cardColor},
        {"caption on a card", theme.mutedForeground, theme.cardColor},
        {"install error", theme.installError, theme.cardColor},
        {"update error", theme.selfUpdateError, theme.screenBackground},
        {"download label", theme.downloadForeground, theme.cardColor},
        {"neutral chip", theme.chips.neutralText, theme.cardColor},
        {"up-to-date chip", theme.chips.upToDate, theme.cardColor},
        {"action button", theme.actionButton.activeContent, theme.actionButton.activeFill},
        {"outlined pill", theme.outlinedButton.foreground, theme.screenBackground},
        {"text field", theme.colors.onSurface, theme.fieldFill},
        {"dialog text", theme.body.color, theme.dialogFill},
    };
    for (const Case &c : cases)
        EXPECT_GE(contrast(c.text, c.ground), 4.5) << c.what;
}

TEST_F(ThemeTest, TextStylesHaveTheirSizesWeightsAndColours)
{
    // A case without a colour holds a default QColor, which is invalid: the label style is
    // expected to bring none of its own.
    struct Case
    {
        OrvaneTextStyle style;
        int size;
        QColor color;
    };
    const std::vector<Case> cases = {
        {theme.headline, 22, theme.colors.onSurface},
        {theme.title, 16, theme.colors.onSurface},
        {theme.body, 14, theme.mutedForeground},
        {theme.label, 13, QColor()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.style.font.pixelSize(), c.size);
        // The four styles share the normal weight, so size and colour are what set them apart.
        EXPECT_EQ(c.style.font.weight(), QFont::Normal);
        EXPECT_EQ(c.style.color, c.color);
    }
    // The font keeps letter spacing in 64ths of a pixel.
    EXPECT_NEAR(theme.headline.font.letterSpacing(), -0.02, 1.0 / 64);
    EXPECT_DOUBLE_EQ(theme.body.lineHeight, 1.45);
}

TEST_F(ThemeTest, PillStylesShareTheirShapeAndDimWhenDisabled)
{
    const OrvanePillStyle filled = OrvaneTheme::pillFilled();
    const OrvanePillStyle outlined = OrvaneTheme::pillOutlined();
    EXPECT_EQ(filled.fill, theme.colors.primary);
    EXPECT_EQ(filled.disabledFill, theme.colors.outline);
    EXPECT_EQ(filled.borderWidth, 0);
    // A fill with no opacity makes this pill take the other path in highlighted, checked at the
    // end of this test.
    EXPECT_EQ(outlined.fill.alpha(), 0);
    EXPECT_EQ(outlined.border, theme.colors.outline);
    EXPECT_EQ(outlined.borderWidth, 1);
    EXPECT_EQ(outlined.foreground, theme.mutedForeground);
    EXPECT_EQ(outlined.label.font.pixelSize(), 14);
    EXPECT_EQ(outlined.label.font.weight(), QFont::Normal);
    for (const OrvanePillStyle &pill : {filled, outlined}) {
        EXPECT_EQ(pill.minimumHeight, 44);
        EXPECT_EQ(pill.horizontalPadding, 22);
        EXPECT_EQ(pill.disabledForeground, filled.disabledForeground);
        // On a dark theme, dimmed means darker, so the disabled text must have less luminance than
        // the enabled text.
        EXPECT_LT(luminance(pill.disabledForeground), luminance(pill.foreground));
    }
    // The hover highlight is the text colour laid over the fill: a little of it on an opaque
    // fill, the text colour itself, faint, where there is no fill.
    const QColor hover = filled.highlighted(0.08);
    EXPECT_EQ(hover.alpha(), 255);
    // Each channel is 92 parts fill and 8 parts text: a fill of 0.5 under a text of 1.0 gives 0.46
    // + 0.08 = 0.54. The tolerance leaves room for rounding to 8-bit colour, where one step is
    // about 0.004.
    EXPECT_NEAR(hover.redF(), filled.fill.redF() * 0.92 + filled.foreground.redF() * 0.08, 0.01);
    EXPECT_NEAR(hover.greenF(), filled.fill.greenF() * 0.92 + filled.foreground.greenF() * 0.08,
                0.01);
    // With nothing to mix into, the expected highlight is the text colour itself at 8 percent
    // opacity.
    QColor faint = outlined.foreground;
    faint.setAlphaF(0.08);
    EXPECT_EQ(outlined.highlighted(0.08), faint);
}

TEST_F(ThemeTest, FilledAndOutlinedButtonsArePillsOfTheirColours)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *filled = new QPushButton(QStringLiteral("Sign in"));
    auto *disabled = new QPushButton(QStringLiteral("Sign in"));
    auto *outlined = new QPushButton(QStringLiteral("Create account"));
    // Two of the three buttons are styled by hand. The third gets no call at all, so it also
    // proves that the applied theme draws an ordinary push button as an outlined pill.
    OrvaneTheme::stylePill(filled, OrvaneTheme::ButtonKind::filled);
    OrvaneTheme::stylePill(disabled, OrvaneTheme::ButtonKind::filled);
    disabled->setEnabled(false);
    layout->addWidget(filled);
    layout->addWidget(disabled);
    layout->addWidget(outlined);
    show(&window);
    // A button may take the focus when the window appears, and a focus highlight would tint the
    // samples below.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();

    for (QPushButton *button : {filled, disabled, outlined})
        EXPECT_EQ(button->height(), 44);
    const QImage shown = windowImage(&window);
    // Close to the left end but clear of the label, which is padded by 22 pixels. With ends
    // rounded at half the height of 44, the pill at x = 8 reaches about 17 pixels above and below
    // its middle, so rows 16 to 27 lie well inside it.
    const QRectF nearLeftEdge(8, 16, 8, 12);
    EXPECT_TRUE(colourNear(regionColour(shown, filled, nearLeftEdge), theme.filledButton.fill));
    EXPECT_TRUE(
        colourNear(regionColour(shown, disabled, nearLeftEdge), theme.filledButton.disabledFill));
    // The corners are cut round: the window's background shows there.
    EXPECT_TRUE(colourNear(regionColour(shown, filled, {0, 0, 3, 3}), theme.screenBackground));
    // The outlined pill is not filled and has a 1-pixel border along its top.
    const qreal middle = outlined->width() / 2.0;
    EXPECT_TRUE(colourNear(regionColour(shown, outlined, {middle - 10, 0, 20, 1}),
                           theme.outlinedButton.border));
    // Rows 2 to 7 are under the 1-pixel border and above the label, so they show whether the pill
    // has a fill.
    EXPECT_TRUE(
        colourNear(regionColour(shown, outlined, {middle - 10, 2, 20, 6}), theme.screenBackground));
    EXPECT_EQ(filled->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ThemeTest, TextButtonsUseTheLabelStyleAndShowOnlyKeyboardFocus)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Gives the focus somewhere else to be, so that Tab can bring it to the button from there.
    auto *field = new QLineEdit;
    auto *text = new QPushButton(QStringLiteral("Product page"));
    OrvaneTheme::stylePill(text, OrvaneTheme::ButtonKind::text);
    layout->addWidget(field);
    layout->addWidget(text);
    show(&window);
    window.activateWindow();
    EXPECT_EQ(text->font().pixelSize(), theme.label.font.pixelSize());
    EXPECT_EQ(text->font().pixelSize(), 13);

    // Left of the label, inside the highlight's rounded box.
    const QRectF nearLeftEdge(4, text->height() / 2.0 - 4, 4, 8);
    // The click gives the button the focus, and the mouse then moves away so that a hover
    // highlight is not taken for a focus one.
    QTest::mouseClick(text, Qt::LeftButton);
    QTest::mouseMove(field);
    ASSERT_TRUE(text->hasFocus());
    EXPECT_TRUE(colourNear(shownColour(text, nearLeftEdge), theme.screenBackground))
        << "focused by a click";
    // The focus goes back to the field and returns with Tab. The button is focused as before, but
    // now by the keyboard, and that difference alone has to bring up the highlight.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(text->hasFocus());
    // The highlight is faint, so the tolerance drops to 2; a wider one could take it for the plain
    // background.
    EXPECT_FALSE(colourNear(shownColour(text, nearLeftEdge), theme.screenBackground, 2))
        << "focused by Tab";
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
    // The first field might get the focus when the window opens. Moving it to the other one makes
    // sure that the email field starts without it.
    other->setFocus();
    // Twenty pixels in the middle of the top row, on the border and away from the corners. Taken
    // after the window is shown, when the width is final.
    const QRectF top(email->width() / 2.0 - 10, 0, 20, 1);
    EXPECT_TRUE(colourNear(shownColour(email, top), theme.fieldBorder));
    // The field is empty and not focused, so neither text nor a cursor disturbs the colour at its
    // centre.
    EXPECT_TRUE(colourNear(
        shownColour(email, {email->width() / 2.0 - 10, email->height() / 2.0 - 2, 20, 4}),
        theme.fieldFill));
    email->setFocus();
    ASSERT_TRUE(email->hasFocus());
    EXPECT_TRUE(colourNear(shownColour(email, top), theme.fieldFocusBorder));
}

TEST_F(ThemeTest, EveryIconHasItsGlyphInTheBundledFont)
{
    using Glyph = OrvaneIcons::Glyph;
    // A raw font stands for one font without fallbacks, so a glyph missing there is reported and
    // not borrowed from another font.
    const QRawFont iconFont = QRawFont::fromFont(OrvaneIcons::font(24));
    // The list is written by hand: a glyph added to the icons is covered once it is added here
    // too.
    for (Glyph glyph : {Glyph::logOut, Glyph::refresh, Glyph::cloudOff, Glyph::systemUpdate,
                        Glyph::download, Glyph::downloading, Glyph::installDesktop, Glyph::atSign,
                        Glyph::lock, Glyph::eye, Glyph::eyeOff, Glyph::back}) {
        EXPECT_TRUE(iconFont.supportsCharacter(QChar(char16_t(glyph)))) << int(glyph);
        const QImage image = OrvaneIcons::pixmap(glyph, theme.colors.onSurface, 24).toImage();
        int inked = 0;
        // Counts the pixels that are more than half opaque, so faint edges do not pass for a drawn
        // icon. At one device pixel per unit, more than 20 of the 576 must be inked.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixelColor(x, y).alpha() > 128;
        EXPECT_GT(inked, 20) << "glyph " << int(glyph) << " draws nothing";
    }
}

TEST_F(ThemeTest, IconTakesItsColour)
{
    const QImage image =
        OrvaneIcons::pixmap(OrvaneIcons::Glyph::lock, theme.iconButtonColor, 48).toImage();
    // The lock's body, in the middle of its lower half.
    const qreal ratio = image.devicePixelRatio();
    // The image is measured in device pixels, so the point (24, 36) is scaled first: at a ratio of
    // 2 the pixel read is (48, 72).
    const QColor centre = image.pixelColor(int(24 * ratio), int(36 * ratio));
    // The colour of a nearly transparent pixel says little, so the test stops here unless the
    // point lies on the icon.
    ASSERT_GT(centre.alpha(), 200);
    EXPECT_TRUE(colourNear(centre, theme.iconButtonColor));
}

// Labels that were painted and then changed have to match labels built with the final text and
// font from the start. Anything kept from the first paint, such as an old text layout or width,
// would show up as a difference.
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
    // Paints both labels once with their first contents, so that there is something old to hold on
    // to.
    plain->grab();
    paragraph->grab();

    plain->setText(QStringLiteral("Password"));
    plain->setFont(OrvaneTheme::font(18));
    OrvaneTheme::setParagraph(paragraph, line + line, OrvaneTheme::dark().body);
    // Painted again at the old window width, so that the narrower width set below has to replace
    // this layout too.
    paragraph->grab();
    auto *freshPlain = new QLabel(QStringLiteral("Password"));
    freshPlain->setFont(OrvaneTheme::font(18));
    auto *freshParagraph = new QLabel;
    OrvaneTheme::setParagraph(freshParagraph, line + line, OrvaneTheme::dark().body);
    layout->addWidget(freshPlain);
    layout->addWidget(freshParagraph);
    window.resize(250, 400);
    // The new layout arrives through the event loop. The window's margins make the paragraph
    // narrower than 250 once the resize has reached it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return freshParagraph->width() < 250; }));

    // Sizes come first, because images of different sizes can never be equal and a size in the
    // failure message says more than a failed image comparison.
    ASSERT_EQ(plain->size(), freshPlain->size());
    EXPECT_TRUE(plain->grab().toImage() == freshPlain->grab().toImage());
    ASSERT_EQ(paragraph->size(), freshParagraph->size());
    EXPECT_TRUE(paragraph->grab().toImage() == freshParagraph->grab().toImage());
}

// A sheet of the kit's pieces, for a person to look at.
TEST_F(ThemeTest, KitSheetScreenshot)
{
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
    // The sentence is long enough to wrap in this window, which is what makes the line height
    // visible.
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
    // Room for 11 icons, each 24 pixels wide with a gap of 4, which makes 308. The last one starts
    // at 280, so one more icon in the list below needs a wider strip.
    QPixmap strip(11 * 28, 24);
    // A new pixmap starts with undefined contents, so it is cleared before the icons are drawn
    // with gaps between them.
    strip.fill(Qt::transparent);
    {
        // The inner block ends the painter before the strip is handed to the label, since a pixmap
        // should not be passed on while it is being painted.
        QPainter painter(&strip);
        int x = 0;
        for (auto glyph : {0xe9ba, 0xe5d5, 0xe2c1, 0xe62a, 0xf090, 0xf001, 0xeb71, 0xe0e6, 0xe897,
                           0xe8f4, 0xe8f5}) {
            painter.drawPixmap(
                x, 0, OrvaneIcons::pixmap(OrvaneIcons::Glyph(glyph), theme.colors.onSurface, 24));
            x += 28;
        }
    }
    icons->setPixmap(strip);
    // The list names its type because the pointers are of different classes, and the compiler
    // could not settle on QWidget by itself.
    for (QWidget *widget : std::initializer_list<QWidget *>{headline, title, body, field, filled,
                                                            outlined, text, card, icons})
        layout->addWidget(widget);
    layout->addStretch();
    show(&window);
    // Focused last, so that the picture shows the field with its accent border.
    field->setFocus();
    EXPECT_FALSE(saveScreenshot(&window, QStringLiteral("theme_kit")).isEmpty());
}

} // namespace
