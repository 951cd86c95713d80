#include "services/orvane_graphql.h"

#include "support/build_info.h"
#include "support/http_client.h"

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

} // namespace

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
    co_return GraphqlAnswer::data(response.status, response.body, response.contentType);
}
