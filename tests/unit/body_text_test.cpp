#include "support/body_text.h"
#include "support/errors.h"
#include "support/json_reader.h"

#include <gtest/gtest.h>

TEST(BodyText, DecodesByTheContentTypeCharset)
{
    const QByteArray euro = "\xe2\x82\xac";
    EXPECT_EQ(BodyText::decode(euro, "application/json"), QString(QChar(0x20AC)));
    EXPECT_EQ(BodyText::decode(euro, "text/plain; charset=\"UTF-8\""), QString(QChar(0x20AC)));
    // Other types without a charset, and a missing header, read as ISO-8859-1.
    EXPECT_EQ(BodyText::decode(euro, "text/plain").size(), 3);
    EXPECT_EQ(BodyText::decode("\xe9", QByteArray()), QString(QChar(0xE9)));
}

TEST(BodyText, BytesThatDoNotDecodeFail)
{
    EXPECT_THROW(BodyText::decode("{\"a\":\"\xff\xfe\"}", "application/json"), FormatError);
    EXPECT_THROW(BodyText::decode("{}", "application/json; charset=no-such-charset"), FormatError);
}

TEST(JsonReader, RefusesDeepNestingAndTellsIntegersFromOtherNumbers)
{
    EXPECT_THROW(JsonReader::parse(QByteArray(100000, '[')), FormatError);
    EXPECT_NO_THROW(JsonReader::parse(QByteArray(200, '[') + QByteArray(200, ']')));
    EXPECT_THROW(JsonReader::parse(QByteArray("{\"a\": 1")), FormatError);

    const JsonValue object = JsonReader::parse(QByteArray(
        R"({"i": 1, "f": 1.0, "e": 1e3, "big": 1234567890123456789012345678901234567890, "n": null, "s": "a\u0000b"})"));
    EXPECT_EQ(JsonReader::optionalInteger(object, "i"), 1);
    EXPECT_THROW(JsonReader::optionalInteger(object, "f"), JsonTypeError);
    EXPECT_THROW(JsonReader::optionalInteger(object, "e"), JsonTypeError);
    EXPECT_THROW(JsonReader::optionalInteger(object, "big"), JsonTypeError);
    EXPECT_EQ(JsonReader::optionalInteger(object, "n"), std::nullopt);
    EXPECT_EQ(JsonReader::optionalString(object, "missing"), std::nullopt);
    EXPECT_EQ(JsonReader::optionalString(object, "s")->size(), 3);
    EXPECT_THROW(JsonReader::optionalString(object, "i"), JsonTypeError);
}
