/*
 * Lays out a fixed symbol and title, a message and a retry button in one centred column. The
 * constructor builds everything once; a rebuild then swaps just the message and the action behind
 * the button.
 */
#include "screens/home/error_state.h"

#include "theme/orvane_icons.h"
#include "theme/orvane_theme.h"
#include "widgets/accessible_role.h"
#include "widgets/enter_presses_button.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ErrorState::ErrorState(QWidget *parent)
    : QWidget(parent), _message(new QLabel(this)),
      _retry(new QPushButton(QStringLiteral("Try again"), this))
{
    const OrvaneTheme &theme = OrvaneTheme::dark();
    // A group named after its title; the symbol is decoration.
    AccessibleRole::set(this, QAccessible::Grouping);
    setAccessibleName(QStringLiteral("Could not load catalog"));
    auto *icon = new QLabel(this);
    AccessibleRole::setDecorative(icon);
    icon->setPixmap(OrvaneIcons::pixmap(OrvaneIcons::Glyph::cloudOff, theme.mutedForeground, 48));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Could not load catalog"), this);
    OrvaneTheme::applyTextStyle(title, theme.title);
    title->setAlignment(Qt::AlignCenter);
    // An error's text may contain angle brackets; a label left to detect the format could take
    // them for markup.
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignCenter);
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OrvaneTheme::stylePill(_retry, OrvaneTheme::ButtonKind::filled);
    EnterPressesButton::install(_retry);
    connect(_retry, &QPushButton::clicked, this, [this] {
        // Runs a copy: the action may call rebuild, which replaces _onRetry while the call is
        // still going on. An empty action makes the click do nothing.
        const auto retry = _onRetry;
        if (retry)
            retry();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(0);
    // This stretch and the one at the end share the spare height equally, which keeps the column
    // in the middle.
    layout->addStretch();
    layout->addWidget(icon);
    layout->addSpacing(16);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(_message);
    layout->addSpacing(16);
    layout->addWidget(_retry, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void ErrorState::rebuild(const QString &message, std::function<void()> onRetry)
{
    _message->setText(message);
    _onRetry = std::move(onRetry);
}
