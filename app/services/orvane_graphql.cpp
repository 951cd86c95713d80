#include "services/orvane_graphql.h"

#include "support/body_text.h"
#include "support/build_info.h"
#include "support/http_client.h"

#include <QStringList>
#include <QUrl>

namespace {

// The compact JSON text {"query":…,"variables":…} in UTF-8; line breaks of the document travel
// as JSON escapes.
QByteArray requestBody(const QString &document, const JsonValue &variables)
{
    JsonValue body = JsonValue::object();
    body["query"] = document.toStdString();
    body["variables"] = variables;
    return QByteArray::fromStdString(body.dump());
}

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
    QStringList messages;
    for (const JsonValue &element : errors) {
        if (const std::optional<QString> message = errorMessage(element))
            messages.append(*message);
    }
    const QString joined = messages.join(QStringLiteral(" \u00B7 "));
    throw OrvaneGraphqlException(joined.isEmpty() ? QStringLiteral("GraphQL error") : joined);
}

// The answer's rules, in their order: text, JSON, status, "errors", "data".
JsonValue dataOf(const HttpResponse &response)
{
    const JsonValue answer =
        JsonReader::parse(BodyText::decode(response.body, response.contentType));
    if (!answer.is_object())
        throw OrvaneGraphqlException(QStringLiteral("Invalid GraphQL response"));
    if (response.status >= 400) {
        const auto error = answer.find("error");
        if (error != answer.end() && error->is_string())
            throw OrvaneGraphqlException(JsonReader::textForm(*error));
        throw OrvaneGraphqlException(QStringLiteral("Request failed (%1)").arg(response.status));
    }
    const auto errors = answer.find("errors");
    if (errors != answer.end() && errors->is_array() && !errors->empty())
        failWithErrors(*errors);
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object())
        throw OrvaneGraphqlException(QStringLiteral("Missing GraphQL data"));
    return *data;
}

} // namespace

OrvaneGraphqlException::OrvaneGraphqlException(const QString &message)
    : OrvaneError(message, message)
{
}

QString OrvaneGraphqlSettings::defaultEndpoint()
{
    return BuildInfo::siteBaseUrl() + QStringLiteral("/api/core/graphql");
}

OrvaneGraphql::OrvaneGraphql(OrvaneGraphqlSettings settings)
    : _endpoint(std::move(settings.endpoint))
{
}

const OrvaneGraphql &OrvaneGraphql::instance()
{
    static const OrvaneGraphql client;
    return client;
}

QCoro::Task<JsonValue> OrvaneGraphql::query(QString document, JsonValue variables) const
{
    // Qt sends the content type as given: the charset is named here.
    const HttpHeaders headers = {{"Content-Type", "application/json; charset=utf-8"},
                                 {"Accept", "application/json"}};
    const QByteArray body = requestBody(document, variables);
    const QUrl endpoint(_endpoint);
    // One client per call: no connection is reused between calls.
    HttpClient client;
    const HttpResponse response = co_await client.post(endpoint, headers, body);
    client.close();
    co_return dataOf(response);
}
