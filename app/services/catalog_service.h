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
    explicit CatalogService(std::unique_ptr<HttpClient> client,
                            CatalogServiceSettings settings = {});
    ~CatalogService();

    QCoro::Task<CatalogLoadResult> fetchCatalog();
    QCoro::Task<std::optional<AppRelease>> fetchLatestRelease(CatalogEntry entry, QString baseUrl);
    QCoro::Task<std::optional<AppRelease>> fetchSelfUpdateRelease(QString baseUrl);
    void dispose();

private:
    // The service may be disposed of while a request is under way: after its first wait, a look-up
    // uses only its own copies and these static steps, never the service.
    static QCoro::Task<Catalog> _loadBundledCatalog(QString assetPath, QString siteBaseUrl);
    static std::optional<AppRelease> _releaseForCurrentPlatform(const CatalogEntry &entry,
                                                                const JsonValue &manifest,
                                                                const QString &baseUrl);
    static std::optional<AppRelease> _macReleaseFallback(const CatalogEntry &entry,
                                                         const JsonValue &manifest,
                                                         const QString &baseUrl);
    static std::optional<AppRelease> _selfUpdateReleaseForCurrentPlatform(const JsonValue &manifest,
                                                                          const QString &baseUrl);
    static std::optional<AppRelease> _selfUpdateMacFallback(const JsonValue &manifest,
                                                            const QString &baseUrl);
    // GETs a JSON object within the request limit; none for any status but 200.
    QCoro::Task<std::optional<JsonValue>> _fetchJsonObject(const QString &url);

    std::unique_ptr<HttpClient> _client;
    CatalogServiceSettings _settings;
};
