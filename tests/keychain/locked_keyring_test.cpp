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

TEST_F(LockedKeyringTest, SignInReturnsTheKeychainsReasonAndStoresNothing)
{
    awaitTask(auth().initialize());
    lockLoginKeyring();
    expectSignInRefusedByTheKeychain();
}

} // namespace
