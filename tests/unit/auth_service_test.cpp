/*
 * Runs the account service against in-memory stores and a loopback account endpoint, and judges it
 * by what it returns, stores, sends and signals. A test usually seeds the stores, starts the
 * service with initialize(), calls one operation and then reads the stores, the received requests
 * and the notification count. The service is a process-wide singleton, so the fixture replaces it
 * before each test and again wherever a test plays a new launch. Stores and endpoint belong to the
 * fixture and outlive such a replacement, which is how a session can be followed across launches.
 * Refusals by the server come back as a returned message, while calls made in the wrong state fail
 * the task.
 */
#include "await_task.h"
#include "fake_account_service.h"
#include "platform_fakes.h"
#include "services/orvane_auth_service.h"

#include <gtest/gtest.h>

namespace {

// The tests write these keys straight into the stores, so they must match the service's own
// spelling. After start-up or a sign-in the two tokens belong in the secure store and the email in
// the preferences.
const QString accessKey = QStringLiteral("qx_hub_access_token");
const QString refreshKey = QStringLiteral("qx_hub_refresh_token");
const QString emailKey = QStringLiteral("qx_hub_account_email");

// The argument is raw JSON and is inserted without quotes: "null" gives {"data":{"login":null}},
// and an object literal becomes the login object itself.
SiteResponse loginAnswer(const QByteArray &login)
{
    return SiteResponse::json("{\"data\":{\"login\":" + login + "}}");
}

// GoogleTest builds a new fixture object for each test, so stores, endpoint and counter start
// afresh while the service singleton has to be replaced by hand in SetUp().
class AuthServiceTest : public testing::Test
{
protected:
    void SetUp() override { restart(); }

    // A fresh service, as the next launch finds it; the stores keep their contents.
    void restart(bool configured = true)
    {
        // The new instance talks to the loopback endpoint. Passing false for configured keeps that
        // endpoint but makes the service treat the build as having none.
        OrvaneAuthService::resetInstance({OrvaneGraphql({account.endpoint()}), configured});
        // Counting begins again with each instance. The connection below is tied to the instance
        // it was made on, so a replacement without it, as some tests make, leaves the counter
        // unmoved.
        notifications = 0;
        QObject::connect(&auth(), &OrvaneAuthService::changed, &auth(),
                         [this] { ++notifications; });
    }

    static OrvaneAuthService &auth() { return OrvaneAuthService::instance(); }
    // Needed after every restart() before an account operation, which otherwise fails with the
    // not-initialized error.
    void initialize() { awaitTask(auth().initialize()); }

    // Returns the map by value, so a caller holds a snapshot that later writes to the store do not
    // alter.
    QMap<QString, QString> secureValues() const { return fakes.secureStore->values; }
    // An invalid QVariant becomes nullopt, which keeps a missing entry apart from a stored empty
    // string. The verification test depends on that difference.
    std::optional<QString> preference(const QString &key) const
    {
        const QVariant value = fakes.preferences->values.value(key);
        return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    }

    // The only request the endpoint received, parsed.
    JsonValue onlyOperation() const
    {
        const QList<JsonValue> operations = account.operations();
        EXPECT_EQ(operations.size(), 1);
        return operations.value(0);
    }

