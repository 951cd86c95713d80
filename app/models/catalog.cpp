/*
 * Reads the catalog document into its base address and its list of entries, leaving each entry's
 * fields to CatalogEntry.
 */
#include "models/catalog.h"

#include "support/errors.h"

Catalog Catalog::fromJson(const JsonValue &object, const QString &siteBaseUrl)
{
    Catalog catalog;
    // Settled before the loop, because every entry resolves its paths against it.
    catalog.baseUrl = JsonReader::optionalString(object, "baseUrl").value_or(siteBaseUrl);
    JsonReader::optionalInteger(object, "version");
    const auto apps = object.find("apps");
    // Missing or null "apps" means an empty catalog; any other non-array is an error.
    if (apps == object.end() || apps->is_null())
        return catalog;
    if (!apps->is_array())
        throw JsonTypeError(
            QStringLiteral("type '%1' is not a subtype of type 'List<dynamic>' for key 'apps'")
                .arg(QLatin1String(apps->type_name())));
    for (const JsonValue &element : *apps)
        catalog.apps.append(CatalogEntry::fromJson(element, catalog.baseUrl));
    return catalog;
}
