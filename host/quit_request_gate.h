#pragma once

#include "platform/quit_requests.h"

#include <QObject>

class QSocketNotifier;

// The program's quit requests. SIGTERM, the ordinary request to end a program on Linux (and on
// macOS where the application's own quit event does not come through AppKit), becomes
// the application's normal quit request, which closes the main window first: the signal handler
// only writes a byte into a socket pair that the event loop watches. While App refuses quit
// requests, the main window turns its close down and the process goes on.
class QuitRequestGate : public QObject, public QuitRequests
{
    Q_OBJECT

public:
    QuitRequestGate();
    ~QuitRequestGate() override;

    void setRefused(bool refused) override;
    bool refuses() const { return _refused; }

private:
    void takeSignals();

    int _sockets[2] = {-1, -1};
    QSocketNotifier *_notifier = nullptr;
    bool _refused = false;
};
