#include "screens/auth/navigation_stack.h"

#include "widgets/accessible_role.h"
#include "widgets/focus_handover.h"

#include <QApplication>

namespace {

// Focuses a control for a reason, also when it has the focus already for another: the stack
// moves the focus into a page it shows without the focus look.
void refocus(QWidget *control, Qt::FocusReason reason)
{
    if (control->hasFocus())
        control->clearFocus();
    control->setFocus(reason);
}

} // namespace

void NavigationStack::focusFirstControl(QWidget *page, Qt::FocusReason reason)
{
    for (QWidget *widget = page->nextInFocusChain(); widget != page;
         widget = widget->nextInFocusChain()) {
        const bool control = (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
        if (control && page->isAncestorOf(widget) && widget->isEnabled() &&
            widget->isVisibleTo(page)) {
            refocus(widget, reason);
            return;
        }
    }
}

NavigationStack::NavigationStack(QWidget *parent) : QStackedWidget(parent)
{
    // Only a frame for the pages: Qt would present it as a nameless layered pane, which screen
    // readers announce on every change of focus into it.
    AccessibleRole::set(this, QAccessible::Client);
}

NavigationStack *NavigationStack::of(const QWidget *widget)
{
    for (QWidget *ancestor = widget ? widget->parentWidget() : nullptr; ancestor;
         ancestor = ancestor->parentWidget()) {
        if (auto *stack = qobject_cast<NavigationStack *>(ancestor))
            return stack;
    }
    return nullptr;
}

void NavigationStack::push(QWidget *page)
{
    const Qt::FocusReason reason = FocusHandover::reasonAfter(QApplication::focusWidget());
    setCurrentIndex(addWidget(page));
    focusFirstControl(page, reason);
}

void NavigationStack::pop()
{
    if (count() > 1)
        _returnTo(count() - 2);
}

void NavigationStack::popToFirst()
{
    if (count() > 1)
        _returnTo(0);
}

void NavigationStack::_returnTo(int index)
{
    // The page comes back before those above it go: hiding the page with the focus would hand
    // the focus on to the first control Tab finds.
    QWidget *page = widget(index);
    QWidget *last = page->focusWidget();
    const Qt::FocusReason reason = FocusHandover::reasonAfter(QApplication::focusWidget());
    setCurrentIndex(index);
    // The control last focused there may have gone meanwhile (a screen swapped under it).
    if (last && last->isEnabled() && last->isVisibleTo(page))
        refocus(last, reason);
    else
        focusFirstControl(page, reason);
    while (count() > index + 1) {
        QWidget *above = widget(count() - 1);
        removeWidget(above);
        above->hide();
        // The page may be the one whose action popped it.
        above->deleteLater();
    }
}
