#pragma once

#include <QAccessible>

class QWidget;

// What screen readers are told about the launcher's own widgets, which Qt would otherwise describe
// as plain fillers or window frames: an application card is a group named after its application,
// a status chip a text, a snack bar a notification.
//
//   AccessibleRole::set(this, QAccessible::Grouping); // in the constructor, before anything else
//   setAccessibleName(entry.name);
//
// A widget with a role set here also leaves out of its children those marked decorative.
class AccessibleRole
{
public:
    // Qt describes a widget once, when it is first asked about: call this in the widget's
    // constructor, before it is shown.
    static void set(QWidget *widget, QAccessible::Role role);

    // Names a widget for screen readers. Widgets rebuilt at every change of their state are named
    // anew each time: only a new name reaches the bus.
    static void setName(QWidget *widget, const QString &name);

    // A picture whose meaning its parent's name already carries (an application's icon in its
    // card): left out of the children of a parent whose role is set here.
    static void setDecorative(QWidget *widget);
};
