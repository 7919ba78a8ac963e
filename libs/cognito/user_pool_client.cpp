#include "libs/cognito/user_pool_client.h"

#include <QJsonArray>
#include <QPointer>
#include <algorithm>

#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"
#include "libs/cognito/cognito_log.h"
#include "libs/cognito/jwt.h"
#include "libs/cognito/srp.h"
#include "libs/secure_storage/secure_storage.h"

namespace zt::cognito {

namespace {

// ExpiresIn is trusted only within a day: a larger or broken value falls back to the tokens' own "exp".
constexpr qint64 kMaxExpiresInSeconds = 86'400;
constexpr qint64 kDefaultLifetimeSeconds = 3'600;

QString text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

QJsonObject stringMap(const QMap<QString, QString>& map) {
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        object.insert(it.key(), it.value());
    }
    return object;
}

QJsonArray attributeList(const QList<UserAttribute>& attributes) {
    QJsonArray list;
    for (const UserAttribute& attribute : attributes) {
        list.append(
            QJsonObject{{QStringLiteral("Name"), attribute.key}, {QStringLiteral("Value"), attribute.value}});
    }
    return list;
}

std::optional<CodeDeliveryDetails> deliveryFrom(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    return CodeDeliveryDetails{text(object, "Destination"), text(object, "DeliveryMedium"),
                               text(object, "AttributeName")};
}

bool isServiceError(const CognitoException& e, const char* type) {
    return e.kind() == CognitoException::Kind::service && e.serviceType() == QLatin1String(type);
}

CognitoException storageFailure(const std::exception& e) {
    return CognitoException(CognitoException::Kind::unknown, QStringLiteral("SecureStorageException"),
                            QStringLiteral("The session storage failed"), {}, QString::fromUtf8(e.what()));
}

// A refresh the pool refused for good ends the session; anything else leaves it standing.
CognitoException refreshFailure(const CognitoException& e) {
    if (isServiceError(e, "NotAuthorizedException") || isServiceError(e, "UserNotFoundException")) {
        return CognitoException::sessionExpired(e.message(), e.toString());
    }
    return e;
}

}  // namespace

UserPoolClient::UserPoolClient(secure_storage::SecureStorage& storage,
                               std::unique_ptr<UserPoolTransport> transport, async::Clock& clock,
                               QObject* parent)
    : QObject(parent), storage_(storage), transport_(std::move(transport)), clock_(clock) {}

UserPoolClient::~UserPoolClient() = default;

void UserPoolClient::configure(const QString& document, const QString& endpointOverride) {
    UserPoolConfig config = UserPoolConfig::fromDocument(document, endpointOverride);
    if (config_ && config_->clientId != config.clientId) {
        reset();
    }
    if (!store_) {
        store_ = std::make_unique<TokenStore>(storage_, config.clientId);
    }
    config_ = std::move(config);
    qCDebug(lcCognito) << "[Cognito] configured for" << config_->poolId << "at" << config_->endpoint.host();
}

void UserPoolClient::reset() {
    ++generation_;
    config_.reset();
    store_.reset();
    loaded_ = false;
    session_.reset();
    load_.drop();
    refresh_.drop();
}

const UserPoolConfig& UserPoolClient::requireConfig() const {
    if (!config_) {
        throw CognitoException::invalidState(QStringLiteral("The sign-in client is not configured"));
    }
    return *config_;
}

QCoro::Task<QJsonObject> UserPoolClient::call(QString operation, QJsonObject body) {
    const QUrl endpoint = requireConfig().endpoint;
    async::Guard guard(this);
    QJsonObject answer = co_await transport_->call(endpoint, operation, std::move(body));
    guard.ensureAlive();
    co_return answer;
}

