/*
 * Checks how response bytes become text and how that text is then read as JSON. A charset named in
 * the content type decides first, then a JSON media type means UTF-8, and anything else is
 * ISO-8859-1. Undecodable bytes and malformed JSON raise FormatError, while a well-formed value of
 * the wrong type raises JsonTypeError.
 */
#include "support/body_text.h"
#include "support/errors.h"
#include "support/json_reader.h"

#include <gtest/gtest.h>

TEST(BodyText, DecodesByTheContentTypeCharset)
{
    // These three bytes are one character in UTF-8 and three in ISO-8859-1, so the result shows
    // which decoding was used.
    const QByteArray euro = "\xe2\x82\xac";
    const QString decoded(QChar(0x20AC));
    const QString asLatin1 = QStringLiteral("\u00E2\u0082\u00AC");
    const struct
    {
        QByteArray contentType;
        QString text;
    } cases[] = {
        {"application/json", decoded},
        {"text/plain; charset=\"UTF-8\"", decoded},
        // JSON under any media type with the +json suffix is UTF-8 too.
        {"application/graphql-response+json", decoded},
        {"Application/Problem+JSON", decoded},
        {"application/vnd.api+json; version=2", decoded},
        // Other types without a charset, and a missing header, read as ISO-8859-1.
        {"text/plain", asLatin1},
        {"text/json", asLatin1},
        {"application/jsonp", asLatin1},
        {"application/json-seq", asLatin1},
        {QByteArray(), asLatin1},
        {"application/graphql-response+json; charset=iso-8859-1", asLatin1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BodyText::decode(euro, c.contentType), c.text) << c.contentType.constData();
}

TEST(BodyText, BytesThatDoNotDecodeFail)
{
    // The bytes FF and FE cannot occur in UTF-8, and they are refused rather than replaced.
    EXPECT_THROW(BodyText::decode("{\"a\":\"\xff\xfe\"}", "application/json"), FormatError);
    // An unknown charset fails even for plain ASCII; there is no fallback.
    EXPECT_THROW(BodyText::decode("{}", "application/json; charset=no-such-charset"), FormatError);
}

TEST(JsonReader, RefusesDeepNestingAndTellsIntegersFromOtherNumbers)
{
    EXPECT_THROW(JsonReader::parse(QByteArray(100000, '[')), FormatError);
    // The depth limit must leave room for 200 levels.
    EXPECT_NO_THROW(JsonReader::parse(QByteArray(200, '[') + QByteArray(200, ']')));
    EXPECT_THROW(JsonReader::parse(QByteArray("{\"a\": 1")), FormatError);

    const JsonValue object = JsonReader::parse(QByteArray(
        R"({"i": 1, "f": 1.0, "e": 1e3, "big": 1234567890123456789012345678901234567890, "n": null, "s": "a\u0000b"})"));
    // The spelling decides: 1.0 and 1e3 are whole numbers but not integers here, and a 40-digit
    // integer is refused for its size.
    EXPECT_EQ(JsonReader::optionalInteger(object, "i"), 1);
    EXPECT_THROW(JsonReader::optionalInteger(object, "f"), JsonTypeError);
    EXPECT_THROW(JsonReader::optionalInteger(object, "e"), JsonTypeError);
    EXPECT_THROW(JsonReader::optionalInteger(object, "big"), JsonTypeError);
    EXPECT_EQ(JsonReader::optionalInteger(object, "n"), std::nullopt);
    EXPECT_EQ(JsonReader::optionalString(object, "missing"), std::nullopt);
    EXPECT_EQ(JsonReader::optionalString(object, "s")->size(), 3);
    EXPECT_THROW(JsonReader::optionalString(object, "i"), JsonTypeError);
}
