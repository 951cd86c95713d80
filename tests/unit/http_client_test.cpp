#include "await_task.h"
#include "loopback_site.h"
#include "support/errors.h"
#include "support/http_client.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(HttpClient, ReturnsStatusBodyAndHeadersOfAnyStatus)
{
    LoopbackSite site;
    site.route("GET", "/doc", SiteResponse::json("{\"a\":1}", 404));
    HttpClient client;
    const HttpResponse response = awaitTask(client.get(QUrl(site.url(QStringLiteral("/doc"))), 5s));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "{\"a\":1}");
    EXPECT_EQ(response.contentType, "application/json");
    EXPECT_EQ(response.contentLength, 7);
}

TEST(HttpClient, TheLimitCoversTheWholeBodyNotJustInactivity)
{
    LoopbackSite site;
    SiteResponse trickle = SiteResponse::json("[1,2,3,4,5,6,7,8,9,10]");
    trickle.chunkSize = 1;
    trickle.chunkInterval = 100ms;
    site.route("GET", "/slow", trickle);
    HttpClient client;
    const QString failure =
        awaitFailure(client.get(QUrl(site.url(QStringLiteral("/slow"))), 600ms));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("HttpException: Request timed out")))
        << failure.toStdString();
}

TEST(HttpClient, AnEndlessBodyIsCutAtTheSizeCap)
{
    LoopbackSite site;
    SiteResponse endless;
    endless.endless = true;
    site.route("GET", "/endless", endless);
    HttpClient client;
    const QString failure =
        awaitFailure(client.get(QUrl(site.url(QStringLiteral("/endless"))), 20s, 1024 * 1024));
    EXPECT_TRUE(failure.contains(QStringLiteral("larger than"))) << failure.toStdString();
}

TEST(HttpClient, ABrokenConnectionAndARefusedOneFail)
{
    LoopbackSite site;
    SiteResponse broken = SiteResponse::json(QByteArray(10000, 'x'));
    broken.breakAfterBytes = 100;
    site.route("GET", "/broken", broken);
    HttpClient client;
    EXPECT_THROW(awaitTask(client.get(QUrl(site.url(QStringLiteral("/broken"))), 5s)), HttpError);
    EXPECT_THROW(awaitTask(client.get(QUrl(QStringLiteral("http://127.0.0.1:1/none")), 5s)),
                 HttpError);
}

TEST(HttpClient, PostSendsTheGivenHeadersAndBody)
{
    LoopbackSite site;
    site.route("POST", "/api", SiteResponse::json("{}"));
    HttpClient client;
    awaitTask(client.post(QUrl(site.url(QStringLiteral("/api"))),
                          {{"Content-Type", "application/json"}}, "{\"q\":1}"));
    ASSERT_EQ(site.requests().size(), 1);
    EXPECT_EQ(site.requests()[0].body, "{\"q\":1}");
    EXPECT_EQ(site.requests()[0].headers.value("content-type"), "application/json");
}

TEST(HttpClient, AClosedClientRefusesNewRequests)
{
    HttpClient client;
    client.close();
    EXPECT_THROW(client.get(QUrl(QStringLiteral("http://127.0.0.1:1/")), 1s), StateError);
}
