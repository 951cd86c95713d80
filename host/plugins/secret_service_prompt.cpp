/*
 * Runs one prompt to its end: run subscribes to the Completed signal, asks the service to show the
 * prompt and suspends until _onCompleted has recorded the answer. The two flags carry that answer
 * from the slot to the coroutine, whichever of answer and reply comes first.
 */
#include "plugins/secret_service_prompt.h"

#include "support/errors.h"

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace {

const QString service = QStringLiteral("org.freedesktop.secrets");
const QString interface = QStringLiteral("org.freedesktop.Secret.Prompt");

} // namespace

SecretServicePrompt::SecretServicePrompt(QDBusConnection connection, QString path)
    : _connection(std::move(connection)), _path(std::move(path))
{
}

QCoro::Task<void> SecretServicePrompt::run()
{
    // Listening before the prompt is shown: the answer may come before the call's reply.
    if (!_connection.connect(service, _path, interface, QStringLiteral("Completed"), this,
                             SLOT(_onCompleted(bool, QDBusVariant))))
        throw GeneralException(QStringLiteral("The keychain's prompt could not be followed."));
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, _path, interface, QStringLiteral("Prompt"));
    // No window of the launcher's to attach the prompt to on this platform.
    call << QString();
    const QDBusPendingCall pending = _connection.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw GeneralException(reply.errorMessage());
    // If the answer came while the reply was awaited, completed was already emitted, and waiting
    // for it now would never end.
    if (!_completed)
        co_await qCoro(this, &SecretServicePrompt::completed);
    if (_dismissed)
        throw GeneralException(QStringLiteral("The keychain's prompt was dismissed."));
}

void SecretServicePrompt::_onCompleted(bool dismissed, const QDBusVariant &)
{
    // The first answer stands; a repeated signal would otherwise overwrite _dismissed.
    if (_completed)
        return;
    _completed = true;
    _dismissed = dismissed;
    Q_EMIT completed();
}
