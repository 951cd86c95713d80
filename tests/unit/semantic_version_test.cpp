/*
 * Feeds strings to SemanticVersion::parse and checks whether a value comes back, then compares
 * parsed values to pin down their order. The first test looks only at has_value(). The second
 * dereferences the result unchecked, so its strings have to be ones that parse accepts.
 */
#include "support/semantic_version.h"

#include <gtest/gtest.h>

TEST(SemanticVersion, ParsesOnlyWholeThreePartVersions)
{
    // The two nineteen-digit rows sit on the limit of a signed 64-bit integer: 9223372036854775807
    // is 2^63 - 1 and is accepted, one more is rejected.
    const struct
    {
        const char *text;
        bool valid;
    } cases[] = {
        {"1.2.3", true},
        {"0.0.0-alpha.1+build.5", true},
        {"10.20.30+exp.sha.5114f85", true},
        {"1.0", false},
        {"1.2.3.4", false},
        {"v1.2.3", false},
        {" 1.2.3", false},
        {"1.2.3 ", false},
        {"1.2.3\n", false},
        {"1.2.3\r\n", false},
        {"\n1.2.3", false},
        {"1.2.3-rc.1\n", false},
        {"1.2.3+5\n", false},
        {"1.2.3-", false},
        {"1.2.3+", false},
        {"1.2.3-a..b", false},
        {"9223372036854775807.0.0", true},
        {"9223372036854775808.0.0", false},
        {"1234567890123456789012345678901234567890.0.0", false},
        {"", false},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(SemanticVersion::parse(QString::fromUtf8(testCase.text)).has_value(),
                  testCase.valid)
            << testCase.text;
}

TEST(SemanticVersion, OrdersByPrecedenceWithBuildMetadataCounting)
{
    // Each version is strictly lower than the next.
    const char *ascending[] = {
        "1.0.0-1",       "1.0.0-2",          "1.0.0-10",   "1.0.0-alpha",
        "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
        "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",      "1.0.0+2",
        "1.0.0+10",      "1.0.0+a",          "1.0.1",      "1.2.0",
        "2.0.0",
    };
    // Comparing neighbours covers 17 entries with 16 pairs. Numeric parts go by value, so 2 comes
    // before 10 although "10" sorts first as text.
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        const auto lower = *SemanticVersion::parse(QString::fromUtf8(ascending[i]));
        const auto higher = *SemanticVersion::parse(QString::fromUtf8(ascending[i + 1]));
        EXPECT_LT(lower, higher) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(higher, lower);
    }
    // A leading zero is accepted in a numeric pre-release part and makes no difference to
    // equality.
    EXPECT_EQ(*SemanticVersion::parse(QStringLiteral("1.0.0-01")),
              *SemanticVersion::parse(QStringLiteral("1.0.0-1")));
}
