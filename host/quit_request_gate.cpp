#include "quit_request_gate.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The writing end of the gate that takes the signals; -1 while there is none.
std::atomic<int> signalSocket{-1};

void onTerminate(int)
{
    const int socket = signalSocket.load();
    const char byte = 1;
    if (socket >= 0 && ::write(socket, &byte, 1) < 0) {
        // A full socket already holds a request to quit.
    }
}

} // namespace

QuitRequestGate::QuitRequestGate()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, _sockets) != 0)
        return;
    // The tools the launcher starts do not inherit the gate.
    for (const int socket : _sockets)
        ::fcntl(socket, F_SETFD, FD_CLOEXEC);
    _notifier = new QSocketNotifier(_sockets[1], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &QuitRequestGate::takeSignals);
    signalSocket.store(_sockets[0]);
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

QuitRequestGate::~QuitRequestGate()
{
    int own = _sockets[0];
    if (signalSocket.compare_exchange_strong(own, -1))
        std::signal(SIGTERM, SIG_DFL);
    delete _notifier;
    for (const int socket : _sockets) {
        if (socket >= 0)
            ::close(socket);
    }
}

void QuitRequestGate::setRefused(bool refused)
{
    _refused = refused;
}

void QuitRequestGate::takeSignals()
{
    char bytes[64];
    if (::read(_sockets[1], bytes, sizeof bytes) <= 0)
        return;
    QCoreApplication::quit();
}
