#include "main_window.h"

#include "platform/app_plugin_registrant.h"
#include "platform/platform_registry.h"
#include "plugins/dbus_desktop_notifications.h"
#include "plugins/keychain_secure_store.h"
#include "plugins/qt_screen_info.h"
#include "plugins/qt_url_launcher.h"
#include "plugins/qt_window_manager.h"
#include "plugins/settings_preferences_store.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace {

// The window's frame before App sizes and centres it.
constexpr QRect initialFrame(0, 0, 1100, 760);

} // namespace

MainWindow::MainWindow() : _view(new QWidget(this))
{
    setGeometry(initialFrame);
    const QRect frame = geometry();
    setCentralWidget(_view);
    setGeometry(frame);
    registerPlugins();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    QCoreApplication::quit();
}

void MainWindow::registerPlugins()
{
    PlatformRegistry &registry = PlatformRegistry::instance();
    auto screens = std::make_shared<QtScreenInfo>();
    AppPluginRegistrant::registerGuarded(QStringLiteral("desktop notifications"), [&registry] {
        registry.setNotifications(std::make_shared<DbusDesktopNotifications>());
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
}
