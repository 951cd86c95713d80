#include "main_window.h"

#include "platform/app_plugin_registrant.h"
#include "platform/platform_registry.h"
#include "plugins/keychain_secure_store.h"
#include "plugins/qt_screen_info.h"
#include "plugins/qt_url_launcher.h"
#include "plugins/qt_window_manager.h"
#include "plugins/settings_preferences_store.h"
#include "quit_request_gate.h"

#ifdef ORVANE_DBUS_NOTIFICATIONS
#include "plugins/dbus_desktop_notifications.h"
#else
#include "plugins/silent_desktop_notifications.h"
#endif

#include <QCloseEvent>
#include <QCoreApplication>

namespace {

// The window's frame before App sizes and centres it.
constexpr QRect initialFrame(0, 0, 1100, 760);

// The desktop's notification service where the platform has a plug-in for it (D-Bus on Linux);
// elsewhere none is shown.
std::shared_ptr<DesktopNotifications> desktopNotifications()
{
#ifdef ORVANE_DBUS_NOTIFICATIONS
    return std::make_shared<DbusDesktopNotifications>();
#else
    return std::make_shared<SilentDesktopNotifications>();
#endif
}

} // namespace

MainWindow::MainWindow()
    : _view(new QWidget(this)), _quitRequests(std::make_shared<QuitRequestGate>())
{
    setGeometry(initialFrame);
    const QRect frame = geometry();
    setCentralWidget(_view);
    setGeometry(frame);
    registerPlugins();
}

MainWindow::~MainWindow()
{
    // The gate goes with the window, while the event loop's machinery still exists.
    PlatformRegistry::instance().setQuitRequests(nullptr);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A quit request closes the window first: turning the close down keeps the process running.
    if (_quitRequests->refuses()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

void MainWindow::registerPlugins()
{
    PlatformRegistry &registry = PlatformRegistry::instance();
    auto screens = std::make_shared<QtScreenInfo>();
    AppPluginRegistrant::registerGuarded(QStringLiteral("desktop notifications"), [&registry] {
        registry.setNotifications(desktopNotifications());
    });
    AppPluginRegistrant::registerGuarded(QStringLiteral("screen information"),
                                         [&registry, screens] { registry.setScreenInfo(screens); });
    AppPluginRegistrant::registerGuarded(QStringLiteral("preferences store"), [&registry] {
        registry.setPreferences(std::make_shared<SettingsPreferencesStore>());
    });
    AppPluginRegistrant::registerGuarded(QStringLiteral("URL launcher"), [&registry] {
        registry.setUrlLauncher(std::make_shared<QtUrlLauncher>());
    });
    AppPluginRegistrant::registerGuarded(
        QStringLiteral("window manager"), [this, &registry, screens] {
            registry.setWindowManager(std::make_shared<QtWindowManager>(this, screens));
        });
    AppPluginRegistrant::registerGuarded(QStringLiteral("secure credential store"), [&registry] {
        registry.setSecureStore(std::make_shared<KeychainSecureStore>());
    });
    AppPluginRegistrant::registerGuarded(QStringLiteral("quit requests"), [this, &registry] {
        registry.setQuitRequests(_quitRequests);
    });
}
