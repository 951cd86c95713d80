/*
 * Runs the store and the auth service on a bus where nothing provides the keychain's name, and
 * compares each failure with the full text a user would see. The last test puts a service file
 * into the bus's own folder, so it has to take the file away again.
 */
#include "keychain_fixture.h"

namespace {

// What every operation says on a desktop without a keychain service: what is missing, then the
// bus's own words.
QString missingService(const QString &action)
{
    // With "save to" the text begins "Exception: Could not save to the keychain"; the action
    // carries its own preposition because reading and removing need "from".
    return QStringLiteral("Exception: Could not %1 the keychain: this desktop has no keychain "
                          "service. (The name org.freedesktop.secrets was not provided by any "
                          ".service files)")
        .arg(action);
}

using MissingSecretServiceTest = KeychainFixture;

TEST_F(MissingSecretServiceTest, EveryOperationFailsSayingThatThereIsNoKeychainService)
{
    // An operation that succeeded would fail here too, because awaitFailure then returns an empty
    // text.
    EXPECT_EQ(awaitFailure(
                  secureStore->write(QStringLiteral("qx_hub_access_token"), QStringLiteral("t"))),
              missingService(QStringLiteral("save to")));
    EXPECT_EQ(awaitFailure(secureStore->read(QStringLiteral("qx_hub_access_token"))),
              missingService(QStringLiteral("read from")));
    EXPECT_EQ(awaitFailure(secureStore->remove(QStringLiteral("qx_hub_access_token"))),
              missingService(QStringLiteral("remove from")));
}

// The account service accepts this sign-in and issues both tokens; the save that follows is what
// fails, so the helper has real tokens to search for.
TEST_F(MissingSecretServiceTest, StartUpShowsSignInAndSignInReturnsTheReasonWithNothingStored)
{
    awaitTask(auth().initialize());
    EXPECT_FALSE(auth().isSignedIn());
    expectSignInRefusedByTheKeychain({missingService(QStringLiteral("save to"))});
}

// A keychain service the bus cannot start (its program ends at once) is no keychain service
// either.
TEST_F(MissingSecretServiceTest, AKeychainServiceThatCannotStartIsNoKeychainService)
{
    const QString serviceFile =
        qEnvironmentVariable("ORVANE_TEST_BUS_SERVICES") + QStringLiteral("/secrets.service");
    TestFiles::write(serviceFile,
                     "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/false\n");
    // The call waits for the bus's reply, so the write below comes after the new service file has
    // been taken in.
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));

    const QString failure = awaitFailure(
        secureStore->write(QStringLiteral("qx_hub_access_token"), QStringLiteral("t")));
    // The comparison stops at the bracket, leaving the bus's own words about the failed start
    // open. A failed EXPECT lets the test run on to the file's removal.
    EXPECT_TRUE(failure.startsWith(QStringLiteral(
        "Exception: Could not save to the keychain: this desktop has no keychain service. (")))
        << failure.toStdString();
    QFile::remove(serviceFile);
}

} // namespace
