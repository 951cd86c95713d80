#include "screens/auth_gate.h"

#include "screens/auth/navigation_stack.h"
#include "screens/auth/sign_in_screen.h"
#include "screens/home_screen.h"
#include "services/orvane_auth_service.h"

#include <QApplication>
#include <QVBoxLayout>

AuthGate::AuthGate(ControllerSettings homeSettings, QWidget *parent)
    : QWidget(parent), _homeSettings(std::move(homeSettings))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&OrvaneAuthService::instance(), &OrvaneAuthService::changed, this, &AuthGate::rebuild);
    rebuild();
}

void AuthGate::rebuild()
{
    const bool signedIn = OrvaneAuthService::instance().isSignedIn();
    if (_screen && signedIn == _showsHome)
        return;
    // The keyboard focus goes with the screen it was on (or lost with the control that started
    // the change): the new screen's first control takes it.
    const QWidget *focused = QApplication::focusWidget();
    const bool focusGoes = _screen && (!focused || _screen->isAncestorOf(focused));
    if (_screen) {
        // The old screen may be the sender of this change (its sign-out button): it goes once
        // control has left it.
        _screen->hide();
        _screen->deleteLater();
    }
    _showsHome = signedIn;
    _screen = signedIn ? static_cast<QWidget *>(new HomeScreen(_homeSettings, this))
                       : static_cast<QWidget *>(new SignInScreen(this));
    layout()->addWidget(_screen);
    if (focusGoes && isVisible()) {
        _screen->show();
        NavigationStack::focusFirstControl(_screen);
    }
}
