/*
 * Drives CatalogService against a loopback HTTP site and checks whether the result came from the
 * site or from the built-in catalog. A typical test routes a response to catalogPath, runs the
 * fetch coroutine to its end with awaitTask, then compares the source tag and the entry ids. An
 * answer that is late, broken or of the wrong shape has to end in the built-in list and not in an
 * error. The exception is a built-in catalog that cannot be read: then the task itself fails, and
 * awaitFailure returns the text.
 */
#include "await_task.h"
#include "catalog_printers.h"
#include "loopback_site.h"
#include "services/catalog_service.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QByteArray catalogPath = "/downloads/orvane-core/catalog.json";

// Keeps the catalog's order and any duplicates, so comparing two id lists checks the order of the
// entries as well as their presence.
QStringList idsOf(const Catalog &catalog)
{
    QStringList ids;
    for (const CatalogEntry &entry : catalog.apps)
        ids.append(entry.id);
    return ids;
}

// Order matters here: TheBuiltInCatalogListsTheMakersApps compares against this list first and
// then reads the entries by position.
const QStringList bundledIds{u"tarnwick-transfer"_s, u"loomfold"_s, u"quillmere"_s,
                             u"brackenset"_s};

// GoogleTest builds a new fixture for each test, so routes and recorded requests do not carry over
// from one test to the next.
class CatalogServiceTest : public testing::Test
{
protected:
    // Leaves bundledCatalogPath at its default, so a fallback reads the real built-in catalog. The
    // limit is generous for loopback; the tests of slow answers pass a shorter one.
    CatalogServiceSettings settings(std::chrono::milliseconds limit = 5s) const
    {
        CatalogServiceSettings onSite;
        onSite.siteBaseUrl = site.baseUrl();
        onSite.requestLimit = limit;
        return onSite;
    }

    // The service is a local, and awaitTask finishes inside the return statement, so the service
    // lives until its fetch has ended.
    CatalogLoadResult fetch(const CatalogServiceSettings &serviceSettings)
    {
        CatalogService service(std::make_unique<HttpClient>(), serviceSettings);
        return awaitTask(service.fetchCatalog());
    }

    // The route has to be in place before the fetch starts. Tests call this in loops, each call
    // putting its own response on the same method and path.
    CatalogLoadResult fetchServed(SiteResponse response, std::chrono::milliseconds limit = 5s)
    {
        site.route("GET", catalogPath, std::move(response));
        return fetch(settings(limit));
    }

    LoopbackSite site;
};

} // namespace

TEST_F(CatalogServiceTest, TakesTheSitesDocument)
{
    const CatalogLoadResult result = fetchServed(SiteResponse::json(R"({
        "version": 1, "baseUrl": "https://cdn.orvane.example/",
        "apps": [{"id": "loomfold", "name": "Loomfold", "iconPath": "/images/apps/loomfold.svg"},
                 {"id": "tarnwick-transfer", "name": "Tarnwick Transfer"}]})"));
    EXPECT_EQ(result.source, CatalogSource::remote);
    EXPECT_EQ(result.catalog.baseUrl, u"https://cdn.orvane.example/"_s);
    EXPECT_EQ(idsOf(result.catalog), (QStringList{u"loomfold"_s, u"tarnwick-transfer"_s}));
    EXPECT_EQ(result.catalog.apps[0].iconUrl,
              u"https://cdn.orvane.example/images/apps/loomfold.svg"_s);
    // Stops the test here if nothing was recorded, as the next checks index the first request.
    ASSERT_EQ(site.requests().size(), 1);
    EXPECT_EQ(site.requests()[0].method, "GET");
    EXPECT_EQ(site.requests()[0].path, catalogPath);
}

