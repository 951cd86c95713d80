#pragma once

#include <QStackedWidget>

// A stack of pages that fill the window: the top page is the one shown. Pushing lays a new page
// over the others, which keep their state; popping discards the top page and shows the one below
// with the control that had the keyboard focus there. A page finds its stack with of().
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
    int depth() const { return count(); }

private:
    void _discardTop();
    void _refocusTop();
};
