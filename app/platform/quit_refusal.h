#pragma once

#include <memory>

class QuitRequests;

// Refuses the host's quit requests for as long as it lives: work that must not be cut short,
// such as the replacement of the launcher's own bundle, holds one. Without a host that handles
// quit requests (a test of the services alone) it does nothing.
class QuitRefusal
{
public:
    QuitRefusal();
    ~QuitRefusal();
    QuitRefusal(const QuitRefusal &) = delete;
    QuitRefusal &operator=(const QuitRefusal &) = delete;

private:
    std::shared_ptr<QuitRequests> _requests;
};
