/*
 * Reads, stores and deletes keychain secrets by driving the Secret Service with asynchronous D-Bus
 * calls from coroutines. An operation first settles its target and unlocks what is locked; find
 * and store then open a session of their own, whose key encrypts the one secret that travels, and
 * close it once the reply is in. The method calls made here pass through _call, which turns an
 * error reply into an exception. Prompt paths in the replies go to _runPrompt, so a dismissed
 * prompt ends the whole operation.
 */
#include "plugins/secret_service_client.h"

#include "plugins/secret_service_prompt.h"
#include "plugins/secret_transport.h"
#include "support/errors.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace {

const QString service = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString sessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
// The path the service gives for "no prompt needed" and "no such collection".
const QString nothing = QStringLiteral("/");

// QtDBus can marshal these types inside a QVariant only once they are registered. The static's
// initialiser does that on the first call and is skipped on later ones, so each client constructor
// can call this.
void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<SecretServiceClient::Attributes>();
        qDBusRegisterMetaType<SecretServiceSecret>();
        return true;
    }();
    Q_UNUSED(registered);
}

// An index past the end of the reply gives an invalid variant, which the cast turns into a default
// value: an empty list or an empty path. Code that reads a path therefore tests for empty as well
// as for "/".
template <typename Value> Value argument(const QDBusMessage &reply, int index)
{
    return qdbus_cast<Value>(reply.arguments().value(index));
}

} // namespace

// The order of the fields is the wire format, D-Bus signature (oayays). The reading operator below
// must keep the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const SecretServiceSecret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SecretServiceSecret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

SecretServiceClient::SecretServiceClient(QDBusConnection connection)
    : _connection(std::move(connection))
{
    registerTypes();
}

QCoro::Task<std::optional<QByteArray>> SecretServiceClient::find(Attributes attributes)
{
    const QList<QDBusObjectPath> items = co_await _unlockedItems(std::move(attributes));
    // Returning here spares the bus a session when nothing matched.
    if (items.isEmpty())
        co_return std::nullopt;
    const Session session = co_await _openSession();
    const QVariantList sessionArgument{QVariant::fromValue(session.path)};
    // Items that were unlocked from the start come first in the list, so one of them is preferred
    // when several match. The session argument tells the service which key to encrypt the answer
    // with.
    const QDBusMessage reply = co_await _call(items.first().path(), itemInterface,
                                              QStringLiteral("GetSecret"), sessionArgument);
    // The key lives in the transport and not in the service's session, so the reply can still be
    // decrypted after the close.
    co_await _closeSession(session.path);
    const auto secret = argument<SecretServiceSecret>(reply, 0);
    const SecretTransport::Sealed sealed{secret.parameters, secret.value};
    const QByteArray plain = session.transport->open(sealed);
    co_return plain;
}

QCoro::Task<void> SecretServiceClient::store(QString label, Attributes attributes,
                                             QByteArray secret)
{
    const QVariantList defaultAlias{QStringLiteral("default")};
    const QDBusMessage alias =
        co_await _call(servicePath, serviceInterface, QStringLiteral("ReadAlias"), defaultAlias);
    const QString collection = argument<QDBusObjectPath>(alias, 0).path();
    // An unset alias comes back as "/"; a reply without a usable path comes back as an empty one.
    if (collection.isEmpty() || collection == nothing)
        throw GeneralException(QStringLiteral("The keychain has no default keyring."));
    const QList<QDBusObjectPath> keyring{QDBusObjectPath(collection)};
    // Unlocking comes before the session is opened, so a dismissed prompt ends the store with
    // nothing encrypted and no session left behind.
    co_await _unlock(keyring);

    const Session session = co_await _openSession();
    const SecretTransport::Sealed sealed = session.transport->seal(secret);
    const QVariantMap properties{{QStringLiteral("org.freedesktop.Secret.Item.Label"), label},
                                 {QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                                  QVariant::fromValue(attributes)}};
    const SecretServiceSecret carried{session.path, sealed.parameters, sealed.value,
                                      QStringLiteral("text/plain")};
    // The last argument is CreateItem's replace flag: an item with equal attributes takes the new
    // secret instead of gaining a duplicate beside it.
    const QVariantList item{properties, QVariant::fromValue(carried), true};
    const QDBusMessage created =
        co_await _call(collection, collectionInterface, QStringLiteral("CreateItem"), item);
    co_await _closeSession(session.path);
    // CreateItem answers with the item's path and then a prompt's path. When there is a prompt,
    // the item is made only once that completes, so the store is not finished before it.
    co_await _runPrompt(argument<QDBusObjectPath>(created, 1));
}

