#include "libs/cognito/token_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <exception>

#include "libs/cognito/cognito_log.h"
#include "libs/secure_storage/secure_storage.h"

namespace zt::cognito {

namespace {

constexpr QLatin1String kTombstone{R"({"signedOut":true})"};

QString text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

}  // namespace

TokenStore::TokenStore(secure_storage::SecureStorage& storage, QString clientId)
    : storage_(storage), clientId_(std::move(clientId)) {}

QString TokenStore::key() const {
    return QStringLiteral("cognito.") + clientId_ + QStringLiteral(".session");
}

QCoro::Task<std::optional<StoredSession>> TokenStore::load() {
    const std::optional<QString> stored = co_await storage_.read(key());
    if (!stored || *stored == kTombstone) {
        co_return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcCognito) << "[Cognito] the stored session cannot be read; it counts as signed out";
        co_return std::nullopt;
    }
    const QJsonObject object = document.object();
    StoredSession session;
    session.tokens.idToken = text(object, "idToken");
    session.tokens.accessToken = text(object, "accessToken");
    session.tokens.refreshToken = text(object, "refreshToken");
    session.username = text(object, "username");
    session.userId = text(object, "userId");
    // Read with a range check: a damaged value must not overflow the conversion (0 means "refresh first").
    const double expiresAt = object.value(QLatin1String("expiresAtMs")).toDouble(0);
    session.expiresAtMs = expiresAt > 0 && expiresAt < 253402300799000.0 ? static_cast<qint64>(expiresAt) : 0;
    if (session.tokens.refreshToken.isEmpty() && session.tokens.accessToken.isEmpty()) {
        qCWarning(lcCognito) << "[Cognito] the stored session holds no tokens; it counts as signed out";
        co_return std::nullopt;
    }
    co_return session;
}

QCoro::Task<void> TokenStore::save(StoredSession session) {
    const QJsonObject object{
        {QStringLiteral("idToken"), session.tokens.idToken},
        {QStringLiteral("accessToken"), session.tokens.accessToken},
        {QStringLiteral("refreshToken"), session.tokens.refreshToken},
        {QStringLiteral("username"), session.username},
        {QStringLiteral("userId"), session.userId},
        {QStringLiteral("expiresAtMs"), static_cast<double>(session.expiresAtMs)},
    };
    co_await storage_.write(key(), QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

QCoro::Task<void> TokenStore::clear() {
    std::exception_ptr removeFailure;
    try {
        co_await storage_.remove(key());
        co_return;
    } catch (const std::exception& e) {
        qCWarning(lcCognito) << "[Cognito] deleting the stored session failed:" << e.what()
                             << "- writing a tombstone instead";
        removeFailure = std::current_exception();
    }
    try {
        co_await storage_.write(key(), kTombstone);
    } catch (const std::exception& e) {
        qCWarning(lcCognito) << "[Cognito] the tombstone could not be written either:" << e.what();
        std::rethrow_exception(removeFailure);
    }
}

}  // namespace zt::cognito
