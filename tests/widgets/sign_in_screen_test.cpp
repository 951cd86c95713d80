#include "sign_in_test_window.h"

#include "screens/auth/sign_up_screen.h"
#include "screens/auth/verify_screen.h"
#include "theme/keyboard_focus.h"
#include "widgets/orvane_progress.h"
#include "widgets/wireframe_auth_background.h"

#include <QAccessible>
#include <QVariantAnimation>

namespace {

using namespace std::chrono_literals;

class SignInScreenTest : public SignInTestWindow
{
protected:
    void SetUp() override
    {
        SignInTestWindow::SetUp();
        screen = gate->signIn();
        ASSERT_NE(screen, nullptr);
        account.addAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    }

    void fill(const QString &email, const QString &password)
    {
        type(screen->emailField(), email);
        type(screen->passwordField(), password);
    }

    QPointer<SignInScreen> screen;
};

TEST_F(SignInScreenTest, ShowsTheFormOverTheWireframe)
{
    EXPECT_EQ(screen->emailField()->edit()->accessibleName(), QStringLiteral("Email"));
    EXPECT_EQ(screen->passwordField()->edit()->accessibleName(), QStringLiteral("Password"));
    EXPECT_EQ(screen->passwordField()->edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(screen->signInButton()->text(), QStringLiteral("Sign in"));
    EXPECT_EQ(screen->verificationButton()->text(), QStringLiteral("I have a verification code"));
    EXPECT_EQ(screen->createAccountButton()->text(), QStringLiteral("Create Zivovurede account"));
    EXPECT_TRUE(screen->background()->isAncestorOf(screen->signInButton()));
    QStringList texts;
    for (const QLabel *label : screen->findChildren<QLabel *>())
        texts << label->accessibleName() + QLatin1Char('|') + label->text();
    const QString all = texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("|Sign in to Orvane Core"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral(
        "Use the same Zivovurede account as Tarnwick, Loomfold, and our other desktop apps.|")));
    EXPECT_TRUE(all.contains(QStringLiteral("Orvane Core|"))) << all.toStdString();
    screenshot(QStringLiteral("sign_in"));
}

TEST_F(SignInScreenTest, ValidatorsRunOnSubmitAndStopBadInput)
{
    struct Case
    {
        QString email;
        QString password;
        QString emailError;
        QString passwordError;
    };
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("secret1"), QStringLiteral("Enter your email"), QString()},
        {QStringLiteral("   "), QStringLiteral("secret1"), QStringLiteral("Enter your email"),
         QString()},
        {QStringLiteral("ada.example.com"), QStringLiteral("secret1"),
         QStringLiteral("Enter a valid email"), QString()},
        {QStringLiteral("ada@example.com"), QStringLiteral("12345"), QString(),
         QStringLiteral("Minimum 6 characters")},
        {QStringLiteral("ada"), QStringLiteral(" 1234"), QStringLiteral("Enter a valid email"),
         QStringLiteral("Minimum 6 characters")},
    };
    for (const Case &c : cases) {
        fill(c.email, c.password);
        click(screen->signInButton());
        EXPECT_EQ(screen->emailField()->errorText(), c.emailError) << c.email.toStdString();
        EXPECT_EQ(screen->passwordField()->errorText(), c.passwordError)
            << c.password.toStdString();
        EXPECT_FALSE(screen->isBusy());
    }
    QTest::qWait(50);
    EXPECT_TRUE(site.requests().isEmpty());
    EXPECT_TRUE(SnackBarMessenger::instance().currentMessage().isEmpty());
    screenshot(QStringLiteral("sign_in_invalid"));
}

TEST_F(SignInScreenTest, AnAtSignAloneAndSixSpacesPassAndAreSentAsTyped)
{
    fill(QStringLiteral(" @ "), QStringLiteral("      "));
    click(screen->signInButton());
    EXPECT_EQ(awaitSnack(), QStringLiteral("Invalid email or password."));
    EXPECT_TRUE(screen->emailField()->errorText().isEmpty());
    EXPECT_TRUE(screen->passwordField()->errorText().isEmpty());
    ASSERT_EQ(account.operations().size(), 1);
    const JsonValue variables = account.operations()[0]["variables"];
    EXPECT_EQ(variables.dump(), R"({"email":"@","password":"      "})");
}