// An absent apps list is valid and means no entries, which is different from a rejected document:
// the source stays remote, and the missing baseUrl is filled with the site's address.
TEST_F(CatalogServiceTest, ADocumentWithoutAppsIsAnEmptyCatalogOfTheSite)
{
    const CatalogLoadResult result = fetchServed(SiteResponse::json("{}"));
    EXPECT_EQ(result.source, CatalogSource::remote);
    EXPECT_EQ(result.catalog.baseUrl, site.baseUrl());
    EXPECT_TRUE(result.catalog.apps.isEmpty());
}

// One wrong field discards the whole document. With entries {"id": "a"} and {"id": 7}, the good
// first entry is not kept and the built-in list is returned.
TEST_F(CatalogServiceTest, TheTypeRulesAcceptOrRejectTheWholeDocument)
{
    // Null counts as absent for version, baseUrl and apps, but not for an entry's id. Unknown
    // fields such as future and mirrors are ignored, and searchFolders may even be a string or an
    // object. The version has to be written as an integer: 1.0, 1e0 and a 40-digit number are all
    // rejected.
    const struct
    {
        const char *document;
        CatalogSource source;
    } cases[] = {
        {R"({"version": 1, "apps": []})", CatalogSource::remote},
        {R"({"version": null, "baseUrl": null, "apps": null})", CatalogSource::remote},
        {R"({"apps": [{"id": "a", "name": "A", "windows": {"searchFolders": "C:\\A"}}]})",
         CatalogSource::remote},
        {R"({"apps": [{"id": "a", "name": "A", "windows": {"searchFolders": {"x": 1}}}]})",
         CatalogSource::remote},
        {R"({"apps": [{"id": "a", "name": "A", "future": {"x": [1, 2]}}], "mirrors": 3})",
         CatalogSource::remote},
        {R"({"version": 1.0, "apps": []})", CatalogSource::bundled},
        {R"({"version": 1e0, "apps": []})", CatalogSource::bundled},
        {R"({"version": "1", "apps": []})", CatalogSource::bundled},
        {R"({"version": 1234567890123456789012345678901234567890, "apps": []})",
         CatalogSource::bundled},
        {R"({"baseUrl": 5})", CatalogSource::bundled},
        {R"({"apps": {}})", CatalogSource::bundled},
        {R"({"apps": ["loomfold"]})", CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A"}, {"id": 7, "name": "B"}]})", CatalogSource::bundled},
        {R"({"apps": [{"name": "A"}]})", CatalogSource::bundled},
        {R"({"apps": [{"id": null, "name": "A"}]})", CatalogSource::bundled},
        {R"({"apps": [{"id": "a"}]})", CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "tagline": 5}]})", CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "productUrl": ["/a"]}]})", CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "iconPath": false}]})", CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "latestManifest": {}}]})", CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "comingSoon": "yes"}]})", CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "comingSoon": 1}]})", CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "windows": []}]})", CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "windows": {"registryGuid": 7}}]})",
         CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "windows": {"executable": true}}]})",
         CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "mac": "A.app"}]})", CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "mac": {"bundleName": 1}}]})",
         CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "mac": {"downloadUrl": 1}}]})",
         CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "mac": {"filename": []}}]})",
         CatalogSource::bundled},
        {R"({"apps": [{"id": "a", "name": "A", "mac": {"sha256": 0}}]})", CatalogSource::bundled},
        {R"([{"id": "a", "name": "A"}])", CatalogSource::bundled},
        {R"({"apps": [)", CatalogSource::bundled},
        {"", CatalogSource::bundled},
    };
    for (const auto &testCase : cases) {
        const CatalogLoadResult result = fetchServed(SiteResponse::json(testCase.document));
        // The document is added to the message because all the cases fail on the same source line.
        EXPECT_EQ(result.source, testCase.source) << testCase.document;
        if (testCase.source == CatalogSource::bundled) {
            EXPECT_EQ(idsOf(result.catalog), bundledIds) << testCase.document;
        }
    }
}

