// AuthService: the account operations (sign-up and its confirmation, password reset, account deletion)
// and the profile copy kept in secure storage for the next start.

#include <QJsonDocument>

#include "core/errors/app_exception.h"
#include "core/services/auth/account_deletion.h"
#include "core/services/auth/auth_log.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/ordered_json.h"
#include "libs/async/clock.h"
#include "libs/async/guard.h"

namespace zt {

using cognito::CognitoException;

namespace {

// Awaits a client task that has no result inside this try, so a failure raised after a suspension
// still lands in the handler. Only a CognitoException is logged, by its type name, and then passed
// on unchanged; other exceptions go through unlogged. The operation text is kept as a bare pointer
// across the wait, so pass a string literal.
QCoro::Task<void> logged(QCoro::Task<void> task, const char* operation) {
    try {
        co_await std::move(task);
    } catch (const CognitoException& e) {
        qCDebug(lcAuth) << "[AuthService]" << operation << "failed:" << e.typeName();
        throw;
    }
}

// The "error" member of a JSON object body when it is a text.
QString errorCodeOf(const QByteArray& body) {
    // A body that does not parse yields a null document, which is not an object either, so an HTML
    // error page or an empty body ends as an empty code that matches none of the codes
    // deleteAccount looks for.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        return {};
    }
    const QJsonValue error = document.object().value(QLatin1String("error"));
    return error.isString() ? error.toString() : QString();
}

// Missing text, broken JSON and valid JSON that is not an object, such as [1], all give nullopt,
// so a damaged stored copy looks to callers just like none at all.
std::optional<QJsonObject> jsonObjectOf(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

// An absent value becomes JSON null, while an empty string stays a text; the two remain
// distinguishable.
QJsonValue optionalText(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

// A missing key reads as undefined and a number or bool as itself; both are turned into null here,
// so the result is either a string or null.
QJsonValue textOrNull(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value : QJsonValue();
}

}  // namespace

QMap<QString, QString> AuthService::clientMetadata() const {
    if (!deps_.interfaceLanguage) {
        return {};
    }
    // The language is asked for on each call, so a change made while the app runs reaches the next
    // e-mail.
    return {{QStringLiteral("lang"), deps_.interfaceLanguage()}};
}

// The parameters are taken by value because the coroutine's frame must own them while the request
// is under way. The password_set attribute is the text "true", since user-pool attribute values
// are strings.
QCoro::Task<cognito::SignUpResult> AuthService::signUp(QString email, QString password, QString username) {
    const QList<cognito::UserAttribute> attributes{
        {QStringLiteral("email"), email},
        {QStringLiteral("preferred_username"), username},
        {QStringLiteral("custom:password_set"), QStringLiteral("true")}};
    try {
        cognito::SignUpResult result =
            co_await client_.signUp(email, password, attributes, clientMetadata(), {});
        co_return result;
    } catch (const CognitoException& e) {
        qCDebug(lcAuth) << "[AuthService] sign-up failed:" << e.typeName();
        throw;
    }
}

QCoro::Task<cognito::SignUpResult> AuthService::confirmSignUp(QString email, QString confirmationCode) {
    try {
        cognito::SignUpResult result = co_await client_.confirmSignUp(email, confirmationCode);
        co_return result;
    } catch (const CognitoException& e) {
        qCDebug(lcAuth) << "[AuthService] confirming the sign-up failed:" << e.typeName();
        throw;
    }
}

QCoro::Task<void> AuthService::resendVerificationCode(QString email) {
    try {
        co_await client_.resendSignUpCode(email, clientMetadata());
    } catch (const CognitoException& e) {
        qCDebug(lcAuth) << "[AuthService] re-sending the code failed:" << e.typeName();
        throw;
    }
}

QCoro::Task<cognito::ResetPasswordResult> AuthService::resetPassword(QString email) {
    try {
        cognito::ResetPasswordResult result = co_await client_.resetPassword(email);
        co_return result;
    } catch (const CognitoException& e) {
        qCDebug(lcAuth) << "[AuthService] the password reset failed:" << e.typeName();
        throw;
    }
}

QCoro::Task<void> AuthService::confirmResetPassword(QString email, QString newPassword,
                                                    QString confirmationCode) {
    // The arguments live in this frame, which stays until logged has finished, so they outlast the
    // client's task.
    co_await logged(client_.confirmResetPassword(email, newPassword, confirmationCode),
                    "confirming the reset");
}

// Until the service answers 200, every failure throws and the local session is left untouched.
// After that the deletion cannot be undone, so failures while clearing the social session or
// signing the client out are only logged and do not make the deletion look failed.
QCoro::Task<void> AuthService::deleteAccount(QString idToken) {
    const QString base = env("PROFILE_API_URL");
    if (base.isEmpty()) {
        // Nothing was deleted: saying so is better than a success the account would outlive.
        throw AccountDeletionException(AccountDeletionFailure::other,
                                       QStringLiteral("PROFILE_API_URL is not set"));
    }
    AuthHttpRequest request;
    request.method = "DELETE";
    // The path is appended as it is, so the configured base must not end in a slash. Strict mode
    // makes a malformed base an invalid URL instead of having Qt repair it.
    request.url = QUrl(base + QStringLiteral("/account"), QUrl::StrictMode);
    request.headers = {{"Authorization", "Bearer " + idToken.toUtf8()}, {"Content-Type", "application/json"}};
    request.headers += appHeaders();
    // The service may be destroyed during any wait below, so the guard is taken before the first
    // one and checked after each, before members are used again.
    async::Guard guard(this);
    std::optional<AuthHttpReply> reply;
    QString sendFailure;
    try {
        reply = co_await http_.send(request);
    } catch (const std::exception& e) {
        // The text is only kept here and thrown after the guard's check, so a vanished owner is
        // reported as such and not as a failed deletion.
        sendFailure = failureText(e);
    }
    guard.ensureAlive();
    if (!reply) {
        throw AccountDeletionException(AccountDeletionFailure::other, sendFailure);
    }
    const QString code = errorCodeOf(reply->body);
    // Status and code must both match; a 428 with another code falls through to the general check
    // and is reported as "HTTP 428".
    if (reply->status == 428 && code == QLatin1String("apple_reauthorization_required")) {
        // This build never offers the re-authorisation, so the service should not ask for it.
        throw AccountDeletionException(AccountDeletionFailure::other,
                                       QStringLiteral("Sign in with Apple is not available on this device"));
    }
    // Any status but 200 is a failure, even 204. The body's code picks the kind and the status
    // goes into the message: 400 with apple_code_invalid gives appleCodeInvalid and "HTTP 400",
    // while 500 with an unreadable body gives other and "HTTP 500".
    if (reply->status != 200) {
        AccountDeletionFailure kind = AccountDeletionFailure::other;
        if (code == QLatin1String("apple_account_mismatch")) {
            kind = AccountDeletionFailure::appleAccountMismatch;
        } else if (code == QLatin1String("apple_code_invalid")) {
            kind = AccountDeletionFailure::appleCodeInvalid;
        }
        throw AccountDeletionException(kind, QStringLiteral("HTTP %1").arg(reply->status));
    }
    qCInfo(lcAuth) << "[AuthService] account deleted";
    // The account is gone: so is every local trace of its session, in the client too.
    startSession();
    // Read after startSession has raised it, so the value stands for this deletion and a later
    // sign-in can be told apart from it.
    const quint64 generation = generation_;
    try {
        const async::SharedResult<void> deletion = clearSocialTokenCache();
        co_await deletion;
    } catch (const std::exception& e) {
        qCWarning(lcAuth) << "[AuthService] deleting the social session after the account deletion failed:"
                          << e.what();
    }
    guard.ensureAlive();
    // A first start's forget may still be working on the client's stored session, so the client's
    // sign-out waits for it.
    co_await afterForget();
    guard.ensureAlive();
    try {
        co_await client_.signOut();
    } catch (const std::exception& e) {
        qCWarning(lcAuth) << "[AuthService] clearing the client session after the account deletion failed:"
                          << e.what();
    }
    guard.ensureAlive();
    // If the value was 5 above and a sign-in during the waits made it 6, the flag stays as that
    // sign-in left it; setting it would mark the new session as signed out.
    if (generation == generation_) {
        knownSignedOut_ = true;
    }
}

// Replaces the whole profile copy. A failed write is logged and not reported, so callers carry on
// without a copy for the next start.
QCoro::Task<void> AuthService::cacheUserProfile(QString email, bool hasPasswordSet,
                                                std::optional<QString> name, std::optional<QString> picture,
                                                QString userId, std::optional<QString> username) {
    // This is local time without a zone suffix, unlike the token expiries, which are kept in UTC.
    const QString cachedAt = QDateTime::fromMSecsSinceEpoch(now()).toString(Qt::ISODateWithMs);
    // A QJsonObject keeps its keys sorted, so this member order exists only in the list of pairs.
    const QString profile = orderedJsonText({{QStringLiteral("userId"), userId},
                                             {QStringLiteral("email"), email},
                                             {QStringLiteral("name"), optionalText(name)},
                                             {QStringLiteral("username"), optionalText(username)},
                                             {QStringLiteral("picture"), optionalText(picture)},
                                             {QStringLiteral("hasPasswordSet"), hasPasswordSet},
                                             {QStringLiteral("cachedAt"), cachedAt}});
    try {
        co_await writeSecure(kCachedUserProfile, profile);
    } catch (const std::exception& e) {
        qCDebug(lcAuth) << "[AuthService] caching the profile failed:" << e.what();
    }
}

// A failed read leaves the text unset and so returns nullopt, the same answer as for no copy or a
// damaged one.
QCoro::Task<std::optional<QJsonObject>> AuthService::getCachedUserProfile() {
    std::optional<QString> stored;
    try {
        stored = co_await readSecure(kCachedUserProfile);
    } catch (const std::exception& e) {
        qCDebug(lcAuth) << "[AuthService] reading the profile copy failed:" << e.what();
    }
    co_return jsonObjectOf(stored);
}

// Completes normally even when the delete is refused; the log is the only sign of it.
QCoro::Task<void> AuthService::clearCachedUserProfile() {
    try {
        co_await deleteSecure(kCachedUserProfile);
    } catch (const std::exception& e) {
        qCDebug(lcAuth) << "[AuthService] deleting the profile copy failed:" << e.what();
    }
}

QCoro::Task<std::optional<QJsonObject>> AuthService::getSocialUserInfo() {
    std::optional<QString> stored;
    try {
        stored = co_await readSecure(kSocialUserInfo);
    } catch (const std::exception& e) {
        qCDebug(lcAuth) << "[AuthService] reading the social user info failed:" << e.what();
    }
    co_return jsonObjectOf(stored);
}

// Reads the stored social info, changes one field and writes the whole record back, then, if
// asked, derives the profile copy from the same values.
QCoro::Task<void> AuthService::updateSocialUserField(QString field, QJsonValue value, bool rewriteProfile) {
    async::Guard guard(this);
    try {
        std::optional<QJsonObject> info = co_await getSocialUserInfo();
        guard.ensureAlive();
        // Without a readable record nothing is created, so the call has no effect for a user who
        // has no social info.
        if (!info) {
            co_return;
        }
        info->insert(field, value);
        // The record is rebuilt from these five fields, so any other member is dropped. A name or
        // picture that is not a string becomes null, and a hasPasswordSet that is not a bool
        // becomes false.
        const QString text = orderedJsonText(
            {{QStringLiteral("userId"), info->value(QLatin1String("userId"))},
             {QStringLiteral("email"), info->value(QLatin1String("email"))},
             {QStringLiteral("name"), textOrNull(*info, "name")},
             {QStringLiteral("picture"), textOrNull(*info, "picture")},
             {QStringLiteral("hasPasswordSet"), info->value(QLatin1String("hasPasswordSet")).toBool(false)}});
        co_await writeSecure(kSocialUserInfo, text);
        guard.ensureAlive();
        if (!rewriteProfile) {
            co_return;
        }
        // Turns the null written for a missing name or picture back into nullopt, which
        // cacheUserProfile stores as null again.
        const auto optional = [&info](const char* key) -> std::optional<QString> {
            const QJsonValue v = info->value(QLatin1String(key));
            return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        // The social info has no username, so the rewritten profile copy holds null there. A
        // failed write is absorbed by cacheUserProfile, and the social info written above stays
        // updated.
        co_await cacheUserProfile(info->value(QLatin1String("email")).toString(),
                                  info->value(QLatin1String("hasPasswordSet")).toBool(false),
                                  optional("name"), optional("picture"),
                                  info->value(QLatin1String("userId")).toString(QString()), std::nullopt);
    } catch (const async::OwnerGone&) {
        // This handler stands before the general one so that a destroyed owner is passed on to the
        // caller instead of being logged as a storage failure.
        throw;
    } catch (const std::exception& e) {
        qCDebug(lcAuth) << "[AuthService] updating the social user info failed:" << e.what();
    }
}

QCoro::Task<void> AuthService::updateSocialUserName(QString name) {
    co_await updateSocialUserField(QStringLiteral("name"), name, true);
}

QCoro::Task<void> AuthService::updateSocialUserPicture(QString picture) {
    co_await updateSocialUserField(QStringLiteral("picture"), picture, true);
}

QCoro::Task<void> AuthService::updateSocialUserPasswordSet() {
    // With false only the social info changes; the profile copy keeps its hasPasswordSet until
    // cacheUserProfile next runs.
    co_await updateSocialUserField(QStringLiteral("hasPasswordSet"), true, false);
}

}  // namespace zt
