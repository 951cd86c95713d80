#pragma once

#include "platform/preferences_store.h"

#include <memory>

// App's half of the preferences store: the front App's services use. It keeps App's keys under a
// prefix of their own ("app."), apart from whatever else the host's native store holds, and hands
// every call on to the host's half.
class AppPreferencesStore : public PreferencesStore
{
public:
    explicit AppPreferencesStore(std::shared_ptr<PreferencesStore> hostStore);

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<std::optional<bool>> getBool(QString key) override;
    QCoro::Task<void> setString(QString key, QString value) override;
    QCoro::Task<void> setBool(QString key, bool value) override;
    QCoro::Task<void> remove(QString key) override;

    // The key under which the host's store keeps one of App's keys.
    static QString storedKey(const QString &key);

private:
    std::shared_ptr<PreferencesStore> _hostStore;
};
