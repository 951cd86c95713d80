/*
 * Turns JSON text into a value tree and reads typed members out of it, reporting failures as
 * exceptions. Parsing first scans the raw bytes for nesting depth, then hands them to the JSON
 * library and rewrites its syntax and number-range exceptions as FormatError. The typed readers go
 * through member(), which folds an absent key and a null into nullptr: optional readers pass that
 * on as an empty result, required ones throw through wrongType(). Nothing is kept between calls,
 * and the object readers return pointers or references into the caller's value.
 */
#include "support/json_reader.h"

#include "support/errors.h"

namespace {

// Counts bracket nesting outside strings, so that a hostile document is refused in linear time
// before the parser builds anything.
bool nestsDeeperThan(const QByteArray &utf8, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (inString) {
            // The character after a backslash is skipped unread, so in "a\"[b" the inner quote
            // does not close the string and the bracket is not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            // Stray closers may take the depth below zero; that hides nothing, since the parser
            // fails at the first unmatched one.
            --depth;
        }
    }
    return false;
}

const char *typeName(const JsonValue &value)
{
    return value.type_name();
}

// Callers dereference or convert the value right after this call, so it must never return.
[[noreturn]] void wrongType(const char *key, const char *expected, const JsonValue &value)
{
    throw JsonTypeError(
        QStringLiteral("type '%1' is not a subtype of type '%2' for key '%3'")
            .arg(QLatin1String(typeName(value)), QLatin1String(expected), QLatin1String(key)));
}

const JsonValue *member(const JsonValue &object, const char *key)
{
    if (!object.is_object())
        throw JsonTypeError(
            QStringLiteral("expected an object when reading '%1'").arg(QLatin1String(key)));
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// Where reading stopped, as a person counts: lines and columns from 1, columns in characters.
// `byte` is the reader's count of bytes read, the offending one included.
QString positionText(const QByteArray &utf8, std::size_t byte)
{
    // The count includes the offending byte: for {"a":x} it is 6, so five bytes are walked and the
    // column comes out as 6. At the end of input the count is one past the size.
    const qsizetype before = std::min(qsizetype(byte) - 1, utf8.size());
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i < before; ++i) {
        if (utf8[i] == '\n') {
            ++line;
            // UTF-8 continuation bytes (10xxxxxx) add no column, so a two-byte letter counts once.
            column = 1;
        } else if ((uchar(utf8[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// A short reason in place of the JSON library's own message, which starts with its internal tag
// and quotes the input: a cut-off answer must not put part of an access token or a password on
// screen.
QString syntaxErrorText(const QByteArray &utf8, std::size_t byte)
{
    const bool endReached = byte > std::size_t(utf8.size());
    return (endReached ? QStringLiteral("Unexpected end of input at ")
                       : QStringLiteral("Unexpected character at ")) +
           positionText(utf8, byte);
}

} // namespace

JsonValue JsonReader::parse(const QByteArray &utf8)
{
    if (nestsDeeperThan(utf8, maximumDepth))
        throw FormatError(QStringLiteral("JSON nested deeper than %1 levels").arg(maximumDepth));
    try {
        return JsonValue::parse(utf8.begin(), utf8.end());
    } catch (const nlohmann::json::parse_error &error) {
        throw FormatError(syntaxErrorText(utf8, error.byte));
    } catch (const nlohmann::json::out_of_range &) {
        // A literal such as 1e999 is valid syntax but does not fit a double.
        throw FormatError(QStringLiteral("Number out of range"));
    }
}

JsonValue JsonReader::parse(const QString &text)
{
    return parse(text.toUtf8());
}

JsonValue JsonReader::parseObject(const QString &text)
{
    JsonValue value = parse(text);
    if (!value.is_object())
        throw FormatError(QStringLiteral("Expected a JSON object"));
    return value;
}

std::optional<QString> JsonReader::optionalString(const JsonValue &object, const char *key)
{
    const JsonValue *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "String", *value);
    return toQString(value->get_ref<const std::string &>());
}

QString JsonReader::requiredString(const JsonValue &object, const char *key)
{
    const JsonValue *value = member(object, key);
    // An absent key has no value to name, so a null stands in and the message says type 'null'.
    if (!value || !value->is_string())
        wrongType(key, "String", value ? *value : JsonValue());
    return toQString(value->get_ref<const std::string &>());
}

std::optional<bool> JsonReader::optionalBool(const JsonValue &object, const char *key)
{
    const JsonValue *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        wrongType(key, "bool", *value);
    return value->get<bool>();
}

std::optional<qint64> JsonReader::optionalInteger(const JsonValue &object, const char *key)
{
    const JsonValue *value = member(object, key);
    if (!value)
        return std::nullopt;
    // The library counts unsigned values as integers too, and its parser stores 5 as unsigned but
    // -5 as signed, hence the two branches.
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<qint64>();
    // 9223372036854775807 still passes; one more would wrap to a negative number in the cast, so
    // it is refused as a wrong type, like 1.0 or 1e3.
    if (value->is_number_unsigned() &&
        value->get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->get<quint64>());
    wrongType(key, "int", *value);
}

const JsonValue *JsonReader::optionalObject(const JsonValue &object, const char *key)
{
    const JsonValue *value = member(object, key);
    if (value && !value->is_object())
        wrongType(key, "Map<String, dynamic>", *value);
    return value;
}

const JsonValue &JsonReader::requiredObject(const JsonValue &object, const char *key)
{
    const JsonValue *value = optionalObject(object, key);
    if (!value)
        wrongType(key, "Map<String, dynamic>", JsonValue());
    return *value;
}

QString JsonReader::toQString(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString JsonReader::textForm(const JsonValue &value)
{
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    // Strings inside an array or object keep their quotes and escapes here; only a top-level
    // string is returned bare.
    return toQString(value.dump());
}