QCoro::Task<SignUpResult> UserPoolClient::signUp(QString username, QString password,
                                                 QList<UserAttribute> attributes,
                                                 QMap<QString, QString> clientMetadata,
                                                 QMap<QString, QString> validationData) {
    QList<UserAttribute> validation;
    for (auto it = validationData.cbegin(); it != validationData.cend(); ++it) {
        validation.append({it.key(), it.value()});
    }
    QJsonObject body{{QStringLiteral("ClientId"), requireConfig().clientId},
                     {QStringLiteral("Username"), username},
                     {QStringLiteral("Password"), password},
                     {QStringLiteral("UserAttributes"), attributeList(attributes)},
                     {QStringLiteral("ValidationData"), attributeList(validation)},
                     {QStringLiteral("ClientMetadata"), stringMap(clientMetadata)}};
    const QJsonObject answer = co_await call(QStringLiteral("SignUp"), std::move(body));
    SignUpResult result;
    result.isSignUpComplete = answer.value(QLatin1String("UserConfirmed")).toBool(false);
    result.nextStep = result.isSignUpComplete ? SignUpStep::done : SignUpStep::confirmSignUp;
    result.codeDeliveryDetails = deliveryFrom(answer.value(QLatin1String("CodeDeliveryDetails")));
    result.userId = text(answer, "UserSub");
    co_return result;
}

QCoro::Task<SignUpResult> UserPoolClient::confirmSignUp(QString username, QString confirmationCode) {
    QJsonObject body{{QStringLiteral("ClientId"), requireConfig().clientId},
                     {QStringLiteral("Username"), username},
                     {QStringLiteral("ConfirmationCode"), confirmationCode}};
    co_await call(QStringLiteral("ConfirmSignUp"), std::move(body));
    co_return SignUpResult{true, SignUpStep::done, std::nullopt, {}};
}

QCoro::Task<CodeDeliveryDetails> UserPoolClient::resendSignUpCode(QString username,
                                                                  QMap<QString, QString> clientMetadata) {
    QJsonObject body{{QStringLiteral("ClientId"), requireConfig().clientId},
                     {QStringLiteral("Username"), username},
                     {QStringLiteral("ClientMetadata"), stringMap(clientMetadata)}};
    const QJsonObject answer = co_await call(QStringLiteral("ResendConfirmationCode"), std::move(body));
    co_return deliveryFrom(answer.value(QLatin1String("CodeDeliveryDetails")))
        .value_or(CodeDeliveryDetails{});
}

QCoro::Task<ResetPasswordResult> UserPoolClient::resetPassword(QString username) {
    QJsonObject body{{QStringLiteral("ClientId"), requireConfig().clientId},
                     {QStringLiteral("Username"), username}};
    const QJsonObject answer = co_await call(QStringLiteral("ForgotPassword"), std::move(body));
    ResetPasswordResult result;
    result.codeDeliveryDetails = deliveryFrom(answer.value(QLatin1String("CodeDeliveryDetails")));
    co_return result;
}

QCoro::Task<void> UserPoolClient::confirmResetPassword(QString username, QString newPassword,
                                                       QString confirmationCode) {
    QJsonObject body{{QStringLiteral("ClientId"), requireConfig().clientId},
                     {QStringLiteral("Username"), username},
                     {QStringLiteral("ConfirmationCode"), confirmationCode},
                     {QStringLiteral("Password"), newPassword}};
    co_await call(QStringLiteral("ConfirmForgotPassword"), std::move(body));
}

