/*
 * Drives the sign-up screen through clicks and key presses and checks both what it shows and what
 * reaches the test site. Each test starts at the gate: the set-up clicks the create-account
 * button, waits for the new screen to be on top and keeps a pointer to it. The small helpers find
 * the fields and the button inside that screen by their labels whenever they are called. The tests
 * that expect silence wait a moment before they look at the list of requests, and those that
 * expect an answer wait for the snack bar.
 */
#include "sign_in_test_window.h"

#include "screens/auth/sign_up_screen.h"
#include "widgets/orvane_progress.h"

namespace {

using namespace std::chrono_literals;

class SignUpScreenTest : public SignInTestWindow
{
protected:
    // The base set-up runs first, since the click needs the gate to be up. If the screen never
    // comes, the ASSERT fails the set-up and the test body is not run with a null screen.
    void SetUp() override
    {
        SignInTestWindow::SetUp();
        click(button(gate, QStringLiteral("Create Zivovurede account")));
        screen = awaitTop<SignUpScreen>();
        ASSERT_NE(screen, nullptr);
    }

    void fill(const QString &email, const QString &password)
    {
        type(emailField(), email);
        type(passwordField(), password);
    }

    QLineEdit *emailField() const { return field(screen, QStringLiteral("Email")); }
    QLineEdit *passwordField() const { return field(screen, QStringLiteral("Password")); }
    QAbstractButton *signUpButton() const { return button(screen, QStringLiteral("Sign up")); }

    // Turns null if the screen is destroyed, so a test that compares it with the top of the stack
    // also notices a screen that was thrown away.
    QPointer<SignUpScreen> screen;
};

TEST_F(SignUpScreenTest, ShowsTheFormUnderATopBarWithTheBackAction)
{
    QStringList texts;
    // Each label adds one line, its accessible name, a bar and its text. The place of the bar in a
    // searched string says which half is meant: "|Create account" is shown text, while "apps.|"
    // ends an accessible name.
    for (const QLabel *label : screen->findChildren<QLabel *>())
        texts << label->accessibleName() + QLatin1Char('|') + label->text();
    const QString all = texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("|Create account"))) << all.toStdString();
    EXPECT_TRUE(
        all.contains(QStringLiteral("One Zivovurede account works across all Orvane Labs apps.|")));
    EXPECT_EQ(passwordField()->echoMode(), QLineEdit::Password);
    for (const QToolButton *button : screen->findChildren<QToolButton *>())
        EXPECT_FALSE(button->accessibleName().contains(QStringLiteral("password"))); // no eye
    EXPECT_EQ(signUpButton()->text(), QStringLiteral("Sign up"));
    EXPECT_TRUE(button(screen, QStringLiteral("Back"))->hasFocus());
    EXPECT_EQ(tabOrder(button(screen, QStringLiteral("Back"))),
              (QStringList{QStringLiteral("Back"), QStringLiteral("Email"),
                           QStringLiteral("Password"), QStringLiteral("Sign up")}));
    screenshot(QStringLiteral("sign_up"));
}

TEST_F(SignUpScreenTest, AShortPasswordOrABlankEmailSendsNothing)
{
    // Two spaces must count as no email, and five characters are one short of the minimum of six,
    // so both messages appear at once.
    fill(QStringLiteral("  "), QStringLiteral("12345"));
    click(signUpButton());
    EXPECT_EQ(fieldMessage(emailField()), QStringLiteral("Enter your email"));
    EXPECT_EQ(fieldMessage(passwordField()), QStringLiteral("Minimum 6 characters"));
    // A request would leave through the event loop, so it gets time to arrive before the list is
    // judged empty.
    QTest::qWait(50);
    EXPECT_TRUE(site.requests().isEmpty());
    screenshot(QStringLiteral("sign_up_invalid"));
}

TEST_F(SignUpScreenTest, AnEmailWithoutAnAtSignIsSentAndTheScreenStaysWithItsFields)
{
    // The answer is held for 300 ms so that the busy state can be seen between the click and the
    // reply. Its message is "ignored" because the snack bar has to show the screen's own text.
    SiteResponse slow =
        SiteResponse::json(R"({"data":{"register":{"success":true,"message":"ignored"}}})");
    slow.delay = 300ms;
    account.nextResponse = slow;
    fill(QStringLiteral(" someone "), QStringLiteral("secret1"));
    click(signUpButton());
    EXPECT_TRUE(isBusy(signUpButton()));
    EXPECT_FALSE(signUpButton()->isEnabled());
    EXPECT_TRUE(spinner(signUpButton())->isVisible());

    EXPECT_EQ(awaitSnack(),
              QStringLiteral("Check your email for a 6-digit verification code, then sign in."));
    EXPECT_TRUE(fieldMessage(emailField()).isEmpty());
    // The request carries the trimmed email, "someone", while the field checked further down still
    // holds the spaces that were typed.
    EXPECT_EQ(account.operations()[0]["variables"].dump(),
              R"({"email":"someone","password":"secret1"})");
    EXPECT_EQ(stack->top(), screen);
    EXPECT_FALSE(isBusy(signUpButton()));
    EXPECT_TRUE(signUpButton()->isEnabled());
    EXPECT_EQ(signUpButton()->text(), QStringLiteral("Sign up"));
    EXPECT_EQ(emailField()->text(), QStringLiteral(" someone "));
    EXPECT_EQ(passwordField()->text(), QStringLiteral("secret1"));
    EXPECT_FALSE(auth().isSignedIn());
}

TEST_F(SignUpScreenTest, TheServicesRefusalIsShown)
{
    // The address is registered beforehand, so the form itself is valid and the refusal comes from
    // the service.
    account.addAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    fill(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    click(signUpButton());
    EXPECT_EQ(awaitSnack(), QStringLiteral("An account with this email already exists."));
    EXPECT_EQ(stack->top(), screen);
}

TEST_F(SignUpScreenTest, EnterInTheFieldsDoesNotSubmit)
{
    fill(QStringLiteral("new@example.com"), QStringLiteral("secret1"));
    QTest::keyClick(emailField(), Qt::Key_Return);
    QTest::keyClick(passwordField(), Qt::Key_Return);
    QTest::qWait(100);
    EXPECT_TRUE(site.requests().isEmpty());
    // Return on the button does submit the same form, which shows that the silence before came
    // from the fields and not from bad input. The snack is awaited before the requests are
    // counted.
    signUpButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(signUpButton(), Qt::Key_Return);
    EXPECT_FALSE(awaitSnack().isEmpty());
    EXPECT_EQ(site.requests().size(), 1);
}

} // namespace
