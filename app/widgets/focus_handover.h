#pragma once

#include <Qt>

class QWidget;

// Moves the keyboard focus away from a control that is about to be disabled or hidden, which
// cannot keep it: Qt would hand it to the next control, where Enter or Space would start what the
// user did not choose, or drop it, and the next Tab would start over at the top. A screen reader
// follows the focus, so the user hears where they are.
//
// A control whose work runs while it is off (Install turning into "Downloading…", Refresh into a
// spinner) leaves the focus with the indicator of that work, which hands it back at the end:
//
//   FocusHandover::hold(installButton, progressBar);    // the bar is shown, the button not yet off
//   FocusHandover::release(progressBar, installButton); // the button is usable, the bar still
//   shown
class FocusHandover
{
public:
    // When `from` has the focus, `to` takes it, with the focus look if the keyboard had brought
    // the focus to `from`.
    static void pass(QWidget *from, QWidget *to);
    // The reason to give the control the focus moves on to from `from`: the focus look stays
    // with keyboard users.
    static Qt::FocusReason reasonAfter(const QWidget *from);
    // When `control` has the focus, `indicator` (already shown) takes it.
    static void hold(QWidget *control, QWidget *indicator);
    // When `indicator` holds the focus, `control` (usable again) takes it back, with the focus
    // look if the keyboard had brought the focus to the control.
    static void release(QWidget *indicator, QWidget *control);
};
