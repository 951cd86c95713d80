/*
 * Drives the sign-in screen with simulated key strokes and clicks, and checks it by what a user or
 * screen reader meets: accessible names, field messages, the busy button, the focus and the snack
 * bar. The fixture puts the screen in a real window whose auth service talks to a fake account
 * service on a loopback site, so a submit runs from the form through the service to the site and
 * back. Replies arrive through the event loop, which is why tests wait for a snack bar or a page
 * before they look at the result. One test needs no account: it compares the auth button with an
 * ordinary themed push button, picture by picture.
 */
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

// Adds to the window one known account and short ways to reach the form that the gate shows while
// signed out.
class SignInScreenTest : public SignInTestWindow
{
protected:
    void SetUp() override
    {
        // Must come first: it creates the gate and initialises the auth service that decides which
        // page the gate shows.
        SignInTestWindow::SetUp();
        screen = gate->signIn();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use `screen`
        // without checking it.
        ASSERT_NE(screen, nullptr);
        account.addAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    }

    // Each field is cleared before typing, so this can be called again and again on one screen.
    // The text arrives as key presses, not through setText.
    void fill(const QString &email, const QString &password)
    {
        type(emailField(), email);
        type(passwordField(), password);
    }

    // Looked up afresh on each call, through `screen`, so these serve only while that screen
    // exists.
    QLineEdit *emailField() const { return field(screen, QStringLiteral("Email")); }
    QLineEdit *passwordField() const { return field(screen, QStringLiteral("Password")); }
    // Found by its accessible name, which stays while the button is busy and its text is empty.
    QAbstractButton *signInButton() const { return button(screen, QStringLiteral("Sign in")); }

    // Turns null once the gate has swapped the screen out and its deferred deletion has run. A
    // test that signs in can therefore wait for the screen to go, without a dangling pointer.
    QPointer<SignInScreen> screen;
};