QCoro::Task<SignInResult> UserPoolClient::signIn(QString username, QString password) {
    const UserPoolConfig config = requireConfig();
    async::Guard guard(this);
    const srp::SrpClient srp;
    QJsonObject answer;
    try {
        QJsonObject body{{QStringLiteral("AuthFlow"), QStringLiteral("USER_SRP_AUTH")},
                         {QStringLiteral("ClientId"), config.clientId},
                         {QStringLiteral("AuthParameters"),
                          QJsonObject{{QStringLiteral("USERNAME"), username},
                                      {QStringLiteral("SRP_A"), QString::fromLatin1(srp.publicAHex())}}}};
        answer = co_await call(QStringLiteral("InitiateAuth"), std::move(body));
        if (text(answer, "ChallengeName") == QLatin1String("PASSWORD_VERIFIER")) {
            const QJsonObject parameters = answer.value(QLatin1String("ChallengeParameters")).toObject();
            const QString userIdForSrp = text(parameters, "USER_ID_FOR_SRP");
            const QString secretBlock = text(parameters, "SECRET_BLOCK");
            const srp::SrpClient::Claim claim =
                srp.claim(config.poolName(), userIdForSrp, password, text(parameters, "SALT"),
                          text(parameters, "SRP_B"), secretBlock, clock_.nowUtc());
            const QString challengeUser =
                text(parameters, "USERNAME").isEmpty() ? userIdForSrp : text(parameters, "USERNAME");
            QJsonObject respond{{QStringLiteral("ChallengeName"), QStringLiteral("PASSWORD_VERIFIER")},
                                {QStringLiteral("ClientId"), config.clientId},
                                {QStringLiteral("ChallengeResponses"),
                                 QJsonObject{{QStringLiteral("USERNAME"), challengeUser},
                                             {QStringLiteral("PASSWORD_CLAIM_SECRET_BLOCK"), secretBlock},
                                             {QStringLiteral("TIMESTAMP"), claim.timestamp},
                                             {QStringLiteral("PASSWORD_CLAIM_SIGNATURE"),
                                              QString::fromLatin1(claim.signature)}}}};
            if (answer.contains(QLatin1String("Session"))) {
                respond.insert(QStringLiteral("Session"), answer.value(QLatin1String("Session")));
            }
            answer = co_await call(QStringLiteral("RespondToAuthChallenge"), respond);
            username = challengeUser;
        }
    } catch (const CognitoException& e) {
        if (isServiceError(e, "UserNotConfirmedException")) {
            co_return SignInResult{false, SignInStep::confirmSignUp, {}};
        }
        if (isServiceError(e, "PasswordResetRequiredException")) {
            co_return SignInResult{false, SignInStep::resetPassword, {}};
        }
        throw;
    }
    guard.ensureAlive();
    const QJsonValue result = answer.value(QLatin1String("AuthenticationResult"));
    if (!result.isObject()) {
        const QString challenge = text(answer, "ChallengeName");
        qCInfo(lcCognito) << "[Cognito] sign-in needs a further step:" << challenge;
        co_return SignInResult{false, SignInStep::otherChallenge, challenge};
    }
    co_await adopt(result.toObject(), username, {});
    qCInfo(lcCognito) << "[Cognito] signed in";
    co_return SignInResult{true, SignInStep::done, {}};
}

StoredSession UserPoolClient::sessionFrom(const QJsonObject& result, const QString& username,
                                          const QString& refreshTokenFallback) const {
    StoredSession session;
    session.tokens.idToken = text(result, "IdToken");
    session.tokens.accessToken = text(result, "AccessToken");
    session.tokens.refreshToken = text(result, "RefreshToken");
    if (session.tokens.refreshToken.isEmpty()) {
        session.tokens.refreshToken = refreshTokenFallback;  // a refresh keeps the token it was made with
    }
    if (session.tokens.idToken.isEmpty() || session.tokens.accessToken.isEmpty()) {
        throw CognitoException(CognitoException::Kind::unknown, QStringLiteral("UnknownServiceException"),
                               QStringLiteral("The user pool's answer holds no tokens"));
    }
    const std::optional<QJsonObject> claims = jwtClaims(session.tokens.idToken);
    session.userId = claims ? claims->value(QLatin1String("sub")).toString() : QString();
    session.username = claims ? claims->value(QLatin1String("cognito:username")).toString() : QString();
    if (session.username.isEmpty()) {
        session.username = username;
    }

    const qint64 now = clock_.nowMs();
    const double expiresIn = result.value(QLatin1String("ExpiresIn")).toDouble(-1);
    qint64 expiresAt = now + kDefaultLifetimeSeconds * 1000;
    if (expiresIn >= 0 && expiresIn <= kMaxExpiresInSeconds) {
        expiresAt = now + static_cast<qint64>(expiresIn) * 1000;
    }
    for (const QString* token : {&session.tokens.idToken, &session.tokens.accessToken}) {
        if (const std::optional<qint64> exp = jwtExpiryMs(*token)) {
            expiresAt = std::min(expiresAt, *exp);
        }
    }
    session.expiresAtMs = expiresAt;
    return session;
}

