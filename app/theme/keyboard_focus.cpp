/*
 * Watches the application's focus events through one filter and records on the widget, as a
 * property, whether its focus came from the keyboard. Losing focus clears the property and notes
 * in _handedOn whether the widget had become unusable; the next gain of focus reads that note and
 * resets it, so the two events work as a pair. The filter returns false throughout, so widgets
 * still receive their events.
 */
#include "theme/keyboard_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QStyle>

namespace {

bool isTabReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

// Focus that leaves and comes back with its window keeps its look.
bool isWindowReason(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// The focus left `widget` for another window (a dialog opening over it), to which it returns.
bool leftForAnotherWindow(const QWidget *widget)
{
    const QWidget *next = QApplication::focusWidget();
    return next && next->window() != widget->window();
}

} // namespace

KeyboardFocus::KeyboardFocus(QObject *parent) : QObject(parent) {}

void KeyboardFocus::install(QApplication &app)
{
    // The property's name also names the filter object. As a direct child of the application it is
    // found by a second call and is deleted with the application.
    const QString name = QLatin1String(property);
    if (app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new KeyboardFocus(&app);
    filter->setObjectName(name);
    app.installEventFilter(filter);
}

bool KeyboardFocus::isShown(const QWidget *widget)
{
    // The property alone is not enough: it stays set while the focus is in another window.
    return widget && widget->hasFocus() && widget->property(property).toBool();
}

bool KeyboardFocus::releaseIfUnusable(QWidget *control)
{
    if (control->isEnabled() && control->isVisible())
        return false;
    control->clearFocus();
    return true;
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    const bool focusIn = event->type() == QEvent::FocusIn;
    if (!focusIn && event->type() != QEvent::FocusOut)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // The cast is valid because events other than FocusIn and FocusOut have returned above.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (!widget || isWindowReason(reason))
        return false;
    if (!focusIn) {
        if (leftForAnotherWindow(widget))
            return false;
        _handedOn = isTabReason(reason) && (!widget->isEnabled() || !widget->isVisible());
        _show(widget, false);
        return false;
    }
    const bool fromKeyboard =
        (isTabReason(reason) && !_handedOn) || reason == Qt::ShortcutFocusReason;
    _handedOn = false;
    _show(widget, fromKeyboard);
    return false;
}

void KeyboardFocus::_show(QWidget *widget, bool shown)
{
    // An unset property reads as false, so a first focus by click changes nothing and costs no
    // restyling.
    if (widget->property(property).toBool() == shown)
        return;
    widget->setProperty(property, shown);
    // A style sheet matches a property when the widget is polished.
    if (qobject_cast<QAbstractButton *>(widget)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
    widget->update();
}
