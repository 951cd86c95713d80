#include "plugins/keychain_secure_store.h"

#include "support/errors.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

KeychainSecureStore::KeychainSecureStore(QString service, std::chrono::milliseconds answerLimit)
    : _service(std::move(service)), _answerLimit(answerLimit)
{
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(value);
    co_await _run(job, QStringLiteral("save to"));
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    co_await _run(job, QStringLiteral("read from"), true);
    // Deleted only once this turn of the event loop is over.
    if (job->error() == QKeychain::EntryNotFound)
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
QCoro::Task<void> KeychainSecureStore::_run(QKeychain::Job *job, QString action, bool absentIsFine)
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
    job->deleteLater();
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError || (absentIsFine && error == QKeychain::EntryNotFound))
        co_return;
    throw GeneralException(
        QStringLiteral("Could not %1 the keychain: %2").arg(action, job->errorString()));
}
