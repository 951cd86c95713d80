/*
 * Sends GraphQL queries to a local HTTP site with prepared answers and checks both the bytes that
 * go out and what becomes of each answer. A test sets the answer first, then sends, and awaitTask
 * hands back the data or throws. Answers that can be read but hold no usable data end in
 * OrvaneGraphqlException with a message for display. Unreadable bodies end in FormatError, and
 * broken or refused connections in HttpError.
 */
#include "await_task.h"
#include "loopback_site.h"
#include "services/orvane_graphql.h"
#include "support/build_info.h"

#include <gtest/gtest.h>

namespace {

const QByteArray endpointPath = "/api/core/graphql";

// The test framework builds a new fixture for each test, so every test starts with its own site
// and no recorded requests.
class GraphqlClientTest : public testing::Test
{
protected:
    OrvaneGraphql client() const
    {
        return OrvaneGraphql({site.url(QString::fromLatin1(endpointPath))});
    }

    // Answers the next calls with one response.
    void answer(SiteResponse response) { site.route("POST", endpointPath, std::move(response)); }

    // This is not a coroutine: the temporary client is gone once send() returns, while the request
    // may still be running. The query must therefore not depend on the client object after that
    // point.
    QCoro::Task<JsonValue> send() const
    {
        return client().query(QStringLiteral("query { ping }"), JsonValue::object());
    }

