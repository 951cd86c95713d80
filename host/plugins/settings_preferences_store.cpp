/*
 * Keeps preferences in one QSettings object whose file and format are fixed at construction. The
 * getters answer from it, with no value for a missing or unusable entry; the changing methods
 * alter it and then call _commit, which writes the file or throws. None of these coroutines awaits
 * anything, so the file work is done on the calling thread.
 */
#include "plugins/settings_preferences_store.h"

#include "support/build_info.h"
#include "support/errors.h"

#include <QStandardPaths>

namespace {

// macOS keeps an application's preferences in the property list named after its bundle; Linux
// keeps the launcher's in an INI file (Qt's native format there names it ".conf").
#ifdef Q_OS_MACOS
constexpr bool bundlePropertyList = true;
#else
constexpr bool bundlePropertyList = false;
#endif
constexpr QSettings::Format storeFormat =
    bundlePropertyList ? QSettings::NativeFormat : QSettings::IniFormat;

} // namespace

SettingsPreferencesStore::SettingsPreferencesStore(const QString &filePath)
    : _settings(filePath, storeFormat)
{
}

QString SettingsPreferencesStore::defaultFilePath()
{
    if (bundlePropertyList)
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QLatin1Char('/') + BuildInfo::bundleIdentifier() + QStringLiteral(".plist");
    // This temporary object only serves to ask Qt which file it would use for these names.
    return QSettings(storeFormat, QSettings::UserScope, QStringLiteral("Orvane Labs"),
                     QStringLiteral("Orvane Core"))
        .fileName();
}

QCoro::Task<std::optional<QString>> SettingsPreferencesStore::getString(QString key)
{
    const QVariant value = _settings.value(key);
    // A missing key would convert to an empty string; this keeps it apart from a stored empty
    // text.
    if (!value.isValid() || !value.canConvert<QString>())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<std::optional<bool>> SettingsPreferencesStore::getBool(QString key)
{
    const QVariant value = _settings.value(key);
    // A value set in this run is still a real bool, while one read from an INI file comes back as
    // text. The text must match exactly: "True" or "1" gives no value.
    if (value.typeId() == QMetaType::Bool)
        co_return value.toBool();
    const QString text = value.toString();
    if (text == QLatin1String("true"))
        co_return true;
    if (text == QLatin1String("false"))
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<void> SettingsPreferencesStore::setString(QString key, QString value)
{
    _settings.setValue(key, value);
    _commit();
    co_return;
}

QCoro::Task<void> SettingsPreferencesStore::setBool(QString key, bool value)
{
    _settings.setValue(key, value);
    _commit();
    co_return;
}

QCoro::Task<void> SettingsPreferencesStore::remove(QString key)
{
    _settings.remove(key);
    _commit();
    co_return;
}

void SettingsPreferencesStore::_commit()
{
    // setValue and remove change only memory at first, so a write error shows in the status only
    // after the sync.
    _settings.sync();
    if (_settings.status() != QSettings::NoError)
        throw FileSystemError(QStringLiteral("Cannot write the preferences"), _settings.fileName());
}
