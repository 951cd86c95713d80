/*
 * Walks the bundle's tree and judges its links by path text, then has PlistBuddy read the bundle's
 * version and compares it with the release's. check() is the way in and takes the two steps in
 * that order, so the tool runs on a bundle whose links have already passed. Nothing is returned:
 * ending without an exception is the approval.
 */
#include "services/self_update_bundle_check.h"

#include "services/installed_version_service.h"
#include "support/errors.h"
#include "support/semantic_version.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path nativePath(const QString &path)
{
    // Normalised so that the root compares part by part with the normalised targets in
    // pointsInside().
    return std::filesystem::path(path.toStdString()).lexically_normal();
}

QString relativeText(const std::filesystem::path &path, const std::filesystem::path &base)
{
    return QString::fromStdString(path.lexically_relative(base).generic_string());
}

// A relative target that, resolved from the link's folder, stays inside the bundle.
bool pointsInside(const std::filesystem::path &link, const std::filesystem::path &bundle)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    // A link that cannot be read counts as pointing outside. An absolute target is refused even
    // when it names a place in the bundle, as it would still name the old place once the bundle is
    // copied elsewhere.
    if (error || target.empty() || target.is_absolute())
        return false;
    // Compared as text, without touching the disk. For the bundle /b/App.app, a link in Contents
    // to "../y" resolves to /b/App.app/y and passes; one to "../../x" resolves to /b/x, which is
    // "../x" from the bundle, and is refused.
    const std::filesystem::path resolved = (link.parent_path() / target).lexically_normal();
    const std::filesystem::path inside = resolved.lexically_relative(bundle);
    return !inside.empty() && *inside.begin() != "..";
}

// Makes 1.4.0+7 and 1.4.0+9 compare as equal; the pre-release part is kept and still counts.
SemanticVersion withoutBuild(const SemanticVersion &version)
{
    return SemanticVersion(version.major(), version.minor(), version.patch(), version.preRelease());
}

} // namespace

SelfUpdateBundleCheck::SelfUpdateBundleCheck(QString plistBuddy,
                                             std::chrono::milliseconds plistBuddyLimit)
    : _plistBuddy(std::move(plistBuddy)), _plistBuddyLimit(plistBuddyLimit)
{
}

QCoro::Task<void> SelfUpdateBundleCheck::check(QString bundle, AppRelease release) const
{
    checkLinks(bundle);
    co_await checkVersion(bundle, release);
}

void SelfUpdateBundleCheck::checkLinks(const QString &bundle)
{
    // Tested before the walk, because the iterator would follow a link given as its root and list
    // the folder behind it.
    if (QFileInfo(bundle).isSymLink())
        throw GeneralException(
            QStringLiteral("The update's application bundle is a symbolic link."));
    const std::filesystem::path root = nativePath(bundle);
    std::error_code error;
    std::filesystem::recursive_directory_iterator entries(root, error);
    if (error)
        throw FileSystemError(QStringLiteral("Directory listing failed"), bundle,
                              QString::fromStdString(error.message()));
    for (; entries != std::filesystem::recursive_directory_iterator(); entries.increment(error)) {
        if (error)
            throw FileSystemError(QStringLiteral("Directory listing failed"), bundle,
                                  QString::fromStdString(error.message()));
        const std::filesystem::path path = entries->path();
        // The iterator does not enter linked folders by default, so a link is judged by its own
        // target and a loop of links cannot trap the walk.
        if (entries->is_symlink(error) && !pointsInside(path, root))
            throw GeneralException(
                QStringLiteral(
                    "The update's application bundle holds a link that points outside it: %1.")
                    .arg(relativeText(path, root)));
    }
}

QCoro::Task<void> SelfUpdateBundleCheck::checkVersion(QString bundle, AppRelease release) const
{
    const std::optional<QString> printed =
        co_await InstalledVersionService::readShortVersion(_plistBuddy, bundle, _plistBuddyLimit);
    const std::optional<SemanticVersion> version =
        printed ? SemanticVersion::parse(*printed) : std::nullopt;
    // Covers both a version that was not read and text that does not parse.
    if (!version)
        throw GeneralException(QStringLiteral("The update's version could not be read."));
    if (withoutBuild(*version) < withoutBuild(release.semver()))
        throw GeneralException(
            QStringLiteral("The update holds version %1, lower than the release's %2.")
                .arg(*printed, release.version));
}