    LoopbackSite site;
};

TEST_F(GraphqlClientTest, TheRequestIsACompactUtf8PostWithQueryThenVariables)
{
    answer(SiteResponse::json(R"({"data":{"ok":true}})"));
    JsonValue variables = JsonValue::object();
    // The keys are deliberately out of alphabetical order. The expected body keeps the order of
    // insertion, so a JSON type that sorts its keys would fail here.
    variables["zeta"] = "Zoë 🚀";
    variables["alpha"] = " two words ";
    variables["count"] = 3;
    // The indentation and the trailing spaces must reach the server unchanged; the line breaks
    // travel as \n escapes.
    const QString document =
        QStringLiteral("        mutation X {\n          x\n        }\n        ");
    awaitTask(client().query(document, variables));

    // ASSERT leaves the test here if the count is wrong, before the first element is accessed.
    ASSERT_EQ(site.requests().size(), 1);
    const SiteRequest request = site.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, endpointPath);
    EXPECT_EQ(request.headers.value("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(request.headers.value("accept"), "application/json");
    EXPECT_FALSE(request.headers.contains("authorization"));
    EXPECT_EQ(
        request.body,
        QByteArray(
            "{\"query\":\"        mutation X {\\n          x\\n        }\\n        \","
            "\"variables\":{\"zeta\":\"Zo\xC3\xAB \xF0\x9F\x9A\x80\",\"alpha\":\" two words \","
            "\"count\":3}}"));
}

TEST_F(GraphqlClientTest, ADataObjectIsTheResultEvenWithNullMembersAndAnEmptyErrorsList)
{
    // An empty errors list is no failure, and a null member inside data is kept. The result is the
    // value of data, not the whole answer.
    answer(SiteResponse::json(R"({"errors":[],"data":{"login":null,"other":1}})"));
    const JsonValue data = awaitTask(send());
    EXPECT_EQ(data.dump(), R"({"login":null,"other":1})");
}

TEST_F(GraphqlClientTest, ARedirectStatusWithAJsonObjectCountsAsSuccess)
{
    // With the 400 row of the next test, this places the start of the failing statuses above 302
    // and no higher than 400.
    answer(SiteResponse::json(R"({"data":{"moved":false}})", 302));
    EXPECT_EQ(awaitTask(send()).dump(), R"({"moved":false})");
}

// The rows show an order of checks. A body that is not an object is invalid whatever its status,
// as with null under 500. Next, a failing status yields the error string, or the status number if
// error is absent or not a string; its errors list is ignored. Only on success do the errors
// count, and after them data, which must be an object.
TEST_F(GraphqlClientTest, EachFailureOfTheAnswerHasItsMessage)
{
    struct Case
    {
        int status;
        QByteArray body;
        QString message;
    };
    // Messages are joined with a middle dot. In the row with A and B, the entry with only a code
    // and the one with a null message are skipped, leaving "A · B". A bare null entry does count,
    // as the text null. If no entry gives a message, the general "GraphQL error" stands in.
    const std::vector<Case> cases = {
        {500, R"({"error":"Service down"})", QStringLiteral("Service down")},
        {500, R"({"error":""})", QString()},
        {500, R"({"error":7})", QStringLiteral("Request failed (500)")},
        {500, R"({"data":{"a":1}})", QStringLiteral("Request failed (500)")},
        {407, R"({"error":"Sign in to the proxy"})", QStringLiteral("Sign in to the proxy")},
        {407, R"({"data":{"a":1}})", QStringLiteral("Request failed (407)")},
        {401, R"({"errors":[{"message":"Bad password"}]})", QStringLiteral("Request failed (401)")},
        {400, R"({"error":"Invalid input","errors":[{"message":"x"}],"data":{}})",
         QStringLiteral("Invalid input")},
        {200, R"({"errors":[{"message":"A"},{"code":1},"B",{"message":null}],"data":{}})",
         QStringLiteral("A \u00B7 B")},
        {200, R"({"errors":[{"message":3},null,true]})",
         QStringLiteral("3 \u00B7 null \u00B7 true")},
        {200, R"({"errors":[{"code":1},{"message":null}],"data":{}})",
         QStringLiteral("GraphQL error")},
        {200, R"({"errors":{"message":"not a list"},"data":null})",
         QStringLiteral("Missing GraphQL data")},
        {200, R"({"data":null})", QStringLiteral("Missing GraphQL data")},
        {200, R"({})", QStringLiteral("Missing GraphQL data")},
        {200, R"({"data":[1]})", QStringLiteral("Missing GraphQL data")},
        {200, R"([{"data":{}}])", QStringLiteral("Invalid GraphQL response")},
        {200, R"("data")", QStringLiteral("Invalid GraphQL response")},
        {500, R"(null)", QStringLiteral("Invalid GraphQL response")},
    };
    for (const Case &c : cases) {
        answer(SiteResponse::json(c.body, c.status));
        try {
            awaitTask(send());
            // Reached only if nothing was thrown; the loop then goes on with the next row.
            ADD_FAILURE() << "no failure for " << c.body.toStdString();
        } catch (const OrvaneGraphqlException &error) {
            EXPECT_EQ(error.message(), c.message) << c.body.toStdString();
            // what() has to carry the same text in UTF-8, which matters for the middle dot.
            EXPECT_EQ(QString::fromUtf8(error.what()), c.message);
        }
    }
}

TEST_F(GraphqlClientTest, TheBodyIsReadInTheCharsetItsContentTypeNames)
{
    // "é" in ISO-8859-1 is the single byte E9, which is not UTF-8.
    answer(
        SiteResponse::text("{\"error\":\"Caf\xE9\"}", "application/json; charset=iso-8859-1", 500));
    // The failing status makes the decoded error string show up as the message, where the charset
    // can be checked.
    try {
        awaitTask(send());
        ADD_FAILURE() << "no failure";
    } catch (const OrvaneGraphqlException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Caf\u00E9"));
    }
    // Without a content type the body counts as ISO-8859-1: UTF-8 bytes turn into two letters.
    SiteResponse untyped;
    untyped.status = 500;
    // C3 and A9 are read as one character each, so the four-letter word comes out with five.
    untyped.body = "{\"error\":\"Caf\xC3\xA9\"}";
    answer(untyped);
    try {
        awaitTask(send());
        ADD_FAILURE() << "no failure";
    } catch (const OrvaneGraphqlException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Caf\u00C3\u00A9"));
    }
}

TEST_F(GraphqlClientTest, ReaderAndTransportFailuresPassThroughInTheirOwnForm)
{
    // Reading the body comes before judging the status, so this is not reported as a failed
    // request with 502.
    answer(SiteResponse::text("<html><body>Bad gateway</body></html>", "text/html", 502));
    EXPECT_THROW(awaitTask(send()), FormatError);
    answer(SiteResponse::json("", 200));
    EXPECT_THROW(awaitTask(send()), FormatError);
    // The byte FF cannot occur in UTF-8, the charset used for this JSON body.
    answer(SiteResponse::json("{\"error\":\"\xFF\"}", 500));
    EXPECT_THROW(awaitTask(send()), FormatError);

    SiteResponse broken = SiteResponse::json(R"({"data":{"a":"long enough to be cut"}})");
    // The connection drops after five bytes, long before the body is complete.
    broken.breakAfterBytes = 5;
    answer(broken);
    EXPECT_THROW(awaitTask(send()), HttpError);
    // Nothing is expected to listen on port 1 of the local machine, so the connection is refused.
    const OrvaneGraphql refused({QStringLiteral("http://127.0.0.1:1/api/core/graphql")});
    EXPECT_THROW(awaitTask(refused.query(QStringLiteral("{ a }"), JsonValue::object())), HttpError);
}

TEST_F(GraphqlClientTest, CallsAreIndependentAndMayOverlap)
{
    SiteResponse slow = SiteResponse::json(R"({"data":{"n":1}})");
    // The delay keeps the first request open while the second one is sent.
    slow.delay = std::chrono::milliseconds(100);
    answer(slow);
    const OrvaneGraphql graphql = client();
    // The client is a parameter by value, so the coroutine holds its own copy across the awaits.
    // QCoro tasks start when they are created, so both requests are under way before the first
    // await. Each answer gives n = 1, hence the sum of 2.
    auto both = [](OrvaneGraphql graphql) -> QCoro::Task<int> {
        QCoro::Task<JsonValue> first = graphql.query(QStringLiteral("{ a }"), JsonValue::object());
        QCoro::Task<JsonValue> second = graphql.query(QStringLiteral("{ b }"), JsonValue::object());
        const JsonValue a = co_await std::move(first);
        const JsonValue b = co_await std::move(second);
        co_return a["n"].get<int>() + b["n"].get<int>();
    };
    EXPECT_EQ(awaitTask(both(graphql)), 2);
    EXPECT_EQ(site.requestCount("POST", endpointPath), 2);
}

// Needs no fixture: it only reads the address of the shared instance and sends nothing.
TEST(GraphqlEndpoint, IsTheSitesAccountPath)
{
    EXPECT_EQ(OrvaneGraphql::instance().endpoint(),
              BuildInfo::siteBaseUrl() + QStringLiteral("/api/core/graphql"));
}

} // namespace