TEST_F(SignInScreenTest, AFailedSignInKeepsTheFieldsAndShowsTheMessage)
{
    fill(QStringLiteral("ada@example.com"), QStringLiteral("wrong-password"));
    click(screen->signInButton());
    EXPECT_EQ(awaitSnack(), QStringLiteral("Invalid email or password."));
    EXPECT_EQ(QApplication::focusWidget(), screen->passwordField()->edit())
        << "the busy button gave its focus to the field to correct";
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(screen->signInButton()->isEnabled());
    EXPECT_EQ(screen->signInButton()->text(), QStringLiteral("Sign in"));
    EXPECT_EQ(screen->emailField()->text(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(screen->passwordField()->text(), QStringLiteral("wrong-password"));
    EXPECT_FALSE(gate->showsHome());
    EXPECT_FALSE(auth().isSignedIn());
}

TEST_F(SignInScreenTest, EnterInThePasswordFieldSignsInAndTheMessageOutlivesTheScreen)
{
    SiteResponse slow = SiteResponse::json(
        R"({"data":{"login":{"accessToken":"a1","refreshToken":"r1","user":{"email":"Ada@Example.com"}}}})");
    slow.delay = 300ms;
    account.nextResponse = slow;
    fill(QStringLiteral("  ada@example.com "), QStringLiteral("secret1"));
    QTest::keyClick(screen->passwordField()->edit(), Qt::Key_Return);

    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(screen->signInButton()->isEnabled());
    EXPECT_TRUE(screen->signInButton()->text().isEmpty());
    EXPECT_TRUE(screen->signInButton()->spinner()->isVisible());
    EXPECT_EQ(screen->signInButton()->spinner()->size(), QSize(22, 22));
    EXPECT_TRUE(screen->emailField()->edit()->isEnabled());
    screenshot(QStringLiteral("sign_in_busy"));

    EXPECT_EQ(awaitSnack(), QStringLiteral("Signed in as Ada@Example.com"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return gate->showsHome(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return screen.isNull(); }, 2000));
    EXPECT_EQ(SnackBarMessenger::instance().currentMessage(),
              QStringLiteral("Signed in as Ada@Example.com"));
    EXPECT_EQ(account.operations()[0]["variables"]["email"], "ada@example.com");
}

TEST_F(SignInScreenTest, EnterWhileBusySendsAnotherRequestAndEachReplyIsShown)
{
    SiteResponse slow = SiteResponse::json(R"({"errors":[{"message":"Slow refusal"}]})");
    slow.delay = 300ms;
    account.nextResponse = slow;
    fill(QStringLiteral("ada@example.com"), QStringLiteral("wrong-password"));
    QTest::keyClick(screen->passwordField()->edit(), Qt::Key_Return);
    ASSERT_TRUE(screen->isBusy());
    QTest::keyClick(screen->passwordField()->edit(), Qt::Key_Return);
    EXPECT_EQ(awaitSnack(), QStringLiteral("Invalid email or password."));
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return SnackBarMessenger::instance().currentMessage() == QStringLiteral("Slow refusal");
        },
        5000));
    EXPECT_EQ(site.requests().size(), 2);
    EXPECT_FALSE(screen->isBusy());
}

