/*
 * Fetches JSON documents from the site and turns them into a catalog or a release. The requests
 * share _fetchJsonObject(), which yields nothing for a status other than 200 and throws for a bad
 * body. The catalog then falls back to the built-in file, while a release look-up falls back to
 * data assembled from the manifest's version and known file names, and gives none if that fails
 * too. Look-ups copy what they need from the service before their first wait, since it may be gone
 * when they resume.
 */
#include "services/catalog_service.h"

#include "support/body_text.h"
#include "support/errors.h"

#include <QFile>

namespace {

// The body of a 200 response as a JSON object; none for any other status. Undecodable text,
// invalid or too deeply nested JSON, and a top level that is not an object fail with a FormatError.
QCoro::Task<std::optional<JsonValue>> jsonObjectOf(QCoro::Task<HttpResponse> request)
{
    // The request arrives as a task owned by this coroutine, so waiting for it needs nothing from
    // the service.
    const HttpResponse response = co_await std::move(request);
    if (response.status != 200)
        co_return std::nullopt;
    co_return JsonReader::parseObject(BodyText::decode(response.body, response.contentType));
}

// The top-level `version` a fallback builds on; none when absent or empty.
std::optional<QString> fallbackVersion(const JsonValue &manifest)
{
    std::optional<QString> version = JsonReader::optionalString(manifest, "version");
    if (version && version->isEmpty())
        return std::nullopt;
    return version;
}

// A release built from fallback data still requires a well-typed publication date.
AppRelease checkedFallbackRelease(const JsonValue &manifest, AppRelease release)
{
    // Called only for its type check: the value is dropped, but a `published` of the wrong type
    // throws, and the look-up then ends without a release.
    JsonReader::optionalString(manifest, "published");
    return release;
}

} // namespace

CatalogService::CatalogService(std::unique_ptr<HttpClient> client, CatalogServiceSettings settings)
    : _client(std::move(client)), _settings(std::move(settings))
{
}

CatalogService::~CatalogService() = default;

QCoro::Task<CatalogLoadResult> CatalogService::fetchCatalog()
{
    // Copied before the first wait, because the built-in path and the base URL are needed again
    // after it.
    const CatalogServiceSettings settings = _settings;
    // Declared outside the try block so that the fallback can run after it: C++ does not allow
    // co_await inside a catch handler, and loading the built-in catalog has to be awaited.
    std::optional<Catalog> remote;
    try {
        const std::optional<JsonValue> document = co_await _fetchJsonObject(
            settings.siteBaseUrl + QStringLiteral("/downloads/orvane-core/catalog.json"));
        if (document)
            remote = Catalog::fromJson(*document, settings.siteBaseUrl);
    } catch (const std::exception &) {
        // Every failure of the site's document selects the built-in copy; the source tells the
        // caller.
    }
    if (remote)
        co_return CatalogLoadResult{*remote, CatalogSource::remote};
    // Reached after an exception and also after a plain non-200 answer, which leaves `remote`
    // empty without throwing. A failure to load the built-in copy is not caught and reaches the
    // caller.
    Catalog bundled =
        co_await _loadBundledCatalog(settings.bundledCatalogPath, settings.siteBaseUrl);
    co_return CatalogLoadResult{std::move(bundled), CatalogSource::bundled};
}

