/*
 * Keeps one shared pointer per platform service in a single process-wide object, filled through
 * the setters and read through the getters. Setting a service replaces the earlier one, but a
 * holder of the earlier pointer keeps that object alive. Registration therefore has to come before
 * the first lookup, and a lookup made earlier does not follow a later replacement.
 */
#include "platform/platform_registry.h"

#include "support/errors.h"

namespace {

// Throws instead of returning null, so callers of the getters built on it can use the result
// unchecked. The name completes the message: "URL launcher" gives "The URL launcher plug-in is not
// registered."
template <typename Service>
std::shared_ptr<Service> required(const std::shared_ptr<Service> &service, const char *name)
{
    if (!service)
        throw StateError(
            QStringLiteral("The %1 plug-in is not registered.").arg(QLatin1String(name)));
    return service;
}

} // namespace

PlatformRegistry &PlatformRegistry::instance()
{
    // Built on the first call and kept until the process exits, as are the services it still
    // holds.
    static PlatformRegistry registry;
    return registry;
}

void PlatformRegistry::setNotifications(std::shared_ptr<DesktopNotifications> service)
{
    _notifications = std::move(service);
}
void PlatformRegistry::setScreenInfo(std::shared_ptr<ScreenInfo> service)
{
    _screenInfo = std::move(service);
}
void PlatformRegistry::setPreferences(std::shared_ptr<PreferencesStore> service)
{
    _preferences = std::move(service);
}
void PlatformRegistry::setUrlLauncher(std::shared_ptr<UrlLauncher> service)
{
    _urlLauncher = std::move(service);
}
void PlatformRegistry::setWindowManager(std::shared_ptr<WindowManager> service)
{
    _windowManager = std::move(service);
}
void PlatformRegistry::setSecureStore(std::shared_ptr<SecureStore> service)
{
    _secureStore = std::move(service);
}
void PlatformRegistry::setAppSupportDirectory(std::shared_ptr<AppSupportDirectory> service)
{
    _appSupportDirectory = std::move(service);
}
void PlatformRegistry::setQuitRequests(std::shared_ptr<QuitRequests> service)
{
    _quitRequests = std::move(service);
}

std::shared_ptr<DesktopNotifications> PlatformRegistry::notifications() const
{
    return required(_notifications, "desktop notifications");
}
std::shared_ptr<ScreenInfo> PlatformRegistry::screenInfo() const
{
    return required(_screenInfo, "screen information");
}
std::shared_ptr<PreferencesStore> PlatformRegistry::preferences() const
{
    return required(_preferences, "preferences store");
}
std::shared_ptr<UrlLauncher> PlatformRegistry::urlLauncher() const
{
    return required(_urlLauncher, "URL launcher");
}
std::shared_ptr<WindowManager> PlatformRegistry::windowManager() const
{
    return required(_windowManager, "window manager");
}
std::shared_ptr<SecureStore> PlatformRegistry::secureStore() const
{
    return required(_secureStore, "secure credential store");
}
std::shared_ptr<AppSupportDirectory> PlatformRegistry::appSupportDirectory() const
{
    return required(_appSupportDirectory, "application-support directory");
}
std::shared_ptr<QuitRequests> PlatformRegistry::quitRequestsIfRegistered() const
{
    // Bypasses required() because null is an ordinary answer here; callers must test it, as
    // QuitRefusal does.
    return _quitRequests;
}
