#include "main.h"

#include "platform/app_plugin_registrant.h"
#include "services/desktop_window.h"
#include "services/orvane_auth_service.h"
#include "services/update_notification_service.h"
#include "support/errors.h"
#include "theme/orvane_theme.h"
#include "widgets/snack_bar_messenger.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

namespace {

QString applicationTitle()
{
    return QStringLiteral("Orvane Core");
}

// The toolkit's binding: App's widgets need the host's QApplication.
void initializeToolkit()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw StateError(QStringLiteral("App needs the host's QApplication."));
}

QCoro::Task<void> passOverFailure(QCoro::Task<void> step)
{
    try {
        co_await std::move(step);
    } catch (const std::exception &) {
        // The host logged the plug-in that failed to register; the service stays unset up.
    }
}

} // namespace

void startOrvaneApp(QWidget *view)
{
    AppPluginRegistrant::registerAll();
    orvaneMain(view);
}

QCoro::Task<void> orvaneMain(QWidget *view)
{
    initializeToolkit();
    QPointer<QWidget> target(view);
    co_await passOverFailure(initDesktopWindow());
    co_await passOverFailure(UpdateNotificationService::instance().initialize());
    co_await passOverFailure(OrvaneAuthService::instance().initialize());
    if (!target)
        co_return;

    auto *layout = new QVBoxLayout(target);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZivovuRedeApp(target));
    SnackBarMessenger::instance().setHost(target->window());
}

ZivovuRedeApp::ZivovuRedeApp(QWidget *parent)
    : QWidget(parent)
{
    QGuiApplication::setApplicationDisplayName(applicationTitle());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    OrvaneTheme::applyTo(*qApp);
    setAutoFillBackground(true);
}