// The body is a valid catalog, so the fallback here can only be due to the status. Even 201 and
// 204, which are successes in HTTP, do not count.
TEST_F(CatalogServiceTest, OnlyStatus200Counts)
{
    for (const int status : {404, 500, 304, 201, 204}) {
        const CatalogLoadResult result = fetchServed(SiteResponse::json(R"({"apps": []})", status));
        EXPECT_EQ(result.source, CatalogSource::bundled) << status;
        EXPECT_EQ(idsOf(result.catalog), bundledIds) << status;
    }
}

TEST_F(CatalogServiceTest, TheBodyIsDecodedByItsCharset)
{
    // In Latin-1 the byte E9 is é. In UTF-8 it would start a three-byte sequence, and the quote
    // that follows makes it invalid. It is joined in from an ordinary literal because a raw string
    // does not process \x escapes.
    const QByteArray latin1Name =
        R"({"apps": [{"id": "a", "name": "Caf)" + QByteArray("\xe9") + R"("}]})";
    const QByteArray utf8Name =
        QStringLiteral(R"({"apps": [{"id": "a", "name": "Café"}]})").toUtf8();
    // Without a charset, application/json is read as UTF-8 and text/plain as Latin-1. So é, sent
    // as the UTF-8 bytes C3 A9, becomes the two characters Ã© under text/plain. An unknown charset
    // gives the built-in catalog; for those rows the name stays empty and is not compared.
    const struct
    {
        QByteArray body;
        QByteArray contentType;
        CatalogSource source;
        QString name;
    } cases[] = {
        {utf8Name, "application/json", CatalogSource::remote, u"Café"_s},
        {utf8Name, "application/json; charset=\"UTF-8\"", CatalogSource::remote, u"Café"_s},
        {latin1Name, "text/plain", CatalogSource::remote, u"Café"_s},
        {latin1Name, "application/json; charset=iso-8859-1", CatalogSource::remote, u"Café"_s},
        {utf8Name, "text/plain", CatalogSource::remote, u"CafÃ©"_s},
        {latin1Name, "application/json", CatalogSource::bundled, {}},
        {utf8Name, "application/json; charset=no-such-charset", CatalogSource::bundled, {}},
    };
    for (const auto &testCase : cases) {
        const CatalogLoadResult result =
            fetchServed(SiteResponse::text(testCase.body, testCase.contentType));
        EXPECT_EQ(result.source, testCase.source) << testCase.contentType.constData();
        if (testCase.source == CatalogSource::remote) {
            // The next check indexes the first entry, so an empty list has to stop the test.
            ASSERT_EQ(result.catalog.apps.size(), 1);
            EXPECT_EQ(result.catalog.apps[0].name, testCase.name)
                << testCase.contentType.constData();
        }
    }
}

// The request limit covers the whole exchange and not just the wait for the first byte: a site
// that keeps sending slowly still runs out of time.
TEST_F(CatalogServiceTest, ASlowOrBrokenSiteGivesTheBuiltInCatalog)
{
    SiteResponse late = SiteResponse::json(R"({"apps": []})");
    late.delay = 3s;
    SiteResponse trickled =
        SiteResponse::json(R"({"apps": [], "padding": "....................................."})");
    // Around sixty bytes sent two at a time, 40 ms apart, take over a second, well past the 500 ms
    // limit used below.
    trickled.chunkSize = 2;
    trickled.chunkInterval = 40ms;
    // Copied after the chunk settings were made, so the slow pace applies to the chunked transfer
    // too.
    SiteResponse trickledChunked = trickled;
    trickledChunked.chunked = true;
    SiteResponse broken = SiteResponse::json(R"({"apps": [{"id": "a", "name": "A"}]})");
    // Shorter than the body, so the client is left with an incomplete document.
    broken.breakAfterBytes = 10;
    for (const SiteResponse &response : {late, trickled, trickledChunked, broken}) {
        const CatalogLoadResult result = fetchServed(response, 500ms);
        EXPECT_EQ(result.source, CatalogSource::bundled);
        EXPECT_EQ(idsOf(result.catalog), bundledIds);
    }

    CatalogServiceSettings unreachable = settings();
    // Relies on nothing listening on port 1 of the loopback address, so the connection itself
    // fails.
    unreachable.siteBaseUrl = u"http://127.0.0.1:1"_s;
    EXPECT_EQ(fetch(unreachable).source, CatalogSource::bundled);
}

