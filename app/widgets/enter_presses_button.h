#pragma once

#include <QObject>

class QAbstractButton;

// Lets Enter and Return press a button that has the keyboard focus, as Space does: Qt's buttons
// outside a dialog answer Space only.
//
//   EnterPressesButton::install(signOutButton);
class EnterPressesButton : public QObject
{
public:
    static void install(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EnterPressesButton(QAbstractButton *button);
};