    PlatformFakes fakes;
    // Must be declared before account, which is constructed from it; members are initialized in
    // declaration order.
    LoopbackSite site;
    FakeAccountService account{site};
    // Number of changed signals since the last restart(). Start-up accounts for the first one.
    int notifications = 0;
};

TEST_F(AuthServiceTest, EmptyStoresGiveASignedOutServiceAndOneNotification)
{
    initialize();
    EXPECT_FALSE(auth().isSignedIn());
    EXPECT_EQ(auth().email(), std::nullopt);
    // Start-up signals even when it finds nothing, so the later tests expect 1 after a failed
    // operation and 2 after a successful one.
    EXPECT_EQ(notifications, 1);

    // A token that turns up after start-up is not adopted: a second initialize() leaves the
    // session as it was and does not signal again.
    fakes.secureStore->values.insert(accessKey, QStringLiteral("late"));
    initialize();
    EXPECT_FALSE(auth().isSignedIn());
    EXPECT_EQ(notifications, 1);
}

// Start-up carries both tokens over and uses them in the same run, so the user is signed in
// without entering a password again.
TEST_F(AuthServiceTest, TokensOfAnEarlierVersionMoveFromThePreferencesToTheSecureStore)
{
    fakes.preferences->values = {{accessKey, QStringLiteral("old-access")},
                                 {refreshKey, QStringLiteral("old-refresh")},
                                 {emailKey, QStringLiteral("ada@example.com")}};
    initialize();
    EXPECT_EQ(secureValues(),
              (QMap<QString, QString>{{accessKey, QStringLiteral("old-access")},
                                      {refreshKey, QStringLiteral("old-refresh")}}));
    // Moving includes deleting the source entries; the email is the one value that stays in the
    // preferences.
    EXPECT_EQ(fakes.preferences->values.keys(), QStringList{emailKey});
    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_EQ(auth().email(), QStringLiteral("ada@example.com"));
}

TEST_F(AuthServiceTest, ALoneRefreshTokenMovesTooAndAnEmptyAccessTokenIsNoSession)
{
    fakes.preferences->values = {{refreshKey, QStringLiteral("old-refresh")}};
    // An empty access token is an existing entry, not a missing one. It stays in the store and
    // accessToken() returns it, but isSignedIn() needs a token with text in it, and the refresh
    // token beside it does not make up for that.
    fakes.secureStore->values = {{accessKey, QString()}};
    initialize();
    EXPECT_EQ(secureValues(),
              (QMap<QString, QString>{{accessKey, QString()},
                                      {refreshKey, QStringLiteral("old-refresh")}}));
    EXPECT_TRUE(fakes.preferences->values.isEmpty());
    EXPECT_EQ(auth().accessToken(), QString());
    EXPECT_FALSE(auth().isSignedIn());
}

// A store that cannot be used must not stop start-up. The email still comes from the preferences,
// the old token stays there instead of being lost, and listeners get their one signal.
TEST_F(AuthServiceTest, AnUnusableSecureStoreAtStartUpMeansSignedOutAndMovesNothing)
{
    fakes.preferences->values = {{accessKey, QStringLiteral("old-access")},
                                 {emailKey, QStringLiteral("ada@example.com")}};
    fakes.secureStore->failing = true;
    // The credentials are valid, so the sign-in below cannot be refused for them and the text it
    // returns is the store's.
    account.addAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    initialize();
    EXPECT_FALSE(auth().isSignedIn());
    EXPECT_EQ(auth().email(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(preference(accessKey), QStringLiteral("old-access"));
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(awaitTask(auth().signInWithPassword(QStringLiteral("ada@example.com"),
                                                  QStringLiteral("secret1"))),
              QStringLiteral("Exception: keychain locked"));
}

TEST_F(AuthServiceTest, AccountOperationsBeforeStartUpOrWithoutAnEndpointSendNothing)
{
    const QString notInitialized =
        QStringLiteral("Bad state: OrvaneAuthService is not initialized.");
    // A refused sign-in returns its message as the task's result. A call in the wrong state fails
    // the task itself, which is why these checks use awaitFailure() and not awaitTask().
    EXPECT_EQ(
        awaitFailure(auth().signInWithPassword(QStringLiteral("a@b"), QStringLiteral("secret"))),
        notInitialized);
    EXPECT_EQ(
        awaitFailure(auth().signUpWithPassword(QStringLiteral("a@b"), QStringLiteral("secret"))),
        notInitialized);
    EXPECT_EQ(awaitFailure(auth().verifyAccount(QStringLiteral("123456"))), notInitialized);

    // Start-up is run this time, so the missing configuration is the only condition left unmet and
    // its error is the one reported.
    restart(false);
    EXPECT_FALSE(auth().isConfigured());
    initialize();
    const QString notConfigured =
        QStringLiteral("Bad state: Zivovurede API is not configured on this build.");
    EXPECT_EQ(
        awaitFailure(auth().signInWithPassword(QStringLiteral("a@b"), QStringLiteral("secret"))),
        notConfigured);
    EXPECT_EQ(
        awaitFailure(auth().signUpWithPassword(QStringLiteral("a@b"), QStringLiteral("secret"))),
        notConfigured);
    EXPECT_EQ(awaitFailure(auth().verifyAccount(QStringLiteral("123456"))), notConfigured);
    // The request list belongs to the fixture and not to the service, so this covers the calls
    // made before the restart as well.
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(AuthServiceTest, TheBuildCarriesTheAccountEndpoint)
{
    // Without arguments the service takes the build's own settings in place of the loopback
    // endpoint. Only the flag is read, and no operation is started.
    OrvaneAuthService::resetInstance();
    EXPECT_TRUE(OrvaneAuthService::instance().isConfigured());
}

TEST_F(AuthServiceTest, EachMutationIsSentByteForByteWithTrimmedEmailAndCode)
{
    initialize();
    // The spaces are part of this password. Email and code are trimmed before sending, but a
    // password must reach the server exactly as typed, or an account like this one could not sign
    // in.
    account.addAccount(QStringLiteral("ada@example.com"), QStringLiteral("  pass word "));
    awaitTask(auth().signInWithPassword(QStringLiteral(" \tada@example.com \n"),
                                        QStringLiteral("  pass word ")));
    awaitTask(auth().signUpWithPassword(QStringLiteral("  new@example.com "),
                                        QStringLiteral(" secret ")));
    // Trimming is all the client does to the code: the letters in it do not keep the request from
    // being sent.
    awaitTask(auth().verifyAccount(QStringLiteral("  12ab56 ")));

    const QList<SiteRequest> requests = site.requests();
    // Stops the test here on a wrong count, because the checks below index the list.
    ASSERT_EQ(requests.size(), 3);
    // The indentation and line breaks inside the query are part of the expected bytes, as is the
    // order of the keys. Reformatting the query text in the service therefore breaks this test
    // even though the GraphQL meaning stays the same.
    EXPECT_EQ(requests[0].body,
              "{\"query\":\"        mutation Login($email: String!, $password: String!) {\\n"
              "          login(email: $email, password: $password) {\\n            accessToken\\n"
              "            refreshToken\\n            user { email }\\n          }\\n        }\\n  "
              "      \","
              "\"variables\":{\"email\":\"ada@example.com\",\"password\":\"  pass word \"}}");
    EXPECT_EQ(requests[1].body,
              "{\"query\":\"        mutation Register($email: String!, $password: String!) {\\n"
              "          register(email: $email, password: $password) {\\n            success\\n"
              "            needsVerification\\n            message\\n          }\\n        }\\n    "
              "    \","
              "\"variables\":{\"email\":\"new@example.com\",\"password\":\" secret \"}}");
    EXPECT_EQ(requests[2].body, "{\"query\":\"        mutation Verify($code: String!) {\\n         "
                                " verifyAccount(code: $code) {\\n"
                                "            accessToken\\n            refreshToken\\n            "
                                "user { email }\\n          }\\n"
                                "        }\\n        \",\"variables\":{\"code\":\"12ab56\"}}");

    const QList<JsonValue> operations = account.operations();
    // Query lengths after JSON decoding, where an escaped line break counts as one character. For
    // the verification query the lines add up to 42 + 39 + 24 + 25 + 27 + 12 + 10 + 8 = 187, the
    // last 8 being the trailing spaces.
    const std::vector<qsizetype> lengths = {222, 222, 187};
    for (size_t i = 0; i < lengths.size(); ++i)
        EXPECT_EQ(JsonReader::requiredString(operations[qsizetype(i)], "query").size(), lengths[i])
            << i;
}

TEST_F(AuthServiceTest, ASignInStoresTheSessionAndNotifiesOnce)
{
    initialize();
    account.addAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    const auto message = awaitTask(
        auth().signInWithPassword(QStringLiteral("ada@example.com"), QStringLiteral("secret1")));
    // For a sign-in, nullopt is the success value; a string would be the text to show the user.
    EXPECT_EQ(message, std::nullopt);
    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_EQ(auth().email(), QStringLiteral("ada@example.com"));
    // One signal from start-up and one from the sign-in, although three values were written.
    EXPECT_EQ(notifications, 2);
    // The account service records its tokens in the order issued, access token first, then the
    // refresh token of the same session.
    EXPECT_EQ(secureValues(), (QMap<QString, QString>{{accessKey, account.issuedTokens[0]},
                                                      {refreshKey, account.issuedTokens[1]}}));
    EXPECT_EQ(fakes.preferences->values.keys(), QStringList{emailKey});
    EXPECT_EQ(preference(emailKey), QStringLiteral("ada@example.com"));
}

TEST_F(AuthServiceTest, TheAccountEmailIsTheServersElseTheTrimmedTypedOne)
{
    initialize();
    // nextResponse answers a single request in place of the account logic, so no account has to
    // exist for this sign-in. The server's spelling of the email wins over the typed one, capital
    // letter included.
    account.nextResponse = loginAnswer(
        R"({"accessToken":"a1","refreshToken":"r1","user":{"email":"Ada@Example.com"}})");
    awaitTask(
        auth().signInWithPassword(QStringLiteral("ada@example.com"), QStringLiteral("secret1")));
    EXPECT_EQ(auth().email(), QStringLiteral("Ada@Example.com"));

    // A null email falls back to the typed address, and the trimmed form is what gets kept and
    // stored.
    account.nextResponse =
        loginAnswer(R"({"accessToken":"a2","refreshToken":"r2","user":{"email":null}})");
    awaitTask(
        auth().signInWithPassword(QStringLiteral("  bob@example.com "), QStringLiteral("secret1")));
    EXPECT_EQ(auth().email(), QStringLiteral("bob@example.com"));
    EXPECT_EQ(preference(emailKey), QStringLiteral("bob@example.com"));

    // A user object without an email key counts the same as a null email. The user object itself
    // is required, as the failure cases of the next test show.
    account.nextResponse = loginAnswer(R"({"accessToken":"a3","refreshToken":"r3","user":{}})");
    awaitTask(
        auth().signInWithPassword(QStringLiteral("cy@example.com"), QStringLiteral("secret1")));
    EXPECT_EQ(auth().email(), QStringLiteral("cy@example.com"));
    EXPECT_EQ(secureValues().value(accessKey), QStringLiteral("a3"));
}

TEST_F(AuthServiceTest, AFailedSignInReturnsItsMessageAndStoresNothing)
{
    // One answer from the endpoint and the exact text the sign-in has to return for it.
    struct Case
    {
        SiteResponse answer;
        QString message;
    };
    const std::vector<Case> cases = {
        {loginAnswer("null"), QStringLiteral("Sign-in failed.")},
        {SiteResponse::json(R"({"data":{}})"), QStringLiteral("Sign-in failed.")},
        {loginAnswer(R"({"accessToken":"a","refreshToken":"r"})"),
         QStringLiteral("TypeError: type 'null' is not a subtype of type 'Map<String, dynamic>' "
                        "for key 'user'")},
        {loginAnswer(R"({"accessToken":5,"refreshToken":"r","user":{}})"),
         QStringLiteral(
             "TypeError: type 'number' is not a subtype of type 'String' for key 'accessToken'")},
        {loginAnswer(R"({"accessToken":"a","refreshToken":"r","user":{"email":3}})"),
         QStringLiteral(
             "TypeError: type 'number' is not a subtype of type 'String' for key 'email'")},
        {SiteResponse::json(R"({"errors":[{"message":"Invalid email or password."}]})"),
         QStringLiteral("Invalid email or password.")},
        {SiteResponse::json(R"({"error":"Too many attempts"})", 429),
         QStringLiteral("Too many attempts")},
        // JSON under another JSON media type, without a charset, is UTF-8 too.
        {SiteResponse::text("{\"errors\":[{\"message\":\"Ung\xC3\xBCltige E-Mail-Adresse\"}]}",
                            "application/graphql-response+json"),
         QStringLiteral("Ung\u00FCltige E-Mail-Adresse")},
        {SiteResponse::text("{\"error\":\"Adresse invalide \xC3\xA0 v\xC3\xA9rifier\"}",
                            "application/problem+json", 400),
         QStringLiteral("Adresse invalide \u00E0 v\u00E9rifier")},
        // A proxy's error page is no JSON: a short reason, not the JSON library's own message.
        {SiteResponse::text("<html>oops</html>", "text/html", 502),
         QStringLiteral("FormatException: Unexpected character at line 1, column 1")},
        {SiteResponse::text("\n  {\"data\": oops}", "application/json", 200),
         QStringLiteral("FormatException: Unexpected character at line 2, column 12")},
        {SiteResponse::json("", 200), QStringLiteral("FormatException: Unexpected end of input at "
                                                     "line 1, column 1")},
    };
    initialize();
    for (const Case &c : cases) {
        account.nextResponse = c.answer;
        const auto message = awaitTask(auth().signInWithPassword(QStringLiteral("ada@example.com"),
                                                                 QStringLiteral("secret1")));
        // Guards the dereference below, since an unexpected success would return nullopt.
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(*message, c.message);
    }
    // All the cases run on one service and one pair of stores, so these checks cover whatever any
    // of them left behind. The single notification is the one from start-up.
    EXPECT_FALSE(auth().isSignedIn());
    EXPECT_TRUE(secureValues().isEmpty());
    EXPECT_TRUE(fakes.preferences->values.isEmpty());
    EXPECT_EQ(notifications, 1);
}

// A parse error is shown to the user, so its text must not quote the input: the input can hold a
// token, or a password the server repeated.
TEST_F(AuthServiceTest, ACutOffAnswerReturnsTheReadersTextWithoutTokenOrPassword)
{
    const QByteArray token = "eyJhbGciOiJIUzI1NiJ9.c2Vzc2lvbi1zZWNyZXQ";
    // The first answer ends inside the token: 30 characters take in the 20 before the dot, the dot
    // and 9 after it. The second breaks off after the whole token and the third after the
    // password. The fourth is complete, but its number is far beyond the range of a double, and
    // the digits must not be quoted either.
    const std::vector<QByteArray> answers = {
        R"({"data":{"login":{"accessToken":")" + token.left(30),
        R"({"data":{"login":{"accessToken":")" + token + R"(","refreshToken":"r","user":{"e)",
        R"({"errors":[{"message":"wrong password secret1)",
        R"({"data":{"login":{"accessToken":4242424242e99999}}})",
    };
    initialize();
    for (const QByteArray &answer : answers) {
        account.nextResponse = SiteResponse::json(answer);
        const auto message = awaitTask(auth().signInWithPassword(QStringLiteral("ada@example.com"),
                                                                 QStringLiteral("secret1")));
        ASSERT_TRUE(message.has_value());
        EXPECT_TRUE(message->startsWith(QStringLiteral("FormatException: ")))
            << message->toStdString();
        // Short beginnings of both token parts are searched for, so that even a partial quotation
        // is noticed.
        for (const char *material : {"eyJ", "c2Vz", "secret1", "4242424242"})
            EXPECT_FALSE(message->contains(QLatin1String(material))) << message->toStdString();
    }
    EXPECT_FALSE(auth().isSignedIn());
}

TEST_F(AuthServiceTest, AnUnreachableEndpointReturnsTheTransportsOwnText)
{
    // Replaces the instance directly, since restart() would put the loopback endpoint back. The
    // test relies on nothing listening on port 1 of this machine.
    OrvaneAuthService::resetInstance(
        {OrvaneGraphql({QStringLiteral("http://127.0.0.1:1/api/core/graphql")}), true});
    initialize();
    const auto message = awaitTask(
        auth().signInWithPassword(QStringLiteral("ada@example.com"), QStringLiteral("secret1")));
    ASSERT_TRUE(message.has_value());
    // Only the beginning and the end are compared; the reason in between is left open.
    EXPECT_TRUE(message->startsWith(QStringLiteral("HttpException: "))) << message->toStdString();
    EXPECT_TRUE(message->endsWith(QStringLiteral("uri = http://127.0.0.1:1/api/core/graphql")))
        << message->toStdString();
}

TEST_F(AuthServiceTest, AStoreThatFailsWhileSavingLeavesNoSessionAndNoTokenInItsText)
{
    // An empty token is no session but still an entry. The later check can therefore tell whether
    // a failed save puts the former value back or merely deletes the key.
    fakes.secureStore->values.insert(accessKey, QString());
    initialize();
    account.addAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    // First failure: the secure store refuses, so neither a session nor an email may remain.
    fakes.secureStore->failing = true;
    EXPECT_EQ(awaitTask(auth().signInWithPassword(QStringLiteral("ada@example.com"),
                                                  QStringLiteral("secret1"))),
              QStringLiteral("Exception: keychain locked"));
    EXPECT_FALSE(auth().isSignedIn());
    EXPECT_EQ(auth().email(), std::nullopt);
    EXPECT_TRUE(fakes.preferences->values.isEmpty());

    // Second failure: the secure store accepts the tokens and then the email cannot be written to
    // the preferences. The service has to undo the writes that had already succeeded.
    fakes.secureStore->failing = false;
    fakes.preferences->failing = true;
    const auto message = awaitTask(
        auth().signInWithPassword(QStringLiteral("ada@example.com"), QStringLiteral("secret1")));
    EXPECT_EQ(message, QStringLiteral("Exception: preferences store unavailable"));
    for (const QString &token : account.issuedTokens)
        EXPECT_FALSE(message->contains(token));
    EXPECT_FALSE(auth().isSignedIn());
    // Neither failed attempt signals, because the session did not change.
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(secureValues(), (QMap<QString, QString>{{accessKey, QString()}}))
        << "the tokens already written are taken back";

    fakes.preferences->failing = false;
    // The check in memory is not enough: tokens left in the store would sign the user in at the
    // next launch.
    restart();
    initialize();
    EXPECT_FALSE(auth().isSignedIn()) << "the next start finds no session either";
}

TEST_F(AuthServiceTest, SignUpAsksToCheckTheInboxAndLeavesTheSessionAlone)
{
    initialize();
    // Unlike a sign-in, a successful sign-up also returns a text, so a returned string does not by
    // itself mean failure here.
    EXPECT_EQ(awaitTask(auth().signUpWithPassword(QStringLiteral(" new@example.com "),
                                                  QStringLiteral("secret1"))),
              QStringLiteral("Check your email for a 6-digit verification code, then sign in."));
    // The account is filed under the trimmed address.
    ASSERT_TRUE(account.accounts.contains(QStringLiteral("new@example.com")));
    EXPECT_FALSE(auth().isSignedIn());
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(secureValues().isEmpty());
    EXPECT_TRUE(fakes.preferences->values.isEmpty());

    EXPECT_EQ(awaitTask(auth().signUpWithPassword(QStringLiteral("new@example.com"),
                                                  QStringLiteral("secret1"))),
              QStringLiteral("An account with this email already exists."));
    // Even an answer with success set to false and a message of its own gives the inbox text; the
    // register fields do not alter it.
    account.nextResponse =
        SiteResponse::json(R"({"data":{"register":{"success":false,"message":"Not today"}}})");
    EXPECT_EQ(awaitTask(auth().signUpWithPassword(QStringLiteral("x@example.com"),
                                                  QStringLiteral("secret1"))),
              QStringLiteral("Check your email for a 6-digit verification code, then sign in."));
}

// Only a code is passed in, so there is no typed address to fall back on. The email is the
// server's if it gives one, else the one the service already has, else an empty string.
TEST_F(AuthServiceTest, VerificationSignsInWithTheServersTheCurrentOrAnEmptyEmail)
{
    initialize();
    account.nextResponse = SiteResponse::json(R"({"data":{"verifyAccount":null}})");
    EXPECT_EQ(awaitTask(auth().verifyAccount(QStringLiteral("123456"))),
              QStringLiteral("Verification failed."));
    // The prepared answer was used up by the call before, so this request reaches the account
    // logic, which knows no such code.
    EXPECT_EQ(awaitTask(auth().verifyAccount(QStringLiteral("999999"))),
              QStringLiteral("Invalid or expired code."));
    EXPECT_EQ(notifications, 1);

    account.nextResponse = SiteResponse::json(
        R"({"data":{"verifyAccount":{"accessToken":"a1","refreshToken":"r1","user":{"email":null}}}})");
    EXPECT_EQ(awaitTask(auth().verifyAccount(QStringLiteral("123456"))), std::nullopt);
    EXPECT_TRUE(auth().isSignedIn());
    // The result is an empty string and not nullopt: the user is signed in with an unknown
    // address, and that empty value is stored too.
    EXPECT_EQ(auth().email(), QString());
    EXPECT_EQ(preference(emailKey), QString());

    // The tokens of the first verification are still in the secure store, so the restarted service
    // begins signed in with this address. The second verification replaces token a1 with a2 and
    // keeps the email.
    fakes.preferences->values.insert(emailKey, QStringLiteral("kept@example.com"));
    restart();
    initialize();
    account.nextResponse = SiteResponse::json(
        R"({"data":{"verifyAccount":{"accessToken":"a2","refreshToken":"r2","user":{}}}})");
    EXPECT_EQ(awaitTask(auth().verifyAccount(QStringLiteral("123456"))), std::nullopt);
    EXPECT_EQ(auth().email(), QStringLiteral("kept@example.com"));
    EXPECT_EQ(secureValues().value(accessKey), QStringLiteral("a2"));
}

TEST_F(AuthServiceTest, SignOutRemovesAllThreeKeysAndNotifies)
{
    // No refresh token is stored, so sign-out also has to cope with a key that is not there.
    fakes.secureStore->values = {{accessKey, QStringLiteral("a1")}};
    fakes.preferences->values = {{emailKey, QStringLiteral("ada@example.com")}};
    initialize();
    ASSERT_TRUE(auth().isSignedIn());
    awaitTask(auth().signOut());
    EXPECT_FALSE(auth().isSignedIn());
    EXPECT_EQ(auth().email(), std::nullopt);
    EXPECT_TRUE(secureValues().isEmpty());
    EXPECT_TRUE(fakes.preferences->values.isEmpty());
    EXPECT_EQ(notifications, 2);
    // Signing out is purely local; the endpoint is not told.
    EXPECT_TRUE(site.requests().isEmpty());
}

// The session stands or falls with the access token. After a refused removal the running service
// has to agree with what a new start would read from the stores, so that a restart does not change
// whether the user is signed in.
TEST_F(AuthServiceTest, ASignOutTheKeychainRefusesLeavesWhatTheNextStartWouldFind)
{
    const struct
    {
        const char *name;
        QString refusedKey;
        // Expected both right after the refusal and after the following restart.
        bool signedInAfter;
    } cases[] = {
        // Nothing was removed: the next start would sign in again, so the session stays.
        {"access token", accessKey, true},
        // The session is gone from the keychain: signed out, as the next start would be.
        {"refresh token", refreshKey, false},
    };
    for (const auto &c : cases) {
        // Each case seeds everything anew, because the one before may have removed some of the
        // entries and left its own refusal in place.
        fakes.secureStore->values = {{accessKey, QStringLiteral("a1")},
                                     {refreshKey, QStringLiteral("r1")}};
        fakes.secureStore->removalRefusedFor = {c.refusedKey};
        fakes.preferences->values = {{emailKey, QStringLiteral("ada@example.com")}};
        restart();
        initialize();
        ASSERT_TRUE(auth().isSignedIn());

        // A refused sign-out fails the task, where a refused sign-in would return its text.
        EXPECT_EQ(awaitFailure(auth().signOut()),
                  QStringLiteral("Exception: Could not remove from the keychain: The keychain's "
                                 "prompt was dismissed."))
            << c.name;
        // The signal comes even when the session stays, so listeners must read the state again and
        // not assume a sign-out.
        EXPECT_EQ(notifications, 2) << c.name;
        EXPECT_EQ(auth().isSignedIn(), c.signedInAfter) << c.name;
        EXPECT_EQ(auth().email(),
                  c.signedInAfter ? std::optional(QStringLiteral("ada@example.com")) : std::nullopt)
            << c.name;
        restart();
        initialize();
        EXPECT_EQ(auth().isSignedIn(), c.signedInAfter) << c.name << ", after a restart";
    }

    // Once the keychain lets go, signing out again ends the session.
    fakes.secureStore->removalRefusedFor.clear();
    // The last case left the service signed out with its refresh token still stored, so sign-out
    // has to clear the stores even when no session is active.
    awaitTask(auth().signOut());
    EXPECT_TRUE(secureValues().isEmpty());
    EXPECT_TRUE(fakes.preferences->values.isEmpty());
}

TEST_F(AuthServiceTest, AnAccountIsCreatedVerifiedSignedInAndOutAcrossRestarts)
{
    initialize();
    awaitTask(
        auth().signUpWithPassword(QStringLiteral("ada@example.com"), QStringLiteral("secret1")));
    // The password is right, but an unverified account is refused and no tokens are issued.
    EXPECT_EQ(awaitTask(auth().signInWithPassword(QStringLiteral("ada@example.com"),
                                                  QStringLiteral("secret1"))),
              QStringLiteral("Verify your email before signing in."));
    // Read from the fake account, in place of the mail a user would get.
    const QString code = account.accounts.value(QStringLiteral("ada@example.com")).code;
    EXPECT_EQ(awaitTask(auth().verifyAccount(code)), std::nullopt);
    EXPECT_EQ(auth().email(), QStringLiteral("ada@example.com"));

    // The session has to come back from the stores alone, without another request for the
    // password.
    restart();
    initialize();
    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_EQ(auth().email(), QStringLiteral("ada@example.com"));
    awaitTask(auth().signOut());

    restart();
    initialize();
    EXPECT_FALSE(auth().isSignedIn());
    EXPECT_EQ(awaitTask(auth().signInWithPassword(QStringLiteral("ada@example.com"),
                                                  QStringLiteral("secret1"))),
              std::nullopt);
    restart();
    initialize();
    EXPECT_TRUE(auth().isSignedIn());
    // The verification issued tokens 0 and 1 and the later sign-in tokens 2 and 3, so index 2 is
    // the access token of the second session.
    EXPECT_EQ(secureValues().value(accessKey), account.issuedTokens.at(2));
}

} // namespace
