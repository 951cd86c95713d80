/*
 * Posts desktop notifications about new versions, at most one shown per version, and passes
 * self-updates on to the home screen's prompt. Both entry points do nothing until initialize() has
 * finished, then build a notification and hand it to _showOnce(), which decides by a key whether
 * to post it. Clicks run later, outside those calls, and bring the window forward. The prompt is
 * shared state that the home screen attaches and detaches, so it is looked up at the moment of
 * use.
 */
#include "services/update_notification_service.h"

#include "platform/desktop_notifications.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "platform/window_manager.h"
#include "support/build_info.h"

#include <QUuid>

namespace {

// Returned by reference so that resetInstance() can replace the pointer that instance() reads.
std::shared_ptr<UpdateNotificationService> &singleInstance()
{
    static std::shared_ptr<UpdateNotificationService> service;
    return service;
}

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

UpdateNotificationService &UpdateNotificationService::instance()
{
    std::shared_ptr<UpdateNotificationService> &service = singleInstance();
    if (!service)
        service.reset(new UpdateNotificationService);
    return *service;
}

void UpdateNotificationService::resetInstance()
{
    singleInstance().reset(new UpdateNotificationService);
}

QCoro::Task<void> UpdateNotificationService::initialize()
{
    // Keeps the service alive across the co_await, during which resetInstance() may drop the
    // shared pointer to it.
    const auto self = shared_from_this();
    if (_initialized)
        co_return;
    const std::shared_ptr<DesktopNotifications> notifications =
        PlatformRegistry::instance().notifications();
    co_await notifications->setup(QStringLiteral("Orvane Core"));
    // Set after setup has ended: updates reported before that are dropped, and a setup that throws
    // can be tried again.
    _initialized = true;
}

void UpdateNotificationService::attachHomeScreen(std::function<void()> prompt)
{
    _selfUpdatePrompt = std::move(prompt);
}

void UpdateNotificationService::detachHomeScreen()
{
    _selfUpdatePrompt = nullptr;
}

QCoro::Task<void> UpdateNotificationService::notifyAppUpdateAvailable(QString id, QString name,
                                                                      QString version)
{
    const auto self = shared_from_this();
    if (!_initialized)
        co_return;
    // The click handler captures nothing, so it works even after this service has been replaced.
    DesktopNotification notification{newIdentifier(), name + QStringLiteral(" update available"),
                                     QStringLiteral("Version ") + version +
                                         QStringLiteral(" is ready to install in Orvane Core."),
                                     [] { _focusAppWindow(); }};
    // The version is part of the key: id "tool" at 1.2.0 gives "notified_app_update_tool_1.2.0",
    // and 1.3.0 gives a new key and so a new notification.
    co_await _showOnce(QStringLiteral("notified_app_update_") + id + QStringLiteral("_") + version,
                       std::move(notification));
}

QCoro::Task<void> UpdateNotificationService::handleSelfUpdateAvailable(AppRelease release)
{
    const auto self = shared_from_this();
    if (!_initialized)
        co_return;
    co_await _showSelfUpdateNotification(release);
    // Whether or not a notification was posted: the prompt decides by itself whether its dialog
    // is due.
    if (_selfUpdatePrompt)
        _selfUpdatePrompt();
}

QCoro::Task<void> UpdateNotificationService::_showSelfUpdateNotification(AppRelease release)
{
    // A weak pointer, because the handler may outlive the service and should not keep a replaced
    // one alive. The service stays alive during this call through the caller's `self`.
    const std::weak_ptr<UpdateNotificationService> service = weak_from_this();
    DesktopNotification notification{
        newIdentifier(), QStringLiteral("Orvane Core update available"),
        QStringLiteral("Version ") + release.version + QStringLiteral(" is ready. You are on ") +
            BuildInfo::version() + QStringLiteral(". Click to open Orvane Core and update."),
        [service] { _openSelfUpdate(service); }};
    co_await _showOnce(QStringLiteral("notified_self_update_") + release.version,
                       std::move(notification));
}

QCoro::Task<void> UpdateNotificationService::_showOnce(QString key,
                                                       DesktopNotification notification)
{
    // Keys whose notification went unanswered are held in memory and not in the preferences, so
    // they are not posted again by this service, yet a later launch may try once more.
    if (_unanswered.contains(key))
        co_return;
    const std::shared_ptr<PreferencesStore> preferences =
        PlatformRegistry::instance().preferences();
    const std::optional<bool> notified = co_await preferences->getBool(key);
    // A missing entry and a stored false both go on to post.
    if (notified == true)
        co_return;
    const std::shared_ptr<DesktopNotifications> notifications =
        PlatformRegistry::instance().notifications();
    const NotificationOutcome outcome = co_await notifications->show(std::move(notification));
    // Stored after the outcome is known, so a notification that was not shown is not marked as
    // shown. An outcome other than these two leaves no trace, and the next call tries again.
    if (outcome == NotificationOutcome::shown)
        co_await preferences->setBool(key, true);
    else if (outcome == NotificationOutcome::unanswered)
        _unanswered.insert(key);
}

QCoro::Task<void> UpdateNotificationService::_focusAppWindow()
{
    const std::shared_ptr<WindowManager> window = PlatformRegistry::instance().windowManager();
    // Shown before it is focused, since a hidden window cannot take the focus.
    co_await window->show();
    co_await window->focus();
}

QCoro::Task<void>
UpdateNotificationService::_openSelfUpdate(std::weak_ptr<UpdateNotificationService> service)
{
    // The window comes up even when the service is gone; just the prompt depends on it.
    co_await _focusAppWindow();
    // The prompt as it is after the window came up: a home screen may have gone or come meanwhile.
    const std::shared_ptr<UpdateNotificationService> current = service.lock();
    if (current && current->_selfUpdatePrompt)
        current->_selfUpdatePrompt();
}
