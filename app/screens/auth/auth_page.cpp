/*
 * Builds the frame of a page from nested layouts: an optional bar on top, then a centred column,
 * placed directly or inside a scroll area. The constructor leaves the column empty;
 * addIntroduction(), addTitle() and direct use of column() append to it, so the order of calls is
 * the order on screen. The navigation stack is looked up only when Back is clicked, so a page can
 * be built before it is pushed.
 */
#include "screens/auth/auth_page.h"

#include "screens/auth/navigation_stack.h"
#include "theme/orvane_icons.h"
#include "theme/orvane_logo.h"
#include "theme/orvane_theme.h"
#include "widgets/accessible_role.h"
#include "widgets/enter_presses_button.h"
#include "widgets/see_through_scroll_area.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int topBarHeight = 56;
constexpr int contentPadding = 24;

QWidget *topBar(QToolButton *back, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setFixedHeight(topBarHeight);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 0, 8, 0);
    // The layout makes the bar the button's parent; the stretch after it keeps the button at the
    // left.
    layout->addWidget(back);
    layout->addStretch();
    return bar;
}

// The column in the middle of `area`: centred across, at most 420 wide, and centred along.
QWidget *centredColumn(QVBoxLayout *column, QWidget *area)
{
    auto *box = new QWidget(area);
    box->setMaximumWidth(AuthPage::maximumColumnWidth);
    // The box takes ownership of the column, which the constructor creates without a parent.
    box->setLayout(column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *across = new QHBoxLayout;
    across->addStretch();
    // The large factor gives the box all the width up to its maximum, and the side stretches share
    // the rest. In an area 800 wide, the padding leaves 752, the box takes 420 and each side gets
    // 166.
    across->addWidget(box, 1000);
    across->addStretch();
    auto *along = new QVBoxLayout(area);
    along->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    along->addStretch();
    along->addLayout(across);
    along->addStretch();
    return area;
}

} // namespace

AuthPage::AuthPage(bool backAction, bool scrollable, QWidget *parent)
    : QWidget(parent), _column(new QVBoxLayout)
{
    // A group named after the page's title: screen readers say it, with the page's longer
    // texts, as the focus enters the page.
    AccessibleRole::set(this, QAccessible::Grouping);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (backAction) {
        _back = new QToolButton(this);
        _back->setIcon(
            OrvaneIcons::icon(OrvaneIcons::Glyph::back, OrvaneTheme::dark().topBarForeground, 24));
        _back->setIconSize(QSize(24, 24));
        _back->setToolTip(QStringLiteral("Back"));
        _back->setAccessibleName(QStringLiteral("Back"));
        _back->setFocusPolicy(Qt::StrongFocus);
        _back->setCursor(Qt::PointingHandCursor);
        EnterPressesButton::install(_back);
        connect(_back, &QToolButton::clicked, this, [this] {
            // A page outside any stack gets null here and the click does nothing; pop() likewise
            // leaves a stack's last page in place.
            if (NavigationStack *stack = NavigationStack::of(this))
                stack->pop();
        });
        layout->addWidget(topBar(_back, this));
    }

    // Created without a parent; each branch below gives it one.
    QWidget *content = centredColumn(_column, new QWidget);
    if (!scrollable) {
        content->setParent(this);
        layout->addWidget(content, 1);
        return;
    }
    auto *scroll = new SeeThroughScrollArea(this);
    // The content grows with the viewport, which keeps the column centred, but not below its
    // minimum size, where scrolling starts.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves between the controls; the area follows the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Comes before the auto-fill is switched off, because setWidget() switches it on.
    scroll->setWidget(content);
    // It fills itself by default; what lies below the page must show through.
    content->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
}

void AuthPage::addIntroduction(int logoHeight, const QString &title, const QString &line)
{
    auto *logo = new QLabel(this);
    const qreal ratio = qApp->devicePixelRatio();
    // Rendered in device pixels to stay sharp: a height of 40 at ratio 1.5 makes an image 60 high,
    // which the ratio set on it shows as 40 again.
    QPixmap image = QPixmap::fromImage(OrvaneLogo::atHeight(qRound(logoHeight * ratio)));
    image.setDevicePixelRatio(ratio);
    logo->setPixmap(image);
    logo->setFixedHeight(logoHeight);
    logo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    logo->setAccessibleName(QStringLiteral("Orvane Core"));
    _column->addWidget(logo);
    _column->addSpacing(24);
    addTitle(title);
    _column->addSpacing(8);
    auto *paragraph = new QLabel(this);
    OrvaneTheme::setParagraph(paragraph, line, OrvaneTheme::dark().body);
    _column->addWidget(paragraph);
}

void AuthPage::addTitle(const QString &title)
{
    auto *label = new QLabel(title, this);
    OrvaneTheme::applyTextStyle(label, OrvaneTheme::dark().headline);
    // The title also names the page for screen readers, so a second call would rename it.
    AccessibleRole::setName(this, title);
    _column->addWidget(label);
}
