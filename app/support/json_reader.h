#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

using JsonValue = nlohmann::ordered_json;

// Parses JSON with bounds that hostile input cannot pass, and reads members by the documents' type
// rules: a null is the same as an absent key; a value of another type fails with a JsonTypeError.
// Integers are told apart from numbers written with a fraction or an exponent.
class JsonReader
{
public:
    // Nesting deeper than this is refused before parsing.
    static constexpr int maximumDepth = 256;

    // Fails with a FormatError on invalid JSON or too deep a document.
    static JsonValue parse(const QString &text);
    static JsonValue parse(const QByteArray &utf8);
    // parse() that also requires a JSON object at the top level.
    static JsonValue parseObject(const QString &text);

    static std::optional<QString> optionalString(const JsonValue &object, const char *key);
    static QString requiredString(const JsonValue &object, const char *key);
    static std::optional<bool> optionalBool(const JsonValue &object, const char *key);
    static std::optional<qint64> optionalInteger(const JsonValue &object, const char *key);
    // A present object member, or nullptr when absent or null.
    static const JsonValue *optionalObject(const JsonValue &object, const char *key);
    static const JsonValue &requiredObject(const JsonValue &object, const char *key);

    static QString toQString(const std::string &utf8);
    // The plain text form of any value: a string gives itself, null gives "null", others their
    // JSON.
    static QString textForm(const JsonValue &value);
};
