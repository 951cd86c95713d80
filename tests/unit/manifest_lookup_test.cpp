/*
 * Serves release manifests from a loopback site and checks which release CatalogService makes of
 * them, both for a catalog entry and for the launcher itself. Two fixture helpers do the common
 * path: route one response, build a new service, start the fetch and wait for its task. The tests
 * then compare the result with a table of expected releases, in which nullopt stands for no
 * release. They share the fixture's site, whose request counts add up within a test and show
 * whether the service really asked for the manifest.
 */
#include "await_task.h"
#include "catalog_printers.h"
#include "loopback_site.h"
#include "services/catalog_service.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The catalog's base differs from the site that serves the manifests: relative download URLs must
// follow the catalog.
const QString catalogBase = u"https://www.orvane.example"_s;
const QByteArray manifestPath = "/downloads/app/latest.json";
// No test hands this path to the service. fetchSelfUpdateRelease gets just the catalog base, which
// is not the loopback site, so the request arrives here through siteBaseUrl.
const QByteArray launcherManifestPath = "/downloads/orvane-core/latest.json";

// Holds no download data, so a manifest without a usable macOS download leaves nothing to fall
// back on.
const char *const loomfold =
    R"({"id": "loomfold", "name": "Loomfold", "mac": {"bundleName": "Loomfold.app"}})";
// Complete macOS data for the fallback cases. The checksum c0ffee occurs in none of the manifests,
// so finding it in a result proves that the data came from the catalog.
const char *const loomfoldWithMacData = R"({"id": "loomfold", "name": "Loomfold",
    "mac": {"bundleName": "Loomfold.app", "downloadUrl": "/downloads/loomfold/Loomfold.dmg",
            "filename": "Loomfold.dmg", "sha256": "c0ffee"}})";
// Also without download data, yet a bare version is enough for this entry: 3.4.1 must give
// TarnwickTransferSetup-3.4.1.dmg in the entry's downloads folder.
const char *const tarnwick = R"({"id": "tarnwick-transfer", "name": "Tarnwick Transfer",
    "mac": {"bundleName": "Tarnwick Transfer.app"}})";
// The absolute URL must come back unchanged, and as there is no sha256 here, the expected release
// has none either.
const char *const tarnwickWithMacData = R"({"id": "tarnwick-transfer", "name": "Tarnwick Transfer",
    "mac": {"downloadUrl": "https://cdn.orvane.example/tarnwick.pkg", "filename": "tarnwick.pkg"}})";

// The relative URL must end up under catalogBase, although the manifest itself is fetched from the
// loopback site.
const QByteArray validManifest =
    R"({"version": "2.1.0", "downloadUrl": "/downloads/loomfold/Loomfold-2.1.0.dmg",
                                     "filename": "Loomfold-2.1.0.dmg"})";

AppRelease release(const QString &version, const QString &path, const QString &filename,
                   std::optional<QString> sha256 = std::nullopt)
{
    // A relative path is appended as it stands and so must begin with a slash. The manifest value
    // "L.pkg" is therefore written as "/L.pkg" in the expected release.
    const QString url = path.startsWith(u"https://"_s) ? path : catalogBase + path;
    return AppRelease{version, url, filename, std::move(sha256)};
}

class ManifestLookupTest : public testing::Test
{
protected:
    CatalogServiceSettings settings(std::chrono::milliseconds limit) const
    {
        // launcherVersion is the running build that self-update versions are compared with. The
        // limit is left to the caller: generous where an answer is expected, short where the
        // response never completes.
        CatalogServiceSettings onSite;
        onSite.siteBaseUrl = site.baseUrl();
        onSite.launcherVersion = u"1.0.0"_s;
        onSite.requestLimit = limit;
        return onSite;
    }

    std::optional<AppRelease> latestRelease(const char *entryJson, SiteResponse manifest,
                                            std::chrono::milliseconds limit = 5s)
    {
        // Setting the route again replaces the previous answer, which lets a loop send one
        // manifest after another through the same path.
        site.route("GET", manifestPath, std::move(manifest));
        CatalogEntry entry =
            CatalogEntry::fromJson(JsonReader::parse(QString::fromUtf8(entryJson)), catalogBase);
        // The entries' JSON names no manifest, so without this line the service would send no
        // request at all.
        entry.latestManifestUrl = site.url(QString::fromLatin1(manifestPath));
        // The service is local to the call, so the task has to be awaited before returning. A new
        // one each time also keeps one case from influencing the next.
        CatalogService service(std::make_unique<HttpClient>(), settings(limit));
        return awaitTask(service.fetchLatestRelease(entry, catalogBase));
    }

