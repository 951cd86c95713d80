#include "plugins/keychain_secure_store.h"

#include "support/errors.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace {

const QString saveTo = QStringLiteral("save to");

// What a person can act on in the keychain's failure, if the failure tells it: libsecret hands
// most failures over as the bus's or the Secret Service's own text, so the bus name or an object
// path in that text is what tells them apart.
QString explanation(const QString &action, QKeychain::Error error, const QString &reason)
{
    if (error == QKeychain::NoBackendAvailable ||
        reason.contains(QLatin1String("org.freedesktop.secrets")))
        return QStringLiteral("this desktop has no keychain service");
    if (error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser)
        return QStringLiteral("the keychain denied access");
    // A place to save to that does not exist: the default keyring, which the keychain could not
    // create without a person to ask for its password.
    if (action == saveTo && (error == QKeychain::EntryNotFound ||
                             reason.contains(QLatin1String("/org/freedesktop/secrets/"))))
        return QStringLiteral("there is no default keyring, and none could be created");
    return {};
}

} // namespace

void KeychainSecureStore::LaterDeletion::operator()(QKeychain::Job *job) const
{
    job->deleteLater();
}

KeychainSecureStore::KeychainSecureStore(QString service, std::chrono::milliseconds answerLimit)
    : _service(std::move(service)), _answerLimit(answerLimit)
{
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(value);
    co_await _run(job, saveTo);
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    const EndedJob ended = co_await _run(job, QStringLiteral("read from"), true);
    if (ended->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    co_await _run(job, QStringLiteral("remove from"), true);
}

// A job is never deleted before it has ended: the keychain's answer comes back to it. It is not
// left to delete itself either, which could happen before its end reaches the waiting coroutine
// (an explicit pass over deferred deletions runs them ahead of queued calls). One that does not
// end in time (a dialog nobody answers) is left running, and deletes itself once it ends.
QCoro::Task<KeychainSecureStore::EndedJob>
KeychainSecureStore::_run(QKeychain::Job *job, QString action, bool absentIsFine)
{
    job->setAutoDelete(false);
    // Never written to a file when the keychain fails.
    job->setInsecureFallback(false);
    // Listening before the start: a job that fails at once still reports its end.
    const auto signal = &QKeychain::Job::finished;
    QCoro::Task<std::optional<QKeychain::Job *>> finished = qCoro(job, signal, _answerLimit);
    job->start();
    const std::optional<QKeychain::Job *> ended = co_await std::move(finished);
    if (!ended) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        throw GeneralException(
            QStringLiteral("Could not %1 the keychain: it did not answer within %2 seconds.")
                .arg(action, QString::number(double(_answerLimit.count()) / 1000.0)));
    }
    EndedJob endedJob(job);
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError || (absentIsFine && error == QKeychain::EntryNotFound))
        co_return std::move(endedJob);
    const QString reason = job->errorString();
    const QString plainly = explanation(action, error, reason);
    if (plainly.isEmpty())
        throw GeneralException(QStringLiteral("Could not %1 the keychain: %2").arg(action, reason));
    throw GeneralException(
        QStringLiteral("Could not %1 the keychain: %2. (%3)").arg(action, plainly, reason));
}
