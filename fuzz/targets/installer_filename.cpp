// Installer file names from a manifest: which are taken for this system.
#include "fuzz_input.h"
#include "models/app_release.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString filename = QString::fromUtf8(fuzzBytes(data, size));
    const bool taken = AppRelease::isFilenameForCurrentPlatform(filename);
    const QString lower = filename.toLower();
    require(taken ==
            (lower.endsWith(QLatin1String(".dmg")) || lower.endsWith(QLatin1String(".pkg")) ||
             lower.endsWith(QLatin1String(".zip"))));
    return 0;
}
