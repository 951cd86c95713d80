/*
 * Finds an installed application and compares its version with a release. detect() tries the
 * candidate bundles in order and has PlistBuddy read the version of those that exist; its result
 * is then given to compare(), which starts no process and only classifies.
 */
#include "services/installed_version_service.h"

#include "support/process_runner.h"

#include <QFileInfo>

std::optional<QString> InstalledVersionSettings::homeFromEnvironment()
{
    // An empty HOME is treated as none, since prefixing it would turn the home candidate into
    // "/Applications" again.
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return std::nullopt;
    return home;
}

InstalledVersionService::InstalledVersionService(InstalledVersionSettings settings)
    : _settings(std::move(settings))
{
}

QCoro::Task<InstalledAppInfo> InstalledVersionService::detect(CatalogEntry entry) const
{
    // An empty name would make the Applications folder itself the candidate.
    if (!entry.bundleName || entry.bundleName->isEmpty())
        co_return InstalledAppInfo{};
    co_return co_await _detectMac(*entry.bundleName);
}

InstallState InstalledVersionService::compare(const InstalledAppInfo &installed,
                                              const AppRelease &release) const
{
    // An absent version means not installed, whereas one that is present but cannot be parsed
    // means unknown, so the two stay distinct for the caller.
    if (!installed.version || installed.version->isEmpty())
        return InstallState::notInstalled;
    const std::optional<SemanticVersion> version = SemanticVersion::parse(*installed.version);
    if (!version)
        return InstallState::unknown;
    // With release 1.3.0, an installed 1.2.0 gives updateAvailable, and both 1.3.0 and a newer
    // 1.4.0 give upToDate.
    return *version >= release.semver() ? InstallState::upToDate : InstallState::updateAvailable;
}

QCoro::Task<InstalledAppInfo> InstalledVersionService::_detectMac(QString bundleName) const
{
    // Taken before the first wait: the service need not outlive the look-up.
    const QString plistBuddy = _settings.fileSystemRoot + QStringLiteral("/usr/libexec/PlistBuddy");
    const std::chrono::milliseconds limit = _settings.plistBuddyLimit;
    const QStringList candidates = _candidates(bundleName);
    for (const QString &candidate : candidates) {
        if (!QFileInfo::exists(candidate))
            continue;
        const std::optional<QString> version =
            co_await readShortVersion(plistBuddy, candidate, limit);
        // A bundle whose version cannot be read does not end the search; the next folder is tried.
        // An exception from PlistBuddy's run does end it. An empty printed version is accepted
        // here and later classified as not installed.
        if (version)
            co_return InstalledAppInfo{*version, candidate};
    }
    co_return InstalledAppInfo{};
}

QCoro::Task<std::optional<QString>>
InstalledVersionService::readShortVersion(QString plistBuddy, QString bundle,
                                          std::chrono::milliseconds limit)
{
    const QStringList arguments{QStringLiteral("-c"),
                                QStringLiteral("Print CFBundleShortVersionString"),
                                bundle + QStringLiteral("/Contents/Info.plist")};
    const ProcessResult result = co_await ProcessRunner::run(plistBuddy, arguments, limit);
    if (result.exitCode != 0)
        co_return std::nullopt;
    // Trimming removes the line break that PlistBuddy prints after the value, which would
    // otherwise become part of the version.
    co_return QString::fromUtf8(result.standardOutput).trimmed();
}

QStringList InstalledVersionService::_candidates(const QString &bundleName) const
{
    const QString inApplications = QStringLiteral("/Applications/") + bundleName;
    // The shared folder comes first, so its copy wins when both folders hold the bundle. The root
    // prefix applies to this path only; the home path is used as given.
    QStringList candidates{_settings.fileSystemRoot + inApplications};
    if (_settings.home)
        candidates.append(*_settings.home + inApplications);
    return candidates;
}
