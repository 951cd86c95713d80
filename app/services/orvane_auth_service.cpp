#include "services/orvane_auth_service.h"

#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "support/errors.h"

#include <exception>
#include <memory>
#include <utility>

namespace {

// The three mutations, each sent exactly as written here, indentation and final line included.
const QString loginDocument =
    QStringLiteral("        mutation Login($email: String!, $password: String!) {\n"
                   "          login(email: $email, password: $password) {\n"
                   "            accessToken\n"
                   "            refreshToken\n"
                   "            user { email }\n"
                   "          }\n"
                   "        }\n"
                   "        ");

const QString registerDocument =
    QStringLiteral("        mutation Register($email: String!, $password: String!) {\n"
                   "          register(email: $email, password: $password) {\n"
                   "            success\n"
                   "            needsVerification\n"
                   "            message\n"
                   "          }\n"
                   "        }\n"
                   "        ");

const QString verifyDocument = QStringLiteral("        mutation Verify($code: String!) {\n"
                                              "          verifyAccount(code: $code) {\n"
                                              "            accessToken\n"
                                              "            refreshToken\n"
                                              "            user { email }\n"
                                              "          }\n"
                                              "        }\n"
                                              "        ");

std::shared_ptr<OrvaneAuthService> current;

JsonValue credentials(const QString &email, const QString &password)
{
    JsonValue variables = JsonValue::object();
    variables["email"] = email.trimmed().toStdString();
    variables["password"] = password.toStdString();
    return variables;
}

// The session an answer hands out; a missing or mistyped member fails with a JsonTypeError.
struct IssuedSession
{
    QString accessToken;
    QString refreshToken;
    std::optional<QString> email;
};

IssuedSession readSession(const JsonValue &result)
{
    IssuedSession session;
    session.accessToken = JsonReader::requiredString(result, "accessToken");
    session.refreshToken = JsonReader::requiredString(result, "refreshToken");
    session.email = JsonReader::optionalString(JsonReader::requiredObject(result, "user"), "email");
    return session;
}

// An earlier version kept the tokens in the preferences store: they are written to the secure
// store first and only then removed, so that a failure loses nothing.
QCoro::Task<void> moveTokensToSecureStore(std::shared_ptr<PreferencesStore> preferences,
                                          std::shared_ptr<SecureStore> secureStore)
{
    const std::optional<QString> accessToken =
        co_await preferences->getString(OrvaneAuthService::accessTokenKey);
    const std::optional<QString> refreshToken =
        co_await preferences->getString(OrvaneAuthService::refreshTokenKey);
    if (!accessToken && !refreshToken)
        co_return;
    if (accessToken)
        co_await secureStore->write(OrvaneAuthService::accessTokenKey, *accessToken);
    if (refreshToken)
        co_await secureStore->write(OrvaneAuthService::refreshTokenKey, *refreshToken);
    co_await preferences->remove(OrvaneAuthService::accessTokenKey);
    co_await preferences->remove(OrvaneAuthService::refreshTokenKey);
}

// Takes back the tokens that a failed save had written (`written` of the two, in the order they
// are written): the access token returns to the session in memory, and the refresh token, which
// is never kept to be put back, goes. Best effort: the save's own failure is what gets reported.
QCoro::Task<void> takeBackTokens(std::shared_ptr<SecureStore> secureStore, int written,
                                 std::optional<QString> previousAccessToken)
{
    try {
        if (written >= 2)
            co_await secureStore->remove(OrvaneAuthService::refreshTokenKey);
        if (written >= 1 && previousAccessToken)
            co_await secureStore->write(OrvaneAuthService::accessTokenKey, *previousAccessToken);
        else if (written >= 1)
            co_await secureStore->remove(OrvaneAuthService::accessTokenKey);
    } catch (...) {
    }
}

} // namespace

OrvaneAuthService::OrvaneAuthService(OrvaneAuthSettings settings)
    : _graphql(std::move(settings.graphql)), _isConfigured(settings.isConfigured)
{
}

OrvaneAuthService &OrvaneAuthService::instance()
{
    if (!current)
        current.reset(new OrvaneAuthService(OrvaneAuthSettings()));
    return *current;
}

void OrvaneAuthService::resetInstance(OrvaneAuthSettings settings)
{
    current.reset(new OrvaneAuthService(std::move(settings)));
}

QCoro::Task<void> OrvaneAuthService::initialize()
{
    const auto self = shared_from_this();
    if (_initialized)
        co_return;
    const std::shared_ptr<PreferencesStore> preferences =
        PlatformRegistry::instance().preferences();
    const std::shared_ptr<SecureStore> secureStore = PlatformRegistry::instance().secureStore();
    try {
        co_await moveTokensToSecureStore(preferences, secureStore);
        _accessToken = co_await secureStore->read(accessTokenKey);
    } catch (const std::exception &) {
        // A keychain that is missing or locked holds no usable session: the sign-in screen is
        // shown, and signing in reports the keychain's reason. Unmoved tokens stay where they were.
        _accessToken.reset();
    }
    _email = co_await preferences->getString(emailKey);
    _initialized = true;
    Q_EMIT changed();
}

