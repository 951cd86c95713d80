// The mount point in what `hdiutil attach` prints.
#include "fuzz_input.h"
#include "services/hdiutil_attach_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QString> mountPoint =
        HdiutilAttachOutput::mountPoint(QString::fromUtf8(fuzzBytes(data, size)));
    // Bytes without a mount point pass too; one that is found must lie under /Volumes/, stay on
    // one line and carry no surrounding whitespace.
    if (mountPoint) {
        require(mountPoint->startsWith(QLatin1String("/Volumes/")));
        require(!mountPoint->contains(QLatin1Char('\n')) && *mountPoint == mountPoint->trimmed());
    }
    return 0;
}
