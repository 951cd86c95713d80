#pragma once

#include "loopback_site.h"
#include "support/json_reader.h"

#include <QMap>
#include <QString>
#include <optional>

// The maker's account service behind a loopback site's GraphQL endpoint: Register creates an
// unverified account and "emails" its code (kept in `accounts`), Verify confirms it and hands out
// a session, Login hands out a session for a verified account. Refusals come back as GraphQL
// errors, as the real service sends them.
class FakeAccountService
{
public:
    static constexpr const char *path = "/api/core/graphql";

    struct Account
    {
        QString password;
        QString code;
        bool verified = false;
    };

    explicit FakeAccountService(LoopbackSite &site);

    QString endpoint() const { return _site.url(QString::fromLatin1(path)); }
    // Adds a verified account.
    void addAccount(const QString &email, const QString &password);
    // The request bodies received, parsed.
    QList<JsonValue> operations() const;

    QMap<QString, Account> accounts;
    // When set, answers the next request instead of the service (then clears itself).
    std::optional<SiteResponse> nextResponse;
    // Every token handed out, in order.
    QStringList issuedTokens;

private:
    SiteResponse answer(const SiteRequest &request);
    JsonValue session(const QString &email);

    LoopbackSite &_site;
};
