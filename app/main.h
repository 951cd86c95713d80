#pragma once

#include <QCoroTask>
#include <QWidget>

// What the host may hand App at start; the defaults are the production values.
struct AppStartSettings
{
    // Prefixes the launcher's fixed macOS paths (/Applications, /Volumes, /usr/libexec): a folder
    // standing in for the Mac's file system in a demo. "" in production.
    QString fileSystemRoot;
};

// App's entry, as the host starts it once its main window holds `view` (the area App draws into)
// and the host's plug-ins are registered: registers App's own plug-in halves, then starts
// orvaneMain. Returns at once; start-up goes on in the event loop.
void startOrvaneApp(QWidget *view, AppStartSettings settings = {});

// The start-up sequence, each step awaited before the next: the toolkit with the dark theme on the
// whole application, the window (its ready callback runs alongside the later steps), the recovery
// of a self-update that a kill cut short, the notification service, the stored session, and
// finally the root in `view`, which shows the sign-in screen unless a session was loaded. Never
// fails: a step that fails (its plug-in missing or broken) is logged in one line and passed over,
// so the window always gets its root.
QCoro::Task<void> orvaneMain(QWidget *view, AppStartSettings settings);

// The root of the user interface, in the dark theme that start-up applied: English (United
// States), and a navigation stack whose first page is the gate between the signed-in and
// signed-out screens.
class ZivovuRedeApp : public QWidget
{
    Q_OBJECT

public:
    explicit ZivovuRedeApp(AppStartSettings settings = {}, QWidget *parent = nullptr);
};