TEST_F(SignInScreenTest, EnterInTheEmailFieldDoesNotSubmit)
{
    fill(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    QTest::keyClick(screen->emailField()->edit(), Qt::Key_Return);
    QTest::qWait(100);
    EXPECT_TRUE(site.requests().isEmpty());
    EXPECT_FALSE(screen->isBusy());
}

TEST(AuthButtonTest, LooksLikeAThemedPushButtonInEveryState)
{
    OrvaneTheme::applyTo(*qApp);
    using Kind = OrvaneTheme::ButtonKind;
    for (const Kind kind : {Kind::filled, Kind::outlined, Kind::text}) {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *ours = new AuthButton(QStringLiteral("Sign in"), kind);
        auto *plain = new QPushButton(QStringLiteral("Sign in"));
        OrvaneTheme::stylePill(plain, kind);
        plain->setAutoDefault(false);
        plain->setFocusPolicy(Qt::StrongFocus);
        for (QPushButton *button : {static_cast<QPushButton *>(ours), plain}) {
            button->setFixedWidth(300);
            layout->addWidget(button);
        }
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const auto same = [&](const char *state) {
            EXPECT_TRUE(ours->grab().toImage() == plain->grab().toImage())
                << "kind " << int(kind) << ", " << state;
        };
        same("idle");
        // One control is under the pointer at a time.
        const QImage idle = ours->grab().toImage();
        QTest::mouseMove(ours);
        const QImage oursHovered = ours->grab().toImage();
        QTest::mouseMove(plain);
        EXPECT_TRUE(oursHovered == plain->grab().toImage()) << "kind " << int(kind) << ", hovered";
        EXPECT_TRUE(oursHovered != idle) << "kind " << int(kind) << " shows no hover look";
        QTest::mouseMove(&window, QPoint(1, 1));
        same("left");
        ours->setDown(true);
        plain->setDown(true);
        same("pressed");
        ours->setDown(false);
        plain->setDown(false);
        // One control has the focus at a time; the window gave it to the first one.
        ours->clearFocus();
        ours->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(KeyboardFocus::isShown(ours));
        const QImage oursFocused = ours->grab().toImage();
        plain->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(KeyboardFocus::isShown(plain));
        EXPECT_TRUE(oursFocused == plain->grab().toImage()) << "kind " << int(kind) << ", focused";
        ours->setEnabled(false);
        plain->setEnabled(false);
        same("disabled");
    }
}

TEST_F(SignInScreenTest, TheEyeShowsAndHidesThePasswordWithoutLosingIt)
{
    type(screen->passwordField(), QStringLiteral("secret1"));
    QToolButton *eye = screen->visibilityToggle();
    EXPECT_EQ(eye->accessibleName(), QStringLiteral("Show password"));
    click(eye);
    EXPECT_TRUE(screen->isPasswordShown());
    EXPECT_EQ(screen->passwordField()->edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eye->accessibleName(), QStringLiteral("Hide password"));
    screenshot(QStringLiteral("sign_in_password_shown"));
    eye->setFocus(Qt::TabFocusReason);
    QTest::keyClick(eye, Qt::Key_Space);
    EXPECT_FALSE(screen->isPasswordShown());
    EXPECT_EQ(screen->passwordField()->edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(screen->passwordField()->text(), QStringLiteral("secret1"));
    QTest::keyClick(eye, Qt::Key_Return);
    EXPECT_TRUE(screen->isPasswordShown());
}

TEST_F(SignInScreenTest, TheFieldsSymbolsArePicturesThatScreenReadersPassOver)
{
    // The email field holds nothing to press; the password field only its eye.
    QAccessibleInterface *email =
        QAccessible::queryAccessibleInterface(screen->emailField()->edit());
    EXPECT_EQ(email->text(QAccessible::Name), QStringLiteral("Email"));
    EXPECT_EQ(email->childCount(), 0);
    QAccessibleInterface *password =
        QAccessible::queryAccessibleInterface(screen->passwordField()->edit());
    ASSERT_EQ(password->childCount(), 1);
    EXPECT_EQ(password->child(0)->text(QAccessible::Name), QStringLiteral("Show password"));
    screenshot(QStringLiteral("sign_in_field_symbols"));
}

TEST_F(SignInScreenTest, TabVisitsEveryControlInReadingOrder)
{
    EXPECT_EQ(tabOrder(screen->emailField()->edit()),
              (QStringList{QStringLiteral("Email"), QStringLiteral("Password"),
                           QStringLiteral("Show password"), QStringLiteral("Sign in"),
                           QStringLiteral("I have a verification code"),
                           QStringLiteral("Create Zivovurede account")}));
    screen->createAccountButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen->createAccountButton(), Qt::Key_Return);
    auto *signUp = awaitTop<SignUpScreen>();
    ASSERT_NE(signUp, nullptr);
    // Enter goes back too, to the control that opened the page.
    QTest::keyClick(signUp->page()->backButton(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([this] { return stack->depth() == 1; }));
    EXPECT_EQ(QApplication::focusWidget(), screen->createAccountButton());
    EXPECT_TRUE(KeyboardFocus::isShown(screen->createAccountButton()));
}

TEST_F(SignInScreenTest, TheOtherScreensArePushedAndTheFormIsKeptUnderneath)
{
    fill(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    click(screen->verificationButton());
    auto *verify = awaitTop<VerifyScreen>();
    ASSERT_NE(verify, nullptr);
    EXPECT_EQ(stack->depth(), 2);
    EXPECT_TRUE(verify->page()->backButton()->hasFocus());
    click(verify->page()->backButton());
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_EQ(stack->top(), gate);

    click(screen->createAccountButton());
    ASSERT_NE(awaitTop<SignUpScreen>(), nullptr);
    click(awaitTop<SignUpScreen>()->page()->backButton());
    EXPECT_EQ(stack->top(), gate);
    EXPECT_EQ(screen->emailField()->text(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(screen->passwordField()->text(), QStringLiteral("secret1"));
    EXPECT_TRUE(screen->background()->controller()->state() == QAbstractAnimation::Running);
}

TEST_F(SignInScreenTest, AServiceThatWasNotStartedIsReportedAndTheFormStaysUsable)
{
    OrvaneAuthService::resetInstance({OrvaneGraphql({account.endpoint()}), true});
    auto *early = new SignInScreen;
    stack->push(early);
    type(early->emailField(), QStringLiteral("ada@example.com"));
    type(early->passwordField(), QStringLiteral("secret1"));
    click(early->signInButton());
    EXPECT_EQ(awaitSnack(), QStringLiteral("Bad state: OrvaneAuthService is not initialized."));
    EXPECT_FALSE(early->isBusy());
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(SignInScreenTest, AUserCreatesVerifiesSignsOutAndInAndStaysSignedInAcrossARestart)
{
    click(screen->createAccountButton());
    auto *signUp = awaitTop<SignUpScreen>();
    type(signUp->emailField(), QStringLiteral("new@example.com"));
    type(signUp->passwordField(), QStringLiteral("hunter22"));
    click(signUp->signUpButton());
    EXPECT_EQ(awaitSnack(),
              QStringLiteral("Check your email for a 6-digit verification code, then sign in."));
    click(signUp->page()->backButton());

    SnackBarMessenger::instance().hide();
    click(screen->verificationButton());
    auto *verify = awaitTop<VerifyScreen>();
    type(verify->codeField(), account.accounts.value(QStringLiteral("new@example.com")).code);
    click(verify->verifyButton());
    EXPECT_EQ(awaitSnack(), QStringLiteral("Verified \u2014 welcome, new@example.com"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return gate->showsHome() && stack->depth() == 1; }, 2000));

    awaitTask(auth().signOut());
    EXPECT_TRUE(QTest::qWaitFor([this] { return gate->signIn() != nullptr; }, 2000));
    SnackBarMessenger::instance().hide();
    SignInScreen *again = gate->signIn();
    type(again->emailField(), QStringLiteral("new@example.com"));
    type(again->passwordField(), QStringLiteral("hunter22"));
    QTest::keyClick(again->passwordField()->edit(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(awaitSnack(), QStringLiteral("Signed in as new@example.com"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return gate->showsHome(); }, 2000));

    OrvaneAuthService::resetInstance({OrvaneGraphql({account.endpoint()}), true});
    awaitTask(auth().initialize());
    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_EQ(auth().email(), QStringLiteral("new@example.com"));
    EXPECT_EQ(fakes.secureStore->values.value(QStringLiteral("qx_hub_access_token")),
              account.issuedTokens.at(2));
}

} // namespace
