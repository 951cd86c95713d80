/*
 * Checks how catalog JSON becomes entries: which keys may be missing, how relative paths turn into
 * full URLs, and which fields decide the derived properties. Most tests parse a small document
 * through entryFrom() and compare the resulting fields. The last one reads a whole catalog, where
 * the base URL comes from the document or from the caller.
 */
#include "catalog_printers.h"
#include "models/catalog.h"
#include "support/errors.h"

#include <gtest/gtest.h>

namespace {

// Has no trailing slash, unlike the base in the catalog test below; joining has to give exactly
// one slash in both cases.
const QString base = QStringLiteral("https://www.orvane.example");

CatalogEntry entryFrom(const char *json)
{
    return CatalogEntry::fromJson(JsonReader::parse(QString::fromUtf8(json)), base);
}

} // namespace

TEST(CatalogEntry, ReadsEveryFieldAndResolvesItsUrls)
{
    // The paths cover three forms: one with a leading slash, one without, which gains it, and a
    // full URL, which is kept as it is. The keys "unknown" and "extra" are there to be ignored.
    const CatalogEntry entry = entryFrom(R"({
        "id": "loomfold", "name": "Loomfold", "tagline": "Notes, tasks and files.",
        "productUrl": "/apps/loomfold", "iconPath": "images/apps/loomfold.svg",
        "latestManifest": "/downloads/loomfold/latest.json", "comingSoon": false, "unknown": [1, 2],
        "windows": {"registryGuid": "{A93F}", "executable": "Loomfold.exe", "searchFolders": ["C:\\Loomfold"]},
        "mac": {"bundleName": "Loomfold.app", "downloadUrl": "https://cdn.example/Loomfold.dmg",
                "filename": "Loomfold.dmg", "sha256": "c0ffee", "extra": true}})");
    // Fields not set here, such as comingSoon, keep the defaults of the type.
    CatalogEntry expected;
    expected.id = QStringLiteral("loomfold");
    expected.name = QStringLiteral("Loomfold");
    expected.tagline = QStringLiteral("Notes, tasks and files.");
    expected.productUrl = base + QStringLiteral("/apps/loomfold");
    expected.iconUrl = base + QStringLiteral("/images/apps/loomfold.svg");
    expected.latestManifestUrl = base + QStringLiteral("/downloads/loomfold/latest.json");
    expected.registryGuid = QStringLiteral("{A93F}");
    expected.executable = QStringLiteral("Loomfold.exe");
    expected.searchFolders = QStringList{QStringLiteral("C:\\Loomfold")};
    expected.bundleName = QStringLiteral("Loomfold.app");
    expected.macDownloadUrl = QStringLiteral("https://cdn.example/Loomfold.dmg");
    expected.macFilename = QStringLiteral("Loomfold.dmg");
    expected.macSha256 = QStringLiteral("c0ffee");
    EXPECT_EQ(entry, expected);
}

TEST(CatalogEntry, AbsentAndNullKeysTakeTheirDefaults)
{
    // The first document leaves the optional keys out and the second sets them to null; both must
    // give the same entry. Only id and name are present in both.
    const char *documents[] = {
        R"({"id": "a", "name": "A"})",
        R"({"id": "a", "name": "A", "tagline": null, "productUrl": null, "iconPath": null,
            "latestManifest": null, "comingSoon": null, "windows": null, "mac": null})",
    };
    for (const char *document : documents) {
        const CatalogEntry entry = entryFrom(document);
        EXPECT_EQ(entry.tagline, QString()) << document;
        // A missing path resolves like an empty one, to the base with a slash. The manifest URL
        // below stays nullopt instead, so its absence remains visible.
        EXPECT_EQ(entry.productUrl, base + QStringLiteral("/")) << document;
        EXPECT_EQ(entry.iconUrl, base + QStringLiteral("/")) << document;
        EXPECT_EQ(entry.latestManifestUrl, std::nullopt) << document;
        EXPECT_FALSE(entry.comingSoon) << document;
        EXPECT_EQ(entry.searchFolders, QStringList()) << document;
        EXPECT_EQ(entry.bundleName, std::nullopt) << document;
        EXPECT_EQ(entry.macDownloadUrl, std::nullopt) << document;
        EXPECT_FALSE(entry.supportsInstallDetection()) << document;
    }
}

