/*
 * Turns a release manifest into the macOS release it describes and compares versions. fromManifest
 * picks the object to read, demands version, address and file name, and completes the address
 * through _resolveUrl, which catalog entries use as well.
 */
#include "models/app_release.h"

#include "support/errors.h"

SemanticVersion AppRelease::semver() const
{
    return SemanticVersion::parse(version).value_or(SemanticVersion());
}

// Compares by number, not by text: 1.10.0 is newer than 1.9.0, while equal versions give false.
bool AppRelease::isNewerThan(const QString &runningVersion) const
{
    return semver() > SemanticVersion::parse(runningVersion).value_or(SemanticVersion());
}

AppRelease AppRelease::fromManifest(const JsonValue &manifest, const QString &baseUrl)
{
    // Either key marks the manifest as per-platform, so one with only "windows" fails below
    // instead of being read as flat.
    const bool perPlatform = manifest.contains("windows") || manifest.contains("mac");
    const JsonValue *platform = &manifest;
    if (perPlatform) {
        const auto mac = manifest.find("mac");
        if (mac == manifest.end() || !mac->is_object())
            throw FormatError(QStringLiteral("No release for current platform in manifest."));
        platform = &*mac;
    }

    // A version at the top level wins; the one inside "mac" is used only when that is absent.
    std::optional<QString> version = JsonReader::optionalString(manifest, "version");
    if (!version && perPlatform)
        version = JsonReader::optionalString(*platform, "version");
    const std::optional<QString> downloadUrl = JsonReader::optionalString(*platform, "downloadUrl");
    const std::optional<QString> filename = JsonReader::optionalString(*platform, "filename");
    if (!version || !downloadUrl || !filename)
        throw FormatError(QStringLiteral("Manifest missing version, downloadUrl, or filename."));
    if (!isFilenameForCurrentPlatform(*filename))
        throw FormatError(QStringLiteral("Installer %1 is not for this platform.").arg(*filename));

    const QString resolvedUrl = _resolveUrl(baseUrl, *downloadUrl);
    JsonReader::optionalInteger(*platform, "build");
    std::optional<QString> sha256 = JsonReader::optionalString(*platform, "sha256");
    JsonReader::optionalString(manifest, "published");
    return AppRelease{*version, resolvedUrl, *filename, sha256};
}

bool AppRelease::isFilenameForCurrentPlatform(const QString &filename)
{
    const QString lower = filename.toLower();
    return lower.endsWith(QLatin1String(".dmg")) || lower.endsWith(QLatin1String(".pkg")) ||
           lower.endsWith(QLatin1String(".zip"));
}

QString AppRelease::_resolveUrl(const QString &base, const QString &value)
{
    if (value.startsWith(QLatin1String("http://")) || value.startsWith(QLatin1String("https://")))
        return value;
    // Base "b/" with "x.dmg" or "/x.dmg" gives "b/x.dmg" both times; an empty value gives "b/".
    const QString trimmedBase = base.endsWith(QLatin1Char('/')) ? base.chopped(1) : base;
    if (value.startsWith(QLatin1Char('/')))
        return trimmedBase + value;
    return trimmedBase + QLatin1Char('/') + value;
}
