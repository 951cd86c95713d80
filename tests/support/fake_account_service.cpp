/*
 * Answers GraphQL mutations from a map of accounts held in memory. Each POST to the endpoint goes
 * to answer(), which returns a scripted reply if one is set and otherwise acts on the mutation's
 * name. A registered account has to pass Verify with its code before Login accepts it. Both of
 * those end in session(), which records the tokens it issues.
 */
#include "fake_account_service.h"

#include <QRegularExpression>
#include <QUuid>

namespace {

SiteResponse graphqlError(const char *message)
{
    JsonValue body = {{"errors", JsonValue::array({{{"message", message}}})}, {"data", nullptr}};
    return SiteResponse::json(QByteArray::fromStdString(body.dump()));
}

SiteResponse data(const char *member, JsonValue value)
{
    JsonValue body = {{"data", {{member, std::move(value)}}}};
    return SiteResponse::json(QByteArray::fromStdString(body.dump()));
}

// A missing variable reads as an empty text, so the handlers compare it like any other value.
QString text(const JsonValue &variables, const char *name)
{
    return JsonReader::optionalString(variables, name).value_or(QString());
}

} // namespace

FakeAccountService::FakeAccountService(LoopbackSite &site) : _site(site)
{
    // The route keeps a pointer to this object, which must stay in place while the site can still
    // call it.
    site.route("POST", path, [this](const SiteRequest &request) { return answer(request); });
}

void FakeAccountService::addAccount(const QString &email, const QString &password)
{
    // The code stays empty because a verified account needs none. Adding the same email again
    // replaces the earlier account.
    accounts.insert(email, {password, QString(), true});
}

QList<JsonValue> FakeAccountService::operations() const
{
    QList<JsonValue> parsed;
    for (const SiteRequest &request : _site.requests()) {
        if (request.method == "POST" && request.path == path)
            parsed.append(JsonReader::parse(request.body));
    }
    return parsed;
}

JsonValue FakeAccountService::session(const QString &email)
{
    const QString accessToken =
        QStringLiteral("access.") + QUuid::createUuid().toString(QUuid::Id128);
    const QString refreshToken =
        QStringLiteral("refresh.") + QUuid::createUuid().toString(QUuid::Id128);
    // Tests pick tokens by position, so the order matters: access first, then refresh.
    issuedTokens << accessToken << refreshToken;
    return {{"accessToken", accessToken.toStdString()},
            {"refreshToken", refreshToken.toStdString()},
            {"user", {{"email", email.toStdString()}}}};
}

SiteResponse FakeAccountService::answer(const SiteRequest &request)
{
    if (nextResponse) {
        // Copied before the reset, which destroys the stored reply. The request is not parsed and
        // no account changes.
        SiteResponse scripted = *nextResponse;
        nextResponse.reset();
        return scripted;
    }
    const JsonValue body = JsonReader::parse(request.body);
    const QString document = text(body, "query");
    const JsonValue variables = body.value("variables", JsonValue::object());
    // A document starting "mutation Login(" gives "Login". One without a named mutation gives an
    // empty text and ends at the 400 below.
    const QString operation =
        QRegularExpression(QStringLiteral("mutation (\\w+)")).match(document).captured(1);

    if (operation == QLatin1String("Register")) {
        const QString email = text(variables, "email");
        if (accounts.contains(email))
            return graphqlError("An account with this email already exists.");
        // The size is taken before the insert: with one account present the code is 100000 + 7919
        // = 107919. The remainder keeps codes within six digits.
        const QString code = QString::number(100000 + accounts.size() * 7919 % 900000);
        accounts.insert(email, {text(variables, "password"), code, false});
        return data(
            "register",
            {{"success", true}, {"needsVerification", true}, {"message", "Account created."}});
    }
    if (operation == QLatin1String("Verify")) {
        for (auto account = accounts.begin(); account != accounts.end(); ++account) {
            // Skipping verified accounts makes a code work once, and keeps accounts from
            // addAccount, whose code is empty, from matching a request without one.
            if (!account->verified && account->code == text(variables, "code")) {
                account->verified = true;
                return data("verifyAccount", session(account.key()));
            }
        }
        return graphqlError("Invalid or expired code.");
    }
    if (operation == QLatin1String("Login")) {
        const QString email = text(variables, "email");
        const auto account = accounts.constFind(email);
        // An unknown email and a wrong password get the same answer; the end check comes first
        // because the iterator may not be dereferenced there.
        if (account == accounts.constEnd() || account->password != text(variables, "password"))
            return graphqlError("Invalid email or password.");
        if (!account->verified)
            return graphqlError("Verify your email before signing in.");
        return data("login", session(email));
    }
    return SiteResponse::json(R"({"error":"Unknown operation"})", 400);
}
