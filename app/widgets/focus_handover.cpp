/*
 * Moves the focus only when the giving widget has it, and carries over whether the keyboard
 * brought it there. hold() keeps that fact in a property on the indicator, where release() reads
 * it back.
 */
#include "widgets/focus_handover.h"

#include "theme/keyboard_focus.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char *fromKeyboardProperty = "orvaneFocusFromKeyboard";

Qt::FocusReason reason(bool fromKeyboard)
{
    // The keyboard focus look shows after Tab only.
    return fromKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason;
}

} // namespace

void FocusHandover::pass(QWidget *from, QWidget *to)
{
    if (from && from->hasFocus())
        to->setFocus(reasonAfter(from));
}

Qt::FocusReason FocusHandover::reasonAfter(const QWidget *from)
{
    return reason(KeyboardFocus::isShown(from));
}

void FocusHandover::hold(QWidget *control, QWidget *indicator)
{
    if (!control->hasFocus())
        return;
    // Read before setFocus() below takes the focus away from the control.
    indicator->setProperty(fromKeyboardProperty, KeyboardFocus::isShown(control));
    indicator->setFocus(Qt::OtherFocusReason);
}

void FocusHandover::release(QWidget *indicator, QWidget *control)
{
    if (indicator->hasFocus())
        control->setFocus(reason(indicator->property(fromKeyboardProperty).toBool()));
}
