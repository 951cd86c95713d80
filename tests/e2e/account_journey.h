#pragma once

#include <QString>
#include <functional>

class DemoSiteProcess;
class ProgramDriver;

// Creates an account through the program's screens, from the sign-in screen: sign up, back, "I have
// a verification code", the code the demo site emailed, "Verify and continue". Ends when the
// program has sent the verification; `atStep` runs with the fields filled on the sign-up
// ("sign-up") and verify ("verify") screens. Fails the current test where a step does not come.
void signUpAndVerify(ProgramDriver &driver, DemoSiteProcess &site, const QString &email,
                     const QString &password,
                     const std::function<void(const QString &step)> &atStep = {});
