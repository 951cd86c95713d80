/*
 * Pins down how AppRelease turns a JSON manifest into a release: address resolution, installer
 * file names, flat and per-platform layouts, error kinds and version parsing. Each test walks a
 * table of inputs and prints the failing input with the mismatch. The expected values are those of
 * a macOS build, where the "mac" entry and its installer types apply.
 */
#include "catalog_printers.h"
#include "models/app_release.h"
#include "support/errors.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Has no trailing slash, so the expected addresses below add their own.
const QString base = QStringLiteral("https://www.orvane.example");

// The printed form of the failure of reading a manifest, or "" when it yields a release.
QString manifestFailure(const char *json)
{
    try {
        // Parsing sits inside the try as well, so text that is not valid JSON also comes back as a
        // failure message.
        AppRelease::fromManifest(JsonReader::parse(QString::fromUtf8(json)), base);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

TEST(AppRelease, ResolvesUrlsAgainstABase)
{
    const struct
    {
        const char *base;
        const char *value;
        const char *url;
    } cases[] = {
        {"https://www.orvane.example", "/apps/loomfold",
         "https://www.orvane.example/apps/loomfold"},
        {"https://www.orvane.example/", "/apps/loomfold",
         "https://www.orvane.example/apps/loomfold"},
        {"https://www.orvane.example/", "apps/loomfold",
         "https://www.orvane.example/apps/loomfold"},
        {"https://www.orvane.example", "apps/loomfold", "https://www.orvane.example/apps/loomfold"},
        {"https://www.orvane.example//", "/a", "https://www.orvane.example//a"},
        {"https://www.orvane.example", "", "https://www.orvane.example/"},
        {"https://www.orvane.example/", "", "https://www.orvane.example/"},
        {"https://www.orvane.example", "https://cdn.example/i.png", "https://cdn.example/i.png"},
        {"https://www.orvane.example", "http://old.example/i.png", "http://old.example/i.png"},
        {"https://www.orvane.example", "HTTPS://cdn.example/i.png",
         "https://www.orvane.example/HTTPS://cdn.example/i.png"},
        {"https://www.orvane.example", "//cdn.example/i.png",
         "https://www.orvane.example//cdn.example/i.png"},
        {"https://www.orvane.example/shop", "/apps", "https://www.orvane.example/shop/apps"},
        {"", "/apps", "/apps"},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(AppRelease::_resolveUrl(QString::fromUtf8(testCase.base),
                                          QString::fromUtf8(testCase.value)),
                  QString::fromUtf8(testCase.url))
            << testCase.base << " + " << testCase.value;
}

TEST(AppRelease, RecognisesInstallerFileNamesOfThisPlatform)
{
    // Case does not matter and only the last extension counts, so Loomfold.dmg.exe is refused. A
    // bare "dmg" has no extension and is refused too.
    const struct
    {
        const char *filename;
        bool accepted;
    } cases[] = {
        {"Loomfold-2.1.0.dmg", true}, {"LOOMFOLD.DMG", true},  {"Loomfold.pkg", true},
        {"Loomfold.Zip", true},       {"Loomfold.exe", false}, {"Loomfold.msi", false},
        {"Loomfold.dmg.exe", false},  {"dmg", false},          {"", false},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(AppRelease::isFilenameForCurrentPlatform(QString::fromUtf8(testCase.filename)),
                  testCase.accepted)
            << testCase.filename;
}

TEST(AppRelease, ReadsFlatAndPerPlatformManifests)
{
    // The cases fix which value wins. A top-level version beats the one inside "mac" (2.2.0 over
    // 9.9.9), and a null one falls back to it (2.3.0). Empty strings count as present, so an empty
    // downloadUrl resolves to the base plus "/". A null checksum reads as absent, and a malformed
    // "windows" entry does no harm here.
    const struct
    {
        const char *json;
        AppRelease release;
    } cases[] = {
        {R"({"version": "2.1.0", "downloadUrl": "/downloads/loomfold/Loomfold-2.1.0.dmg",
             "filename": "Loomfold-2.1.0.dmg", "sha256": "AB12", "build": 42, "published": "2026-11-02"})",
         {u"2.1.0"_s, base + u"/downloads/loomfold/Loomfold-2.1.0.dmg"_s, u"Loomfold-2.1.0.dmg"_s,
          u"AB12"_s}},
        {R"({"version": "", "downloadUrl": "", "filename": "a.pkg", "sha256": null, "build": null})",
         {u""_s, base + u"/"_s, u"a.pkg"_s, std::nullopt}},
        {R"({"version": "2.2.0", "published": "2026-12-01", "windows": {"filename": 5},
             "mac": {"version": "9.9.9", "downloadUrl": "https://cdn.example/L.dmg", "filename": "L.dmg",
                     "build": 7}})",
         {u"2.2.0"_s, u"https://cdn.example/L.dmg"_s, u"L.dmg"_s, std::nullopt}},
        {R"({"version": null,
             "mac": {"version": "2.3.0", "downloadUrl": "L.zip", "filename": "L.zip", "sha256": "ff"}})",
         {u"2.3.0"_s, base + u"/L.zip"_s, u"L.zip"_s, u"ff"_s}},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(
            AppRelease::fromManifest(JsonReader::parse(QString::fromUtf8(testCase.json)), base),
            testCase.release)
            << testCase.json;
}

