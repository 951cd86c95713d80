/*
 * Builds the sign-in form over the animated backdrop and runs a sign-in attempt as a coroutine. A
 * click on the sign-in button and Return in the password field both lead to _submit(), which
 * checks the two fields, sets the busy state, awaits the auth service and reports the outcome in a
 * snack bar. The move to the home screen is not made here: AuthGate replaces this screen when the
 * auth service reports a session. The other two buttons push a new page onto the surrounding
 * NavigationStack.
 */
#include "screens/auth/sign_in_screen.h"

#include "screens/auth/account_operation.h"
#include "screens/auth/auth_button.h"
#include "screens/auth/auth_page.h"
#include "screens/auth/auth_text_field.h"
#include "screens/auth/navigation_stack.h"
#include "screens/auth/sign_up_screen.h"
#include "screens/auth/verify_screen.h"
#include "services/orvane_auth_service.h"
#include "theme/orvane_theme.h"
#include "widgets/enter_presses_button.h"
#include "widgets/snack_bar_messenger.h"
#include "widgets/wireframe_auth_background.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Glyph = OrvaneIcons::Glyph;

// Takes over `page`, which the callers make without a parent: a stack receives it, and where no
// stack holds `from` it is deleted here so that it does not leak.
void pushOnto(QWidget *from, QWidget *page)
{
    if (NavigationStack *stack = NavigationStack::of(from))
        stack->push(page);
    else
        delete page;
}

} // namespace

SignInScreen::SignInScreen(QWidget *parent)
    : QWidget(parent), _emailController(new AuthTextField(QStringLiteral("Email"), Glyph::atSign)),
      _passwordController(new AuthTextField(QStringLiteral("Password"), Glyph::lock)),
      _auth(&OrvaneAuthService::instance()), _visibilityToggle(new QToolButton),
      _signInButton(new AuthButton(QStringLiteral("Sign in"), OrvaneTheme::ButtonKind::filled)),
      _verificationButton(new AuthButton(QStringLiteral("I have a verification code"),
                                         OrvaneTheme::ButtonKind::text)),
      _createAccountButton(new AuthButton(QStringLiteral("Create Zivovurede account"),
                                          OrvaneTheme::ButtonKind::text))
{
    // _submit() validates just the fields in this list, so a field added to the form must be added
    // here too.
    _formKey = {_emailController, _passwordController};
    // The hints shape what an input method or on-screen keyboard offers; the validator below does
    // the checking.
    _emailController->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly |
                                                  Qt::ImhNoAutoUppercase);
    // The `true` makes the at-sign mandatory; the account creation screen passes false.
    _emailController->setValidator(
        [](const QString &text) { return AuthTextField::emailProblem(text, true); });
    _passwordController->setValidator(AuthTextField::passwordProblem);
    // A QToolButton takes the focus by Tab alone by default; StrongFocus lets a click give it the
    // focus as well.
    _visibilityToggle->setFocusPolicy(Qt::StrongFocus);
    EnterPressesButton::install(_visibilityToggle);
    _passwordController->setTrailingButton(_visibilityToggle);
    // Sets the first echo mode, icon and name through the method the toggle uses, so that they
    // agree from the start.
    _setShowPassword(false);

    // The backdrop first: the form's widgets are made in place instead of moved under it
    // afterwards.
    auto *page = new AuthPage(false, true);
    _background = new WireframeAuthBackground(page, this);
    page->addIntroduction(
        56, QStringLiteral("Sign in to Orvane Core"),
        QStringLiteral(
            "Use the same Zivovurede account as Tarnwick, Loomfold, and our other desktop apps."));
    QVBoxLayout *column = page->column();
    column->addSpacing(28);
    column->addWidget(_emailController);
    column->addSpacing(16);
    column->addWidget(_passwordController);
    column->addSpacing(24);
    column->addWidget(_signInButton);
    column->addSpacing(12);
    column->addWidget(_verificationButton);
    column->addSpacing(4);
    column->addWidget(_createAccountButton, 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_background);

    // The chain is set after the form is assembled because setTabOrder() needs both widgets in the
    // same window. Each call links one pair, so the second widget of a call must be the first of
    // the next.
    setTabOrder(_emailController->edit(), _passwordController->edit());
    setTabOrder(_passwordController->edit(), _visibilityToggle);
    setTabOrder(_visibilityToggle, _signInButton);
    setTabOrder(_signInButton, _verificationButton);
    setTabOrder(_verificationButton, _createAccountButton);

    connect(_passwordController->edit(), &QLineEdit::returnPressed, this,
            [this] { _submit(this); });
    _signInButton->setBusyFocus(_passwordController->edit());
    connect(_signInButton, &QPushButton::clicked, this, [this] { _submit(this); });
    connect(_visibilityToggle, &QToolButton::clicked, this,
            [this] { _setShowPassword(!_showPassword); });
    connect(_verificationButton, &QPushButton::clicked, this,
            [this] { pushOnto(this, new VerifyScreen); });
    connect(_createAccountButton, &QPushButton::clicked, this,
            [this] { pushOnto(this, new SignUpScreen); });
}

// Static, with a QPointer taken by value: the pointer lives in the coroutine's frame and turns
// null if the screen is destroyed during the wait. Callers drop the returned task, which does not
// stop the coroutine.
QCoro::Task<> SignInScreen::_submit(QPointer<SignInScreen> screen)
{
    if (!AuthTextField::validateAll(screen->_formKey))
        co_return;
    screen->_setBusy(true);
    OrvaneAuthService *auth = screen->_auth;
    // The address loses surrounding blanks, but the password goes out exactly as typed, since
    // blanks may belong to it. No message means success.
    const std::optional<QString> message = co_await messageOf(auth->signInWithPassword(
        screen->_emailController->text().trimmed(), screen->_passwordController->text()));
    // AuthGate may have replaced the screen by now, so no member may be touched before this check.
    if (!screen)
        co_return;
    screen->_setBusy(false);
    screen->_snack(message ? *message
                           : QStringLiteral("Signed in as ") + auth->email().value_or(QString()));
}

void SignInScreen::_snack(const QString &message)
{
    SnackBarMessenger::instance().show(message);
}

void SignInScreen::_setBusy(bool busy)
{
    _busy = busy;
    _signInButton->setBusy(busy);
}

// Keeps the flag, echo mode, icon and texts in step. The icon and the texts tell what the next
// click does: while the password is readable they show eyeOff and "Hide password".
void SignInScreen::_setShowPassword(bool show)
{
    _showPassword = show;
    _passwordController->edit()->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    const QColor color = OrvaneTheme::dark().iconButtonColor;
    _visibilityToggle->setIcon(OrvaneIcons::icon(show ? Glyph::eyeOff : Glyph::eye, color, 20));
    const QString action = show ? QStringLiteral("Hide password") : QStringLiteral("Show password");
    _visibilityToggle->setToolTip(action);
    _visibilityToggle->setAccessibleName(action);
}