TEST_F(CatalogServiceTest, HostileDocumentsGiveTheBuiltInCatalog)
{
    // 100000 levels of nesting, enough to exhaust the stack of a parser that recurses without a
    // depth limit.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    // Puts the nesting under searchFolders, a field whose type is not checked, so the document has
    // to be refused for its depth and not by a type rule.
    const QByteArray deepInApps =
        R"({"apps": [{"id": "a", "name": "A", "windows": {"searchFolders": )" +
        QByteArray(100000, '[') + QByteArray(100000, ']') + "}}]}";
    // JSON does not allow a raw control character inside a string. The NUL is added as a single
    // char because a C string would end at it.
    const QByteArray nulInString =
        QByteArray(R"({"apps": [{"id": "a)") + '\0' + R"(", "name": "A"}]})";
    // C3 needs a continuation byte after it and 28 is not one; FF and FE do not occur in UTF-8 at
    // all.
    const QByteArray invalidUtf8 =
        QByteArray(R"({"apps": [{"id": "a", "name": ")") + "\xc3\x28\xff\xfe" + R"("}]})";
    // C0 AF is a two-byte spelling of the slash, 2F. UTF-8 requires the shortest form, so a strict
    // decoder refuses it.
    const QByteArray overlong =
        QByteArray(R"({"apps": [{"id": "a", "name": ")") + "\xc0\xaf" + R"("}]})";
    for (const QByteArray &body : {deep, deepInApps, nulInString, invalidUtf8, overlong}) {
        const CatalogLoadResult result = fetchServed(SiteResponse::json(body));
        // The first 60 bytes identify the body; printing all of it could mean 200000 brackets.
        EXPECT_EQ(result.source, CatalogSource::bundled) << body.left(60).toStdString();
        EXPECT_EQ(idsOf(result.catalog), bundledIds);
    }

    SiteResponse endless;
    // A body without an end can never be parsed as a whole, so the fetch has to give up by itself
    // instead of collecting data forever.
    endless.endless = true;
    endless.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    const CatalogLoadResult result = fetchServed(endless, 3s);
    EXPECT_EQ(result.source, CatalogSource::bundled);
    EXPECT_EQ(idsOf(result.catalog), bundledIds);
}

// The 404 forces the fallback. The built-in entries resolve their links against siteBaseUrl, which
// is why the expected addresses are on the loopback site.
TEST_F(CatalogServiceTest, TheBuiltInCatalogListsTheMakersApps)
{
    site.route("GET", catalogPath, SiteResponse::json("", 404));
    const CatalogLoadResult result = fetch(settings());
    EXPECT_EQ(result.source, CatalogSource::bundled);
    const Catalog &catalog = result.catalog;
    EXPECT_EQ(catalog.baseUrl, site.baseUrl());
    // An ASSERT, as the checks below read the entries at positions 0 to 3.
    ASSERT_EQ(idsOf(catalog), bundledIds);

    const CatalogEntry &tarnwick = catalog.apps[0];
    EXPECT_EQ(tarnwick.name, u"Tarnwick Transfer"_s);
    EXPECT_EQ(tarnwick.productUrl, site.url(u"/apps/tarnwick-transfer"_s));
    EXPECT_EQ(tarnwick.latestManifestUrl, site.url(u"/downloads/tarnwick-transfer/latest.json"_s));
    EXPECT_EQ(tarnwick.bundleName, u"Tarnwick Transfer.app"_s);
    // No direct download address is given, yet the entry still counts as having a desktop
    // installer.
    EXPECT_EQ(tarnwick.macDownloadUrl, std::nullopt);
    EXPECT_TRUE(tarnwick.hasDesktopInstaller());

    const CatalogEntry &loomfold = catalog.apps[1];
    EXPECT_EQ(loomfold.iconUrl, site.url(u"/images/apps/loomfold.svg"_s));
    EXPECT_EQ(loomfold.latestManifestUrl, site.url(u"/downloads/loomfold/latest.json"_s));
    EXPECT_EQ(loomfold.bundleName, u"Loomfold.app"_s);
    EXPECT_TRUE(loomfold.hasDesktopInstaller());
    EXPECT_TRUE(loomfold.supportsWindowsPathDetection());

    const CatalogEntry &comingSoon = catalog.apps[2];
    EXPECT_TRUE(comingSoon.comingSoon);
    EXPECT_FALSE(comingSoon.hasDesktopInstaller());

    // Detection and installation are separate abilities: this entry has no mac bundle name and no
    // desktop installer, but an installed copy can still be detected.
    const CatalogEntry &windowsOnly = catalog.apps[3];
    EXPECT_FALSE(windowsOnly.hasDesktopInstaller());
    EXPECT_EQ(windowsOnly.bundleName, std::nullopt);
    EXPECT_TRUE(windowsOnly.supportsInstallDetection());
}

// No catalog is routed on the site, so the service has to turn to bundledCatalogPath. With that
// unreadable as well there is nothing left to return, and the task fails.
TEST_F(CatalogServiceTest, AnUnreadableBuiltInCatalogFailsTheFetch)
{
    QTemporaryDir folder;
    QFile broken(folder.filePath(u"broken.json"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Valid JSON, but the numeric id breaks the type rule that would also reject a document from
    // the site.
    broken.write(R"({"apps": [{"id": 1}]})");
    // Closing flushes the buffered text to disk before the service reads the file.
    broken.close();
    const struct
    {
        QString assetPath;
        const char *failure;
    } cases[] = {
        {folder.filePath(u"missing.json"_s), "FileSystemException: "},
        {broken.fileName(), "TypeError: "},
    };
    for (const auto &testCase : cases) {
        CatalogServiceSettings brokenAsset = settings();
        brokenAsset.bundledCatalogPath = testCase.assetPath;
        CatalogService service(std::make_unique<HttpClient>(), brokenAsset);
        const QString failure = awaitFailure(service.fetchCatalog());
        // Compares just the start of the text, as the rest can vary with the path and the
        // platform.
        EXPECT_TRUE(failure.startsWith(QString::fromUtf8(testCase.failure)))
            << failure.toStdString();
    }
}

// The route would give a good answer, so a bundled result shows that the request was skipped. A
// fetch after dispose() still completes with a usable catalog.
TEST_F(CatalogServiceTest, ADisposedServiceSendsNothing)
{
    site.route("GET", catalogPath, SiteResponse::json(R"({"apps": []})"));
    CatalogService service(std::make_unique<HttpClient>(), settings());
    service.dispose();
    EXPECT_EQ(awaitTask(service.fetchCatalog()).source, CatalogSource::bundled);
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(CatalogServiceTest, ALookUpOutlivesItsService)
{
    SiteResponse late = SiteResponse::json(R"({"apps": [{"id": "a", "name": "A"}]})");
    // Keeps the answer outstanding while the service is destroyed below. The coroutine therefore
    // has to hold whatever it needs after the wait itself and must not reach back into the
    // service.
    late.delay = 200ms;
    site.route("GET", catalogPath, late);
    auto service = std::make_unique<CatalogService>(std::make_unique<HttpClient>(), settings());
    QCoro::Task<CatalogLoadResult> fetching = service->fetchCatalog();
    service.reset();
    const CatalogLoadResult result = awaitTask(std::move(fetching));
    EXPECT_EQ(result.source, CatalogSource::remote);
    EXPECT_EQ(idsOf(result.catalog), QStringList{u"a"_s});
}
