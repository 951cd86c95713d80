/*
 * Lays out one catalog card and refreshes it in place from a row's state. The constructor builds
 * all widgets once; rebuild() then fills in the texts, shows or hides the optional boxes and lets
 * _rebuildProgress() and _rebuildAction() follow the row's phase. Because controls get hidden or
 * disabled while they may hold the keyboard focus, rebuild() passes the focus between the action,
 * the progress bar and the product link in a fixed order around these steps. The install callback
 * goes to the action button, and the product page callback is kept in the card.
 */
#include "screens/home/app_card.h"

#include "screens/home/app_icon.h"
#include "screens/home/download_text.h"
#include "theme/orvane_theme.h"
#include "widgets/accessible_role.h"
#include "widgets/enter_presses_button.h"
#include "widgets/focus_handover.h"
#include "widgets/orvane_action_button.h"
#include "widgets/orvane_progress.h"
#include "widgets/orvane_status_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Glyph = OrvaneIcons::Glyph;

// Distance from the card's outer edge to its contents, border included: a border of 1 would leave
// a layout margin of 19.
constexpr int padding = 20;

// The plain text format makes characters such as < in a name or an error show literally; QLabel
// would otherwise guess whether a text is markup.
QLabel *textLabel(const OrvaneTextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    OrvaneTheme::applyTextStyle(label, style);
    return label;
}

// A box that shows its content below a gap, and takes no room while hidden.
QWidget *gapBox(int gap, QWidget *content, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, gap, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    box->hide();
    return box;
}

// True when there is an installer, a known latest release and a state that leaves something to
// install. An available update without release data therefore offers nothing. The phase plays no
// part, so the button stays in place while its work runs. rebuild() and _rebuildAction() both rely
// on this answer and must agree on it.
bool offersAction(const AppRowState &row)
{
    const InstallState state = row.status.state;
    return row.entry.hasDesktopInstaller() && row.status.latest &&
           (state == InstallState::notInstalled || state == InstallState::updateAvailable ||
            state == InstallState::unknown);
}

// The label of the disabled pill that stands where no action is offered, and what a screen
// reader calls it: every card has one, so the name says whose it is.
std::pair<QString, QString> disabledPillTexts(const AppRowState &row)
{
    const QString &name = row.entry.name;
    if (row.entry.hasDesktopInstaller() && row.status.latest) // up to date: nothing to install
        return {QStringLiteral("Installed"), name + QStringLiteral(" installed")};
    // The order of the tests counts: the coming-soon mark matters only where the installer or the
    // latest release is missing.
    if (row.entry.comingSoon)
        return {QStringLiteral("Coming soon"), name + QStringLiteral(" coming soon")};
    return {QStringLiteral("Not on this platform"), name + QStringLiteral(" not on this platform")};
}

} // namespace

