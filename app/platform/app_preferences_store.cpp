/*
 * Hands every call to the wrapped store under a prefixed key, with no cache and no error handling,
 * so a failure there reaches whoever awaits the call.
 */
#include "platform/app_preferences_store.h"

AppPreferencesStore::AppPreferencesStore(std::shared_ptr<PreferencesStore> hostStore)
    : _hostStore(std::move(hostStore))
{
}

QString AppPreferencesStore::storedKey(const QString &key)
{
    // "theme" becomes "app.theme". Reads, writes and removals share this mapping; a changed prefix
    // would orphan values already saved.
    return QStringLiteral("app.") + key;
}

QCoro::Task<std::optional<QString>> AppPreferencesStore::getString(QString key)
{
    co_return co_await _hostStore->getString(storedKey(key));
}

QCoro::Task<std::optional<bool>> AppPreferencesStore::getBool(QString key)
{
    co_return co_await _hostStore->getBool(storedKey(key));
}

QCoro::Task<void> AppPreferencesStore::setString(QString key, QString value)
{
    co_await _hostStore->setString(storedKey(key), value);
}

QCoro::Task<void> AppPreferencesStore::setBool(QString key, bool value)
{
    co_await _hostStore->setBool(storedKey(key), value);
}

QCoro::Task<void> AppPreferencesStore::remove(QString key)
{
    co_await _hostStore->remove(storedKey(key));
}
