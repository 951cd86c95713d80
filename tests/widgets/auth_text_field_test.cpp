#include "sign_in_test_window.h"

#include "screens/auth/sign_up_screen.h"
#include "screens/auth/verify_screen.h"

#include <QAccessible>
#include <QImage>

namespace {

// The account screens' leading symbols: 20 pixels wide, 10 pixels in from the field's edge.
constexpr int symbolEnd = 30;

class AuthTextFieldTest : public SignInTestWindow
{
protected:
    void SetUp() override
    {
        SignInTestWindow::SetUp();
        // A caret that never blinks is in every picture of a focused field.
        QApplication::setCursorFlashTime(0);
    }

    void TearDown() override
    {
        QApplication::setCursorFlashTime(1000);
        SignInTestWindow::TearDown();
    }

    // The shown control with a role and a name, as a screen reader would find it.
    template <typename Widget> Widget *named(const QString &name) const
    {
        for (Widget *widget : window.findChildren<Widget *>()) {
            if (widget->isVisible() && widget->accessibleName() == name)
                return widget;
        }
        return nullptr;
    }

    void openSignUp()
    {
        click(named<QAbstractButton>(QStringLiteral("Create Zivovurede account")));
        ASSERT_NE(awaitTop<SignUpScreen>(), nullptr);
    }

    // Where typing `text` into the empty field first changes its picture: the first column of
    // the first character, or of the caret that moved on.
    static int firstDrawnColumn(QLineEdit *field, const QString &text)
    {
        field->clear();
        const QImage empty = field->grab().toImage();
        QTest::keyClicks(field, text);
        const QImage typed = field->grab().toImage();
        for (int x = 0; x < typed.width(); ++x) {
            for (int y = 0; y < typed.height(); ++y) {
                if (typed.pixel(x, y) != empty.pixel(x, y))
                    return x;
            }
        }
        return -1;
    }
};

TEST_F(AuthTextFieldTest, TheTextStartsRightOfTheLeadingSymbolInEveryState)
{
    enum class State { idle, focused, error, shown };
    struct Case
    {
        bool signUp;
        const char *field;
        State state;
    };
    const std::vector<Case> cases = {
        {false, "Email", State::idle},       {false, "Email", State::focused},
        {false, "Email", State::error},      {false, "Password", State::idle},
        {false, "Password", State::focused}, {false, "Password", State::error},
        {false, "Password", State::shown},   {true, "Email", State::focused},
        {true, "Password", State::focused},  {true, "Password", State::error},
    };
    for (const Case &c : cases) {
        const QString label = QString::fromLatin1(c.field);
        if (c.signUp && !named<QAbstractButton>(QStringLiteral("Sign up")))
            openSignUp();
        const QString submit = c.signUp ? QStringLiteral("Sign up") : QStringLiteral("Sign in");
        if (c.state == State::error) {
            for (QLineEdit *field : window.findChildren<QLineEdit *>())
                field->clear();
            click(named<QAbstractButton>(submit));
        }
        if (c.state == State::shown)
            click(named<QAbstractButton>(QStringLiteral("Show password")));
        QLineEdit *field = named<QLineEdit>(label);
        ASSERT_NE(field, nullptr) << c.field;
        if (c.state == State::idle)
            named<QAbstractButton>(submit)->setFocus();
        else
            field->setFocus();

        const int column = firstDrawnColumn(field, QStringLiteral("W1"));
        EXPECT_GE(column, symbolEnd) << c.field << " in state " << int(c.state);
        EXPECT_LT(column, symbolEnd + 20) << c.field << " in state " << int(c.state);
        if (c.state == State::shown)
            click(named<QAbstractButton>(QStringLiteral("Hide password")));
    }
}

TEST_F(AuthTextFieldTest, TheCodeIsCentredAndDescribedByMoreThanItsPlaceholder)
{
    click(named<QAbstractButton>(QStringLiteral("I have a verification code")));
    ASSERT_NE(awaitTop<VerifyScreen>(), nullptr);
    QLineEdit *code = named<QLineEdit>(QStringLiteral("6-digit code"));
    ASSERT_NE(code, nullptr);
    const QString description =
        QAccessible::queryAccessibleInterface(code)->text(QAccessible::Description);
    EXPECT_EQ(description, QStringLiteral("The code from your verification email"));

    code->setFocus();
    const int column = firstDrawnColumn(code, QStringLiteral("123456"));
    const int width = code->grab().toImage().width();
    // The placeholder made way for the code, both centred: the change starts well inside.
    EXPECT_GT(column, width / 4);
    EXPECT_LT(column, width / 2);
}

} // namespace
