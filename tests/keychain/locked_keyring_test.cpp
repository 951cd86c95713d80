#include "keychain_fixture.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QThread>

namespace {

using namespace std::chrono_literals;

const QString secretsService = QStringLiteral("org.freedesktop.secrets");

// A call to the keychain service and its reply. Plain method calls rather than QDBusInterface,
// whose introspected meta-objects Qt never frees.
QDBusMessage callSecrets(const QString &path, const QString &interface, const QString &method,
                         const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(secretsService, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// Whether the keychain's default collection is locked.
bool defaultCollectionLocked(const QDBusObjectPath &collection)
{
    const QDBusReply<QDBusVariant> locked = callSecrets(
        collection.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    return locked.isValid() && locked.value().variant().toBool();
}

// Locks the keychain's default collection (gnome-keyring's login keyring, KeePassXC's database),
// running the prompt a service may hand back for it; unlocking would need a person at a prompt.
void lockDefaultCollection()
{
    const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
    const QString service = QStringLiteral("org.freedesktop.Secret.Service");
    const QDBusReply<QDBusObjectPath> alias =
        callSecrets(servicePath, service, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    ASSERT_TRUE(alias.isValid()) << alias.error().message().toStdString();
    const QDBusMessage reply =
        callSecrets(servicePath, service, QStringLiteral("Lock"),
                    {QVariant::fromValue(QList<QDBusObjectPath>{alias.value()})});
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    const QString prompt = reply.arguments().value(1).value<QDBusObjectPath>().path();
    if (prompt != QLatin1String("/")) {
        callSecrets(prompt, QStringLiteral("org.freedesktop.Secret.Prompt"),
                    QStringLiteral("Prompt"), {QString()});
    }
    const QDeadlineTimer deadline(20s);
    while (!defaultCollectionLocked(alias.value()) && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(defaultCollectionLocked(alias.value()));
}

using LockedKeyringTest = KeychainFixture;

// Unlocking needs the keychain's prompt, which nobody answers here: gnome-keyring's fails at once
// (no display) and libsecret then reports the locked entry as absent; KeePassXC's unlock dialog
// waits for a person until the store's limit. Either way the entry is out of reach, start-up goes
// on signed out, and signing in fails with the keychain's reason. (One test: the keychain stays
// locked, and an operation left waiting holds up the later ones in this program.)
TEST_F(LockedKeyringTest, StartUpGoesOnSignedOutAndSignInReturnsTheKeychainsReason)
{
    const QString key = QStringLiteral("qx_hub_access_token");
    awaitTask(secureStore->write(key, QStringLiteral("stored before the lock")));
    lockDefaultCollection();
    secureStore = std::make_shared<KeychainSecureStore>(serviceName, 3s);
    PlatformRegistry::instance().setSecureStore(secureStore);

    std::optional<QString> read;
    QString failure;
    try {
        read = awaitTask(secureStore->read(key));
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    EXPECT_EQ(read, std::nullopt);
    EXPECT_TRUE(failure.isEmpty() ||
                failure.startsWith(QStringLiteral("Exception: Could not read from the keychain: ")))
        << failure.toStdString();
    awaitTask(auth().initialize());
    EXPECT_FALSE(auth().isSignedIn());
    // gnome-keyring refuses the locked keyring; KeePassXC's unlock dialog waits for a person.
    expectSignInRefusedByTheKeychain(
        {QStringLiteral("Exception: Could not save to the keychain: the keychain denied access. "
                        "(Cannot create an item in a locked collection)"),
         QStringLiteral("Exception: Could not save to the keychain: it did not answer within 3 "
                        "seconds.")});
}

} // namespace
