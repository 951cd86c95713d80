#include "main.h"

#include "platform/app_plugin_registrant.h"
#include "screens/auth/navigation_stack.h"
#include "screens/auth_gate.h"
#include "services/desktop_window.h"
#include "services/installer_service.h"
#include "services/orvane_auth_service.h"
#include "services/update_notification_service.h"
#include "support/errors.h"
#include "theme/orvane_theme.h"
#include "widgets/accessible_event_filter.h"
#include "widgets/frame_ticker.h"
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

// The toolkit's binding: App's widgets need the host's QApplication. The dark theme goes on at
// once, so that the window, shown while the next steps run, never shows the toolkit's light one.
// Animations tick with the screen's refreshes. Screen readers hear what Qt's bridge sends once it
// is corrected.
void initializeToolkit()
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application)
        throw StateError(QStringLiteral("App needs the host's QApplication."));
    OrvaneTheme::applyTo(*application);
    FrameTicker::installForApplication();
    AccessibleEventFilter::install();
}

// One line in the log for a start-up step that failed.
void logStartUpFailure(const QString &step, const std::exception_ptr &failure)
{
    qWarning("Start-up: %s failed: %s", qPrintable(step), qPrintable(printedError(failure)));
}

// The step's service stays uninitialised and start-up goes on, so that the window gets its root.
QCoro::Task<void> passOverFailure(QString step, QCoro::Task<void> task)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logStartUpFailure(step, failure);
}

// The root in `view`, the application's messenger on its window.
void showRoot(QWidget *view, const AppStartSettings &settings)
{
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZivovuRedeApp(settings, view));
    SnackBarMessenger::instance().setHost(view->window());
}

// Finishes or undoes the launcher's own update when a kill cut it short, before anything reads
// the installed bundles.
QCoro::Task<void> recoverSelfUpdate(QString fileSystemRoot)
{
    InstallerSettings installerSettings;
    installerSettings.fileSystemRoot = fileSystemRoot;
    InstallerService installer(std::make_unique<HttpClient>(), installerSettings);
    co_await installer.recoverInterruptedSelfUpdate();
}

} // namespace

void startOrvaneApp(QWidget *view, AppStartSettings settings)
{
    AppPluginRegistrant::registerAll();
    orvaneMain(view, std::move(settings));
}

QCoro::Task<void> orvaneMain(QWidget *view, AppStartSettings settings)
{
    try {
        initializeToolkit();
    } catch (...) {
        // Without the host's application nothing can be shown.
        logStartUpFailure(QStringLiteral("the toolkit"), std::current_exception());
        co_return;
    }
    QPointer<QWidget> target(view);
    co_await passOverFailure(QStringLiteral("the window"), initDesktopWindow());
    co_await passOverFailure(QStringLiteral("the recovery of an interrupted self-update"),
                             recoverSelfUpdate(settings.fileSystemRoot));
    co_await passOverFailure(QStringLiteral("the notification service"),
                             UpdateNotificationService::instance().initialize());
    co_await passOverFailure(QStringLiteral("the stored session"),
                             OrvaneAuthService::instance().initialize());
    if (!target)
        co_return;
    try {
        showRoot(target, settings);
    } catch (...) {
        logStartUpFailure(QStringLiteral("showing the root"), std::current_exception());
    }
}

ZivovuRedeApp::ZivovuRedeApp(AppStartSettings settings, QWidget *parent) : QWidget(parent)
{
    QGuiApplication::setApplicationDisplayName(applicationTitle());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setAutoFillBackground(true);

    ControllerSettings homeSettings;
    homeSettings.installedVersions.fileSystemRoot = settings.fileSystemRoot;
    homeSettings.installer.fileSystemRoot = settings.fileSystemRoot;
    // The gate is the first page of the application's navigation stack: the account screens push
    // their pages over it and return to it once signed in.
    auto *pages = new NavigationStack(this);
    pages->push(new AuthGate(homeSettings, pages));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages);
}
