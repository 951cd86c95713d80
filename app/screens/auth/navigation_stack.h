#pragma once

#include <QStackedWidget>

// A stack of pages that fill the window: the top page is the one shown. Pushing lays a new page
// over the others, which keep their state, and gives its first control the keyboard focus;
// popping discards the top page and shows the one below with the control that had the keyboard
// focus there. The focus look stays with keyboard users. A page finds its stack with of().
// The root holds the gate between the home and sign-in screens as the first page, so that the
// verification screen can return to it with popToFirst().
class NavigationStack : public QStackedWidget
{
    Q_OBJECT

public:
    explicit NavigationStack(QWidget *parent = nullptr);

    // The nearest stack that holds `widget`, or null.
    static NavigationStack *of(const QWidget *widget);

    // Shows `page` on top and gives the keyboard focus to its first control.
    void push(QWidget *page);
    // Discards the top page; the first page is never popped.
    void pop();
    // Discards every page above the first.
    void popToFirst();

    QWidget *top() const { return currentWidget(); }

    // Gives the keyboard focus to the first control of `page` that Tab reaches, as a page that
    // comes on screen does; with the focus look for Tab's reason.
    static void focusFirstControl(QWidget *page, Qt::FocusReason reason = Qt::TabFocusReason);

private:
    // Shows the page at `index` with the control that had the focus there, and discards the
    // pages above it.
    void _returnTo(int index);
};
