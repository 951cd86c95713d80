/*
 * Builds the home screen's header row: logo, title, email, and round buttons for signing out and
 * refreshing. The sign-out action is fixed at construction, while each rebuild brings the refresh
 * action, the email and whether a refresh is running. That last flag switches one slot between the
 * refresh button and a spinner lying over it. The keyboard focus moves with the switch, so the
 * steps in rebuild depend on their order.
 */
#include "screens/home/home_header.h"

#include "theme/keyboard_focus.h"
#include "theme/orvane_icons.h"
#include "theme/orvane_logo.h"
#include "theme/orvane_theme.h"
#include "widgets/accessible_role.h"
#include "widgets/elided_label.h"
#include "widgets/enter_presses_button.h"
#include "widgets/focus_handover.h"
#include "widgets/orvane_progress.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

using Glyph = OrvaneIcons::Glyph;

constexpr int rowHeight = 48;
constexpr int logoSize = 36;
constexpr int buttonSize = 40;
constexpr int symbolSize = 20;

// A round icon button on the header band, in the theme's header colours.
class CircleIconButton : public QAbstractButton
{
public:
    CircleIconButton(Glyph glyph, const QString &tooltip, QWidget *parent)
        : QAbstractButton(parent), _glyph(glyph)
    {
        // The button shows no text, so the tooltip also serves as its name for screen readers.
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setFixedSize(buttonSize, buttonSize);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        EnterPressesButton::install(this);
    }

    // Hides just the symbol: the circle is still painted and becomes the ground for the spinner.
    void setIconShown(bool shown)
    {
        _iconShown = shown;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneTheme::HeaderColors colours = OrvaneTheme::dark().header;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool enabled = isEnabled();
        // A disabled button shows no highlight, even with the pointer over it.
        const bool highlighted = enabled && (underMouse() || KeyboardFocus::isShown(this));
        painter.setPen(Qt::NoPen);
        painter.setBrush(!enabled      ? colours.buttonDisabledFill
                         : highlighted ? colours.buttonHighlightFill
                                       : colours.buttonFill);
        painter.drawEllipse(rect());
        if (!_iconShown)
            return;
        const QColor symbol = enabled ? colours.foreground : colours.secondaryForeground;
        // (40 - 20) / 2 leaves 10 pixels on each side of the symbol.
        const int offset = (buttonSize - symbolSize) / 2;
        painter.drawPixmap(offset, offset, OrvaneIcons::pixmap(_glyph, symbol, symbolSize));
    }

    void enterEvent(QEnterEvent *event) override
    {
        // The fill depends on whether the pointer is over the button, so entering and leaving both
        // need a repaint.
        update();
        QAbstractButton::enterEvent(event);
    }

    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

    // Refresh is disabled while it runs: rather than hand its focus on to the next control, it
    // leaves it to the spinner or drops it.
    bool focusNextPrevChild(bool next) override
    {
        // When the release returns true, the base class is not asked to move the focus on.
        return KeyboardFocus::releaseIfUnusable(this) || QAbstractButton::focusNextPrevChild(next);
    }

private:
    Glyph _glyph;
    bool _iconShown = true;
};

// The logo cropped to fill, its corners rounded at 7 inside a 1-pixel white frame of radius 8.
QLabel *logo(QWidget *parent)
{
    const qreal ratio = parent->devicePixelRatioF();
    // At a ratio of 2 this holds 72 × 72 pixels, while the painter goes on working in units of 36
    // × 36.
    QPixmap framed(QSize(logoSize, logoSize) * ratio);
    framed.setDevicePixelRatio(ratio);
    framed.fill(Qt::transparent);
    QPainter painter(&framed);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF outer(0, 0, logoSize, logoSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvaneTheme::dark().header.foreground);
    painter.drawRoundedRect(outer, 8, 8);
    // One pixel in on every side gives 34 × 34; the radius shrinks with it from 8 to 7, so the
    // frame stays evenly thick around the corners.
    const QRectF inner = outer.adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(inner, 7, 7);
    painter.setClipPath(clip);
    // The logo is square: scaled to the height it fills the frame.
    painter.drawImage(inner, OrvaneLogo::atHeight(qRound(inner.height() * ratio)));
    // Painting has to end before the label takes the pixmap.
    painter.end();
    auto *label = new QLabel(parent);
    label->setPixmap(framed);
    label->setFixedSize(logoSize, logoSize);
    label->setAccessibleName(QStringLiteral("Orvane Core"));
    return label;
}

} // namespace

