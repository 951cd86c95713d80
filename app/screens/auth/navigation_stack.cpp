#include "screens/auth/navigation_stack.h"

namespace {

// Gives the keyboard focus to the first control of the page that Tab reaches.
void focusFirstControl(QWidget *page)
{
    for (QWidget *widget = page->nextInFocusChain(); widget != page;
         widget = widget->nextInFocusChain()) {
        const bool control = (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
        if (control && page->isAncestorOf(widget) && widget->isEnabled() &&
            widget->isVisibleTo(page)) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace

NavigationStack::NavigationStack(QWidget *parent) : QStackedWidget(parent) {}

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
    setCurrentIndex(addWidget(page));
    focusFirstControl(page);
}

void NavigationStack::pop()
{
    if (count() <= 1)
        return;
    _discardTop();
    _refocusTop();
}

void NavigationStack::popToFirst()
{
    if (count() <= 1)
        return;
    while (count() > 1)
        _discardTop();
    _refocusTop();
}

void NavigationStack::_discardTop()
{
    QWidget *page = widget(count() - 1);
    removeWidget(page);
    page->hide();
    // The page may be the one whose action popped it.
    page->deleteLater();
}

void NavigationStack::_refocusTop()
{
    QWidget *page = widget(count() - 1);
    setCurrentWidget(page);
    if (QWidget *last = page->focusWidget())
        last->setFocus(Qt::OtherFocusReason);
    else
        focusFirstControl(page);
}
