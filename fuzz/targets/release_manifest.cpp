// A release manifest, flat or per platform, read for this system.
#include "fuzz_input.h"
#include "models/app_release.h"
#include "support/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString baseUrl = QStringLiteral("https://www.orvane.example/");
    try {
        const AppRelease release =
            AppRelease::fromManifest(jsonObjectOf(fuzzBytes(data, size)), baseUrl);
        require(AppRelease::isFilenameForCurrentPlatform(release.filename));
        require(!release.downloadUrl.isEmpty());
    } catch (const OrvaneError &) {
        // A format error selects the fallbacks; a type error yields no release.
    }
    return 0;
}
