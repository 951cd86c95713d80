#pragma once

#include "qstring_printer.h"

#include <QAccessible>
#include <QLabel>
#include <QWidget>

// Finding a screen's parts as a person or a screen reader does: by the name screen readers give
// them, which is a button's or a label's text unless the widget is named otherwise.
//
//   QAbstractButton *signOut = named<QAbstractButton>(view, QStringLiteral("Sign out"));
//   EXPECT_TRUE(shownTexts(card).contains(QStringLiteral("Latest version: 1.0.0")));

// What screen readers call a widget.
inline QString spokenName(QWidget *widget)
{
    QAccessibleInterface *described = QAccessible::queryAccessibleInterface(widget);
    return described ? described->text(QAccessible::Name) : QString();
}

// The widget of a type under `root` that screen readers call `name`: a shown one when there is
// one, else a hidden one; null when none has the name.
template <typename Widget = QWidget> Widget *named(const QWidget *root, const QString &name)
{
    Widget *hidden = nullptr;
    for (Widget *widget : root->findChildren<Widget *>()) {
        if (spokenName(widget) != name)
            continue;
        if (widget->isVisible())
            return widget;
        if (!hidden)
            hidden = widget;
    }
    return hidden;
}

// Whether a widget of a type with the name is shown under `root`.
template <typename Widget = QWidget> bool isShown(const QWidget *root, const QString &name)
{
    const Widget *widget = named<Widget>(root, name);
    return widget && widget->isVisible();
}

// The texts of the labels shown under `root`, as screen readers read them, in the order they
// were made.
inline QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        const QString text = spokenName(label);
        if (label->isVisible() && !text.isEmpty())
            texts.append(text);
    }
    return texts;
}

// The snack bar shown in a window (it is named after its message), or null.
inline QWidget *shownSnackBar(const QWidget *window)
{
    for (QWidget *bar : window->findChildren<QWidget *>(QStringLiteral("orvaneSnackBar"))) {
        if (bar->isVisible())
            return bar;
    }
    return nullptr;
}

// The message of the snack bar shown in a window, empty when none is shown.
inline QString snackMessage(const QWidget *window)
{
    QWidget *bar = shownSnackBar(window);
    return bar ? spokenName(bar) : QString();
}
