#pragma once

#include "support/errors.h"
#include "support/json_reader.h"

#include <QByteArray>
#include <QString>

// A failure that the account endpoint's answer describes; the message is ready to be shown.
class OrvaneGraphqlException : public OrvaneError
{
public:
    explicit OrvaneGraphqlException(const QString &message);
};

// Reads the account endpoint's answer by its rules, in their order: text, JSON, status, "errors",
// "data". Undecodable or invalid JSON fails with a FormatError; every failure the answer itself
// describes is an OrvaneGraphqlException.
class GraphqlAnswer
{
public:
    // The "data" object of an answer with this status, body and Content-Type.
    static JsonValue data(int status, const QByteArray &body, const QByteArray &contentType);
};