    std::optional<AppRelease> selfUpdateRelease(SiteResponse manifest,
                                                std::chrono::milliseconds limit = 5s)
    {
        site.route("GET", launcherManifestPath, std::move(manifest));
        CatalogService service(std::make_unique<HttpClient>(), settings(limit));
        return awaitTask(service.fetchSelfUpdateRelease(catalogBase));
    }

    // The ways a response can fail, each around a manifest that would otherwise be accepted.
    std::vector<SiteResponse> failingResponses() const
    {
        std::vector<SiteResponse> responses;
        // 304 is here because it is neither a success nor an error status: a check that merely
        // refused 400 and above would let it through.
        for (const int status : {404, 500, 304})
            responses.push_back(SiteResponse::json(validManifest, status));
        SiteResponse late = SiteResponse::json(validManifest);
        // Six times the 500 ms limit that the test passes.
        late.delay = 3s;
        responses.push_back(late);
        SiteResponse trickled = SiteResponse::json(validManifest);
        // At 4 bytes every 40 ms, about 50 bytes arrive within 500 ms, less than half of the
        // manifest. No single pause comes near the limit, so it has to cover the whole response
        // rather than the time between two chunks.
        trickled.chunkSize = 4;
        trickled.chunkInterval = 40ms;
        responses.push_back(trickled);
        SiteResponse broken = SiteResponse::json(validManifest);
        // The first 20 bytes end just after the version and its comma, so what arrives is the
        // start of a JSON object and no more.
        broken.breakAfterBytes = 20;
        responses.push_back(broken);
        SiteResponse endless = SiteResponse::json({});
        endless.endless = true;
        responses.push_back(endless);
        // The needed fields are all valid, and the JSON is well formed. The 100000 nested arrays
        // would exhaust the stack of a parser that recurses without a depth limit, so the expected
        // outcome is a refusal.
        const QByteArray deep =
            R"({"version": "2.1.0", "downloadUrl": "/a.dmg", "filename": "a.dmg", "notes": )" +
            QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
        // The NUL is appended as a character of its own, because a QByteArray made from a C string
        // ends at the first NUL.
        const QByteArray nulInFilename =
            QByteArray(R"({"version": "2.1.0", "downloadUrl": "/a.dmg", "filename": "a)") + '\0' +
            R"(.dmg"})";
        // The bytes FF and FE occur nowhere in valid UTF-8. They sit in an ordinary literal since
        // a raw one would keep the escapes as text.
        const QByteArray invalidUtf8 =
            QByteArray(R"({"version": "2.1.0", "downloadUrl": "/a.dmg", "filename": ")") +
            "\xff\xfe.dmg\"}";
        // "[1]" is valid JSON but no object; the last body stops after its first key.
        for (const QByteArray &body :
             {deep, nulInFilename, invalidUtf8, QByteArray("[1]"), QByteArray("{\"version\"")})
            responses.push_back(SiteResponse::json(body));
        // Here the body is fine and the unknown charset in the content type is the sole defect.
        responses.push_back(
            SiteResponse::text(validManifest, "application/json; charset=no-such-charset"));
        return responses;
    }

    // GoogleTest builds a new fixture for each test, so routes and request counts start empty.
    LoopbackSite site;
};

} // namespace

