// The launcher's own release: offered only when it is strictly newer than the running build.
// First line: the running version; the rest: the launcher's manifest.
#include "fuzz_input.h"
#include "models/app_release.h"
#include "support/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [runningBytes, manifestBytes] = firstLineAndRest(fuzzBytes(data, size));
    const QString running = QString::fromUtf8(runningBytes);
    try {
        const AppRelease release = AppRelease::fromManifest(
            jsonObjectOf(manifestBytes), QStringLiteral("https://www.orvane.example"));
        if (release.isNewerThan(running)) {
            // Only a version that parses can be newer, and never newer than itself or than a
            // release that is newer than it.
            require(SemanticVersion::parse(release.version).has_value());
            require(release.version != running);
            AppRelease same = release;
            require(!same.isNewerThan(release.version));
            same.version = running;
            require(!same.isNewerThan(release.version));
        }
    } catch (const OrvaneError &) {
        // No release: nothing is offered.
    }
    return 0;
}
