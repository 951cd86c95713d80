/*
 * Drives the verification screen through its widgets and checks what reaches the site, what the
 * snack bar says and where the user ends up. The fixture opens the screen from the gate before
 * each test, so the tests start at the code field. A test that needs a particular reply sets
 * account.nextResponse before it clicks, because the click is what sends the code. Requests and
 * messages arrive later, so results are awaited, and a check that nothing was sent first allows
 * some time to pass.
 */
#include "sign_in_test_window.h"

#include "screens/auth/verify_screen.h"
#include "widgets/orvane_progress.h"

namespace {

using namespace std::chrono_literals;

SiteResponse verified(const QByteArray &email)
{
    return SiteResponse::json(
        R"({"data":{"verifyAccount":{"accessToken":"a1","refreshToken":"r1","user":{"email":)" +
        email + "}}}}");
}

class VerifyScreenTest : public SignInTestWindow
{
protected:
    void SetUp() override
    {
        SignInTestWindow::SetUp();
        click(button(gate, QStringLiteral("I have a verification code")));
        screen = awaitTop<VerifyScreen>();
        // A fatal failure here makes GoogleTest skip the test body, so the lookups below don't run
        // on a null screen.
        ASSERT_NE(screen, nullptr);
    }

    QLineEdit *codeField() const { return field(screen, QStringLiteral("6-digit code")); }
    QAbstractButton *verifyButton() const
    {
        return button(screen, QStringLiteral("Verify and continue"));
    }

    // Becomes null when the screen is destroyed, which the success test waits for.
    QPointer<VerifyScreen> screen;
};

TEST_F(VerifyScreenTest, ShowsALargeCentredCodeField)
{
    QLineEdit *code = codeField();
    EXPECT_EQ(code->accessibleName(), QStringLiteral("6-digit code"));
    EXPECT_EQ(code->placeholderText(), QStringLiteral("000000"));
    EXPECT_EQ(code->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(code->font().pixelSize(), 24);
    EXPECT_DOUBLE_EQ(code->font().letterSpacing(), 8);
    // 32767 is QLineEdit's default, so the field itself sets no limit of six.
    EXPECT_EQ(code->maxLength(), 32767);
    EXPECT_EQ(code->validator(), nullptr);
    EXPECT_EQ(verifyButton()->text(), QStringLiteral("Verify and continue"));
    EXPECT_EQ(tabOrder(button(screen, QStringLiteral("Back"))),
              (QStringList{QStringLiteral("Back"), QStringLiteral("6-digit code"),
                           QStringLiteral("Verify and continue")}));
    type(codeField(), QStringLiteral("123456"));
    screenshot(QStringLiteral("verify"));
}

TEST_F(VerifyScreenTest, ACodeOfFewerThanFourCharactersIsNotSent)
{
    // Length counts after trimming: six spaces leave 0 characters and "  12 " leaves 2, though
    // both are longer than four as typed.
    for (const QString &code :
         {QStringLiteral("123"), QStringLiteral("      "), QStringLiteral("  12 ")}) {
        // Clears the last pass's identical message, which would otherwise satisfy the check below.
        SnackBarMessenger::instance().hide();
        type(codeField(), code);
        click(verifyButton());
        EXPECT_EQ(snack(), QStringLiteral("Enter the code from your email"));
        EXPECT_FALSE(isBusy(verifyButton()));
    }
    QTest::qWait(50);
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(VerifyScreenTest, ShortCodesAndLettersAreSentTrimmedAndAFailureKeepsTheScreen)
{
    for (const QString &code : {QStringLiteral(" ab12 "), QStringLiteral("12345")}) {
        SnackBarMessenger::instance().hide();
        type(codeField(), code);
        click(verifyButton());
        EXPECT_EQ(awaitSnack(), QStringLiteral("Invalid or expired code."));
    }
    account.nextResponse = SiteResponse::json(R"({"data":{"verifyAccount":null}})");
    SnackBarMessenger::instance().hide();
    // Nothing is retyped, so this third request comes from the "12345" still in the field.
    click(verifyButton());
    EXPECT_EQ(awaitSnack(), QStringLiteral("Verification failed."));

    const QList<JsonValue> operations = account.operations();
    ASSERT_EQ(operations.size(), 3);
    EXPECT_EQ(operations[0]["variables"].dump(), R"({"code":"ab12"})");
    EXPECT_EQ(operations[1]["variables"].dump(), R"({"code":"12345"})");
    EXPECT_EQ(stack->top(), screen);
    EXPECT_EQ(codeField()->text(), QStringLiteral("12345"));
    EXPECT_TRUE(verifyButton()->isEnabled());
    EXPECT_FALSE(auth().isSignedIn());
}

TEST_F(VerifyScreenTest, SuccessWelcomesTheUserAndReturnsToTheFirstPage)
{
    auto response = verified(R"("ada@example.com")");
    // Holds the reply back long enough to see the busy state.
    response.delay = 300ms;
    account.nextResponse = response;
    type(codeField(), QStringLiteral("654321"));
    click(verifyButton());
    EXPECT_TRUE(isBusy(verifyButton()));
    EXPECT_TRUE(spinner(verifyButton())->isVisible());
    EXPECT_TRUE(codeField()->isEnabled());

    EXPECT_EQ(awaitSnack(), QStringLiteral("Verified \u2014 welcome, ada@example.com"));
    EXPECT_EQ(stack->count(), 1);
    // The stack's count can drop before the old screen is deleted, so its end is awaited
    // separately.
    EXPECT_TRUE(QTest::qWaitFor([this] { return gate->showsHome() && screen.isNull(); }, 2000));
    EXPECT_EQ(snack(), QStringLiteral("Verified \u2014 welcome, ada@example.com"));
    screenshot(QStringLiteral("verify_done"));
}

TEST_F(VerifyScreenTest, WithoutAnyAccountEmailTheWelcomeEndsAfterTheComma)
{
    account.nextResponse = verified("null");
    type(codeField(), QStringLiteral("654321"));
    click(verifyButton());
    EXPECT_EQ(awaitSnack(), QStringLiteral("Verified \u2014 welcome, "));
    EXPECT_EQ(auth().email(), QString());
}

TEST_F(VerifyScreenTest, EnterInTheCodeFieldDoesNotSubmit)
{
    type(codeField(), QStringLiteral("654321"));
    QTest::keyClick(codeField(), Qt::Key_Return);
    QTest::qWait(100);
    EXPECT_TRUE(site.requests().isEmpty());
    EXPECT_TRUE(snack().isEmpty());
}

} // namespace
