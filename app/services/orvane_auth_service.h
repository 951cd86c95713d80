#pragma once

#include "services/orvane_graphql.h"
#include "support/build_info.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

struct OrvaneAuthSettings
{
    // The client of the account endpoint.
    OrvaneGraphql graphql = OrvaneGraphql::instance();
    // Whether the build carries the account endpoint; without it every account operation fails
    // before anything is sent.
    bool isConfigured = BuildInfo::isApiConfigured();
};

// The user's login session for the whole process: sign-in, account creation, verification with the
// emailed code, and sign-out. The session is kept across launches: both tokens in the secure
// credential store, the account email in the preferences store (the platform services registered
// in PlatformRegistry). changed() is emitted at the end of initialize(), of every stored session
// and of signOut(), and at no other time.
//
// The account operations never fail with an account-service error: they return the message to show
// (none on success). Only readiness failures escape them, as a StateError.
//
// Its operations keep the service alive until they end (they hold shared_from_this()), even when
// resetInstance() has put a fresh one in its place meanwhile.
class OrvaneAuthService : public QObject, public std::enable_shared_from_this<OrvaneAuthService>
{
    Q_OBJECT

public:
    static inline const QString accessTokenKey = QStringLiteral("qx_hub_access_token");
    static inline const QString refreshTokenKey = QStringLiteral("qx_hub_refresh_token");
    static inline const QString emailKey = QStringLiteral("qx_hub_account_email");

    // The process-wide service, created on first use and kept for the life of the process.
    static OrvaneAuthService &instance();
    // Replaces the process-wide service with a fresh, uninitialised one, as a new launch would
    // find it (a test's clean slate).
    static void resetInstance(OrvaneAuthSettings settings = {});

    // Loads the stored session once, first moving tokens that an earlier version kept in the
    // preferences store into the secure credential store.
    QCoro::Task<void> initialize();

    bool isSignedIn() const { return _accessToken.has_value() && !_accessToken->isEmpty(); }
    const std::optional<QString> &email() const { return _email; }
    const std::optional<QString> &accessToken() const { return _accessToken; }
    bool isConfigured() const { return _isConfigured; }

    QCoro::Task<std::optional<QString>> signInWithPassword(QString email, QString password);
    // Always a message: the request to check the inbox, or the failure.
    QCoro::Task<QString> signUpWithPassword(QString email, QString password);
    QCoro::Task<std::optional<QString>> verifyAccount(QString code);
    // Forgets the session; does not contact the account service. When the stored access token
    // cannot be removed (a locked keychain whose prompt was dismissed), the session stays as it
    // was; any failure of the stores is raised after the listeners heard of the outcome.
    QCoro::Task<void> signOut();

Q_SIGNALS:
    void changed();

private:
    explicit OrvaneAuthService(OrvaneAuthSettings settings);

    // Sends a mutation whose `member` returns a new session and keeps it; `typedEmail` is the
    // account email when the answer names none (else the current one).
    QCoro::Task<std::optional<QString>> _signInWith(QString document, JsonValue variables,
                                                    const char *member, QString failure,
                                                    std::optional<QString> typedEmail);
    QCoro::Task<void> _persistSession(QString accessToken, QString email, QString refreshToken);
    void _requireReady() const;

    OrvaneGraphql _graphql;
    bool _isConfigured;
    bool _initialized = false;
    std::optional<QString> _accessToken;
    std::optional<QString> _email;
};
