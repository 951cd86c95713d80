#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMap>
#include <QVariantList>
#include <optional>

class QDBusArgument;
class SecretTransport;

// A secret as the Secret Service carries it: the session it is encrypted for, the encryption's
// parameters, the encrypted value and its content type.
struct SecretServiceSecret
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};
Q_DECLARE_METATYPE(SecretServiceSecret)

QDBusArgument &operator<<(QDBusArgument &argument, const SecretServiceSecret &secret);
const QDBusArgument &operator>>(const QDBusArgument &argument, SecretServiceSecret &secret);

// The Secret Service (org.freedesktop.secrets) of the session bus, spoken over D-Bus: items are
// found by their attributes, secrets cross the bus only encrypted (SecretTransport), and locked
// items or keyrings are unlocked through the service's own prompt. Every failure is a
// GeneralException with the service's reason.
class SecretServiceClient
{
public:
    using Attributes = QMap<QString, QString>;

    explicit SecretServiceClient(QDBusConnection connection);

    // The secret of the first item with these attributes; none when there is no such item.
    QCoro::Task<std::optional<QByteArray>> find(Attributes attributes);
    // Stores the secret in the default keyring, replacing an item with the same attributes.
    QCoro::Task<void> store(QString label, Attributes attributes, QByteArray secret);
    // Deletes every item with these attributes.
    QCoro::Task<void> clear(Attributes attributes);

private:
    struct Session
    {
        QDBusObjectPath path;
        std::shared_ptr<SecretTransport> transport;
    };

    QCoro::Task<QDBusMessage> _call(QString path, QString interface, QString method,
                                    QVariantList arguments);
    // The items with these attributes, unlocked through a prompt where needed.
    QCoro::Task<QList<QDBusObjectPath>> _unlockedItems(Attributes attributes);
    QCoro::Task<void> _unlock(QList<QDBusObjectPath> objects);
    QCoro::Task<void> _runPrompt(QDBusObjectPath prompt);
    QCoro::Task<Session> _openSession();
    // Never fails.
    QCoro::Task<void> _closeSession(QDBusObjectPath session);

    QDBusConnection _connection;
};