// The slot is the parent of the refresh button and the spinner, so its member must be declared
// before theirs: members are initialised in order of declaration, not in the order of this list.
HomeHeader::HomeHeader(std::function<void()> onSignOut, QWidget *parent)
    : QWidget(parent), _logo(logo(this)),
      _title(new ElidedLabel(QStringLiteral("Desktop installer · macOS"), this)),
      _email(new QLabel(this)), _emailGap(new QWidget(this)),
      _signOut(new CircleIconButton(Glyph::logOut, QStringLiteral("Sign out"), this)),
      _refreshSlot(new QWidget(this)),
      _refresh(new CircleIconButton(Glyph::refresh, QStringLiteral("Refresh"), _refreshSlot)),
      _spinner(new OrvaneCircularProgress(20, 2, _refreshSlot))
{
    // A group named after its title: screen readers say it as the focus enters the home screen.
    AccessibleRole::set(this, QAccessible::Grouping);
    AccessibleRole::setName(this, _title->text());
    const OrvaneTheme::HeaderColors colours = OrvaneTheme::dark().header;
    setFixedHeight(rowHeight);
    _title->setAlignment(Qt::AlignCenter);
    OrvaneTheme::applyTextStyle(_title, {OrvaneTheme::font(18), colours.foreground});
    _email->setTextFormat(Qt::PlainText);
    _email->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Also the width to which rebuild shortens the address.
    _email->setMaximumWidth(200);
    OrvaneTheme::applyTextStyle(_email, {OrvaneTheme::font(12), colours.secondaryForeground});
    _emailGap->setFixedWidth(8);
    // The spinner lies over the button rather than in it: it holds the keyboard focus while the
    // disabled button cannot, and screen readers find it as a progress bar of its own.
    _refreshSlot->setFixedSize(buttonSize, buttonSize);
    _spinner->setColor(colours.foreground);
    _spinner->setAccessibleName(QStringLiteral("Refreshing"));
    // Clicks and hovering pass through to what lies beneath the spinner.
    _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    _spinner->move((buttonSize - 20) / 2, (buttonSize - 20) / 2);
    _spinner->hide();
    // Called without a check, unlike the refresh action: an empty std::function would throw here,
    // so the caller must pass a real one.
    connect(_signOut, &QAbstractButton::clicked, this, [onSignOut] { onSignOut(); });
    connect(_refresh, &QAbstractButton::clicked, this, [this] {
        // A copy, because the action may lead to a rebuild that replaces _onRefresh during the
        // call.
        const auto refresh = _onRefresh;
        if (refresh)
            refresh();
    });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_logo);
    // The only stretching item: the title takes whatever width the others leave.
    layout->addWidget(_title, 1);
    layout->addWidget(_email);
    // A widget rather than layout spacing, so that it can be hidden along with an empty email.
    layout->addWidget(_emailGap);
    layout->addWidget(_signOut);
    layout->addSpacing(4);
    layout->addWidget(_refreshSlot);
}

void HomeHeader::rebuild(std::function<void()> onRefresh, bool refreshing, const QString &email)
{
    _onRefresh = std::move(onRefresh);
    // Measured in the label's own font, which the constructor has already set.
    const QString elided =
        _email->fontMetrics().elidedText(email, Qt::ElideRight, _email->maximumWidth());
    _email->setText(elided);
    // The tooltip gives the full address only when the label had to shorten it.
    _email->setToolTip(elided == email ? QString() : email);
    _email->setVisible(!email.isEmpty());
    _emailGap->setVisible(!email.isEmpty());
    if (refreshing) {
        _spinner->show();
        _spinner->raise();
        // Comes after the spinner is shown, as a hidden widget cannot take the focus, and before
        // the button is disabled, as Qt takes the focus away from a disabled widget.
        FocusHandover::hold(_refresh, _spinner);
    }
    _refresh->setEnabled(!refreshing);
    // The cast holds because the constructor makes _refresh a CircleIconButton.
    static_cast<CircleIconButton *>(_refresh)->setIconShown(!refreshing);
    if (!refreshing) {
        // The button is enabled again by now and can take the focus. The spinner is hidden only
        // afterwards, since hiding a focused widget makes Qt move the focus elsewhere.
        FocusHandover::release(_spinner, _refresh);
        _spinner->hide();
    }
}
