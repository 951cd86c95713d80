#include "keychain_fixture.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace {

// Locks the login keyring of the private bus; unlocking it would need a person at a prompt.
void lockLoginKeyring()
{
    QDBusInterface secrets(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QDBusConnection::sessionBus());
    const QList<QDBusObjectPath> collections = {
        QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))};
    const QDBusMessage reply =
        secrets.call(QStringLiteral("Lock"), QVariant::fromValue(collections));
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
}

using LockedKeyringTest = KeychainFixture;

// Unlocking needs the keyring's prompt, which nobody can answer here: reading a stored entry
// fails with the keychain's reason instead of waiting, start-up goes on signed out, and signing in
// fails with the reason too. (One test: the keyring stays locked for the rest of the program.)
TEST_F(LockedKeyringTest, ReadsAndSignInReturnTheKeychainsReasonAndStoreNothing)
{
    const QString key = QStringLiteral("qx_hub_access_token");
    awaitTask(secureStore->write(key, QStringLiteral("stored before the lock")));
    lockLoginKeyring();
    const QString read = awaitFailure(secureStore->read(key));
    EXPECT_TRUE(read.startsWith(QStringLiteral("Exception: Could not read from the keychain: ")))
        << read.toStdString();
    awaitTask(auth().initialize());
    EXPECT_FALSE(auth().isSignedIn());
    expectSignInRefusedByTheKeychain();
}

} // namespace
