#pragma once

#include "models/app_release.h"
#include "platform/desktop_notifications.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

// Posts one desktop notification per application update and per launcher update, remembered with
// flags in the preferences store. A click brings the window to the front; for the launcher update
// it also asks the home screen to offer its self-update dialog.
//
// The notification service never fails the caller: a notification that nothing showed (no
// notification service, one that could not be started, failed or refused it) is not flagged, and
// the next refresh tries again. One the service did not answer in time is not flagged either, but
// is not handed over again while the launcher runs: a slow service may still show it.
class UpdateNotificationService : public std::enable_shared_from_this<UpdateNotificationService>
{
public:
    // The process-wide single instance, created on first use.
    static UpdateNotificationService &instance();
    // Puts a fresh, uninitialised instance in place of the single one (a test's clean slate, or a
    // restart of the service). Operations of the old one that still run complete on the old one.
    static void resetInstance();

    // Sets up the desktop notification service once; until then nothing is posted.
    QCoro::Task<void> initialize();
    // The home screen's prompt, kept until detachHomeScreen(); replaces any earlier one.
    void attachHomeScreen(std::function<void()> prompt);
    void detachHomeScreen();

    // Completes after the notification has been shown and flagged, or has found no notification
    // service to take it, or at once when nothing is due.
    QCoro::Task<void> notifyAppUpdateAvailable(QString id, QString name, QString version);
    // Completes after the notification (once per version), its flag, and the home screen's prompt.
    QCoro::Task<void> handleSelfUpdateAvailable(AppRelease release);

private:
    UpdateNotificationService() = default;

    QCoro::Task<void> _showSelfUpdateNotification(AppRelease release);
    // Shows the notification unless it is flagged under `key` or still unanswered, and flags it
    // once shown.
    QCoro::Task<void> _showOnce(QString key, DesktopNotification notification);
    static QCoro::Task<void> _focusAppWindow();
    static QCoro::Task<void> _openSelfUpdate(std::weak_ptr<UpdateNotificationService> service);

    bool _initialized = false;
    std::function<void()> _selfUpdatePrompt;
    // The flag keys of the notifications the notification service has not answered.
    QSet<QString> _unanswered;
};