AppCard::AppCard(QWidget *parent)
    : QFrame(parent), _icon(new AppIcon(this)), _name(textLabel(OrvaneTheme::dark().title, this)),
      _tagline(textLabel(OrvaneTheme::dark().body, this)),
      _chip(new OrvaneStatusChip(InstallState::unknown, false, this)),
      _progressBar(new OrvaneLinearProgress(OrvaneTheme::dark().downloadBarHeight, this)),
      _progressLabel(
          textLabel({OrvaneTheme::font(12), OrvaneTheme::dark().downloadForeground}, this)),
      _error(textLabel({OrvaneTheme::font(14), OrvaneTheme::dark().installError}, this)),
      _action(new OrvaneActionButton(QString(), Glyph::download, {}, false, this)),
      _disabledPill(new QPushButton(this)),
      _productPage(new QPushButton(QStringLiteral("Product page"), this)),
      _caption(textLabel({OrvaneTheme::font(12), OrvaneTheme::dark().mutedForeground}, this))
{
    // A group named after its application; its icon only repeats the name.
    AccessibleRole::set(this, QAccessible::Grouping);
    AccessibleRole::setDecorative(_icon);
    OrvaneTheme::styleCard(this);
    _tagline->setWordWrap(true);
    _name->setWordWrap(true);
    _error->setWordWrap(true);
    // Lets the user select and copy the error with the mouse without making it a Tab stop.
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _progressBar->setTrackColor(OrvaneTheme::dark().downloadTrack);
    _progressBar->setCornerRadius(OrvaneTheme::dark().downloadBarRadius);
    OrvaneTheme::stylePill(_disabledPill, OrvaneTheme::ButtonKind::outlined);
    // The pill only states a fact. Being disabled, it takes neither clicks nor the keyboard focus.
    _disabledPill->setEnabled(false);
    OrvaneTheme::stylePill(_productPage, OrvaneTheme::ButtonKind::text);
    // It opens a web page: screen readers present it as a link.
    AccessibleRole::set(_productPage, QAccessible::Link);
    EnterPressesButton::install(_productPage);
    // Connected once: the click looks up the current callback, so rebuild() can replace it without
    // reconnecting. The local copy keeps the function alive if the call leads to a rebuild that
    // overwrites the member, and the test avoids calling an empty std::function, which would
    // throw.
    connect(_productPage, &QPushButton::clicked, this, [this] {
        const auto open = _onOpenProductPage;
        if (open)
            open();
    });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(_name);
    texts->addWidget(_tagline);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(_icon, 0, Qt::AlignTop);
    top->addSpacing(16);
    // The stretch gives the texts all spare width, which keeps the chip at the right edge.
    top->addLayout(texts, 1);
    top->addSpacing(8);
    top->addWidget(_chip, 0, Qt::AlignTop);

    auto *progressContent = new QWidget(this);
    auto *progressLayout = new QVBoxLayout(progressContent);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(8);
    progressLayout->addWidget(_progressBar);
    progressLayout->addWidget(_progressLabel);
    // The bar and its label share one box, so they appear and vanish together with the gap above
    // them.
    _progress = gapBox(16, progressContent, this);
    _errorBox = gapBox(12, _error, this);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    // The action and the disabled pill share this place: _rebuildAction() shows exactly one of
    // them, and the hidden one takes no room.
    bottom->addWidget(_action);
    bottom->addWidget(_disabledPill);
    bottom->addSpacing(12);
    bottom->addWidget(_productPage);
    // Takes up the spare width and so pushes the caption to the right edge.
    bottom->addStretch(1);
    // The caption sits at the bottom of the row, raised by 4 pixels.
    _caption->setContentsMargins(0, 0, 0, 4);
    bottom->addWidget(_caption, 0, Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    // The card's border takes its width from the frame's contents already.
    const int inner = padding - OrvaneTheme::dark().cardBorderWidth;
    layout->setContentsMargins(inner, inner, inner, inner);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(_progress);
    layout->addWidget(_errorBox);
    layout->addSpacing(16);
    layout->addLayout(bottom);
    // The fixed vertical policy keeps the card at the height its contents ask for, so a taller
    // list does not stretch it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Updates the existing widgets instead of making new ones, so the focus can stay on a control
// across rebuilds. The focus steps depend on order: it leaves the action before that is hidden or
// disabled, and leaves the progress bar before that is hidden.
void AppCard::rebuild(const AppRowState &row, std::function<void()> onInstall,
                      std::function<void()> onOpenProductPage)
{
    _onOpenProductPage = std::move(onOpenProductPage);
    const QString &name = row.entry.name;
    _icon->rebuild(row.entry.iconUrl, name);
    _name->setText(name);
    OrvaneTheme::setParagraph(_tagline, row.entry.tagline, OrvaneTheme::dark().body);
    _chip->rebuild(row.status.state, row.entry.comingSoon);
    AccessibleRole::setName(this, name);
    AccessibleRole::setName(_productPage, QStringLiteral("Product page of ") + name);
    AccessibleRole::setName(_progressBar, name + QStringLiteral(" progress"));
    _errorBox->setVisible(row.error.has_value());
    _error->setText(row.error.value_or(QString()));
    // Read with the card's texts when the card is entered, which screen readers do for texts of
    // three words and more.
    AccessibleRole::setName(_error, QStringLiteral("Error: ") + row.error.value_or(QString()));
    const std::optional<QString> caption = versionCaption(row.status, row.entry.comingSoon);
    _caption->setVisible(caption.has_value());
    _caption->setText(caption.value_or(QString()));

    // The action is disabled while its work runs: the progress bar holds the focus meanwhile.
    // Where no action is offered (the row is now up to date), the product link takes it.
    if (!offersAction(row))
        FocusHandover::pass(_action, _productPage);
    const bool working = row.phase != AppActionPhase::idle;
    // Fills in the bar and its label before the box is shown, so it does not appear with the
    // values of an earlier run.
    _rebuildProgress(row);
    if (working) {
        // The box must be visible first, as a hidden bar cannot hold the focus. Both steps precede
        // _rebuildAction(), which takes the action out of use.
        _progress->show();
        FocusHandover::hold(_action, _progressBar);
    }
    _rebuildAction(row, std::move(onInstall));
    if (!working) {
        // Read after _rebuildAction(), so it reflects the new state. isVisibleTo() asks whether
        // the action would show once the card does; isVisible() would be false for a card that is
        // not on screen yet.
        const bool actionUsable = _action->isEnabled() && _action->isVisibleTo(this);
        FocusHandover::release(_progressBar, actionUsable ? static_cast<QWidget *>(_action)
                                                          : static_cast<QWidget *>(_productPage));
        // Hidden only after the focus has been released, since Qt moves the focus of a hidden
        // widget to the next one in the Tab chain.
        _progress->hide();
    }
}

void AppCard::_rebuildProgress(const AppRowState &row)
{
    // Set in every phase, idle included, where the box ends up hidden anyway.
    _progressBar->setValue(DownloadText::barValue(row.phase, row.receivedBytes, row.totalBytes));
    switch (row.phase) {
    case AppActionPhase::idle:
        _progressLabel->clear();
        break;
    case AppActionPhase::downloading:
        _progressLabel->setText(DownloadText::label(QStringLiteral("Downloading… "),
                                                    row.receivedBytes, row.totalBytes));
        break;
    case AppActionPhase::installing:
        _progressLabel->setText(QStringLiteral("Running installer…"));
        break;
    }
}

// Picks the visible control and gives it its label, accessible name, icon and callback.
// `onInstall` is passed on only while the row is idle; in the other cases the button receives an
// empty callback.
void AppCard::_rebuildAction(const AppRowState &row, std::function<void()> onInstall)
{
    const bool action = offersAction(row);
    _action->setVisible(action);
    _disabledPill->setVisible(!action);
    if (!action) {
        const auto [label, accessibleName] = disabledPillTexts(row);
        _disabledPill->setText(label);
        AccessibleRole::setName(_disabledPill, accessibleName);
        // Hands the hidden button an empty callback, so it is not left with the one from an
        // earlier row state.
        _action->rebuild(QString(), Glyph::download, {}, false);
        return;
    }
    // Every card has one: its name says whose it is.
    const QString &name = row.entry.name;
    // The phase is looked at before the install state: a row that is downloading an update reads
    // "Downloading…", not "Update".
    switch (row.phase) {
    case AppActionPhase::downloading:
        AccessibleRole::setName(_action,
                                QStringLiteral("Downloading ") + name + QStringLiteral("…"));
        _action->rebuild(QStringLiteral("Downloading…"), Glyph::downloading, {}, false);
        break;
    case AppActionPhase::installing:
        AccessibleRole::setName(_action,
                                QStringLiteral("Installing ") + name + QStringLiteral("…"));
        _action->rebuild(QStringLiteral("Installing…"), Glyph::installDesktop, {}, true);
        break;
    case AppActionPhase::idle:
        // offersAction() has let through three states; the two besides an available update, not
        // installed and unknown, both read "Install".
        if (row.status.state == InstallState::updateAvailable) {
            AccessibleRole::setName(_action, QStringLiteral("Update ") + name);
            _action->rebuild(QStringLiteral("Update"), Glyph::systemUpdate, std::move(onInstall),
                             false);
        } else {
            AccessibleRole::setName(_action, QStringLiteral("Install ") + name);
            _action->rebuild(QStringLiteral("Install"), Glyph::download, std::move(onInstall),
                             false);
        }
        break;
    }
}

std::optional<QString> AppCard::versionCaption(const AppInstallStatus &status, bool comingSoon)
{
    if (comingSoon)
        return std::nullopt;
    const std::optional<QString> installed = status.installed.version;
    const std::optional<QString> latest =
        status.latest ? std::optional<QString>(status.latest->version) : std::nullopt;
    // Needs both versions: an update whose installed version is unknown goes on to the latest
    // version alone.
    if (status.state == InstallState::updateAvailable && installed && latest)
        return QStringLiteral("Current version: ") + *installed + QStringLiteral(" · Latest: ") +
               *latest;
    // An empty version text counts as unknown, so an installed app that reports "" still gets the
    // latest version as its caption.
    if (installed && !installed->isEmpty())
        return QStringLiteral("Current version: ") + *installed;
    if (latest && !latest->isEmpty())
        return QStringLiteral("Latest version: ") + *latest;
    // With no version to name, rebuild() hides the caption label.
    return std::nullopt;
}
