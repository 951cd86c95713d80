#include "keychain_fixture.h"

namespace {

using MissingSecretServiceTest = KeychainFixture;

TEST_F(MissingSecretServiceTest, EveryOperationFailsWithTheReason)
{
    const QString write = awaitFailure(
        secureStore->write(QStringLiteral("qx_hub_access_token"), QStringLiteral("t")));
    EXPECT_TRUE(write.startsWith(QStringLiteral("Exception: Could not save to the keychain: ")))
        << write.toStdString();
    const QString read = awaitFailure(secureStore->read(QStringLiteral("qx_hub_access_token")));
    EXPECT_TRUE(read.startsWith(QStringLiteral("Exception: Could not read from the keychain: ")))
        << read.toStdString();
    const QString remove = awaitFailure(secureStore->remove(QStringLiteral("qx_hub_access_token")));
    EXPECT_TRUE(
        remove.startsWith(QStringLiteral("Exception: Could not remove from the keychain: ")))
        << remove.toStdString();
}

TEST_F(MissingSecretServiceTest, StartUpShowsSignInAndSignInReturnsTheReasonWithNothingStored)
{
    awaitTask(auth().initialize());
    EXPECT_FALSE(auth().isSignedIn());
    expectSignInRefusedByTheKeychain();
}

} // namespace
