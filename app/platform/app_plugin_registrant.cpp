/*
 * Puts the application's own directory lookup, preferences store and URL launcher into the shared
 * platform registry, each under its own guard so that one failure does not stop the others.
 */
#include "platform/app_plugin_registrant.h"

#include "platform/app_preferences_store.h"
#include "platform/app_support_directory_lookup.h"
#include "platform/app_url_launcher.h"
#include "platform/platform_registry.h"

#include <QtGlobal>
#include <exception>

void AppPluginRegistrant::registerAll()
{
    PlatformRegistry &registry = PlatformRegistry::instance();
    registerGuarded(QStringLiteral("application-support directory"), [&registry] {
        registry.setAppSupportDirectory(std::make_shared<AppSupportDirectoryLookup>());
    });
    registerGuarded(QStringLiteral("preferences store"), [&registry] {
        // The new store receives the one registered so far, so it has to be read before being
        // replaced; if construction throws, the earlier one stays.
        registry.setPreferences(std::make_shared<AppPreferencesStore>(registry.preferences()));
    });
    registerGuarded(QStringLiteral("URL launcher"), [&registry] {
        registry.setUrlLauncher(std::make_shared<AppUrlLauncher>(registry.urlLauncher()));
    });
}

void AppPluginRegistrant::registerGuarded(const QString &pluginName,
                                          const std::function<void()> &registration)
{
    // Catches only std::exception; anything else thrown reaches the caller.
    try {
        registration();
    } catch (const std::exception &error) {
        qWarning("Could not register the %s plug-in: %s", qPrintable(pluginName), error.what());
    }
}