QCoro::Task<std::optional<AppRelease>> CatalogService::fetchLatestRelease(CatalogEntry entry,
                                                                          QString baseUrl)
{
    // An entry without a manifest address gives none without a request. `entry` and `baseUrl` are
    // taken by value, so they live in the coroutine across the wait.
    if (!entry.latestManifestUrl)
        co_return std::nullopt;
    try {
        const std::optional<JsonValue> manifest =
            co_await _fetchJsonObject(*entry.latestManifestUrl);
        if (!manifest)
            co_return std::nullopt;
        co_return _releaseForCurrentPlatform(entry, *manifest, baseUrl);
    } catch (const std::exception &) {
        // Callers get the same empty result for a network failure, an invalid manifest and a
        // release that does not exist.
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<AppRelease>> CatalogService::fetchSelfUpdateRelease(QString baseUrl)
{
    const QString running = _settings.launcherVersion;
    try {
        const std::optional<JsonValue> manifest = co_await _fetchJsonObject(
            _settings.siteBaseUrl + QStringLiteral("/downloads/orvane-core/latest.json"));
        if (!manifest)
            co_return std::nullopt;
        const std::optional<AppRelease> release =
            _selfUpdateReleaseForCurrentPlatform(*manifest, baseUrl);
        // The comparison uses the version copied before the wait. A release that is not newer than
        // the running launcher is reported just like a missing one.
        if (!release || !release->isNewerThan(running))
            co_return std::nullopt;
        co_return release;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

void CatalogService::dispose()
{
    _client->close();
}

QCoro::Task<Catalog> CatalogService::_loadBundledCatalog(QString assetPath, QString siteBaseUrl)
{
    QFile asset(assetPath);
    // Opened through QFile, so the path may be a Qt resource such as the default ":/" one or an
    // ordinary file. The error thrown here surfaces where the task is awaited.
    if (!asset.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot open the built-in catalog"), assetPath,
                              asset.errorString());
    const QByteArray content = asset.readAll();
    co_return Catalog::fromJson(JsonReader::parseObject(QString::fromUtf8(content)), siteBaseUrl);
}

std::optional<AppRelease> CatalogService::_releaseForCurrentPlatform(const CatalogEntry &entry,
                                                                     const JsonValue &manifest,
                                                                     const QString &baseUrl)
{
    // Only a FormatError, a manifest without usable release data, leads to the fallback; other
    // exceptions pass through to the look-up, which turns them into none.
    try {
        return AppRelease::fromManifest(manifest, baseUrl);
    } catch (const FormatError &) {
        return _macReleaseFallback(entry, manifest, baseUrl);
    }
}

std::optional<AppRelease> CatalogService::_macReleaseFallback(const CatalogEntry &entry,
                                                              const JsonValue &manifest,
                                                              const QString &baseUrl)
{
    const std::optional<QString> version = fallbackVersion(manifest);
    if (!version)
        return std::nullopt;
    // The version comes from the manifest, but the file name, address and checksum come from the
    // catalog entry. Both name and address are required, while the checksum may be missing. This
    // data wins over the fixed naming below.
    if (entry.macFilename && entry.macDownloadUrl)
        return checkedFallbackRelease(manifest, AppRelease{*version, *entry.macDownloadUrl,
                                                           *entry.macFilename, entry.macSha256});
    // Tarnwick Transfer's manifests predate per-platform data; its disk images follow a fixed
    // naming.
    if (entry.id == QLatin1String("tarnwick-transfer")) {
        // Version 2.3.1 gives "TarnwickTransferSetup-2.3.1.dmg" under
        // "/downloads/tarnwick-transfer/", resolved against the base URL. No checksum is known for
        // this case, so the release carries none.
        const QString filename =
            QStringLiteral("TarnwickTransferSetup-") + *version + QStringLiteral(".dmg");
        const QString url = AppRelease::_resolveUrl(
            baseUrl, QStringLiteral("/downloads/tarnwick-transfer/") + filename);
        return checkedFallbackRelease(manifest, AppRelease{*version, url, filename, std::nullopt});
    }
    return std::nullopt;
}

std::optional<AppRelease>
CatalogService::_selfUpdateReleaseForCurrentPlatform(const JsonValue &manifest,
                                                     const QString &baseUrl)
{
    try {
        return AppRelease::fromManifest(manifest, baseUrl);
    } catch (const FormatError &) {
        return _selfUpdateMacFallback(manifest, baseUrl);
    }
}

std::optional<AppRelease> CatalogService::_selfUpdateMacFallback(const JsonValue &manifest,
                                                                 const QString &baseUrl)
{
    const std::optional<QString> version = fallbackVersion(manifest);
    if (!version)
        return std::nullopt;
    // There is no catalog entry to consult here, so the name is derived from the version alone:
    // 2.3.1 gives "ZivovuRedeSetup-2.3.1.dmg".
    const QString filename = QStringLiteral("ZivovuRedeSetup-") + *version + QStringLiteral(".dmg");
    const QString url =
        AppRelease::_resolveUrl(baseUrl, QStringLiteral("/downloads/orvane-core/") + filename);
    std::optional<QString> sha256;
    // The end check must come before the iterator is used. A manifest whose "mac" is absent or not
    // an object still gives a release, only without a checksum.
    if (const auto mac = manifest.find("mac"); mac != manifest.end() && mac->is_object())
        sha256 = JsonReader::optionalString(*mac, "sha256");
    return checkedFallbackRelease(manifest, AppRelease{*version, url, filename, sha256});
}

QCoro::Task<std::optional<JsonValue>> CatalogService::_fetchJsonObject(const QString &url)
{
    // Not a coroutine itself: `url`, _client and _settings are read during the call, and the
    // returned task holds only the request. Making this a coroutine that reads members after a
    // wait would break look-ups that outlive the service.
    return jsonObjectOf(_client->get(QUrl(url), _settings.requestLimit));
}
