#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AuthButton;
class AuthPage;
class AuthTextField;
class OrvaneAuthService;

// Verifies the account with the emailed code, which also signs the user in, and then returns to
// the first page of the NavigationStack (where the signed-in home screen is shown by then). It has
// a top bar with the back action; Enter in the code field does not submit.
class VerifyScreen : public QWidget
{
    Q_OBJECT

public:
    explicit VerifyScreen(QWidget *parent = nullptr);

private:
    static QCoro::Task<> _submit(QPointer<VerifyScreen> screen);
    void _setBusy(bool busy);

    AuthTextField *_codeController;
    bool _busy = false;
    OrvaneAuthService *_auth;
    AuthButton *_verifyButton;
    AuthPage *_page;
};
