/*
 * Keeps preferences as typed variants in one map. Each operation runs check() first, so a failing
 * store neither counts a read nor changes a value.
 */
#include "fake_preferences_store.h"

#include "support/errors.h"

void FakePreferencesStore::check() const
{
    if (failing)
        throw GeneralException(QStringLiteral("preferences store unavailable"));
}

QCoro::Task<std::optional<QString>> FakePreferencesStore::getString(QString key)
{
    check();
    ++reads;
    const QVariant value = values.value(key);
    // The stored type must match exactly: a bool under this key, or no entry at all (an invalid
    // variant), reads as nullopt instead of being converted to text.
    co_return value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString())
                                                   : std::nullopt;
}

QCoro::Task<std::optional<bool>> FakePreferencesStore::getBool(QString key)
{
    check();
    ++reads;
    const QVariant value = values.value(key);
    co_return value.typeId() == QMetaType::Bool ? std::optional<bool>(value.toBool())
                                                : std::nullopt;
}

QCoro::Task<void> FakePreferencesStore::setString(QString key, QString value)
{
    check();
    values.insert(key, value);
    co_return;
}

QCoro::Task<void> FakePreferencesStore::setBool(QString key, bool value)
{
    check();
    values.insert(key, value);
    co_return;
}

QCoro::Task<void> FakePreferencesStore::remove(QString key)
{
    check();
    values.remove(key);
    co_return;
}
