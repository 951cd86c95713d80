#pragma once

// Corrects what Qt's accessibility bridge tells screen readers, before it leaves the program.
//
// A password field's text events carry one bullet per character: Qt 6.4 puts the characters typed
// into a masked QLineEdit into its text events in clear, and a screen reader speaks them. A field
// whose password is shown is read as typed.
//
// A text field is announced as focused before its caret moves: Qt sends the caret and selection
// events of a field that takes the focus ahead of its focus event, and a screen reader that hears
// of the caret first moves to the field without a word (and then echoes keys as if typed into
// the field it believes focused).
//
// Changes of widgets that are not on screen are not sent: screen readers learn what a widget is
// once it shows, and the burst of changes of a list being built makes them drop what they were
// about to say (a snack bar's message).
//
// Installed once by start-up, before the first window is shown; a handler installed before it
// receives the corrected events in place of the bridge, as Qt's chain of handlers has it.
class AccessibleEventFilter
{
public:
    static void install();
};