TEST(AppRelease, FormatErrorsAndTypeErrorsAreToldApart)
{
    // A FormatException means that the manifest offers no usable release, a TypeError that a field
    // has the wrong JSON type. A null or text "mac" counts as no release, not as a type error. For
    // a.exe the installer check comes before the bad "build" is noticed. A build of 42.0 or 1e3 is
    // refused although its value is whole.
    const struct
    {
        const char *json;
        // Compared as a prefix, so for type errors only the kind is fixed and the rest of the
        // message may vary.
        const char *failure;
    } cases[] = {
        {R"({"windows": {}})", "FormatException: No release for current platform in manifest."},
        {R"({"version": "1.0.0", "mac": null})",
         "FormatException: No release for current platform in manifest."},
        {R"({"version": "1.0.0", "mac": "L.dmg"})",
         "FormatException: No release for current platform in manifest."},
        {R"({"version": "1.0.0", "downloadUrl": "/a.dmg"})",
         "FormatException: Manifest missing version, downloadUrl, or filename."},
        {R"({"mac": {"version": "1.0.0", "downloadUrl": "/a.dmg"}})",
         "FormatException: Manifest missing version, downloadUrl, or filename."},
        {R"({"version": "1.0.0", "downloadUrl": "/a.exe", "filename": "a.exe", "build": "x"})",
         "FormatException: Installer a.exe is not for this platform."},
        {R"({"version": 1, "downloadUrl": "/a.dmg", "filename": "a.dmg"})", "TypeError: "},
        {R"({"version": "1.0.0", "downloadUrl": 5, "filename": "a.dmg"})", "TypeError: "},
        {R"({"version": "1.0.0", "downloadUrl": "/a.dmg", "filename": "a.dmg", "build": "42"})",
         "TypeError: "},
        {R"({"version": "1.0.0", "downloadUrl": "/a.dmg", "filename": "a.dmg", "build": 42.0})",
         "TypeError: "},
        {R"({"version": "1.0.0", "downloadUrl": "/a.dmg", "filename": "a.dmg", "sha256": 12})",
         "TypeError: "},
        {R"({"version": "1.0.0", "downloadUrl": "/a.dmg", "filename": "a.dmg", "published": 20261102})",
         "TypeError: "},
        {R"({"version": "1.0.0", "mac": {"downloadUrl": "/a.dmg", "filename": "a.dmg", "build": 1e3}})",
         "TypeError: "},
    };
    for (const auto &testCase : cases)
        EXPECT_TRUE(manifestFailure(testCase.json).startsWith(QString::fromUtf8(testCase.failure)))
            << testCase.json << " gave " << manifestFailure(testCase.json).toStdString();
}

TEST(AppRelease, AVersionThatDoesNotParseCountsAsZero)
{
    // Strict parsing: two-part versions, a leading "v", a trailing newline and a 40-digit number
    // all give 0.0.0 instead of an error. A valid version keeps its pre-release and build parts.
    const struct
    {
        const char *version;
        const char *semver;
    } cases[] = {
        {"2.0.0-beta.1+7", "2.0.0-beta.1+7"},
        {"", "0.0.0"},
        {"1.0", "0.0.0"},
        {"v2.0.0", "0.0.0"},
        {"1.4.2\n", "0.0.0"},
        {"1234567890123456789012345678901234567890.0.0", "0.0.0"},
    };
    for (const auto &testCase : cases) {
        // Built directly, without a manifest, so that only the version varies between cases.
        const AppRelease release{QString::fromUtf8(testCase.version), {}, {}, std::nullopt};
        EXPECT_EQ(release.semver().toString(), QString::fromUtf8(testCase.semver))
            << testCase.version;
    }
}
