/*
 * Holds secrets in a map and throws before touching it when told to fail.
 */
#include "fake_secure_store.h"

#include "support/errors.h"

void FakeSecureStore::check() const
{
    if (failing)
        throw GeneralException(QStringLiteral("keychain locked"));
}

QCoro::Task<void> FakeSecureStore::write(QString key, QString value)
{
    check();
    values.insert(key, value);
    co_return;
}

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key)
{
    check();
    // contains() tells a stored empty string from a missing key; value() gives an empty string for
    // both.
    co_return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
}

QCoro::Task<void> FakeSecureStore::remove(QString key)
{
    check();
    // Checked before the removal, so a refused key keeps its value.
    if (removalRefusedFor.contains(key))
        throw GeneralException(QStringLiteral(
            "Could not remove from the keychain: The keychain's prompt was dismissed."));
    values.remove(key);
    co_return;
}
