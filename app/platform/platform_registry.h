#pragma once

#include <memory>

class AppSupportDirectory;
class DesktopNotifications;
class PreferencesStore;
class QuitRequests;
class ScreenInfo;
class SecureStore;
class UrlLauncher;
class WindowManager;

// The platform services registered at start-up: the host's plug-ins and App's own halves.
// Services look them up when they need them; asking for one that was never registered
// fails with a state error that names it.
class PlatformRegistry
{
public:
    static PlatformRegistry &instance();

    void setNotifications(std::shared_ptr<DesktopNotifications> service);
    void setScreenInfo(std::shared_ptr<ScreenInfo> service);
    void setPreferences(std::shared_ptr<PreferencesStore> service);
    void setUrlLauncher(std::shared_ptr<UrlLauncher> service);
    void setWindowManager(std::shared_ptr<WindowManager> service);
    void setSecureStore(std::shared_ptr<SecureStore> service);
    void setAppSupportDirectory(std::shared_ptr<AppSupportDirectory> service);
    void setQuitRequests(std::shared_ptr<QuitRequests> service);

    std::shared_ptr<DesktopNotifications> notifications() const;
    std::shared_ptr<ScreenInfo> screenInfo() const;
    std::shared_ptr<PreferencesStore> preferences() const;
    std::shared_ptr<UrlLauncher> urlLauncher() const;
    std::shared_ptr<WindowManager> windowManager() const;
    std::shared_ptr<SecureStore> secureStore() const;
    std::shared_ptr<AppSupportDirectory> appSupportDirectory() const;
    // None when the host handles no quit requests.
    std::shared_ptr<QuitRequests> quitRequestsIfRegistered() const;

private:
    PlatformRegistry() = default;

    std::shared_ptr<DesktopNotifications> _notifications;
    std::shared_ptr<ScreenInfo> _screenInfo;
    std::shared_ptr<PreferencesStore> _preferences;
    std::shared_ptr<UrlLauncher> _urlLauncher;
    std::shared_ptr<WindowManager> _windowManager;
    std::shared_ptr<SecureStore> _secureStore;
    std::shared_ptr<AppSupportDirectory> _appSupportDirectory;
    std::shared_ptr<QuitRequests> _quitRequests;
};
