#pragma once

#include <QByteArray>
#include <QString>

// Turns an HTTP body into text by its Content-Type: the charset it names; without one, UTF-8 for
// JSON (application/json and any application/…+json) and ISO-8859-1 for every other type (a
// missing header counts as application/octet-stream). Bytes that do not decode, or an unknown
// charset, fail with a FormatError.
class BodyText
{
public:
    static QString decode(const QByteArray &body, const QByteArray &contentType);
};
