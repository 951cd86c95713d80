/*
 * Drives the account screens by their visible texts, waiting for a text of the next screen before
 * acting on it. The one value from outside the program is the verification code, read from the
 * demo site's output between sign-up and verification.
 */
#include "account_journey.h"

#include "demo_site_process.h"
#include "program_driver.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr auto screenLimit = 30s;

void stepOut(const std::function<void(const QString &)> &atStep, const QString &step)
{
    // Calling an empty std::function throws, and the default argument is an empty one.
    if (atStep)
        atStep(step);
}

} // namespace

void signUpAndVerify(ProgramDriver &driver, DemoSiteProcess &site, const QString &email,
                     const QString &password, const std::function<void(const QString &)> &atStep)
{
    driver.click(QStringLiteral("Create Zivovurede account"));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("Create account"), screenLimit));
    driver.type(QStringLiteral("Email"), email);
    driver.type(QStringLiteral("Password"), password);
    stepOut(atStep, QStringLiteral("sign-up"));
    driver.click(QStringLiteral("Sign up"));
    ASSERT_TRUE(driver.waitFor(
        QStringLiteral("Check your email for a 6-digit verification code, then sign in."),
        screenLimit));
    const QString code = site.emailedCode(email);
    // emailedCode() gives an empty string on timeout, so the journey stops here instead of typing
    // nothing.
    ASSERT_EQ(code.size(), 6);
    driver.click(QStringLiteral("Back"));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("I have a verification code"), screenLimit));
    driver.click(QStringLiteral("I have a verification code"));
    ASSERT_TRUE(driver.waitFor(QStringLiteral("Verify your email"), screenLimit));
    driver.type(QStringLiteral("6-digit code"), code);
    stepOut(atStep, QStringLiteral("verify"));
    driver.click(QStringLiteral("Verify and continue"));
}
