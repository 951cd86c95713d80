#pragma once

#include "support/json_reader.h"
#include "support/semantic_version.h"

#include <QString>
#include <optional>

// The newest published release of an application for this system (macOS).
struct AppRelease
{
    QString version;
    QString downloadUrl;
    QString filename;
    // Expected SHA-256 in hexadecimal, letters in either case; none means the download is not
    // checked.
    std::optional<QString> sha256;

    // The version as a semantic version; 0.0.0 when it does not parse.
    SemanticVersion semver() const;
    // Whether this release is strictly newer than the running version, both read as semantic
    // versions (a version that does not parse counts as 0.0.0, so it is never newer).
    bool isNewerThan(const QString &runningVersion) const;

    // Reads a flat or per-platform manifest. Fails with a FormatError that selects the fallbacks
    // ("No release for current platform in manifest.", "Manifest missing version, downloadUrl, or
    // filename.", "Installer … is not for this platform."), or with a JsonTypeError.
    static AppRelease fromManifest(const JsonValue &manifest, const QString &baseUrl);
    // True for file names ending in ".dmg", ".pkg" or ".zip", letter case ignored.
    static bool isFilenameForCurrentPlatform(const QString &filename);
    // Values starting "http://" or "https://" pass unchanged; others are joined to the base with
    // exactly one "/" (one trailing "/" of the base is dropped).
    static QString _resolveUrl(const QString &base, const QString &value);

    bool operator==(const AppRelease &) const = default;
};
