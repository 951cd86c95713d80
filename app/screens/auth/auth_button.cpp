/*
 * Overlays a push button with a spinner and swaps label and spinner as work starts and ends.
 */
#include "screens/auth/auth_button.h"

#include "theme/keyboard_focus.h"
#include "widgets/enter_presses_button.h"
#include "widgets/focus_handover.h"
#include "widgets/orvane_progress.h"

namespace {

constexpr int spinnerSize = 22;
constexpr qreal spinnerStroke = 2;

} // namespace

AuthButton::AuthButton(const QString &label, OrvaneTheme::ButtonKind kind, QWidget *parent)
    : QPushButton(label, parent), _label(label),
      _spinner(new OrvaneCircularProgress(spinnerSize, spinnerStroke, this))
{
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    OrvaneTheme::stylePill(this, kind);
    _spinner->setValue(std::nullopt);
    _spinner->setAccessibleName(label);
    _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    _spinner->hide();
    EnterPressesButton::install(this);
}

void AuthButton::setBusy(bool busy)
{
    // Must precede setEnabled(false): Qt moves the focus on as soon as a focused widget is
    // disabled.
    if (busy && _busyFocus)
        FocusHandover::pass(this, _busyFocus);
    setEnabled(!busy);
    // The label returns from _label, so a text set from outside is lost here.
    setText(busy ? QString() : _label);
    _spinner->setVisible(busy);
}

void AuthButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // A 200 by 44 button puts the spinner at (89, 11).
    _spinner->move((width() - spinnerSize) / 2, (height() - spinnerSize) / 2);
}

bool AuthButton::focusNextPrevChild(bool next)
{
    // Qt also calls this when it disables the focused button; returning true stops its search for
    // another control.
    return KeyboardFocus::releaseIfUnusable(this) || QPushButton::focusNextPrevChild(next);
}
