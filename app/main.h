#pragma once

#include <QCoroTask>
#include <QWidget>

// App's entry, as the host starts it once its main window holds `view` (the area App draws into)
// and the host's plug-ins are registered: registers App's own plug-in halves, then starts
// orvaneMain. Returns at once; start-up goes on in the event loop.
void startOrvaneApp(QWidget *view);

// The start-up sequence, each step awaited before the next: the toolkit, the window (its ready
// callback runs alongside the later steps), the notification service, the stored session, and
// finally the root in `view`. A step that fails (its plug-in missing or broken) is passed over, so
// the window always gets its root.
QCoro::Task<void> orvaneMain(QWidget *view);

// The root of the user interface: the dark theme on the whole application, English (United
// States), and the gate between the signed-in and signed-out screens as its content.
class ZivovuRedeApp : public QWidget
{
    Q_OBJECT

public:
    explicit ZivovuRedeApp(QWidget *parent = nullptr);
};
