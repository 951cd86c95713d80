#pragma once

#include <QObject>

class QApplication;
class QWidget;

// Shows where the keyboard focus is to keyboard users only. A control shows its focus look while
// its focus came from the keyboard (Tab, Shift+Tab or a shortcut), never after a click or a move
// by the program, so a clicked button does not look hovered; focus that goes to another window (a
// dialog) and comes back keeps its look. Qt hands the focus of a control that
// is disabled or hidden on to the next one as if Tab had been pressed: that focus shows no look
// either, and action controls drop such focus instead (releaseIfUnusable), so that Enter or Space
// never starts an action the user did not choose.
class KeyboardFocus : public QObject
{
public:
    // The widget property that the theme's style sheet reads.
    static constexpr const char *property = "orvaneKeyboardFocus";

    // Follows the focus of the application's widgets; installs itself once.
    static void install(QApplication &app);
    // True while `widget` has focus that came from the keyboard.
    static bool isShown(const QWidget *widget);
    // For a control's focusNextPrevChild(): when `control` is disabled or hidden, drops its focus
    // and returns true; otherwise returns false and the focus moves on as usual.
    static bool releaseIfUnusable(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardFocus(QObject *parent);
    static void _show(QWidget *widget, bool shown);

    // The focus just left a control that was disabled or hidden: Qt is handing it on.
    bool _handedOn = false;
};
