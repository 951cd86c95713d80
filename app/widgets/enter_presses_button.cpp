/*
 * An event filter that turns a plain Enter or Return press into click() on the button that owns
 * the filter.
 */
#include "widgets/enter_presses_button.h"

#include <QAbstractButton>
#include <QKeyEvent>

EnterPressesButton::EnterPressesButton(QAbstractButton *button) : QObject(button) {}

void EnterPressesButton::install(QAbstractButton *button)
{
    button->installEventFilter(new EnterPressesButton(button));
}

bool EnterPressesButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The numeric keypad's Enter carries KeypadModifier, so that modifier alone is let through.
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto *button = static_cast<QAbstractButton *>(watched);
    if (button->isEnabled())
        button->click();
    // The key is consumed even when the button is disabled.
    return true;
}
