#pragma once

#include <QString>

// Values fixed when the launcher is built.
class BuildInfo
{
public:
    // Origin of the maker's site, without a trailing "/".
    static QString siteBaseUrl();
    // Host name of the site, as the screens' texts name it.
    static QString siteHost();
    // The launcher's own version.
    static QString version();
    // Whether the build carries the account endpoint.
    static bool isApiConfigured();
    // The maker's domain, and the identifier of the launcher's application bundle on macOS, which
    // also names its preferences file there.
    static QString organizationDomain();
    static QString bundleIdentifier();
};
