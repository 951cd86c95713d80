/*
 * Stacks an error text, an action button and a progress panel in a notice box, where the button
 * and the panel take turns. The constructor builds the widgets once and gives them their fixed
 * styling. After that, rebuild() maps a complete State onto them, so the caller passes everything
 * on each call rather than changes. The phase alone decides which of the two shows, and rebuild()
 * shows the incoming widget, hands over the keyboard focus, then hides the outgoing one.
 */
#include "screens/home/self_update_banner.h"

#include "screens/home/download_text.h"
#include "theme/orvane_theme.h"
#include "widgets/focus_handover.h"
#include "widgets/orvane_action_button.h"
#include "widgets/orvane_progress.h"

#include <QLabel>
#include <QVBoxLayout>

SelfUpdateBanner::SelfUpdateBanner(QWidget *parent)
    : NoticeBox(parent), _errorBox(new QWidget(this)), _error(new QLabel(_errorBox)),
      _button(new OrvaneActionButton(QStringLiteral("Update Orvane Core"),
                                     OrvaneIcons::Glyph::systemUpdate, {}, false, this)),
      _progress(new QWidget(this)),
      _bar(new OrvaneLinearProgress(OrvaneTheme::dark().downloadBarHeight, _progress)),
      _progressLabel(new QLabel(_progress))
{
    const OrvaneTheme &theme = OrvaneTheme::dark();
    setAccessibleName(QStringLiteral("Orvane Core update"));
    _bar->setAccessibleName(QStringLiteral("Orvane Core update progress"));
    // A QLabel guesses the format by default; plain text keeps an error that contains angle
    // brackets from being rendered as markup.
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OrvaneTheme::applyTextStyle(_error, theme.bodySmall.withColor(theme.selfUpdateError));
    auto *errorLayout = new QVBoxLayout(_errorBox);
    // The gap above the error belongs to its box, so hiding the box removes the gap too.
    errorLayout->setContentsMargins(0, 8, 0, 0);
    errorLayout->addWidget(_error);

    _bar->setTrackColor(theme.downloadTrack);
    _bar->setCornerRadius(theme.downloadBarRadius);
    OrvaneTheme::applyTextStyle(_progressLabel, {OrvaneTheme::font(12), theme.downloadForeground});
    auto *progressLayout = new QVBoxLayout(_progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(8);
    progressLayout->addWidget(_bar);
    progressLayout->addWidget(_progressLabel);

    content()->addWidget(_errorBox);
    content()->addSpacing(12);
    content()->addWidget(_button, 0, Qt::AlignLeft);
    content()->addWidget(_progress);
}

void SelfUpdateBanner::rebuild(const State &state, std::function<void()> onUpdate)
{
    setMessage(state.notice);
    _errorBox->setVisible(state.error.has_value());
    _error->setText(state.error.value_or(QString()));
    // The button goes while the update runs: the progress bar holds the focus meanwhile.
    const bool running = state.phase != AppActionPhase::idle;
    // The panel is shown first because Qt gives focus only to a visible widget, and the button is
    // hidden after the hand-over because hiding a focused widget makes Qt move the focus
    // elsewhere.
    if (running) {
        _progress->show();
        FocusHandover::hold(_button, _bar);
    }
    _button->setVisible(!running);
    // onUpdate is moved from only when idle; during a run the button receives an empty function,
    // so it is given no second start of the update.
    _button->rebuild(QStringLiteral("Update Orvane Core"), OrvaneIcons::Glyph::systemUpdate,
                     running ? std::function<void()>() : std::move(onUpdate), false);
    if (!running) {
        // The same order in reverse: the button is already visible and rebuilt when it gets the
        // focus back, and the panel goes last.
        FocusHandover::release(_bar, _button);
        _progress->hide();
    }
    _bar->setValue(DownloadText::barValue(state.phase, state.received, state.total));
    switch (state.phase) {
    case AppActionPhase::idle:
        _progressLabel->clear();
        break;
    case AppActionPhase::downloading:
        _progressLabel->setText(DownloadText::label(QStringLiteral("Downloading update… "),
                                                    state.received, state.total));
        break;
    case AppActionPhase::installing:
        _progressLabel->setText(QStringLiteral("Installing update and restarting…"));
        break;
    }
}
