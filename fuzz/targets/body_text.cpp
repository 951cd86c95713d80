// The charset rule for HTTP bodies. First line: the Content-Type; the rest: the body.
#include "support/body_text.h"
#include "fuzz_input.h"
#include "support/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [contentType, body] = firstLineAndRest(fuzzBytes(data, size));
    try {
        BodyText::decode(body, contentType);
    } catch (const FormatError &) {
        // Undecodable bytes or an unknown charset.
    }
    // Without a charset, any other type than JSON is ISO-8859-1: every byte is one character.
    require(BodyText::decode(body, "application/octet-stream").size() == body.size());
    return 0;
}