TEST(CatalogEntry, SearchFoldersAreLenient)
{
    // A value that is not a list gives no folders and no error, even if it is a single path.
    // Inside a list empty strings are dropped and other values are turned into text, so the six
    // items of the last case leave five folders, among them the word null.
    const struct
    {
        const char *value;
        QStringList folders;
    } cases[] = {
        {R"("C:\\Program Files\\Loomfold")", {}},
        {"5", {}},
        {"{}", {}},
        {"null", {}},
        {R"(["C:\\A", "", 5, true, null, 1.5])",
         {QStringLiteral("C:\\A"), QStringLiteral("5"), QStringLiteral("true"),
          QStringLiteral("null"), QStringLiteral("1.5")}},
    };
    for (const auto &testCase : cases) {
        // The value is inserted as raw JSON, so the quotes of a string have to come with it.
        const QString json =
            QStringLiteral(R"({"id": "a", "name": "A", "windows": {"searchFolders": %1}})")
                .arg(QString::fromUtf8(testCase.value));
        const CatalogEntry entry = CatalogEntry::fromJson(JsonReader::parse(json), base);
        EXPECT_EQ(entry.searchFolders, testCase.folders) << testCase.value;
    }
}

// A desktop installer needs a non-empty manifest and an app that is not marked as coming soon.
// Path detection needs a non-empty executable and at least one folder. Install detection needs
// path detection, a non-empty registry GUID or a non-empty bundle name. A folder list of [""]
// counts as empty, because parsing drops the blank entry, so an executable beside it is not
// enough.
TEST(CatalogEntry, DerivedPropertiesFollowTheFieldsThatDecideThem)
{
    const struct
    {
        const char *json;
        bool desktopInstaller;
        bool windowsPathDetection;
        bool installDetection;
    } cases[] = {
        {R"({"id": "a", "name": "A", "latestManifest": "/m.json"})", true, false, false},
        {R"({"id": "a", "name": "A", "latestManifest": ""})", false, false, false},
        {R"({"id": "a", "name": "A", "latestManifest": "/m.json", "comingSoon": true})", false,
         false, false},
        {R"({"id": "a", "name": "A", "mac": {"bundleName": "A.app"}})", false, false, true},
        {R"({"id": "a", "name": "A", "mac": {"bundleName": ""}})", false, false, false},
        {R"({"id": "a", "name": "A", "windows": {"registryGuid": "{G}"}})", false, false, true},
        {R"({"id": "a", "name": "A", "windows": {"registryGuid": ""}})", false, false, false},
        {R"({"id": "a", "name": "A", "windows": {"executable": "A.exe", "searchFolders": ["C:\\A"]}})",
         false, true, true},
        {R"({"id": "a", "name": "A", "windows": {"executable": "A.exe", "searchFolders": [""]}})",
         false, false, false},
        {R"({"id": "a", "name": "A", "windows": {"executable": "", "searchFolders": ["C:\\A"]}})",
         false, false, false},
    };
    for (const auto &testCase : cases) {
        const CatalogEntry entry = entryFrom(testCase.json);
        EXPECT_EQ(entry.hasDesktopInstaller(), testCase.desktopInstaller) << testCase.json;
        EXPECT_EQ(entry.supportsWindowsPathDetection(), testCase.windowsPathDetection)
            << testCase.json;
        EXPECT_EQ(entry.supportsInstallDetection(), testCase.installDetection) << testCase.json;
    }
}

TEST(CatalogEntry, AMacFileNameWithoutDownloadUrlLeavesTheUrlNone)
{
    // The file name does not lead to a made-up address, and the missing download URL is not
    // resolved to the base as a missing product URL would be.
    const CatalogEntry entry =
        entryFrom(R"({"id": "a", "name": "A", "mac": {"filename": "A.dmg"}})");
    EXPECT_EQ(entry.macFilename, QStringLiteral("A.dmg"));
    EXPECT_EQ(entry.macDownloadUrl, std::nullopt);
}

TEST(Catalog, KeepsTheDocumentsBaseOrTakesTheSiteBase)
{
    // The document's base is kept exactly as written, slash included, yet the product URL is
    // joined without doubling that slash.
    const Catalog own = Catalog::fromJson(JsonReader::parse(QStringLiteral(
        R"({"baseUrl": "https://cdn.example/", "apps": [{"id": "a", "name": "A", "productUrl": "/apps/a"},
                                                         {"id": "b", "name": "B"}]})")));
    EXPECT_EQ(own.baseUrl, QStringLiteral("https://cdn.example/"));
    // Stops the test before the list is indexed.
    ASSERT_EQ(own.apps.size(), 2);
    EXPECT_EQ(own.apps[0].productUrl, QStringLiteral("https://cdn.example/apps/a"));
    EXPECT_EQ(own.apps[1].id, QStringLiteral("b"));

    // This document names no base, so the caller's is used. A missing list of apps is read as an
    // empty catalog and not as an error.
    const Catalog site =
        Catalog::fromJson(JsonReader::parse(QStringLiteral(R"({"version": 3})")), base);
    EXPECT_EQ(site.baseUrl, base);
    EXPECT_TRUE(site.apps.isEmpty());
}
