#pragma once

#include "theme/orvane_theme.h"

#include <QPushButton>

class OrvaneCircularProgress;

// A button of the account screens in one of the theme's looks. Enter and Space press it when it
// has the keyboard focus. While busy it is disabled, gives its focus to the control set with
// setBusyFocus() (or drops it) rather than let Qt hand it on to the next control, and shows a
// small spinner (22 by 22, stroke 2) instead of its label.
class AuthButton : public QPushButton
{
    Q_OBJECT

public:
    AuthButton(const QString &label, OrvaneTheme::ButtonKind kind, QWidget *parent = nullptr);

    void setBusy(bool busy);
    // The control that takes the keyboard focus when the button turns busy with it (a field of
    // the form), so that the focus is not lost.
    void setBusyFocus(QWidget *control) { _busyFocus = control; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QString _label;
    QWidget *_busyFocus = nullptr;
    OrvaneCircularProgress *_spinner;
};
