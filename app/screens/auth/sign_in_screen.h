#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AuthButton;
class AuthTextField;
class OrvaneAuthService;
class QToolButton;
class WireframeAuthBackground;

// What a signed-out user sees, over the animated wireframe: email and password, the sign-in
// button, and the ways to the verification and account creation screens (pushed onto the
// NavigationStack that holds this screen). Enter in the password field signs in; Enter in the
// email field does not. Messages appear as snack bars of the application-wide messenger.
class SignInScreen : public QWidget
{
    Q_OBJECT

public:
    explicit SignInScreen(QWidget *parent = nullptr);

private:
    static QCoro::Task<> _submit(QPointer<SignInScreen> screen);
    void _snack(const QString &message);
    void _setBusy(bool busy);
    void _setShowPassword(bool show);

    QList<AuthTextField *> _formKey;
    AuthTextField *_emailController;
    AuthTextField *_passwordController;
    bool _busy = false;
    bool _showPassword = false;
    OrvaneAuthService *_auth;
    QToolButton *_visibilityToggle;
    AuthButton *_signInButton;
    AuthButton *_verificationButton;
    AuthButton *_createAccountButton;
    WireframeAuthBackground *_background;
};
