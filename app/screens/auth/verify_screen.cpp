/*
 * Takes the emailed code, has the auth service verify it and leaves the page on success. The
 * button starts _submit(), a coroutine that refuses very short codes, sets the busy state and
 * awaits the service. A failure is shown in a snack bar and keeps the page open for another try; a
 * success greets the user and pops the stack to its first page.
 */
#include "screens/auth/verify_screen.h"

#include "screens/auth/account_operation.h"
#include "screens/auth/auth_button.h"
#include "screens/auth/auth_page.h"
#include "screens/auth/auth_text_field.h"
#include "screens/auth/navigation_stack.h"
#include "services/orvane_auth_service.h"
#include "theme/orvane_theme.h"
#include "widgets/snack_bar_messenger.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

VerifyScreen::VerifyScreen(QWidget *parent)
    : QWidget(parent),
      _codeController(new AuthTextField(QStringLiteral("6-digit code"), std::nullopt)),
      _auth(&OrvaneAuthService::instance()),
      _verifyButton(
          new AuthButton(QStringLiteral("Verify and continue"), OrvaneTheme::ButtonKind::filled)),
      _page(new AuthPage(true, false, this))
{
    setAutoFillBackground(true);
    QLineEdit *code = _codeController->edit();
    code->setPlaceholderText(QStringLiteral("000000"));
    _codeController->setDescription(QStringLiteral("The code from your verification email"));
    code->setAlignment(Qt::AlignCenter);
    QFont large = OrvaneTheme::font(24);
    // Absolute spacing adds 8 pixels per character, so six digits take 48 pixels more than the
    // plain font needs.
    large.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    code->setFont(large);
    // Asks input methods for digits first; other characters can still be typed.
    code->setInputMethodHints(Qt::ImhPreferNumbers);

    _page->addTitle(QStringLiteral("Verify your email"));
    QVBoxLayout *column = _page->column();
    column->addSpacing(24);
    column->addWidget(_codeController);
    column->addSpacing(24);
    column->addWidget(_verifyButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);

    setTabOrder(_page->backButton(), code);
    setTabOrder(code, _verifyButton);

    _verifyButton->setBusyFocus(code);
    connect(_verifyButton, &QPushButton::clicked, this, [this] { _submit(this); });
}

QCoro::Task<> VerifyScreen::_submit(QPointer<VerifyScreen> screen)
{
    const QString code = screen->_codeController->text().trimmed();
    // Just a minimum length is checked, after trimming: " 123 " counts as 3 and is refused, while
    // "1234" goes to the service, which judges the code.
    if (code.size() < 4) {
        SnackBarMessenger::instance().show(QStringLiteral("Enter the code from your email"));
        co_return;
    }
    screen->_setBusy(true);
    OrvaneAuthService *auth = screen->_auth;
    const std::optional<QString> message = co_await messageOf(auth->verifyAccount(code));
    // The page may have been popped during the wait, so its members are off limits until this
    // check has passed.
    if (!screen)
        co_return;
    screen->_setBusy(false);
    if (message) {
        SnackBarMessenger::instance().show(*message);
        co_return;
    }
    // The messenger belongs to the application, not to this page, so the greeting can be shown
    // before the page goes.
    SnackBarMessenger::instance().show(QStringLiteral("Verified \u2014 welcome, ") +
                                       auth->email().value_or(QString()));
    // Comes last because it discards this page. Without a surrounding stack the page just stays.
    if (NavigationStack *stack = NavigationStack::of(screen))
        stack->popToFirst();
}

void VerifyScreen::_setBusy(bool busy)
{
    _busy = busy;
    _verifyButton->setBusy(busy);
}