// The order of the sources is what matters here: complete macOS data in the manifest come first,
// then the catalog's data with the manifest's version, then a file name built from the version,
// which works for tarnwick but not for loomfold.
TEST_F(ManifestLookupTest, ReadsTheManifestOrFallsBack)
{
    // An L.exe at version 2.4.0 gives the catalog's Loomfold.dmg for loomfoldWithMacData and
    // nullopt for loomfold. A build that is no integer ends the look-up when URL and file name are
    // both usable, but is ignored when the file name is missing. A version inside "mac" counts
    // only along with complete download data there. An empty version passes with such data, yet
    // never serves to build a file name.
    const struct
    {
        const char *entry;
        const char *manifest;
        std::optional<AppRelease> release;
    } cases[] = {
        // Manifests with usable macOS data.
        {loomfold, validManifest.constData(),
         release(u"2.1.0"_s, u"/downloads/loomfold/Loomfold-2.1.0.dmg"_s, u"Loomfold-2.1.0.dmg"_s)},
        {loomfoldWithMacData,
         R"({"version": "2.2.0", "published": "2026-12-01", "windows": {"filename": "L.exe"},
             "mac": {"downloadUrl": "https://cdn.orvane.example/L.dmg", "filename": "L.dmg", "sha256": "AB",
                     "build": 7}})",
         release(u"2.2.0"_s, u"https://cdn.orvane.example/L.dmg"_s, u"L.dmg"_s, u"AB"_s)},
        {loomfold, R"({"mac": {"version": "2.3.0", "downloadUrl": "L.pkg", "filename": "L.pkg"}})",
         release(u"2.3.0"_s, u"/L.pkg"_s, u"L.pkg"_s)},
        {loomfold,
         R"({"version": "", "downloadUrl": "/a.dmg", "filename": "a.dmg", "sha256": null, "build": null})",
         release(u""_s, u"/a.dmg"_s, u"a.dmg"_s)},
        {loomfold,
         R"({"version": "2.4.0", "downloadUrl": "/L.DMG", "filename": "LOOMFOLD-2.4.0.DMG"})",
         release(u"2.4.0"_s, u"/L.DMG"_s, u"LOOMFOLD-2.4.0.DMG"_s)},
        // The catalog's macOS data, with the manifest's version.
        {loomfoldWithMacData,
         R"({"version": "2.4.0", "downloadUrl": "/L.exe", "filename": "L.exe"})",
         release(u"2.4.0"_s, u"/downloads/loomfold/Loomfold.dmg"_s, u"Loomfold.dmg"_s,
                 u"c0ffee"_s)},
        {loomfoldWithMacData,
         R"({"version": "2.4.0", "windows": {"downloadUrl": "/L.exe", "filename": "L.exe"}})",
         release(u"2.4.0"_s, u"/downloads/loomfold/Loomfold.dmg"_s, u"Loomfold.dmg"_s,
                 u"c0ffee"_s)},
        {loomfoldWithMacData, R"({"version": "2.4.0", "mac": null})",
         release(u"2.4.0"_s, u"/downloads/loomfold/Loomfold.dmg"_s, u"Loomfold.dmg"_s,
                 u"c0ffee"_s)},
        {loomfoldWithMacData,
         R"({"version": "2.4.0", "downloadUrl": "/L.dmg", "build": "nightly"})",
         release(u"2.4.0"_s, u"/downloads/loomfold/Loomfold.dmg"_s, u"Loomfold.dmg"_s,
                 u"c0ffee"_s)},
        {loomfoldWithMacData, R"({"mac": {"version": "2.4.0", "downloadUrl": "/L.dmg"}})",
         std::nullopt},
        {loomfold, R"({"version": "2.4.0", "downloadUrl": "/L.exe", "filename": "L.exe"})",
         std::nullopt},
        {loomfold, R"({"version": "2.4.0"})", std::nullopt},
        // Tarnwick Transfer's manifests carry only a version.
        {tarnwick, R"({"version": "3.4.1", "published": "2026-10-30"})",
         release(u"3.4.1"_s, u"/downloads/tarnwick-transfer/TarnwickTransferSetup-3.4.1.dmg"_s,
                 u"TarnwickTransferSetup-3.4.1.dmg"_s)},
        {tarnwick,
         R"({"version": "3.4.1", "mac": {"downloadUrl": "/t.exe", "filename": "t.exe", "build": "x"}})",
         release(u"3.4.1"_s, u"/downloads/tarnwick-transfer/TarnwickTransferSetup-3.4.1.dmg"_s,
                 u"TarnwickTransferSetup-3.4.1.dmg"_s)},
        {tarnwickWithMacData, R"({"version": "3.4.1"})",
         release(u"3.4.1"_s, u"https://cdn.orvane.example/tarnwick.pkg"_s, u"tarnwick.pkg"_s)},
        {tarnwick, R"({"version": ""})", std::nullopt},
        {tarnwick, R"({"version": null})", std::nullopt},
        {tarnwick, R"({"mac": {"version": "3.4.1"}})", std::nullopt},
        // Type errors end the look-up: no fallback is tried.
        {loomfoldWithMacData,
         R"({"version": "2.1.0", "downloadUrl": "/a.dmg", "filename": "a.dmg", "build": "42"})",
         std::nullopt},
        {loomfold,
         R"({"version": "2.1.0", "downloadUrl": "/a.dmg", "filename": "a.dmg", "build": 42.0})",
         std::nullopt},
        {loomfold,
         R"({"version": "2.1.0", "downloadUrl": "/a.dmg", "filename": "a.dmg",
             "build": 1234567890123456789012345678901234567890})",
         std::nullopt},
        {loomfold,
         R"({"version": "2.1.0", "downloadUrl": "/a.dmg", "filename": "a.dmg", "published": 20261102})",
         std::nullopt},
        {tarnwick, R"({"version": "3.4.1", "published": 20261030})", std::nullopt},
        {loomfoldWithMacData, R"({"version": "2.4.0", "published": 20261030})", std::nullopt},
        {loomfoldWithMacData, R"({"version": 2, "filename": "L.exe"})", std::nullopt},
        {loomfoldWithMacData,
         R"({"version": "2.4.0", "downloadUrl": "/L.dmg", "filename": ["L.dmg"]})", std::nullopt},
        {loomfold,
         R"({"version": "2.1.0", "mac": {"downloadUrl": "/a.dmg", "filename": "a.dmg", "sha256": 1}})",
         std::nullopt},
    };
    for (const auto &testCase : cases) {
        const std::optional<AppRelease> found =
            latestRelease(testCase.entry, SiteResponse::json(testCase.manifest));
        // std::optional compares the whole release, so a wrong URL, file name or checksum fails
        // the case as surely as a wrong version.
        EXPECT_EQ(found, testCase.release) << testCase.manifest;
    }
    // The total must match the number of cases, so a nullopt returned without asking, or a request
    // sent twice, would show up here.
    EXPECT_EQ(site.requestCount("GET", manifestPath), qsizetype(std::size(cases)));
}

