/*
 * Builds the dark theme once and puts it on the application and its widgets. _buildDark() fills in
 * the values, dark() keeps them, and the helpers above turn them into a palette and a style sheet,
 * which applyTo() installs with the style, the focus filter and the font. Buttons and cards choose
 * their look by dynamic properties: stylePill() and styleCard() set one, the sheet's selectors
 * match it, and repolish() makes the change show.
 */
#include "theme/orvane_theme.h"

#include "theme/keyboard_focus.h"
#include "theme/orvane_style.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

namespace {

// Written as alpha, red, green, blue. QColor(QRgb) ignores the alpha byte and gives an opaque
// colour, so translucent ones are made with withAlpha() or QColor::fromRgba().
constexpr QRgb accent = 0xFFFF6A2B;
constexpr QRgb nearBlack = 0xFF050506;
constexpr QRgb surface = 0xFF0A0A0A;
constexpr QRgb outline = 0xFF2A2A2A;
constexpr QRgb textPrimary = 0xFFF4F4F5;
constexpr QRgb textSecondary = 0xFF9CA3AF;
constexpr QRgb textDisabled = 0xFF6B7280;
constexpr QRgb quietBorder = 0xFF1A1A1A;
constexpr QRgb amber = 0xFFFBBF24;

// A colour at an opacity.
QColor withAlpha(QRgb rgb, qreal alpha)
{
    QColor colour(rgb);
    colour.setAlphaF(float(alpha));
    return colour;
}

// The dynamic property that selects a button look in the style sheet.
constexpr const char *buttonKindProperty = "orvaneButton";
constexpr const char *cardProperty = "orvaneCard";

// The line height is a multiple of the pixel size. The default of 0 makes setParagraph() keep the
// font's own spacing.
OrvaneTextStyle textStyle(int pixelSize, QColor color, qreal lineHeight = 0)
{
    return {OrvaneTheme::font(pixelSize), color, lineHeight};
}

// A colour as the style sheet writes it, alpha included.
QString css(QColor color)
{
    // Qt puts alpha first, so the accent colour becomes #ffff6a2b. Qt style sheets read this
    // order; CSS on the web expects alpha last.
    return color.name(QColor::HexArgb);
}

// Lays one colour over another. A fully transparent base has no colour to mix with and would keep
// its zero alpha, hiding the highlight, so the overlay itself is returned at the given opacity.
// Otherwise the channels are mixed and the base's alpha stays: from 100 towards 200 at 0.1 gives
// 110.
QColor overlaid(QColor base, QColor overlay, qreal opacity)
{
    if (base.alpha() == 0) {
        overlay.setAlphaF(opacity);
        return overlay;
    }
    const auto mix = [&](int from, int to) { return qRound(from + (to - from) * opacity); };
    return QColor(mix(base.red(), overlay.red()), mix(base.green(), overlay.green()),
                  mix(base.blue(), overlay.blue()), base.alpha());
}

// Writes size and weight but no family, which stays that of the widget's font. The style's colour
// is not used either; callers write their own.
QString fontCss(const OrvaneTextStyle &style)
{
    return QStringLiteral("font-size: %1px; font-weight: %2;")
        .arg(style.font.pixelSize())
        .arg(style.font.weight());
}

// Selects a widget whose focus came from the keyboard; a click's focus shows no look.
QString keyboardFocus()
{
    // A bool property holding true is compared as the text "true". An unset or false one does not
    // match.
    return QStringLiteral("[%1=\"true\"]").arg(QLatin1String(KeyboardFocus::property));
}

// One push button look: normal, hovered, focused, pressed and disabled.
QString pillCss(const QString &selector, const OrvanePillStyle &pill)
{
    // The sheet's min-height and max-height measure the content without the border. For a pill 40
    // high with a border of 1 the content is 38, the two borders bring it back to 40, and the
    // radius of 20 makes round ends. The padding is reduced by the border too, so the label sits
    // equally far in with or without one.
    const int radius = pill.minimumHeight / 2;
    const int contentHeight = pill.minimumHeight - 2 * pill.borderWidth;
    const QString border =
        pill.borderWidth > 0
            ? QStringLiteral("%1px solid %2").arg(pill.borderWidth).arg(css(pill.border))
            : QStringLiteral("none");
    // The first arg() fills %1 to %4 in one go; the calls after it fill the lowest number left, %5
    // to %8. The order of the calls therefore has to follow the numbers.
    QString sheet =
        QStringLiteral(
            "%1 { background-color: %2; color: %3; border: %4; border-radius: %5px;"
            " min-height: %6px; max-height: %6px; padding: 0px %7px; min-width: 0px; %8 }\n")
            .arg(selector, css(pill.fill), css(pill.foreground), border)
            .arg(radius)
            .arg(contentHeight)
            .arg(pill.horizontalPadding - pill.borderWidth)
            .arg(fontCss(pill.label));
    sheet += QStringLiteral("%1:hover { background-color: %2; }\n")
                 .arg(selector, css(pill.highlighted(OrvanePillStyle::hoverOpacity)));
    sheet +=
        QStringLiteral("%1%2:focus { background-color: %3; }\n")
            .arg(selector, keyboardFocus(), css(pill.highlighted(OrvanePillStyle::focusOpacity)));
    // Has to follow the hover rule. A button being clicked is hovered as well, both selectors are
    // equally specific, and the later one wins.
    sheet += QStringLiteral("%1:pressed { background-color: %2; }\n")
                 .arg(selector, css(pill.highlighted(OrvanePillStyle::pressOpacity)));
    sheet += QStringLiteral("%1:disabled { background-color: %2; color: %3; }\n")
                 .arg(selector, css(pill.disabledFill), css(pill.disabledForeground));
    return sheet;
}

QString textButtonCss(const OrvaneTheme &theme)
{
    const QString selector =
        QStringLiteral("QPushButton[%1=\"text\"]").arg(QLatin1String(buttonKindProperty));
    // The label's colour at the hover opacity, the same result overlaid() gives for a transparent
    // fill. The button has no fill of its own, so this tint is the whole highlight.
    QColor hover = theme.textButtonForeground;
    hover.setAlphaF(OrvanePillStyle::hoverOpacity);
    QColor pressed = theme.textButtonForeground;
    pressed.setAlphaF(OrvanePillStyle::pressOpacity);
    QColor disabled = theme.colors.onSurface;
    disabled.setAlphaF(0.38);
    // Hover and keyboard focus share one rule and one colour here. The fixed height of 40 and
    // radius of 20 give round ends, as pillCss() works out for the other kinds.
    return QStringLiteral(
               "%1 { background-color: transparent; color: %2; border: none; border-radius: 20px;"
               " min-height: 40px; max-height: 40px; padding: 0px 12px; font-size: %3px;"
               " font-weight: %4; }\n"
               "%1:hover, %1%5:focus { background-color: %6; }\n"
               "%1:pressed { background-color: %7; }\n"
               "%1:disabled { color: %8; }\n")
        .arg(selector, css(theme.textButtonForeground))
        .arg(theme.label.font.pixelSize())
        .arg(theme.textButtonWeight)
        .arg(keyboardFocus(), css(hover), css(pressed), css(disabled));
}

QString scrollBarCss(const OrvaneTheme &theme)
{
    // A thumb rounder than half its thickness is a full round end: the radius is capped there.
    const int radius = qMin(theme.scrollThumbRadius, theme.scrollThumbThickness / 2);
    // The bar includes the gap beside the thumb. With a thickness of 8 and a cross margin of 6 it
    // is 14 broad, and the handle's own margin of 6 leaves 8 for the thumb; a radius of 8 is
    // capped at 4. The two margins must stay equal, or the thumb changes thickness.
    const int breadth = theme.scrollThumbThickness + theme.scrollCrossAxisMargin;
    return QStringLiteral("QScrollBar:vertical { background: transparent; border: none; width: "
                          "%1px; margin: %2px 0px %2px 0px; }\n"
                          "QScrollBar:horizontal { background: transparent; border: none; height: "
                          "%1px; margin: 0px %2px 0px %2px; }\n"
                          "QScrollBar::handle:vertical { background: %3; border-radius: %4px; "
                          "min-height: 32px; margin: 0px %5px 0px 0px; }\n"
                          "QScrollBar::handle:horizontal { background: %3; border-radius: %4px; "
                          "min-width: 32px; margin: 0px 0px %5px 0px; }\n"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; "
                          "border: none; background: none; }\n"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
        .arg(breadth)
        .arg(theme.scrollMainAxisMargin)
        .arg(css(theme.scrollThumb))
        .arg(radius)
        .arg(theme.scrollCrossAxisMargin);
}

QString componentCss(const OrvaneTheme &theme)
{
    QColor iconHover = theme.iconButtonColor;
    iconHover.setAlphaF(OrvanePillStyle::hoverOpacity);
    // Placeholders are filled by number, not by place: %11 stands near the start but gets its
    // value from the last arg(). Qt reads two digits, so it is not taken for %1 followed by a 1.
    // The tooltip swaps the surface colours, dark text on a light ground.
    return QStringLiteral("QToolButton { background: transparent; color: %1; border: none; "
                          "border-radius: 20px; padding: 8px; }\n"
                          "QToolButton:hover, QToolButton%11:focus { background: %2; }\n"
                          "QToolTip { color: %3; background-color: %4; border: 1px solid %5; "
                          "padding: 4px 8px; font-size: 12px; }\n"
                          "QFrame[%6=\"true\"] { background-color: %7; border: %8px solid %9; "
                          "border-radius: %10px; }\n")
        .arg(css(theme.iconButtonColor), css(iconHover), css(theme.colors.surface),
             css(theme.colors.onSurface), css(theme.colors.onSurface), QLatin1String(cardProperty),
             css(theme.cardColor))
        .arg(theme.cardBorderWidth)
        .arg(css(theme.cardBorder))
        .arg(theme.cardRadius)
        .arg(keyboardFocus());
}

QPalette palette(const OrvaneTheme &theme)
{
    // Setting a role without naming a group sets it for active, inactive and disabled widgets
    // alike.
    QPalette result;
    result.setColor(QPalette::Window, theme.screenBackground);
    result.setColor(QPalette::WindowText, theme.colors.onSurface);
    result.setColor(QPalette::Base, theme.colors.surface);
    result.setColor(QPalette::AlternateBase, theme.colors.background);
    result.setColor(QPalette::Text, theme.colors.onSurface);
    result.setColor(QPalette::Button, theme.colors.surface);
    result.setColor(QPalette::ButtonText, theme.colors.onSurface);
    result.setColor(QPalette::BrightText, theme.colors.onBackground);
    result.setColor(QPalette::Highlight, theme.colors.primary);
    result.setColor(QPalette::HighlightedText, theme.colors.onPrimary);
    result.setColor(QPalette::Link, theme.colors.primary);
    result.setColor(QPalette::LinkVisited, theme.colors.primary);
    result.setColor(QPalette::ToolTipBase, theme.colors.onSurface);
    result.setColor(QPalette::ToolTipText, theme.colors.surface);
    result.setColor(QPalette::PlaceholderText, QColor(textDisabled));
    result.setColor(QPalette::Light, theme.colors.outline);
    result.setColor(QPalette::Midlight, theme.colors.outline);
    result.setColor(QPalette::Mid, theme.cardBorder);
    result.setColor(QPalette::Dark, theme.colors.background);
    result.setColor(QPalette::Shadow, Qt::black);
    // Has to come after the general colours, which would otherwise overwrite the disabled group
    // again.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        result.setColor(QPalette::Disabled, role, QColor(textDisabled));
    return result;
}

// Needed after changing a property that a selector tests, because Qt does not match the rules anew
// by itself when a dynamic property changes.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

// Works on a copy, so a style taken from the shared theme stays as it was.
OrvaneTextStyle OrvaneTextStyle::withColor(QColor other) const
{
    OrvaneTextStyle copy = *this;
    copy.color = other;
    return copy;
}

// For the filled pill this mixes some of the label's white into the accent. The outlined pill has
// a transparent fill, so it gets its label colour at that opacity.
QColor OrvanePillStyle::highlighted(qreal opacity) const
{
    return overlaid(fill, foreground, opacity);
}

QFont OrvaneTheme::font(int pixelSize, int weight)
{
    // Starts from the application's font, so the family is the one in force at the call. The theme
    // keeps the fonts made when dark() first ran; a different family has to be set before that.
    // Letter spacing is put back to 0, so an inherited spacing does not carry over.
    QFont result = QGuiApplication::font();
    result.setPixelSize(pixelSize);
    result.setWeight(QFont::Weight(weight));
    result.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return result;
}

OrvanePillStyle OrvaneTheme::pillFilled()
{
    OrvanePillStyle pill;
    pill.fill = QColor(accent);
    pill.disabledFill = QColor(outline);
    pill.foreground = QColor(0xFFFFFFFF);
    pill.disabledForeground = QColor(textDisabled);
    pill.border = Qt::transparent;
    // A width of 0 makes pillCss() write no border, so the transparent border colour does not
    // reach the sheet.
    pill.borderWidth = 0;
    // The filled pill's label is a touch heavier than the outlined one's, for the main action.
    pill.label = {font(14, QFont::Medium), QColor(), 1.0};
    return pill;
}

OrvanePillStyle OrvaneTheme::pillOutlined()
{
    OrvanePillStyle pill;
    // Being fully transparent, this lets whatever lies behind the button show through, and sends
    // highlighted() down the branch of overlaid() that tints instead of mixing.
    pill.fill = Qt::transparent;
    pill.disabledFill = Qt::transparent;
    pill.foreground = QColor(textSecondary);
    pill.disabledForeground = QColor(textDisabled);
    pill.border = QColor(outline);
    pill.borderWidth = 1;
    pill.label = {font(14, QFont::Normal), QColor(), 1.0};
    return pill;
}

const OrvaneTheme &OrvaneTheme::dark()
{
    // Built on the first call, safely even if threads race for it. Later calls return the same
    // object, so changes to the application's font afterwards do not reach it.
    static const OrvaneTheme theme = _buildDark();
    return theme;
}

OrvaneTheme OrvaneTheme::_buildDark()
{
    OrvaneTheme theme;
    // Designated initialisers must keep the order in which the members are declared, or the code
    // does not compile. This holds for the other groups below as well.
    theme.colors = {
        .primary = QColor(accent),
        .onPrimary = QColor(nearBlack),
        .secondary = QColor(0xFF03DAC6),
        .onSecondary = QColor(0xFF000000),
        .error = QColor(0xFFCF6679),
        .onError = QColor(0xFF000000),
        .surface = QColor(surface),
        .onSurface = QColor(textPrimary),
        .outline = QColor(outline),
        .background = QColor(0xFF121212),
        .onBackground = QColor(0xFFFFFFFF),
    };
    theme.screenBackground = QColor(nearBlack);
    theme.topBarBackground = QColor(nearBlack);
    theme.topBarForeground = QColor(textPrimary);

    theme.cardColor = QColor(0xFF121214);
    theme.cardRadius = 16;
    theme.cardBorder = QColor(quietBorder);
    theme.cardBorderWidth = 1;

    theme.textButtonForeground = QColor(accent);
    theme.textButtonWeight = QFont::Normal;
    theme.iconButtonColor = QColor(textSecondary);

    theme.progressColor = QColor(accent);
    theme.linearTrackColor = QColor(quietBorder);

    theme.scrollThumb = QColor(outline);
    // Larger than half the thickness, so scrollBarCss() caps it at 4 and the thumb gets round
    // ends.
    theme.scrollThumbRadius = 8;
    theme.scrollThumbThickness = 8;
    theme.scrollCrossAxisMargin = 6;
    theme.scrollMainAxisMargin = 8;

    // The buttons are black laid over the band and take on its tint: 0.35 at rest, denser at 0.45
    // when highlighted, thinner at 0.20 when disabled. A new band colour needs no new button
    // colours.
    theme.header = {
        .band = QColor(accent),
        .foreground = QColor(0xFFFFFFFF),
        .secondaryForeground = withAlpha(0xFFFFFFFF, 0.85),
        .buttonFill = withAlpha(0xFF000000, 0.35),
        .buttonHighlightFill = withAlpha(0xFF000000, 0.45),
        .buttonDisabledFill = withAlpha(0xFF000000, 0.20),
    };

    // Fill and border are one amber at two strengths, so the ground behind the notice shows
    // through both.
    theme.noticeFill = withAlpha(amber, 0.12);
    theme.noticeBorder = withAlpha(amber, 0.35);
    theme.noticeRadius = 12;
    theme.noticePadding = 12;

    theme.mutedForeground = QColor(textSecondary);
    theme.installError = QColor(0xFFFF5252);
    theme.selfUpdateError = QColor(0xFFEF4444);

    theme.downloadTrack = QColor(outline);
    theme.downloadForeground = QColor(accent);
    theme.downloadBarHeight = 6;
    theme.downloadBarRadius = 4;

    theme.appIconGround = QColor(surface);
    theme.appIconLetter = QColor(accent);

    theme.pullIndicatorFill = QColor(0xFF1A1A1C);
    theme.pullIndicatorBorder = QColor(outline);

    // The fourth value is alpha out of 255, so 160 is about 63 %.
    theme.snackBarShadow = QColor(0, 0, 0, 160);

    theme.chips = {
        .neutralBorder = QColor(outline),
        .neutralText = QColor(textSecondary),
        .upToDate = QColor(0xFF34D399),
        .updateFill = QColor(0xFF7C6CFF),
        .updateText = QColor(0xFFFFFFFF),
    };

    // The spin stops run from 0 to 1: accent up to 0.12, faded out by 0.35, clear until 0.65, back
    // by 0.88. The first and last colours are equal, so a gradient that goes round closes without
    // a seam. QColor::fromRgba() matters here: the clear stops have alpha 0, which QColor(QRgb)
    // would turn opaque.
    theme.actionButton = {
        .activeFill = QColor(0xFF000000),
        .inactiveFill = QColor(outline),
        .activeContent = QColor(0xFFFFFFFF),
        .inactiveContent = QColor(textDisabled),
        .restBorder = QColor(quietBorder),
        .hoverBorder = QColor(accent),
        .spin = {{0.0, QColor::fromRgba(accent)},
                 {0.12, QColor::fromRgba(accent)},
                 {0.35, QColor::fromRgba(0x001A1A1A)},
                 {0.65, QColor::fromRgba(0x001A1A1A)},
                 {0.88, QColor::fromRgba(0xFFFF7D45)},
                 {1.0, QColor::fromRgba(accent)}},
    };

    theme.wireframe = QColor(accent);
    theme.wireframeGround = QColor(nearBlack);

    theme.dialogFill = QColor(0xFF141416);
    theme.dialogBorder = QColor(outline);
    theme.dialogRadius = 28;
    theme.dialogWidth = 420;
    theme.scrim = QColor(0, 0, 0, 138); // black at 54 %

    theme.fieldFill = QColor(surface);
    theme.fieldRadius = 12;
    theme.fieldBorder = QColor(outline);
    theme.fieldBorderWidth = 1;
    theme.fieldFocusBorder = QColor(accent);
    // drawFieldPanel() moves the border in by half its width, so on focus the outer edge stays put
    // and the border grows half a pixel inwards.
    theme.fieldFocusBorderWidth = 1.5;

    theme.headline = textStyle(22, QColor(textPrimary));
    // Set after textStyle(), whose font has its letter spacing put back to 0.
    theme.headline.font.setLetterSpacing(QFont::AbsoluteSpacing, -0.02);
    theme.title = textStyle(16, QColor(textPrimary));
    theme.body = textStyle(14, QColor(textSecondary), 1.45);
    // An invalid colour means none of its own: applyTextStyle() then leaves the widget's palette
    // alone.
    theme.bodySmall = textStyle(12, QColor());
    theme.label = textStyle(13, QColor());

    theme.filledButton = pillFilled();
    theme.outlinedButton = pillOutlined();
    return theme;
}

QString OrvaneTheme::styleSheet()
{
    const OrvaneTheme theme = dark();
    const QString kind = QLatin1String(buttonKindProperty);
    // The plain QPushButton rules reach push buttons of every kind, so one with no kind, or with
    // "outlined", gets the outlined look. The filled and text rules must come after them:
    // QPushButton:hover is as specific as QPushButton[...], and the later rule wins, so in the
    // other order a hovered button would take outlined colours.
    return pillCss(QStringLiteral("QPushButton"), theme.outlinedButton) +
           pillCss(QStringLiteral("QPushButton[%1=\"filled\"]").arg(kind), theme.filledButton) +
           textButtonCss(theme) + scrollBarCss(theme) + componentCss(theme);
}

void OrvaneTheme::applyTo(QApplication &app)
{
    // Fusion draws from the palette on every platform, so the look is the same everywhere.
    app.setStyle(new OrvaneStyle);
    KeyboardFocus::install(app);
    // By this point at the latest the theme is built, before setFont() below. Both start from the
    // same application font, so the theme's fonts and the default one share a family.
    const OrvaneTheme theme = dark();
    app.setPalette(palette(theme));
    app.setFont(font(14));
    app.setStyleSheet(styleSheet());
}

void OrvaneTheme::applyTextStyle(QWidget *widget, const OrvaneTextStyle &style)
{
    widget->setFont(style.font);
    // Works on a copy of the widget's palette, so roles other than the two text ones keep their
    // colours. Labels draw with WindowText and input fields with Text, so both are set.
    if (style.color.isValid()) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, style.color);
        palette.setColor(QPalette::Text, style.color);
        widget->setPalette(palette);
    }
}

