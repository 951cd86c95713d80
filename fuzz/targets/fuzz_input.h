#pragma once

#include "support/body_text.h"
#include "support/json_reader.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

// The fuzzer's bytes, and the two parts they make when a target needs two inputs: the first line
// and the rest.
inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline std::pair<QByteArray, QByteArray> firstLineAndRest(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        return {bytes, QByteArray()};
    return {bytes.left(end), bytes.mid(end + 1)};
}

// The bytes as the site's JSON documents are read: decoded by the charset rule, a JSON object
// required. Fails with an OrvaneError.
inline JsonValue jsonObjectOf(const QByteArray &bytes)
{
    return JsonReader::parseObject(BodyText::decode(bytes, "application/json"));
}

// A broken rule of the code under test: a finding like a crash.
inline void require(bool holds)
{
    if (!holds)
        std::abort();
}