TEST_F(ManifestLookupTest, AnEntryWithoutManifestSendsNoRequest)
{
    CatalogService service(std::make_unique<HttpClient>(), settings(5s));
    // Parsed as it is, without the manifest URL that latestRelease adds.
    const CatalogEntry entry =
        CatalogEntry::fromJson(JsonReader::parse(QString::fromUtf8(tarnwick)), catalogBase);
    EXPECT_EQ(awaitTask(service.fetchLatestRelease(entry, catalogBase)), std::nullopt);
    // A failed request would give nullopt too; the empty list is what shows that none was sent.
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(ManifestLookupTest, AnythingWrongWithTheResponseGivesNoRelease)
{
    // Both paths must accept the intact manifest within the same 500 ms. Otherwise the failures
    // below could come from a tight limit instead of the defect in each response, so the test
    // stops here.
    ASSERT_NE(latestRelease(loomfold, SiteResponse::json(validManifest), 500ms), std::nullopt);
    ASSERT_NE(selfUpdateRelease(SiteResponse::json(validManifest), 500ms), std::nullopt);
    for (const SiteResponse &response : failingResponses()) {
        // The body is cut to 60 bytes because one of them holds 200000 brackets.
        EXPECT_EQ(latestRelease(loomfold, response, 500ms), std::nullopt)
            << response.body.left(60).toStdString();
        EXPECT_EQ(selfUpdateRelease(response, 500ms), std::nullopt)
            << response.body.left(60).toStdString();
    }
}

TEST_F(ManifestLookupTest, AManifestWhoseHeadersNeverEndLeavesTheServiceUsable)
{
    SiteResponse flood;
    // The response never gets as far as a status that could be judged together with a body, so the
    // request limit has to end it.
    flood.endlessHeaders = true;
    site.route("GET", "/downloads/flood/latest.json", flood);
    site.route("GET", manifestPath, SiteResponse::json(validManifest));
    CatalogEntry flooded =
        CatalogEntry::fromJson(JsonReader::parse(QString::fromUtf8(loomfold)), catalogBase);
    flooded.latestManifestUrl = site.url(u"/downloads/flood/latest.json"_s);
    CatalogEntry healthy = flooded;
    healthy.latestManifestUrl = site.url(QString::fromLatin1(manifestPath));
    // Both fetches go through this one service. If the first left its connection or client stuck,
    // the second could not finish within its own second.
    CatalogService service(std::make_unique<HttpClient>(), settings(1s));
    EXPECT_EQ(awaitTask(service.fetchLatestRelease(flooded, catalogBase)), std::nullopt);
    EXPECT_EQ(
        awaitTask(service.fetchLatestRelease(healthy, catalogBase)),
        release(u"2.1.0"_s, u"/downloads/loomfold/Loomfold-2.1.0.dmg"_s, u"Loomfold-2.1.0.dmg"_s));
}

// The running build is 1.0.0, as given in settings().
TEST_F(ManifestLookupTest, TheLauncherReleaseMustBeNewerThanTheRunningBuild)
{
    // 1.0.0-beta is refused because a pre-release ranks below its release, and "1.0" because it
    // lacks the third number. 1.0.0+5 is offered even though build metadata do not count in
    // semantic version precedence. The 40-digit major number is larger than 1 but fits no 64-bit
    // integer, and is not offered.
    const struct
    {
        const char *version;
        bool offered;
    } cases[] = {
        {"1.0.0", false},     {"1.0.0-beta", false},
        {"1.0", false},       {"1.0.1\\n", false}, // a line break, escaped in the manifest's JSON
        {"0.9.9", false},     {"", false},
        {"1.0.1", true},      {"1.0.0+5", true},
        {"2.0.0-rc.1", true}, {"1234567890123456789012345678901234567890.0.0", false},
    };
    for (const auto &testCase : cases) {
        const QString version = QString::fromUtf8(testCase.version);
        const QString manifest =
            uR"({"version": "%1", "downloadUrl": "/downloads/orvane-core/OrvaneCore.dmg",
                                     "filename": "OrvaneCore.dmg", "sha256": "ab"})"_s.arg(version);
        // The table's text can serve as the expected version since none of the offered ones holds
        // an escape that reading the JSON would change.
        const std::optional<AppRelease> expected =
            testCase.offered
                ? std::optional(release(version, u"/downloads/orvane-core/OrvaneCore.dmg"_s,
                                        u"OrvaneCore.dmg"_s, u"ab"_s))
                : std::nullopt;
        EXPECT_EQ(selfUpdateRelease(SiteResponse::json(manifest.toUtf8())), expected)
            << testCase.version;
    }
}

