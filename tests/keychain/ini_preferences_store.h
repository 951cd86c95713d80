#pragma once

#include "platform/preferences_store.h"

#include <QSettings>

// A preferences store in one INI file, as the platform keeps preferences on disk: what it holds
// can be read back from the file itself.
class IniPreferencesStore : public PreferencesStore
{
public:
    explicit IniPreferencesStore(QString path) : _path(std::move(path)) {}

    QCoro::Task<std::optional<QString>> getString(QString key) override
    {
        const QVariant value = settings().value(key);
        co_return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    }
    QCoro::Task<std::optional<bool>> getBool(QString key) override
    {
        const QVariant value = settings().value(key);
        co_return value.isValid() ? std::optional<bool>(value.toBool()) : std::nullopt;
    }
    QCoro::Task<void> setString(QString key, QString value) override
    {
        settings().setValue(key, value);
        co_return;
    }
    QCoro::Task<void> setBool(QString key, bool value) override
    {
        settings().setValue(key, value);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        settings().remove(key);
        co_return;
    }

    const QString &path() const { return _path; }

private:
    // Each operation opens the file and writes it back when done.
    QSettings settings() const { return QSettings(_path, QSettings::IniFormat); }

    QString _path;
};
