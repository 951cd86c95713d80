/*
 * Drives HttpClient against a local site that can answer slowly, endlessly, with a broken
 * connection or with a wrong encoding. A complete answer is a normal result whatever its status.
 * Exceeded limits, bodies that cannot be decoded and connection failures fail the task with an
 * HttpError, whose text starts with "HttpException: ". awaitTask returns the response or throws,
 * while awaitFailure returns the text of the failure for comparison.
 */
#include "await_task.h"
#include "loopback_site.h"
#include "support/errors.h"
#include "support/http_client.h"

#include <QElapsedTimer>
#include <QTest>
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
    // The seven bytes of {"a":1}.
    EXPECT_EQ(response.contentLength, 7);
}

TEST(HttpClient, TheLimitCoversTheWholeBodyNotJustInactivity)
{
    LoopbackSite site;
    SiteResponse trickle = SiteResponse::json("[1,2,3,4,5,6,7,8,9,10]");
    // The 22 bytes arrive one at a time, 100 ms apart, which takes over two seconds. No pause
    // comes near 600 ms, so a limit on inactivity alone would let the request finish.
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
    // The time limit is generous, so that the cap of 1 MiB is what ends the request. The check on
    // the message tells the two apart.
    const QString failure =
        awaitFailure(client.get(QUrl(site.url(QStringLiteral("/endless"))), 20s, 1024 * 1024));
    EXPECT_TRUE(failure.contains(QStringLiteral("larger than"))) << failure.toStdString();
}

TEST(HttpClient, HeadersThatNeverEndFailAndFreeTheConnectionForTheNextRequest)
{
    LoopbackSite site;
    SiteResponse flood;
    flood.endlessHeaders = true;
    SiteResponse slowFlood = flood;
    // The pauses slow the headers down so that the limit of one second is meant to strike before
    // the size limit of 262144 bytes does. The fast flood reaches the size limit first.
    slowFlood.chunkInterval = 20ms;
    site.route("GET", "/flood", flood);
    site.route("GET", "/slow-flood", slowFlood);
    site.route("GET", "/doc", SiteResponse::json("{}"));
    const struct
    {
        const char *path;
        QString failure;
    } cases[] = {
        {"/flood", QStringLiteral("HttpException: Response headers larger than 262144 bytes")},
        {"/slow-flood", QStringLiteral("HttpException: Request timed out after 1 seconds")},
    };
    // One client serves both cases, so a connection left blocked by a failure would show in the
    // requests that follow.
    HttpClient client;
    for (const auto &testCase : cases) {
        const QUrl url(site.url(QString::fromLatin1(testCase.path)));
        EXPECT_EQ(awaitFailure(client.get(url, 1s)),
                  testCase.failure + QStringLiteral(", uri = ") + url.toString());
        // The site itself must see the connection close. This has to be checked before the next
        // request, which opens a connection of its own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return site.openConnections() == 0; }, 10000))
            << testCase.path << ": the connection is dropped at once";
        const HttpResponse next = awaitTask(client.get(QUrl(site.url(QStringLiteral("/doc"))), 5s));
        EXPECT_EQ(next.status, 200) << testCase.path;
    }
}

TEST(HttpClient, TheLimitNeverEndsARequestEarly)
{
    LoopbackSite site;
    SiteResponse silent = SiteResponse::json("{}");
    // Far longer than any limit used below, so only the limit can end a request.
    silent.delay = 60s;
    site.route("GET", "/silent", silent);
    HttpClient client;
    const QUrl url(site.url(QStringLiteral("/silent")));
    // Limits the event loop's coarse timers would round to their neighbours, all at once.
    auto elapsedUntilFailure = [](HttpClient *client, QUrl url,
                                  std::chrono::milliseconds limit) -> QCoro::Task<qint64> {
        QElapsedTimer clock;
        clock.start();
        try {
            co_await client->get(url, limit);
        } catch (const HttpError &) {
        }
        co_return clock.elapsed();
    };
    // Each task starts when it is created, so the eight requests run side by side and take about
    // as long as the longest limit. Awaiting them in order does not distort the times, since each
    // task measures its own.
    auto all = [&]() -> QCoro::Task<std::vector<std::pair<qint64, qint64>>> {
        std::vector<std::pair<std::chrono::milliseconds, QCoro::Task<qint64>>> running;
        for (int i = 0; i < 8; ++i) {
            // The limits run from 1000 to 1259 ms in steps of 37. Qt's coarse timers may be off by
            // 5 percent, about 50 ms here, which is more than one step.
            const std::chrono::milliseconds limit(1000 + 37 * i);
            running.emplace_back(limit, elapsedUntilFailure(&client, url, limit));
        }
        std::vector<std::pair<qint64, qint64>> outcomes;
        for (auto &[limit, task] : running)
            outcomes.emplace_back(limit.count(), co_await std::move(task));
        co_return outcomes;
    };
    // Only ending too early is an error; a busy machine may finish later.
    for (const auto &[limit, elapsed] : awaitTask(all()))
        EXPECT_GE(elapsed, limit) << "a limit of " << limit << " ms";
}

TEST(HttpClient, ACompressedBodyIsDecodedAndOneThatDoesNotDecodeFails)
{
    LoopbackSite site;
    const QByteArray document = "{\"apps\":[" + QByteArray(5000, ' ') + "]}";
    // A zlib stream, as the "deflate" encoding carries it (qCompress puts its length in front).
    SiteResponse deflated = SiteResponse::json(qCompress(document).mid(4));
    deflated.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
    // The header promises gzip but the body is plain text, so decoding has to fail.
    SiteResponse garbled = SiteResponse::json("not compressed at all");
    garbled.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    site.route("GET", "/deflated", deflated);
    site.route("GET", "/garbled", garbled);
    HttpClient client;
    // The caller gets the original text, not the compressed bytes that were sent.
    EXPECT_EQ(awaitTask(client.get(QUrl(site.url(QStringLiteral("/deflated"))), 5s)).body,
              document);
    const QUrl garbledUrl(site.url(QStringLiteral("/garbled")));
    const QString failure = awaitFailure(client.get(garbledUrl, 5s));
    // The start and the URL at the end are fixed, while the wording between them is left open.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("HttpException: "))) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(QStringLiteral(", uri = ") + garbledUrl.toString()))
        << failure.toStdString();
}

TEST(HttpClient, ABrokenConnectionAndARefusedOneFail)
{
    LoopbackSite site;
    SiteResponse broken = SiteResponse::json(QByteArray(10000, 'x'));
    // The site drops the connection after 100 bytes of a body of 10000, so the part received must
    // not pass for a complete response.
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
    // No time limit is given here, so the default of post() applies.
    awaitTask(client.post(QUrl(site.url(QStringLiteral("/api"))),
                          {{"Content-Type", "application/json"}}, "{\"q\":1}"));
    ASSERT_EQ(site.requests().size(), 1);
    EXPECT_EQ(site.requests()[0].body, "{\"q\":1}");
    // The header was sent as Content-Type; the recorded headers are looked up in lower case.
    EXPECT_EQ(site.requests()[0].headers.value("content-type"), "application/json");
}

TEST(HttpClient, AClosedClientRefusesNewRequests)
{
    HttpClient client;
    client.close();
    // There is no awaitTask here: get() has to throw from the call itself, before it returns a
    // task. A coroutine would keep the exception until it is awaited. StateError also sets this
    // apart from the HttpError of a refused connection.
    EXPECT_THROW(client.get(QUrl(QStringLiteral("http://127.0.0.1:1/")), 1s), StateError);
}
