/*
 * Reads one catalog entry from JSON and answers which install and detection routes its data
 * allows. Id and name are required, other fields fall back to a default or stay unset, and paths
 * become full addresses on the way in. The queries treat an empty text like an absent one, so
 * callers need not test for both.
 */
#include "models/catalog_entry.h"

#include "models/app_release.h"
#include "support/errors.h"

namespace {

bool isNonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Returns the same reference it was given, so the argument must outlive the result.
const JsonValue &requiredObject(const JsonValue &value)
{
    if (!value.is_object())
        throw JsonTypeError(
            QStringLiteral("type '%1' is not a subtype of type 'Map<String, dynamic>'")
                .arg(QLatin1String(value.type_name())));
    return value;
}

} // namespace

// A coming-soon entry counts as having no installer even when it names a manifest, so no release
// is fetched for it.
bool CatalogEntry::hasDesktopInstaller() const
{
    return !comingSoon && isNonEmpty(latestManifestUrl);
}

// Needs both parts: a file name to look for and at least one folder to look in.
bool CatalogEntry::supportsWindowsPathDetection() const
{
    return isNonEmpty(executable) && !searchFolders.isEmpty();
}

// One usable clue is enough; a bundle name alone qualifies.
bool CatalogEntry::supportsInstallDetection() const
{
    return isNonEmpty(registryGuid) || supportsWindowsPathDetection() || isNonEmpty(bundleName);
}

CatalogEntry CatalogEntry::fromJson(const JsonValue &json, const QString &baseUrl)
{
    const JsonValue &object = requiredObject(json);
    CatalogEntry entry;
    entry.id = JsonReader::requiredString(object, "id");
    entry.name = JsonReader::requiredString(object, "name");
    entry.tagline = JsonReader::optionalString(object, "tagline").value_or(QString());
    // Without a productUrl the default "/" leads to the site's root: base "b" gives "b/".
    entry.productUrl = AppRelease::_resolveUrl(
        baseUrl, JsonReader::optionalString(object, "productUrl").value_or(QStringLiteral("/")));
    entry.iconUrl = AppRelease::_resolveUrl(
        baseUrl, JsonReader::optionalString(object, "iconPath").value_or(QString()));
    // An empty manifest path stays unset; resolving it would give the base itself, which would
    // then pass for a manifest address.
    if (const auto manifest = JsonReader::optionalString(object, "latestManifest");
        isNonEmpty(manifest))
        entry.latestManifestUrl = AppRelease::_resolveUrl(baseUrl, *manifest);
    entry.comingSoon = JsonReader::optionalBool(object, "comingSoon").value_or(false);

    if (const JsonValue *windows = JsonReader::optionalObject(object, "windows")) {
        entry.registryGuid = JsonReader::optionalString(*windows, "registryGuid");
        entry.executable = JsonReader::optionalString(*windows, "executable");
        const auto folders = windows->find("searchFolders");
        // A missing key is passed as null, which the parser turns into an empty list.
        entry.searchFolders = _parseStringList(folders == windows->end() ? nullptr : &*folders);
    }
    if (const JsonValue *mac = JsonReader::optionalObject(object, "mac")) {
        entry.bundleName = JsonReader::optionalString(*mac, "bundleName");
        entry.macFilename = JsonReader::optionalString(*mac, "filename");
        entry.macSha256 = JsonReader::optionalString(*mac, "sha256");
        if (const auto downloadUrl = JsonReader::optionalString(*mac, "downloadUrl"))
            entry.macDownloadUrl = AppRelease::_resolveUrl(baseUrl, *downloadUrl);
    }
    return entry;
}

QStringList CatalogEntry::_parseStringList(const JsonValue *value)
{
    QStringList list;
    if (!value || !value->is_array())
        return list;
    for (const JsonValue &element : *value) {
        // Elements that are not strings are converted, not rejected, unlike the strictly typed
        // fields above.
        const QString text = JsonReader::textForm(element);
        if (!text.isEmpty())
            list.append(text);
    }
    return list;
}
