// Version syntax and order. First line and rest: two versions.
#include "fuzz_input.h"
#include "support/semantic_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [first, second] = firstLineAndRest(fuzzBytes(data, size));
    const std::optional<SemanticVersion> a = SemanticVersion::parse(QString::fromUtf8(first));
    const std::optional<SemanticVersion> b = SemanticVersion::parse(QString::fromUtf8(second));
    for (const std::optional<SemanticVersion> &version : {a, b}) {
        if (!version)
            continue;
        require(version->compare(*version) == 0);
        // The printed form reads back as the same version.
        const std::optional<SemanticVersion> again = SemanticVersion::parse(version->toString());
        require(again.has_value() && again->compare(*version) == 0);
    }
    if (a && b) {
        const int forward = a->compare(*b);
        const int backward = b->compare(*a);
        require((forward > 0) == (backward < 0) && (forward == 0) == (backward == 0));
    }
    return 0;
}
