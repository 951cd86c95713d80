#pragma once

#include "services/graphql_answer.h"
#include "support/json_reader.h"

#include <QCoroTask>
#include <QString>

struct OrvaneGraphqlSettings
{
    // The account endpoint, an absolute address.
    QString endpoint = defaultEndpoint();

    static QString defaultEndpoint();
};

// The launcher's client of the maker's account service: sends one GraphQL operation over POST and
// returns the answer's "data" object. It sends no credentials and keeps no state between calls.
// Transport failures (HttpError) and undecodable or invalid JSON (FormatError) pass through; every
// failure the answer itself describes is an OrvaneGraphqlException.
class OrvaneGraphql
{
public:
    explicit OrvaneGraphql(OrvaneGraphqlSettings settings = {});

    // The process-wide client of the build's endpoint.
    static const OrvaneGraphql &instance();

    // `variables` is a JSON object; its members are sent in their order.
    QCoro::Task<JsonValue> query(QString document, JsonValue variables) const;

    const QString &endpoint() const { return _endpoint; }

private:
    QString _endpoint;
};
