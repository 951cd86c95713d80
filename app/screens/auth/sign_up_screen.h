#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AuthButton;
class AuthPage;
class AuthTextField;
class OrvaneAuthService;

// Creates an account with email and password and tells the user to check their inbox. It has a
// top bar with the back action; Enter in its fields does not submit.
class SignUpScreen : public QWidget
{
    Q_OBJECT

public:
    explicit SignUpScreen(QWidget *parent = nullptr);

private:
    static QCoro::Task<> _submit(QPointer<SignUpScreen> screen);
    void _setBusy(bool busy);

    QList<AuthTextField *> _formKey;
    AuthTextField *_emailController;
    AuthTextField *_passwordController;
    bool _busy = false;
    OrvaneAuthService *_auth;
    AuthButton *_signUpButton;
    AuthPage *_page;
};
