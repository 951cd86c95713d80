#pragma once

#include <QString>
#include <functional>

// Registers App's own halves of three platform plug-ins, ahead of App's entry and after the host
// registered its plug-ins, in this order: the application-support directory, the preferences
// store (over the host's half) and the URL launcher (over the host's half).
class AppPluginRegistrant
{
public:
    static void registerAll();

    // Runs one registration. A registration that throws writes one log line naming the plug-in
    // and the error, and goes no further; the caller goes on with the next one.
    static void registerGuarded(const QString &pluginName,
                                const std::function<void()> &registration);
};