void OrvaneAuthService::_requireReady() const
{
    if (!_initialized)
        throw StateError(QStringLiteral("OrvaneAuthService is not initialized."));
    if (!_isConfigured)
        throw StateError(QStringLiteral("Zivovurede API is not configured on this build."));
}

QCoro::Task<std::optional<QString>> OrvaneAuthService::signInWithPassword(QString email,
                                                                          QString password)
{
    const auto self = shared_from_this();
    _requireReady();
    co_return co_await _signInWith(loginDocument, credentials(email, password), "login",
                                   QStringLiteral("Sign-in failed."), email.trimmed());
}

QCoro::Task<std::optional<QString>> OrvaneAuthService::verifyAccount(QString code)
{
    const auto self = shared_from_this();
    _requireReady();
    JsonValue variables = JsonValue::object();
    variables["code"] = code.trimmed().toStdString();
    co_return co_await _signInWith(verifyDocument, std::move(variables), "verifyAccount",
                                   QStringLiteral("Verification failed."), std::nullopt);
}

QCoro::Task<std::optional<QString>>
OrvaneAuthService::_signInWith(QString document, JsonValue variables, const char *member,
                               QString failure, std::optional<QString> typedEmail)
{
    // Every failure becomes its message; the endpoint's own failures print as their message alone.
    try {
        const JsonValue data = co_await _graphql.query(document, variables);
        const JsonValue *result = JsonReader::optionalObject(data, member);
        if (!result)
            co_return failure;
        const IssuedSession session = readSession(*result);
        const QString accountEmail =
            session.email.value_or(typedEmail.value_or(_email.value_or(QString())));
        co_await _persistSession(session.accessToken, accountEmail, session.refreshToken);
        co_return std::nullopt;
    } catch (const std::exception &error) {
        co_return printedError(error);
    }
}

QCoro::Task<QString> OrvaneAuthService::signUpWithPassword(QString email, QString password)
{
    const auto self = shared_from_this();
    _requireReady();
    try {
        co_await _graphql.query(registerDocument, credentials(email, password));
    } catch (const std::exception &error) {
        co_return printedError(error);
    }
    co_return QStringLiteral("Check your email for a 6-digit verification code, then sign in.");
}

QCoro::Task<void> OrvaneAuthService::_persistSession(QString accessToken, QString email,
                                                     QString refreshToken)
{
    const std::optional<QString> previousAccessToken = _accessToken;
    const std::optional<QString> previousEmail = _email;
    _accessToken = accessToken;
    _email = email;
    std::shared_ptr<SecureStore> secureStore;
    int tokensWritten = 0;
    std::exception_ptr failure;
    try {
        secureStore = PlatformRegistry::instance().secureStore();
        const std::shared_ptr<PreferencesStore> preferences =
            PlatformRegistry::instance().preferences();
        co_await secureStore->write(accessTokenKey, accessToken);
        ++tokensWritten;
        co_await secureStore->write(refreshTokenKey, refreshToken);
        ++tokensWritten;
        co_await preferences->setString(emailKey, email);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A session that could not be stored is kept neither in memory nor in the stores: the
        // caller reports the failure, and the next start must not find the session either.
        _accessToken = previousAccessToken;
        _email = previousEmail;
        co_await takeBackTokens(secureStore, tokensWritten, previousAccessToken);
        std::rethrow_exception(failure);
    }
    Q_EMIT changed();
}

QCoro::Task<void> OrvaneAuthService::signOut()
{
    const auto self = shared_from_this();
    const std::optional<QString> accessToken = std::exchange(_accessToken, std::nullopt);
    const std::optional<QString> email = std::exchange(_email, std::nullopt);
    bool accessTokenRemoved = false;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<SecureStore> secureStore = PlatformRegistry::instance().secureStore();
        const std::shared_ptr<PreferencesStore> preferences =
            PlatformRegistry::instance().preferences();
        co_await secureStore->remove(accessTokenKey);
        accessTokenRemoved = true;
        co_await secureStore->remove(refreshTokenKey);
        co_await preferences->remove(emailKey);
    } catch (...) {
        failure = std::current_exception();
    }
    // The session is what the keychain holds: while the access token is still stored, the next
    // start would sign in again, so the session stays in memory too and the failure is reported.
    if (failure && !accessTokenRemoved) {
        _accessToken = accessToken;
        _email = email;
    }
    Q_EMIT changed();
    if (failure)
        std::rethrow_exception(failure);
}