QCoro::Task<void> UserPoolClient::adopt(QJsonObject result, QString username, QString refreshTokenFallback) {
    StoredSession session = sessionFrom(result, username, refreshTokenFallback);
    ++generation_;
    refresh_.drop();
    load_.drop();
    session_ = session;
    loaded_ = true;
    if (!store_) {
        co_return;
    }
    async::Guard guard(this);
    try {
        co_await store_->save(std::move(session));
    } catch (const std::exception& e) {
        // The session stands for this run; it will not be remembered.
        qCWarning(lcCognito) << "[Cognito] the session could not be stored:" << e.what();
    }
    guard.ensureAlive();
}

QCoro::Task<std::optional<StoredSession>> UserPoolClient::loadSession(quint64 generation) {
    async::Guard guard(this);
    std::optional<StoredSession> stored;
    try {
        stored = co_await store_->load();
    } catch (const CognitoException&) {
        throw;
    } catch (const std::exception& e) {
        throw storageFailure(e);
    }
    guard.ensureAlive();
    if (generation == generation_) {
        session_ = stored;
        loaded_ = true;
    }
    co_return stored;
}

QCoro::Task<std::optional<StoredSession>> UserPoolClient::currentSession() {
    requireConfig();
    if (loaded_) {
        // A copy on purpose: QCoro 0.8 moves from an lvalue handed to co_return, which would empty the
        // member.
        std::optional<StoredSession> held = session_;
        co_return held;
    }
    const async::SharedResult<std::optional<StoredSession>> pending =
        load_.join([this] { return loadSession(generation_); });
    async::Guard guard(this);
    std::optional<StoredSession> session = co_await pending;
    guard.ensureAlive();
    co_return session;
}

QCoro::Task<StoredSession> UserPoolClient::refreshSession(StoredSession current, quint64 generation) {
    const UserPoolConfig config = requireConfig();
    async::Guard guard(this);
    QJsonObject body{{QStringLiteral("AuthFlow"), QStringLiteral("REFRESH_TOKEN_AUTH")},
                     {QStringLiteral("ClientId"), config.clientId},
                     {QStringLiteral("AuthParameters"),
                      QJsonObject{{QStringLiteral("REFRESH_TOKEN"), current.tokens.refreshToken}}}};
    const QJsonObject answer = co_await call(QStringLiteral("InitiateAuth"), std::move(body));
    guard.ensureAlive();
    if (generation != generation_) {
        throw CognitoException::signedOut(QStringLiteral("Signed out while the session was refreshed"));
    }
    const QJsonValue result = answer.value(QLatin1String("AuthenticationResult"));
    if (!result.isObject()) {
        throw CognitoException(CognitoException::Kind::unknown, QStringLiteral("UnknownServiceException"),
                               QStringLiteral("The user pool's refresh answer holds no tokens"));
    }
    StoredSession refreshed = sessionFrom(result.toObject(), current.username, current.tokens.refreshToken);
    session_ = refreshed;
    loaded_ = true;
    if (store_) {
        try {
            co_await store_->save(refreshed);
        } catch (const std::exception& e) {
            qCWarning(lcCognito) << "[Cognito] the refreshed session could not be stored:" << e.what();
        }
        guard.ensureAlive();
    }
    qCDebug(lcCognito) << "[Cognito] session refreshed";
    co_return refreshed;
}

QCoro::Task<AuthSession> UserPoolClient::fetchAuthSession(bool forceRefresh) {
    std::optional<StoredSession> session = co_await currentSession();
    if (!session) {
        co_return AuthSession{false, std::nullopt, CognitoException::signedOut()};
    }
    const bool fresh =
        !session->tokens.idToken.isEmpty() && session->expiresAtMs > clock_.nowMs() + kRefreshMarginMs;
    if (!forceRefresh && fresh) {
        co_return AuthSession{true, session->tokens, std::nullopt};
    }
    if (session->tokens.refreshToken.isEmpty()) {
        co_return AuthSession{true, std::nullopt,
                              CognitoException::sessionExpired(QStringLiteral("No refresh token is held"))};
    }
    const quint64 generation = generation_;
    const async::SharedResult<StoredSession> pending =
        refresh_.join([this, current = *session] { return refreshSession(current, generation_); });
    async::Guard guard(this);
    std::optional<CognitoException> failure;
    std::optional<StoredSession> refreshed;
    try {
        refreshed = co_await pending;
    } catch (const CognitoException& e) {
        failure = e;
    }
    guard.ensureAlive();
    if (failure) {
        if (failure->kind() == CognitoException::Kind::signedOut || generation != generation_) {
            co_return AuthSession{false, std::nullopt, CognitoException::signedOut()};
        }
        qCInfo(lcCognito) << "[Cognito] session refresh failed:" << failure->typeName();
        co_return AuthSession{true, std::nullopt, refreshFailure(*failure)};
    }
    co_return AuthSession{true, refreshed->tokens, std::nullopt};
}

