// The catalog document: charset, JSON and the document's type rules, as the site's copy is read.
#include "fuzz_input.h"
#include "models/catalog.h"
#include "support/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString siteBaseUrl = QStringLiteral("https://www.orvane.example");
    try {
        const Catalog catalog = Catalog::fromJson(jsonObjectOf(fuzzBytes(data, size)), siteBaseUrl);
        for (const CatalogEntry &entry : catalog.apps) {
            // Resolved addresses are never empty; a coming-soon entry offers no installer.
            require(!entry.productUrl.isEmpty() && !entry.iconUrl.isEmpty());
            require(!(entry.comingSoon && entry.hasDesktopInstaller()));
            require(!entry.latestManifestUrl || !entry.latestManifestUrl->isEmpty());
        }
    } catch (const OrvaneError &) {
        // Rejected as a whole: the built-in catalog is used instead.
    }
    return 0;
}
