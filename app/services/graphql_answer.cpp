/*
 * Reduces an HTTP answer from a GraphQL endpoint to its "data" object or an exception with a
 * displayable message. data() runs its checks from the outside in and stops at the first that
 * fails, so the order decides which message the user sees. The helpers above it turn an "errors"
 * list into one text.
 */
#include "services/graphql_answer.h"

#include "support/body_text.h"

#include <QStringList>

namespace {

// The message of one element of an "errors" list, or nothing.
std::optional<QString> errorMessage(const JsonValue &element)
{
    if (!element.is_object())
        return JsonReader::textForm(element);
    const auto message = element.find("message");
    if (message == element.end() || message->is_null())
        return std::nullopt;
    return JsonReader::textForm(*message);
}

// A non-empty "errors" list of a successful status, joined into one message.
[[noreturn]] void failWithErrors(const JsonValue &errors)
{
    // Elements without a message are skipped: of three errors whose second message is null, the
    // first and third are joined by a middle dot. If nothing remains, the general text stands in.
    QStringList messages;
    for (const JsonValue &element : errors) {
        if (const std::optional<QString> message = errorMessage(element))
            messages.append(*message);
    }
    const QString joined = messages.join(QStringLiteral(" \u00B7 "));
    throw OrvaneGraphqlException(joined.isEmpty() ? QStringLiteral("GraphQL error") : joined);
}

} // namespace

OrvaneGraphqlException::OrvaneGraphqlException(const QString &message)
    : OrvaneError(message, message)
{
}

JsonValue GraphqlAnswer::data(int status, const QByteArray &body, const QByteArray &contentType)
{
    // Parsing precedes the status check, so a 502 with an HTML page fails as invalid JSON, not as
    // "Request failed (502)".
    const JsonValue answer = JsonReader::parse(BodyText::decode(body, contentType));
    if (!answer.is_object())
        throw OrvaneGraphqlException(QStringLiteral("Invalid GraphQL response"));
    if (status >= 400) {
        const auto error = answer.find("error");
        if (error != answer.end() && error->is_string())
            throw OrvaneGraphqlException(JsonReader::textForm(*error));
        throw OrvaneGraphqlException(QStringLiteral("Request failed (%1)").arg(status));
    }
    const auto errors = answer.find("errors");
    // Checked before "data", so an answer with both is a failure and its partial data is dropped.
    // A null or empty list counts as no error.
    if (errors != answer.end() && errors->is_array() && !errors->empty())
        failWithErrors(*errors);
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object())
        throw OrvaneGraphqlException(QStringLiteral("Missing GraphQL data"));
    return *data;
}
