#include "plugins/keychain_secure_store.h"

#include "plugins/secret_service_client.h"
#include "support/errors.h"

#include <exception>

namespace {

SecretServiceClient sessionKeychain()
{
    return SecretServiceClient(QDBusConnection::sessionBus());
}

[[noreturn]] void fail(const QString &action, const std::exception &error)
{
    const auto *known = dynamic_cast<const OrvaneError *>(&error);
    const QString reason = known ? known->message() : QString::fromUtf8(error.what());
    throw GeneralException(QStringLiteral("Could not %1 the keychain: %2").arg(action, reason));
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service)) {}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    QMap<QString, QString> attributes = _attributes(key);
    // The schema and the type the earlier versions' entries carry, so that a write replaces them.
    attributes.insert(QStringLiteral("type"), QStringLiteral("plaintext"));
    attributes.insert(QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain"));
    const QString label = QStringLiteral("%1: %2").arg(_service, key);
    try {
        SecretServiceClient keychain = sessionKeychain();
        co_await keychain.store(label, attributes, value.toUtf8());
    } catch (const std::exception &error) {
        fail(QStringLiteral("save to"), error);
    }
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    std::optional<QByteArray> secret;
    try {
        SecretServiceClient keychain = sessionKeychain();
        secret = co_await keychain.find(_attributes(key));
    } catch (const std::exception &error) {
        fail(QStringLiteral("read from"), error);
    }
    if (!secret)
        co_return std::nullopt;
    co_return QString::fromUtf8(*secret);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    try {
        SecretServiceClient keychain = sessionKeychain();
        co_await keychain.clear(_attributes(key));
    } catch (const std::exception &error) {
        fail(QStringLiteral("remove from"), error);
    }
}

QMap<QString, QString> KeychainSecureStore::_attributes(const QString &key) const
{
    return {{QStringLiteral("server"), _service}, {QStringLiteral("user"), key}};
}
