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
        click(gate->signIn()->verificationButton());
        screen = awaitTop<VerifyScreen>();
        ASSERT_NE(screen, nullptr);
    }

    QPointer<VerifyScreen> screen;
};

TEST_F(VerifyScreenTest, ShowsALargeCentredCodeField)
{
    QLineEdit *code = screen->codeField()->edit();
    EXPECT_EQ(code->accessibleName(), QStringLiteral("6-digit code"));
    EXPECT_EQ(code->placeholderText(), QStringLiteral("000000"));
    EXPECT_EQ(code->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(code->font().pixelSize(), 24);
    EXPECT_DOUBLE_EQ(code->font().letterSpacing(), 8);
    EXPECT_EQ(code->maxLength(), 32767);
    EXPECT_EQ(code->validator(), nullptr);
    EXPECT_EQ(screen->verifyButton()->text(), QStringLiteral("Verify and continue"));
    EXPECT_EQ(tabOrder(screen->page()->backButton()),
              (QStringList{QStringLiteral("Back"), QStringLiteral("6-digit code"),
                           QStringLiteral("Verify and continue")}));
    type(screen->codeField(), QStringLiteral("123456"));
    screenshot(QStringLiteral("verify"));
}

TEST_F(VerifyScreenTest, ACodeOfFewerThanFourCharactersIsNotSent)
{
    for (const QString &code :
         {QStringLiteral("123"), QStringLiteral("      "), QStringLiteral("  12 ")}) {
        SnackBarMessenger::instance().hide();
        type(screen->codeField(), code);
        click(screen->verifyButton());
        EXPECT_EQ(SnackBarMessenger::instance().currentMessage(),
                  QStringLiteral("Enter the code from your email"));
        EXPECT_FALSE(screen->isBusy());
    }
    QTest::qWait(50);
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(VerifyScreenTest, ShortCodesAndLettersAreSentTrimmedAndAFailureKeepsTheScreen)
{
    for (const QString &code : {QStringLiteral(" ab12 "), QStringLiteral("12345")}) {
        SnackBarMessenger::instance().hide();
        type(screen->codeField(), code);
        click(screen->verifyButton());
        EXPECT_EQ(awaitSnack(), QStringLiteral("Invalid or expired code."));
    }
    account.nextResponse = SiteResponse::json(R"({"data":{"verifyAccount":null}})");
    SnackBarMessenger::instance().hide();
    click(screen->verifyButton());
    EXPECT_EQ(awaitSnack(), QStringLiteral("Verification failed."));

    const QList<JsonValue> operations = account.operations();
    ASSERT_EQ(operations.size(), 3);
    EXPECT_EQ(operations[0]["variables"].dump(), R"({"code":"ab12"})");
    EXPECT_EQ(operations[1]["variables"].dump(), R"({"code":"12345"})");
    EXPECT_EQ(stack->top(), screen);
    EXPECT_EQ(screen->codeField()->text(), QStringLiteral("12345"));
    EXPECT_TRUE(screen->verifyButton()->isEnabled());
    EXPECT_FALSE(auth().isSignedIn());
}

TEST_F(VerifyScreenTest, SuccessWelcomesTheUserAndReturnsToTheFirstPage)
{
    auto response = verified(R"("ada@example.com")");
    response.delay = 300ms;
    account.nextResponse = response;
    type(screen->codeField(), QStringLiteral("654321"));
    click(screen->verifyButton());
    EXPECT_TRUE(screen->isBusy());
    EXPECT_TRUE(screen->verifyButton()->spinner()->isVisible());
    EXPECT_TRUE(screen->codeField()->edit()->isEnabled());

    EXPECT_EQ(awaitSnack(), QStringLiteral("Verified \u2014 welcome, ada@example.com"));
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return gate->showsHome() && screen.isNull(); }, 2000));
    EXPECT_EQ(SnackBarMessenger::instance().currentMessage(),
              QStringLiteral("Verified \u2014 welcome, ada@example.com"));
    screenshot(QStringLiteral("verify_done"));
}

TEST_F(VerifyScreenTest, WithoutAnyAccountEmailTheWelcomeEndsAfterTheComma)
{
    account.nextResponse = verified("null");
    type(screen->codeField(), QStringLiteral("654321"));
    click(screen->verifyButton());
    EXPECT_EQ(awaitSnack(), QStringLiteral("Verified \u2014 welcome, "));
    EXPECT_EQ(auth().email(), QString());
}

TEST_F(VerifyScreenTest, EnterInTheCodeFieldDoesNotSubmit)
{
    type(screen->codeField(), QStringLiteral("654321"));
    QTest::keyClick(screen->codeField()->edit(), Qt::Key_Return);
    QTest::qWait(100);
    EXPECT_TRUE(site.requests().isEmpty());
    EXPECT_TRUE(SnackBarMessenger::instance().currentMessage().isEmpty());
}

} // namespace
