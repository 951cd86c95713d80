#pragma once

#include "controllers/orvane_core_controller.h"

#include <QPointer>
#include <QWidget>

// Chooses between the signed-in and signed-out screens: the home screen while the auth service
// holds a session, else the sign-in screen. Every change of the auth service is read again; when
// the answer differs from the screen shown, the whole screen is replaced (signing out discards
// the home screen and its controller; signing in makes a fresh home screen). The keyboard focus
// moves to the new screen's first control.
class AuthGate : public QWidget
{
    Q_OBJECT

public:
    // `homeSettings` go to the controller of every home screen the gate makes.
    explicit AuthGate(ControllerSettings homeSettings = {}, QWidget *parent = nullptr);

private:
    void rebuild();

    ControllerSettings _homeSettings;
    QPointer<QWidget> _screen;
    bool _showsHome = false;
};
