#pragma once

#include "models/app_release.h"
#include "models/catalog_entry.h"
#include "models/install_state.h"
#include "models/installed_app_info.h"

#include <QCoroTask>
#include <chrono>
#include <optional>

struct InstalledVersionSettings
{
    // Prefixes every fixed absolute path ("/Applications", "/usr/libexec/PlistBuddy"); "" in
    // production.
    QString fileSystemRoot;
    // The user's home folder; none when the environment has no HOME (or an empty one), and then
    // only "/Applications" is searched.
    std::optional<QString> home = homeFromEnvironment();
    // How long PlistBuddy may read one bundle's version; past it, it is killed and the look-up
    // fails.
    std::chrono::milliseconds plistBuddyLimit = defaultPlistBuddyLimit;

    static constexpr std::chrono::seconds defaultPlistBuddyLimit{30};

    static std::optional<QString> homeFromEnvironment();
};

// Finds an application's bundle in the two Applications folders, reads its version with PlistBuddy,
// and classifies it against the latest release.
class InstalledVersionService
{
public:
    explicit InstalledVersionService(InstalledVersionSettings settings = {});

    // The empty value, without starting any process, for an entry without a bundle name (or an
    // empty one). Fails as readShortVersion() does.
    QCoro::Task<InstalledAppInfo> detect(CatalogEntry entry) const;
    InstallState compare(const InstalledAppInfo &installed, const AppRelease &release) const;
    // The bundle's CFBundleShortVersionString as PlistBuddy prints it; none when PlistBuddy
    // cannot read it. Fails with a ProcessError when PlistBuddy cannot be started, and with a
    // ProcessTimeoutError when it runs past the limit.
    static QCoro::Task<std::optional<QString>> readShortVersion(QString plistBuddy, QString bundle,
                                                                std::chrono::milliseconds limit);

private:
    QCoro::Task<InstalledAppInfo> _detectMac(QString bundleName) const;
    // The bundle's possible places, in the order they are tried.
    QStringList _candidates(const QString &bundleName) const;

    InstalledVersionSettings _settings;
};
