#include "keychain_fixture.h"

#include <QDBusConnectionInterface>
#include <QTest>

namespace {

// gnome-keyring on a fresh account, started as a desktop session starts it but never unlocked:
// there is no login keyring, and no prompter to ask for the password of a new one.
class NoDefaultKeyringTest : public KeychainFixture
{
protected:
    void SetUp() override
    {
        KeychainFixture::SetUp();
        QProcess keyring;
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--start"), QStringLiteral("--components=secrets")});
        ASSERT_TRUE(keyring.waitForFinished(20000));
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    QStringLiteral("org.freedesktop.secrets"));
            },
            20000));
    }
};

TEST_F(NoDefaultKeyringTest, SigningInSaysThatThereIsNoDefaultKeyringAndStoresNothing)
{
    awaitTask(auth().initialize());
    EXPECT_FALSE(auth().isSignedIn());
    expectSignInRefusedByTheKeychain(
        {QStringLiteral("Exception: Could not save to the keychain: there is no default keyring, "
                        "and none could be created. (Object does not exist at path "
                        "\u201C/org/freedesktop/secrets/collection/login\u201D)")});
}

} // namespace
