// The account endpoint's answer. First line: the status code and the Content-Type, separated by a
// space; the rest: the body.
#include "services/graphql_answer.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [head, body] = firstLineAndRest(fuzzBytes(data, size));
    const qsizetype space = head.indexOf(' ');
    const int status = head.left(space).toInt();
    const QByteArray contentType = space < 0 ? QByteArray() : head.mid(space + 1);
    try {
        require(GraphqlAnswer::data(status, body, contentType).is_object());
    } catch (const OrvaneGraphqlException &) {
        // The answer's own failure, shown as its message.
    } catch (const OrvaneError &error) {
        // The reader's text is shown on screen: it never quotes the answer.
        require(!error.printed().contains(QLatin1String("last read")));
    }
    return 0;
}
