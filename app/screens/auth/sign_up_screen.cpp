/*
 * Builds the account creation form and sends it to the auth service from a coroutine. A click on
 * the sign-up button starts _submit(), which validates both fields, sets the busy state, awaits
 * the service and shows the text it gets in a snack bar. The page stays open afterwards; the user
 * leaves it with the back action.
 */
#include "screens/auth/sign_up_screen.h"

#include "screens/auth/account_operation.h"
#include "screens/auth/auth_button.h"
#include "screens/auth/auth_page.h"
#include "screens/auth/auth_text_field.h"
#include "services/orvane_auth_service.h"
#include "theme/orvane_theme.h"
#include "widgets/snack_bar_messenger.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

SignUpScreen::SignUpScreen(QWidget *parent)
    : QWidget(parent),
      _emailController(new AuthTextField(QStringLiteral("Email"), OrvaneIcons::Glyph::atSign)),
      _passwordController(new AuthTextField(QStringLiteral("Password"), OrvaneIcons::Glyph::lock)),
      _auth(&OrvaneAuthService::instance()),
      _signUpButton(new AuthButton(QStringLiteral("Sign up"), OrvaneTheme::ButtonKind::filled)),
      _page(new AuthPage(true, true, this))
{
    // A child widget paints no background of its own by default, and this page has no wireframe
    // behind its form.
    setAutoFillBackground(true);
    _formKey = {_emailController, _passwordController};
    _emailController->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly |
                                                  Qt::ImhNoAutoUppercase);
    // Unlike sign-in, no at-sign is required: the account service judges the address.
    _emailController->setValidator(
        [](const QString &text) { return AuthTextField::emailProblem(text, false); });
    // The password stays masked, as this form has no visibility toggle.
    _passwordController->edit()->setEchoMode(QLineEdit::Password);
    _passwordController->setValidator(AuthTextField::passwordProblem);

    _page->addIntroduction(
        48, QStringLiteral("Create account"),
        QStringLiteral("One Zivovurede account works across all Orvane Labs apps."));
    QVBoxLayout *column = _page->column();
    column->addSpacing(28);
    column->addWidget(_emailController);
    column->addSpacing(16);
    column->addWidget(_passwordController);
    column->addSpacing(24);
    column->addWidget(_signUpButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);

    // The back button comes first in the Tab order, before the fields and the sign-up button.
    setTabOrder(_page->backButton(), _emailController->edit());
    setTabOrder(_emailController->edit(), _passwordController->edit());
    setTabOrder(_passwordController->edit(), _signUpButton);

    _signUpButton->setBusyFocus(_passwordController->edit());
    connect(_signUpButton, &QPushButton::clicked, this, [this] { _submit(this); });
}

// The QPointer is copied into the coroutine's frame, so it can tell after the wait whether the
// page still exists.
QCoro::Task<> SignUpScreen::_submit(QPointer<SignUpScreen> screen)
{
    // Runs before the busy state is set, so this early return has nothing to undo.
    if (!AuthTextField::validateAll(screen->_formKey))
        co_return;
    screen->_setBusy(true);
    // The awaited value is a plain text here, not an optional as in sign-in: success and failure
    // both bring a message, and one call below shows either.
    const QString message = co_await messageOf(screen->_auth->signUpWithPassword(
        screen->_emailController->text().trimmed(), screen->_passwordController->text()));
    // The back action can discard the page while the request runs; the result is then dropped
    // without a message.
    if (!screen)
        co_return;
    screen->_setBusy(false);
    SnackBarMessenger::instance().show(message);
}

void SignUpScreen::_setBusy(bool busy)
{
    _busy = busy;
    _signUpButton->setBusy(busy);
}
