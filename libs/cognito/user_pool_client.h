#pragma once
// The user-pool client over the pool's JSON interface (see cognito_client.h for the contract).
//
// The session (tokens, user name, expiry) lives in memory and in secure storage through `TokenStore`;
// it is read from storage once, on first need. Concurrent callers share one refresh. A sign-in or
// sign-out bumps a generation, so a refresh that was under way when the user signed out stores nothing.

#include <QObject>
#include <memory>
#include <optional>

#include "libs/async/single_flight.h"
#include "libs/cognito/cognito_client.h"
#include "libs/cognito/token_store.h"
#include "libs/cognito/user_pool_config.h"
#include "libs/cognito/user_pool_transport.h"

namespace zt::async {
class Clock;
}

namespace zt::cognito {

class UserPoolClient : public QObject, public CognitoClient {
    Q_OBJECT
public:
    // Tokens held this long before their end are refreshed by a fetch that is not forced.
    static constexpr qint64 kRefreshMarginMs = 60'000;

    UserPoolClient(secure_storage::SecureStorage& storage, std::unique_ptr<UserPoolTransport> transport,
                   async::Clock& clock, QObject* parent = nullptr);
    ~UserPoolClient() override;

    void configure(const QString& document, const QString& endpointOverride) override;
    void reset() override;
    bool isConfigured() const override { return config_.has_value(); }
    const std::optional<UserPoolConfig>& config() const { return config_; }

    QCoro::Task<SignUpResult> signUp(QString username, QString password, QList<UserAttribute> attributes,
                                     QMap<QString, QString> clientMetadata,
                                     QMap<QString, QString> validationData) override;
    QCoro::Task<SignUpResult> confirmSignUp(QString username, QString confirmationCode) override;
    QCoro::Task<CodeDeliveryDetails> resendSignUpCode(QString username,
                                                      QMap<QString, QString> clientMetadata) override;
    QCoro::Task<ResetPasswordResult> resetPassword(QString username) override;
    QCoro::Task<void> confirmResetPassword(QString username, QString newPassword,
                                           QString confirmationCode) override;
    QCoro::Task<SignInResult> signIn(QString username, QString password) override;
    QCoro::Task<AuthSession> fetchAuthSession(bool forceRefresh) override;
    QCoro::Task<AuthUser> getCurrentUser() override;
    QCoro::Task<QList<UserAttribute>> fetchUserAttributes() override;
    QCoro::Task<void> signOut() override;
    QCoro::Task<void> clearFederationToIdentityPool() override;

private:
    const UserPoolConfig& requireConfig() const;
    QCoro::Task<QJsonObject> call(QString operation, QJsonObject body);
    QCoro::Task<std::optional<StoredSession>> currentSession();
    QCoro::Task<std::optional<StoredSession>> loadSession(quint64 generation);
    QCoro::Task<StoredSession> refreshSession(StoredSession current, quint64 generation);
    QCoro::Task<void> adopt(QJsonObject authenticationResult, QString username, QString refreshTokenFallback);
    QCoro::Task<void> revoke(UserPoolConfig config, QString refreshToken);
    StoredSession sessionFrom(const QJsonObject& authenticationResult, const QString& username,
                              const QString& refreshTokenFallback) const;

    secure_storage::SecureStorage& storage_;
    std::unique_ptr<UserPoolTransport> transport_;
    async::Clock& clock_;
    std::optional<UserPoolConfig> config_;
    std::unique_ptr<TokenStore> store_;

    bool loaded_ = false;
    std::optional<StoredSession> session_;
    quint64 generation_ = 0;
    async::SingleFlight<std::optional<StoredSession>> load_;
    async::SingleFlight<StoredSession> refresh_;
};

}  // namespace zt::cognito