void OrvaneTheme::setParagraph(QLabel *label, const QString &text, const OrvaneTextStyle &style)
{
    applyTextStyle(label, style);
    label->setWordWrap(true);
    if (style.lineHeight <= 0) {
        // Set explicitly, since a label left to detect the format could take a text with tags for
        // markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return;
    }
    // Rich text is the label's only way to set the spacing between lines.
    const int lineHeight = qRound(style.font.pixelSize() * style.lineHeight);
    // A size of 14 at 1.45 is 20.3, rounded to 20 pixels.
    label->setTextFormat(Qt::RichText);
    // Escaping makes characters such as < and & appear as typed. The text is filled in last, so a
    // "%1" inside it is not taken for a placeholder.
    label->setText(QStringLiteral("<div style=\"line-height: %1px;\">%2</div>")
                       .arg(lineHeight)
                       .arg(text.toHtmlEscaped()));
    // The label's own text is markup now, so assistive tools are given the plain wording.
    label->setAccessibleName(text);
}

void OrvaneTheme::stylePill(QPushButton *button, ButtonKind kind)
{
    // Indexed by the value of the kind, so the names must keep the enumerators' order, and a new
    // kind needs a name here or the index runs past the end. "outlined" has no rule of its own in
    // the sheet and falls back to the plain button's.
    static const char *const names[] = {"filled", "outlined", "text"};
    button->setProperty(buttonKindProperty, QLatin1String(names[int(kind)]));
    // The sheet fixes the height, so a layout is told not to stretch the button vertically. The
    // horizontal policy is kept as the caller set it.
    button->setSizePolicy(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // A disabled widget shows its parent's pointer, so the hand appears only while clickable.
    button->setCursor(Qt::PointingHandCursor);
    repolish(button);
}

void OrvaneTheme::styleCard(QFrame *frame)
{
    // Stored as a bool, which the sheet's selector in componentCss() matches as "true".
    frame->setProperty(cardProperty, true);
    // Lets the style sheet paint the background even for a subclass that does not draw it itself.
    frame->setAttribute(Qt::WA_StyledBackground);
    repolish(frame);
}