TEST_F(SignInScreenTest, ShowsTheFormOverTheWireframe)
{
    EXPECT_EQ(emailField()->accessibleName(), QStringLiteral("Email"));
    EXPECT_EQ(passwordField()->accessibleName(), QStringLiteral("Password"));
    EXPECT_EQ(passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(signInButton()->text(), QStringLiteral("Sign in"));
    EXPECT_EQ(button(screen, QStringLiteral("I have a verification code"))->text(),
              QStringLiteral("I have a verification code"));
    EXPECT_EQ(button(screen, QStringLiteral("Create Zivovurede account"))->text(),
              QStringLiteral("Create Zivovurede account"));
    EXPECT_TRUE(screen->findChild<WireframeAuthBackground *>()->isAncestorOf(signInButton()));
    QStringList texts;
    // Joined as "name|text", one label to a line, so that the place of the bar in a search tells
    // the two apart: "|Sign in to Orvane Core" matches the start of a label's text, "Orvane Core|"
    // the end of an accessible name.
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
    // An empty expected message means that the field shows none. Three spaces count as no email,
    // "ada.example.com" fails for want of an at sign, and "12345" is one character short of six.
    // The last case fails in both fields, so both messages must appear at once.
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
    // The cases share one screen, so they also show that old messages go: the third leaves an
    // error under the email, and the fourth expects none there.
    for (const Case &c : cases) {
        fill(c.email, c.password);
        click(signInButton());
        EXPECT_EQ(fieldMessage(emailField()), c.emailError) << c.email.toStdString();
        EXPECT_EQ(fieldMessage(passwordField()), c.passwordError) << c.password.toStdString();
        EXPECT_FALSE(isBusy(signInButton()));
    }
    // Gives a request sent by mistake time to reach the site; without the wait the list could be
    // empty merely because nothing had arrived yet.
    QTest::qWait(50);
    EXPECT_TRUE(site.requests().isEmpty());
    EXPECT_TRUE(snack().isEmpty());
    screenshot(QStringLiteral("sign_in_invalid"));
}

TEST_F(SignInScreenTest, AnAtSignAloneAndSixSpacesPassAndAreSentAsTyped)
{
    // The least that the validators let through. The refusal that follows comes from the service,
    // not from the form.
    fill(QStringLiteral(" @ "), QStringLiteral("      "));
    click(signInButton());
    EXPECT_EQ(awaitSnack(), QStringLiteral("Invalid email or password."));
    EXPECT_TRUE(fieldMessage(emailField()).isEmpty());
    EXPECT_TRUE(fieldMessage(passwordField()).isEmpty());
    ASSERT_EQ(account.operations().size(), 1);
    const JsonValue variables = account.operations()[0]["variables"];
    // The whole text is compared, so a further variable would fail too. The email " @ " has lost
    // its outer spaces, while the password keeps all six.
    EXPECT_EQ(variables.dump(), R"({"email":"@","password":"      "})");
}

TEST_F(SignInScreenTest, AFailedSignInKeepsTheFieldsAndShowsTheMessage)
{
    fill(QStringLiteral("ada@example.com"), QStringLiteral("wrong-password"));
    click(signInButton());
    EXPECT_EQ(awaitSnack(), QStringLiteral("Invalid email or password."));
    EXPECT_EQ(QApplication::focusWidget(), passwordField())
        << "the busy button gave its focus to the field to correct";
    EXPECT_FALSE(isBusy(signInButton()));
    EXPECT_TRUE(signInButton()->isEnabled());
    EXPECT_EQ(signInButton()->text(), QStringLiteral("Sign in"));
    EXPECT_EQ(emailField()->text(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(passwordField()->text(), QStringLiteral("wrong-password"));
    EXPECT_FALSE(gate->showsHome());
    EXPECT_FALSE(auth().isSignedIn());
}

TEST_F(SignInScreenTest, EnterInThePasswordFieldSignsInAndTheMessageOutlivesTheScreen)
{
    // The reply spells the email with capitals, unlike the typed one, so the message shows which
    // spelling the screen uses.
    SiteResponse slow = SiteResponse::json(
        R"({"data":{"login":{"accessToken":"a1","refreshToken":"r1","user":{"email":"Ada@Example.com"}}}})");
    // Holds the reply back long enough for the checks of the busy state and the screenshot, which
    // itself waits 20 ms.
    slow.delay = 300ms;
    account.nextResponse = slow;
    fill(QStringLiteral("  ada@example.com "), QStringLiteral("secret1"));
    QTest::keyClick(passwordField(), Qt::Key_Return);

    // Checked with no wait in between: the button has to turn busy while the key press is still
    // being handled.
    EXPECT_TRUE(isBusy(signInButton()));
    EXPECT_FALSE(signInButton()->isEnabled());
    EXPECT_TRUE(signInButton()->text().isEmpty());
    EXPECT_TRUE(spinner(signInButton())->isVisible());
    EXPECT_EQ(spinner(signInButton())->size(), QSize(22, 22));
    EXPECT_TRUE(emailField()->isEnabled());
    screenshot(QStringLiteral("sign_in_busy"));

    // The snack bar's host is the window, not the screen, so the message can still be there after
    // the gate has replaced the form.
    EXPECT_EQ(awaitSnack(), QStringLiteral("Signed in as Ada@Example.com"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return gate->showsHome(); }, 2000));
    // The gate removes the old screen with deleteLater, so it goes only when the event loop runs
    // again, after the home page is up.
    EXPECT_TRUE(QTest::qWaitFor([this] { return screen.isNull(); }, 2000));
    EXPECT_EQ(snack(), QStringLiteral("Signed in as Ada@Example.com"));
    // Typed with spaces around it, sent without them.
    EXPECT_EQ(account.operations()[0]["variables"]["email"], "ada@example.com");
}

TEST_F(SignInScreenTest, EnterWhileBusySendsAnotherRequestAndEachReplyIsShown)
{
    // Meant for the first request only. The second gets the fake's ordinary refusal without this
    // delay, so the replies arrive in reverse order: "Invalid email or password." first, "Slow
    // refusal" after it.
    SiteResponse slow = SiteResponse::json(R"({"errors":[{"message":"Slow refusal"}]})");
    slow.delay = 300ms;
    account.nextResponse = slow;
    fill(QStringLiteral("ada@example.com"), QStringLiteral("wrong-password"));
    QTest::keyClick(passwordField(), Qt::Key_Return);
    ASSERT_TRUE(isBusy(signInButton()));
    // The disabled button could not be pressed now, but the password field still takes Enter and
    // submits again.
    QTest::keyClick(passwordField(), Qt::Key_Return);
    EXPECT_EQ(awaitSnack(), QStringLiteral("Invalid email or password."));
    // The first reply to arrive ends the busy state, although the slow request is still open.
    EXPECT_FALSE(isBusy(signInButton()));
    // Waits for this very text, as awaitSnack would return at once with the message already shown.
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return snack() == QStringLiteral("Slow refusal"); }, 5000));
    EXPECT_EQ(site.requests().size(), 2);
    EXPECT_FALSE(isBusy(signInButton()));
}