QCoro::Task<void> SecretServiceClient::clear(Attributes attributes)
{
    const QList<QDBusObjectPath> items = co_await _unlockedItems(std::move(attributes));
    // One item at a time, each with its own possible prompt. A failure or a dismissal throws out
    // of the loop: items already deleted stay deleted and the rest are not tried.
    for (const QDBusObjectPath &item : items) {
        const QDBusMessage deleted =
            co_await _call(item.path(), itemInterface, QStringLiteral("Delete"), QVariantList());
        co_await _runPrompt(argument<QDBusObjectPath>(deleted, 0));
    }
}

// The parameters are taken by value because a coroutine keeps such copies in its frame; references
// to a caller's temporaries could dangle once it is suspended.
QCoro::Task<QDBusMessage> SecretServiceClient::_call(QString path, QString interface,
                                                     QString method, QVariantList arguments)
{
    if (!_connection.isConnected())
        throw GeneralException(
            QStringLiteral("No session bus: %1").arg(_connection.lastError().message()));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    const QDBusPendingCall pending = _connection.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    // A D-Bus error arrives as an ordinary reply message. Throwing here lets callers read the
    // arguments without looking at the type first.
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw GeneralException(reply.errorMessage());
    co_return reply;
}

QCoro::Task<QList<QDBusObjectPath>> SecretServiceClient::_unlockedItems(Attributes attributes)
{
    const QVariantList search{QVariant::fromValue(attributes)};
    const QDBusMessage found =
        co_await _call(servicePath, serviceInterface, QStringLiteral("SearchItems"), search);
    // SearchItems answers with two lists, the unlocked matches and then the locked ones.
    QList<QDBusObjectPath> items = argument<QList<QDBusObjectPath>>(found, 0);
    const QList<QDBusObjectPath> locked = argument<QList<QDBusObjectPath>>(found, 1);
    if (!locked.isEmpty()) {
        // The locked items join the result only after the unlock went through. With one unlocked
        // and two locked matches, the caller gets three paths, the unlocked one first.
        co_await _unlock(locked);
        items.append(locked);
    }
    co_return items;
}

QCoro::Task<void> SecretServiceClient::_unlock(QList<QDBusObjectPath> objects)
{
    const QVariantList unlock{QVariant::fromValue(objects)};
    const QDBusMessage unlocked =
        co_await _call(servicePath, serviceInterface, QStringLiteral("Unlock"), unlock);
    // Unlock's first result lists what needed no prompt; the second is the prompt for the rest, so
    // the objects are usable only after it was answered.
    co_await _runPrompt(argument<QDBusObjectPath>(unlocked, 1));
}

QCoro::Task<void> SecretServiceClient::_runPrompt(QDBusObjectPath prompt)
{
    if (prompt.path().isEmpty() || prompt.path() == nothing)
        co_return;
    // The prompt object lives in this coroutine's frame, and so stays alive to receive the signal
    // while the answer is awaited.
    SecretServicePrompt running(_connection, prompt.path());
    co_await running.run();
}

QCoro::Task<SecretServiceClient::Session> SecretServiceClient::_openSession()
{
    auto transport = std::make_shared<SecretTransport>();
    // OpenSession declares its input as a variant, so the bytes are wrapped; sent bare, they would
    // not match its signature.
    const QDBusVariant input(transport->publicKey());
    const QVariantList open{SecretTransport::algorithm(), QVariant::fromValue(input)};
    const QDBusMessage opened =
        co_await _call(servicePath, serviceInterface, QStringLiteral("OpenSession"), open);
    const QDBusVariant output = argument<QDBusVariant>(opened, 0);
    const QDBusObjectPath path = argument<QDBusObjectPath>(opened, 1);
    // The key is agreed before the session is handed out, since seal and open fail without one.
    transport->agree(output.variant().toByteArray());
    co_return Session{path, transport};
}

QCoro::Task<void> SecretServiceClient::_closeSession(QDBusObjectPath session)
{
    // The secret was read or stored by now: a session the service cannot close is no reason to
    // fail, and the service drops it anyway when the launcher leaves the bus.
    try {
        co_await _call(session.path(), sessionInterface, QStringLiteral("Close"), QVariantList());
    } catch (const GeneralException &) {
    }
}