// A bare version is enough for the launcher: the file name is built from it, as for tarnwick.
TEST_F(ManifestLookupTest, TheLauncherFallbackNamesItsDiskImage)
{
    // 1.2.0 gives ZivovuRedeSetup-1.2.0.dmg, and a checksum in an incomplete "mac" object is still
    // used. A "mac" that is a string is ignored, while a number as its sha256 ends the look-up.
    // The fallback obeys the version rule as well: 1.0.0 is not newer than the running build and
    // gives nothing.
    const struct
    {
        const char *manifest;
        std::optional<AppRelease> release;
    } cases[] = {
        {R"({"version": "1.2.0"})",
         release(u"1.2.0"_s, u"/downloads/orvane-core/ZivovuRedeSetup-1.2.0.dmg"_s,
                 u"ZivovuRedeSetup-1.2.0.dmg"_s)},
        {R"({"version": "1.3.0", "published": "2026-12-01", "windows": {"filename": "Setup.exe"},
             "mac": {"sha256": "ff", "build": "nightly"}})",
         release(u"1.3.0"_s, u"/downloads/orvane-core/ZivovuRedeSetup-1.3.0.dmg"_s,
                 u"ZivovuRedeSetup-1.3.0.dmg"_s, u"ff"_s)},
        {R"({"version": "1.3.0", "mac": "ZivovuRedeSetup.dmg"})",
         release(u"1.3.0"_s, u"/downloads/orvane-core/ZivovuRedeSetup-1.3.0.dmg"_s,
                 u"ZivovuRedeSetup-1.3.0.dmg"_s)},
        {R"({"mac": {"version": "1.5.0", "downloadUrl": "/downloads/orvane-core/Core.dmg", "filename": "Core.dmg"}})",
         release(u"1.5.0"_s, u"/downloads/orvane-core/Core.dmg"_s, u"Core.dmg"_s)},
        {R"({"version": "1.0.0"})", std::nullopt},
        {R"({"version": "1.0"})", std::nullopt},
        {R"({"version": ""})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"mac": {"version": "1.5.0"}})", std::nullopt},
        {R"({"version": "1.3.0", "mac": {"sha256": 5}})", std::nullopt},
        {R"({"version": "1.3.0", "published": 5})", std::nullopt},
        {R"({"version": 2})", std::nullopt},
        {R"({"version": "1.3.0", "downloadUrl": "/a.dmg", "filename": "a.dmg", "build": "x"})",
         std::nullopt},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(selfUpdateRelease(SiteResponse::json(testCase.manifest)), testCase.release)
            << testCase.manifest;
    // The refused manifests were fetched too, once per case on balance.
    EXPECT_EQ(site.requestCount("GET", launcherManifestPath), qsizetype(std::size(cases)));
}
