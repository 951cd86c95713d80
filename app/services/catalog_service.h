#pragma once

#include "models/app_release.h"
#include "models/catalog.h"
#include "support/build_info.h"
#include "support/http_client.h"

#include <QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

struct CatalogServiceSettings
{
    QString siteBaseUrl = BuildInfo::siteBaseUrl();
    QString launcherVersion = BuildInfo::version();
    // Limit on each catalog and manifest request, for the complete response.
    std::chrono::milliseconds requestLimit = std::chrono::seconds(12);
    QString bundledCatalogPath = QStringLiteral(":/assets/catalog/default_catalog.json");
};

// Loads the catalog (the site's document, else the built-in copy) and looks up releases: the latest
// release of a catalog entry and the launcher's own newer release. Release look-ups never fail.
class CatalogService
{
public:
    explicit CatalogService(std::unique_ptr<HttpClient> client, CatalogServiceSettings settings = {});
    ~CatalogService();

    QCoro::Task<CatalogLoadResult> fetchCatalog();
    QCoro::Task<std::optional<AppRelease>> fetchLatestRelease(CatalogEntry entry, QString baseUrl);
    QCoro::Task<std::optional<AppRelease>> fetchSelfUpdateRelease(QString baseUrl);
    void dispose();

private:
    QCoro::Task<Catalog> _loadBundledCatalog();
    std::optional<AppRelease> _releaseForCurrentPlatform(const CatalogEntry &entry, const JsonValue &manifest,
                                                         const QString &baseUrl) const;
    std::optional<AppRelease> _macReleaseFallback(const CatalogEntry &entry, const JsonValue &manifest,
                                                  const QString &baseUrl) const;
    std::optional<AppRelease> _selfUpdateReleaseForCurrentPlatform(const JsonValue &manifest,
                                                                   const QString &baseUrl) const;
    std::optional<AppRelease> _selfUpdateMacFallback(const JsonValue &manifest, const QString &baseUrl) const;

    std::unique_ptr<HttpClient> _client;
    CatalogServiceSettings _settings;
};
