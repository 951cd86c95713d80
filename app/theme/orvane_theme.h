#pragma once

#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QString>

class QApplication;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// A text style: font (pixel size, weight, letter spacing), colour and line height.
struct OrvaneTextStyle
{
    QFont font;
    // Invalid means "inherit": the widget keeps the colour of its palette.
    QColor color;
    // A multiple of the font size; 0 keeps the font's own line spacing.
    qreal lineHeight = 0;

    // The same style in another colour.
    OrvaneTextStyle withColor(QColor other) const;
};

// A fully rounded button style (the theme's filled and outlined buttons).
struct OrvanePillStyle
{
    QColor fill;               // transparent: no fill
    QColor disabledFill;       // transparent: no fill
    QColor foreground;         // text and icon
    QColor disabledForeground; // text and icon of a disabled button
    QColor border;             // transparent: no border
    int borderWidth = 0;
    int minimumHeight = 44;
    int horizontalPadding = 22;
    OrvaneTextStyle label;

    // The hover, focus and press highlights are the foreground laid over the fill at these
    // opacities.
    static constexpr qreal hoverOpacity = 0.08;
    static constexpr qreal focusOpacity = 0.10;
    static constexpr qreal pressOpacity = 0.10;
    QColor highlighted(qreal opacity) const;
};

// The launcher's one visual theme: near-black with an orange accent.
//
// Use:
//   OrvaneTheme::applyTo(app);                 // once, before the first window is shown
//   const OrvaneTheme &theme = OrvaneTheme::dark();
//   OrvaneTheme::applyTextStyle(label, theme.title);
//   OrvaneTheme::stylePill(button, OrvaneTheme::ButtonKind::filled);
//   QColor accent = theme.colors.primary;
//
// After applyTo, every QPushButton without a kind has the outlined pill look, QLineEdit is the
// themed text field and scroll bars, tool tips and tool buttons follow the theme.
class OrvaneTheme
{
public:
    struct ColorScheme
    {
        QColor primary;
        QColor onPrimary;
        QColor secondary;
        QColor onSecondary;
        QColor error;
        QColor onError;
        QColor surface;
        QColor onSurface;
        QColor outline;
        QColor background;
        QColor onBackground;
    };

    // Which button style a QPushButton takes.
    enum class ButtonKind {
        filled,   // pillFilled: the orange pill for the main action
        outlined, // pillOutlined: the grey-bordered pill (also every plain QPushButton)
        text,     // a borderless button with accent-coloured text
    };

    ColorScheme colors;

    QColor screenBackground;
    QColor topBarBackground;
    QColor topBarForeground;

    QColor cardColor;
    int cardRadius = 0;
    QColor cardBorder;
    int cardBorderWidth = 0;

    QColor textButtonForeground;
    int textButtonWeight = QFont::Normal;
    QColor iconButtonColor;

    QColor progressColor;
    QColor linearTrackColor;

    QColor scrollThumb;
    int scrollThumbRadius = 0;
    int scrollThumbThickness = 0;
    int scrollCrossAxisMargin = 0; // from the edge, across the scroll direction
    int scrollMainAxisMargin = 0;  // from each end, along it

    // A dialog: a panel over the page, which a scrim dims.
    QColor dialogFill;
    QColor dialogBorder;
    int dialogRadius = 0;
    int dialogWidth = 0;
    QColor scrim;

    // The orange band across the top of the home screen, and what lies on it.
    struct HeaderColors
    {
        QColor band;
        QColor foreground;          // the title and the buttons' symbols
        QColor secondaryForeground; // the account email; a disabled button's symbol
        QColor buttonFill;          // the round buttons
        QColor buttonHighlightFill; // under the pointer or the keyboard focus
        QColor buttonDisabledFill;
    };
    HeaderColors header;

    // The amber notice box (the catalog notice and the self-update banner).
    QColor noticeFill;
    QColor noticeBorder;
    int noticeRadius = 0;
    int noticePadding = 0;

    // Texts and symbols that step back: a card's version caption, the error panel's symbol.
    QColor mutedForeground;
    // A failed install on its card, and a failed update of the launcher in its banner.
    QColor installError;
    QColor selfUpdateError;

    // A running download or install: its bar (track, fill) and its label.
    QColor downloadTrack;
    QColor downloadForeground;
    int downloadBarHeight = 0;
    int downloadBarRadius = 0;

    // An application's icon: its ground, and the letter that stands in for a missing picture.
    QColor appIconGround;
    QColor appIconLetter;

    // The disk under the pull-to-refresh ring.
    QColor pullIndicatorFill;
    QColor pullIndicatorBorder;

    QColor snackBarShadow;

    // The status chips: neutral outlines, the green "Up to date" and the violet fill of "Update
    // available".
    struct ChipColors
    {
        QColor neutralBorder;
        QColor neutralText;
        QColor upToDate;
        QColor updateFill;
        QColor updateText;
    };
    ChipColors chips;

    // The action button: its pill while usable or busy (active) and while off, its border at
    // rest and under the pointer, and the colours the busy border sweeps through.
    struct ActionButtonColors
    {
        QColor activeFill;
        QColor inactiveFill;
        QColor activeContent;
        QColor inactiveContent;
        QColor restBorder;
        QColor hoverBorder;
        QGradientStops spin;
    };
    ActionButtonColors actionButton;

    // The sign-in screen's animated backdrop: figures and grid in `wireframe` over `ground`.
    QColor wireframe;
    QColor wireframeGround;

    QColor fieldFill;
    int fieldRadius = 0;
    QColor fieldBorder;
    qreal fieldBorderWidth = 0;
    QColor fieldFocusBorder;
    qreal fieldFocusBorderWidth = 0;

    OrvaneTextStyle headline; // headline (medium)
    OrvaneTextStyle title;    // title (medium)
    OrvaneTextStyle body;     // body (medium)
    OrvaneTextStyle bodySmall;
    OrvaneTextStyle label; // label (large)

    OrvanePillStyle filledButton;
    OrvanePillStyle outlinedButton;

    // The complete dark theme, built once: widgets read it on every paint.
    static const OrvaneTheme &dark();
    // The filled pill: orange fill, white text.
    static OrvanePillStyle pillFilled();
    // The outlined pill: no fill, grey text, a 1-pixel dark border.
    static OrvanePillStyle pillOutlined();

    // Installs the theme on the whole application: style, palette, font and style sheet.
    static void applyTo(QApplication &app);
    // The application style sheet that applyTo installs.
    static QString styleSheet();

    // Gives a label (or any widget) the font and colour of a text style.
    static void applyTextStyle(QWidget *widget, const OrvaneTextStyle &style);
    // Shows plain text in a word-wrapped label with the style's line height.
    static void setParagraph(QLabel *label, const QString &text, const OrvaneTextStyle &style);
    // Gives a push button one of the theme's button looks.
    static void stylePill(QPushButton *button, ButtonKind kind);
    // Gives a frame the theme's card look (fill, 1-pixel border, corners of radius 16).
    static void styleCard(QFrame *frame);

    // The font the theme starts from (the platform's family) at a pixel size and weight.
    static QFont font(int pixelSize, int weight = QFont::Normal);

private:
    static OrvaneTheme _buildDark();
};