TEST_F(SignInScreenTest, EnterInTheEmailFieldDoesNotSubmit)
{
    fill(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    QTest::keyClick(emailField(), Qt::Key_Return);
    // Time for a request to show up at the site, if Enter had sent one.
    QTest::qWait(100);
    EXPECT_TRUE(site.requests().isEmpty());
    EXPECT_FALSE(isBusy(signInButton()));
}

// Has no fixture, so it applies the theme itself. Each button kind gets a window of its own, with
// both buttons in it.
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
        // Pictures of different sizes are never equal, so both buttons get the same width.
        for (QPushButton *button : {static_cast<QPushButton *>(ours), plain}) {
            button->setFixedWidth(300);
            layout->addWidget(button);
        }
        window.show();
        window.activateWindow();
        // Only an active window gives its widgets the keyboard focus, which the focused pictures
        // below depend on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Serves the states that both buttons can be in at once. Hover and focus belong to one
        // widget at a time, so there the first picture is kept and compared after the move.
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
        // Without this, two buttons that both ignored the pointer would pass as equal.
        EXPECT_TRUE(oursHovered != idle) << "kind " << int(kind) << " shows no hover look";
        // Near the window's corner, off both buttons, so that the hover look has to go again.
        QTest::mouseMove(&window, QPoint(1, 1));
        same("left");
        ours->setDown(true);
        plain->setDown(true);
        same("pressed");
        ours->setDown(false);
        plain->setDown(false);
        // One control has the focus at a time; the window gave it to the first one.
        ours->clearFocus();
        // Focusing a widget that already has the focus sends no focus event, so it had to be
        // cleared first. The Tab reason makes this count as focus from the keyboard.
        ours->setFocus(Qt::TabFocusReason);
        // Makes sure that the pictures show the focus mark; two unmarked buttons would match as
        // well.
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
    type(passwordField(), QStringLiteral("secret1"));
    // Kept as a pointer because the accessible name changes with the state: after the click, a
    // search for "Show password" would not find it.
    QAbstractButton *eye = button(screen, QStringLiteral("Show password"));
    EXPECT_EQ(eye->accessibleName(), QStringLiteral("Show password"));
    click(eye);
    EXPECT_EQ(passwordField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eye->accessibleName(), QStringLiteral("Hide password"));
    screenshot(QStringLiteral("sign_in_password_shown"));
    eye->setFocus(Qt::TabFocusReason);
    QTest::keyClick(eye, Qt::Key_Space);
    EXPECT_EQ(passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(passwordField()->text(), QStringLiteral("secret1"));
    // Space and Return must each press the eye once: the click showed the password, Space hid it,
    // and Return shows it again.
    QTest::keyClick(eye, Qt::Key_Return);
    EXPECT_EQ(passwordField()->echoMode(), QLineEdit::Normal);
}

TEST_F(SignInScreenTest, TheFieldsSymbolsArePicturesThatScreenReadersPassOver)
{
    // The email field holds nothing to press; the password field only its eye.
    QAccessibleInterface *email = QAccessible::queryAccessibleInterface(emailField());
    EXPECT_EQ(email->text(QAccessible::Name), QStringLiteral("Email"));
    EXPECT_EQ(email->childCount(), 0);
    QAccessibleInterface *password = QAccessible::queryAccessibleInterface(passwordField());
    // Stops the test here when the count is wrong, as the next line reads child 0.
    ASSERT_EQ(password->childCount(), 1);
    EXPECT_EQ(password->child(0)->text(QAccessible::Name), QStringLiteral("Show password"));
    screenshot(QStringLiteral("sign_in_field_symbols"));
}

TEST_F(SignInScreenTest, TabVisitsEveryControlInReadingOrder)
{
    // The walk ends when Tab returns to the email field, so the list also proves that the focus
    // wraps round with no further stop.
    EXPECT_EQ(tabOrder(emailField()),
              (QStringList{QStringLiteral("Email"), QStringLiteral("Password"),
                           QStringLiteral("Show password"), QStringLiteral("Sign in"),
                           QStringLiteral("I have a verification code"),
                           QStringLiteral("Create Zivovurede account")}));
    button(screen, QStringLiteral("Create Zivovurede account"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button(screen, QStringLiteral("Create Zivovurede account")), Qt::Key_Return);
    auto *signUp = awaitTop<SignUpScreen>();
    ASSERT_NE(signUp, nullptr);
    // Enter goes back too, to the control that opened the page.
    QTest::keyClick(button(signUp, QStringLiteral("Back")), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([this] { return stack->count() == 1; }));
    EXPECT_EQ(QApplication::focusWidget(),
              button(screen, QStringLiteral("Create Zivovurede account")));
    // Having the focus is not enough: the page was left by key, so the focus must also be marked
    // as the keyboard's.
    EXPECT_TRUE(
        KeyboardFocus::isShown(button(screen, QStringLiteral("Create Zivovurede account"))));
}

TEST_F(SignInScreenTest, TheOtherScreensArePushedAndTheFormIsKeptUnderneath)
{
    fill(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    click(button(screen, QStringLiteral("I have a verification code")));
    auto *verify = awaitTop<VerifyScreen>();
    ASSERT_NE(verify, nullptr);
    EXPECT_EQ(stack->count(), 2);
    EXPECT_TRUE(button(verify, QStringLiteral("Back"))->hasFocus());
    click(button(verify, QStringLiteral("Back")));
    // No wait here: Back has to take the page off the stack within the click.
    EXPECT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->top(), gate);

    click(button(screen, QStringLiteral("Create Zivovurede account")));
    ASSERT_NE(awaitTop<SignUpScreen>(), nullptr);
    click(button(awaitTop<SignUpScreen>(), QStringLiteral("Back")));
    EXPECT_EQ(stack->top(), gate);
    // The gate stayed on the stack below the pages, so the form is the same one, with its text
    // intact.
    EXPECT_EQ(emailField()->text(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(passwordField()->text(), QStringLiteral("secret1"));
    // The backdrop still moves.
    const auto *cycle =
        screen->findChild<WireframeAuthBackground *>()->findChild<QVariantAnimation *>();
    EXPECT_EQ(cycle->state(), QAbstractAnimation::Running);
}

TEST_F(SignInScreenTest, AServiceThatWasNotStartedIsReportedAndTheFormStaysUsable)
{
    // Puts a new service in place and leaves out initialize(), which the fixture had called on the
    // one before.
    OrvaneAuthService::resetInstance({OrvaneGraphql({account.endpoint()}), true});
    // Created after the reset and pushed above the gate, whose own form dates from before it.
    auto *early = new SignInScreen;
    stack->push(early);
    type(field(early, QStringLiteral("Email")), QStringLiteral("ada@example.com"));
    type(field(early, QStringLiteral("Password")), QStringLiteral("secret1"));
    click(button(early, QStringLiteral("Sign in")));
    EXPECT_EQ(awaitSnack(), QStringLiteral("Bad state: OrvaneAuthService is not initialized."));
    EXPECT_FALSE(isBusy(button(early, QStringLiteral("Sign in"))));
    // The refusal comes from within the application; nothing was sent.
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(SignInScreenTest, AUserCreatesVerifiesSignsOutAndInAndStaysSignedInAcrossARestart)
{
    click(button(screen, QStringLiteral("Create Zivovurede account")));
    auto *signUp = awaitTop<SignUpScreen>();
    type(field(signUp, QStringLiteral("Email")), QStringLiteral("new@example.com"));
    type(field(signUp, QStringLiteral("Password")), QStringLiteral("hunter22"));
    click(button(signUp, QStringLiteral("Sign up")));
    EXPECT_EQ(awaitSnack(),
              QStringLiteral("Check your email for a 6-digit verification code, then sign in."));
    click(button(signUp, QStringLiteral("Back")));

    // awaitSnack returns whatever message is on show, so the sign-up message has to go before the
    // next one is awaited.
    SnackBarMessenger::instance().hide();
    click(button(screen, QStringLiteral("I have a verification code")));
    auto *verify = awaitTop<VerifyScreen>();
    // Read from the fake's own record of the account, in place of the email a user would get.
    type(field(verify, QStringLiteral("6-digit code")),
         account.accounts.value(QStringLiteral("new@example.com")).code);
    click(button(verify, QStringLiteral("Verify and continue")));
    EXPECT_EQ(awaitSnack(), QStringLiteral("Verified \u2014 welcome, new@example.com"));
    // Signing in swaps the gate's page, and the verify page above it must go as well, which leaves
    // the gate alone on the stack.
    EXPECT_TRUE(QTest::qWaitFor([this] { return gate->showsHome() && stack->count() == 1; }, 2000));

    awaitTask(auth().signOut());
    EXPECT_TRUE(QTest::qWaitFor([this] { return gate->signIn() != nullptr; }, 2000));
    SnackBarMessenger::instance().hide();
    // The gate built a new form after the sign-out; `screen` belonged to the one before the first
    // sign-in.
    SignInScreen *again = gate->signIn();
    type(field(again, QStringLiteral("Email")), QStringLiteral("new@example.com"));
    type(field(again, QStringLiteral("Password")), QStringLiteral("hunter22"));
    // The keypad's Enter is a different key code from Return, and it must submit too.
    QTest::keyClick(field(again, QStringLiteral("Password")), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(awaitSnack(), QStringLiteral("Signed in as new@example.com"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return gate->showsHome(); }, 2000));

    // Stands for a restart: the new service knows nothing of the session until initialize() runs,
    // while the secure store belongs to the fixture and keeps its values.
    OrvaneAuthService::resetInstance({OrvaneGraphql({account.endpoint()}), true});
    awaitTask(auth().initialize());
    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_EQ(auth().email(), QStringLiteral("new@example.com"));
    // Index 2 is the third token that the fake issued, so an earlier one left in the store would
    // fail here.
    EXPECT_EQ(fakes.secureStore->values.value(QStringLiteral("qx_hub_access_token")),
              account.issuedTokens.at(2));
}

} // namespace
