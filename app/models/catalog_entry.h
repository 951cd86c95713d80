#pragma once

#include "support/json_reader.h"

#include <QString>
#include <QStringList>
#include <optional>

// One application of the maker's catalog, its URLs resolved against the catalog's base.
struct CatalogEntry
{
    QString id;
    QString name;
    QString tagline;
    QString productUrl;
    QString iconUrl;
    std::optional<QString> latestManifestUrl;
    bool comingSoon = false;
    std::optional<QString> registryGuid;
    std::optional<QString> executable;
    QStringList searchFolders;
    std::optional<QString> bundleName;
    std::optional<QString> macDownloadUrl;
    std::optional<QString> macFilename;
    std::optional<QString> macSha256;

    bool hasDesktopInstaller() const;
    bool supportsWindowsPathDetection() const;
    bool supportsInstallDetection() const;

    // Fails with a JsonTypeError when a value breaks the document's type rules.
    static CatalogEntry fromJson(const JsonValue &object, const QString &baseUrl);
    // Lenient: anything but an array gives an empty list; elements in their text form, empty
    // dropped.
    static QStringList _parseStringList(const JsonValue *value);

    bool operator==(const CatalogEntry &) const = default;
};