QCoro::Task<AuthUser> UserPoolClient::getCurrentUser() {
    const std::optional<StoredSession> session = co_await currentSession();
    if (!session) {
        throw CognitoException::signedOut();
    }
    AuthUser user{session->userId, session->username};
    if (const std::optional<QJsonObject> claims = jwtClaims(session->tokens.idToken)) {
        if (user.userId.isEmpty()) {
            user.userId = claims->value(QLatin1String("sub")).toString();
        }
        if (user.username.isEmpty()) {
            user.username = claims->value(QLatin1String("cognito:username")).toString();
        }
    }
    co_return user;
}

QCoro::Task<QList<UserAttribute>> UserPoolClient::fetchUserAttributes() {
    const AuthSession session = co_await fetchAuthSession(false);
    if (!session.isSignedIn) {
        throw CognitoException::signedOut();
    }
    if (!session.userPoolTokens) {
        throw session.failure.value_or(
            CognitoException::sessionExpired(QStringLiteral("No tokens are held")));
    }
    QJsonObject body{{QStringLiteral("AccessToken"), session.userPoolTokens->accessToken}};
    const QJsonObject answer = co_await call(QStringLiteral("GetUser"), std::move(body));
    QList<UserAttribute> attributes;
    for (const QJsonValue& entry : answer.value(QLatin1String("UserAttributes")).toArray()) {
        const QJsonObject object = entry.toObject();
        const QString name = text(object, "Name");
        if (!name.isEmpty()) {
            attributes.append({name, text(object, "Value")});
        }
    }
    co_return attributes;
}

QCoro::Task<void> UserPoolClient::revoke(UserPoolConfig config, QString refreshToken) {
    QJsonObject body{{QStringLiteral("ClientId"), config.clientId}, {QStringLiteral("Token"), refreshToken}};
    try {
        co_await transport_->call(config.endpoint, QStringLiteral("RevokeToken"), std::move(body));
        qCDebug(lcCognito) << "[Cognito] refresh token revoked";
    } catch (const CognitoException& e) {
        // The local session is already gone; an unrevoked token only runs out on its own.
        qCInfo(lcCognito) << "[Cognito] revoking the refresh token failed:" << e.typeName();
    }
}

QCoro::Task<void> UserPoolClient::signOut() {
    ++generation_;
    load_.drop();
    refresh_.drop();
    std::optional<StoredSession> held = session_;
    const bool wasLoaded = loaded_;
    session_.reset();
    loaded_ = true;  // signed out for the rest of this run, whatever the storage does
    if (!store_ || !config_) {
        co_return;
    }
    const UserPoolConfig config = *config_;
    async::Guard guard(this);
    if (!wasLoaded) {
        // The stored session was never read: read it now only to revoke its token.
        try {
            held = co_await store_->load();
        } catch (const std::exception& e) {
            qCInfo(lcCognito) << "[Cognito] the stored session could not be read for revocation:" << e.what();
        }
        guard.ensureAlive();
    }
    std::optional<CognitoException> failure;
    try {
        co_await store_->clear();
    } catch (const std::exception& e) {
        failure = storageFailure(e);
    }
    guard.ensureAlive();
    if (held && !held->tokens.refreshToken.isEmpty()) {
        async::detach(revoke(config, held->tokens.refreshToken), QStringLiteral("Cognito revoke"));
    }
    qCInfo(lcCognito) << "[Cognito] signed out on this device";
    if (failure) {
        throw *failure;
    }
}

QCoro::Task<void> UserPoolClient::clearFederationToIdentityPool() {
    co_return;
}

}  // namespace zt::cognito
