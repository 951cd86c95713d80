#pragma once

// The host's handling of quit requests: the system's request to quit the application (on Linux
// SIGTERM, the ordinary request to end a program) and the close of the main window that such a
// request brings. While refused, both are turned down and the process goes on; otherwise a quit
// request closes the window and ends the process.
class QuitRequests
{
public:
    virtual ~QuitRequests() = default;

    virtual void setRefused(bool refused) = 0;
};
