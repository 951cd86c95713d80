#pragma once

#include "platform/preferences_store.h"

#include <QSettings>

// The preferences store on QSettings, kept in one file in the platform's own format: on macOS the
// property list of the bundle's identifier in ~/Library/Preferences, as the user defaults keep it,
// on Linux an INI file in ~/.config. Booleans are stored as "true" and "false", so a boolean reads
// back as that text too, and a text of another form is no boolean.
class SettingsPreferencesStore : public PreferencesStore
{
public:
    explicit SettingsPreferencesStore(const QString &filePath = defaultFilePath());

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<std::optional<bool>> getBool(QString key) override;
    QCoro::Task<void> setString(QString key, QString value) override;
    QCoro::Task<void> setBool(QString key, bool value) override;
    QCoro::Task<void> remove(QString key) override;

    // The user's own settings file of Orvane Core, where the platform keeps such files.
    static QString defaultFilePath();

private:
    // Writes the change to disk at once; a store that cannot be written fails.
    void _commit();

    QSettings _settings;
};
