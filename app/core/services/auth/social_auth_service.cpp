/*
 * Signs users in through a provider and turns the outcome into a SocialSignInResult. Apple and
 * Google share one path: the browser hand-off delivers an identity token, a handler passes it to
 * the backend exchange, and the exchange's result travels back through the browser outcome to the
 * caller. HUAWEI ID asks its own bridge and never reaches the exchange. The language set
 * beforehand is read when a browser sign-in starts. Listing linked identities is separate: it
 * reads a user-pool attribute and matches its provider names against the configured issuers.
 */
#include "core/services/auth/social_auth_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "core/app_lock/app_lock.h"
#include "core/app_update/app_version.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "core/moderation/account_ban.h"
#include "core/platform/google_services.h"
#include "core/platform/hms.h"
#include "core/services/auth/auth_log.h"
#include "core/services/auth/auth_reports.h"
#include "core/utils/bool_notifier.h"
#include "libs/cognito/cognito_client.h"
#include "libs/crash_reporting/crash_reporter.h"
#include "libs/dotenv/dotenv.h"

namespace zt {

using crash_reporting::Level;

namespace {

const QString kCancelled = QStringLiteral("Sign-in cancelled");
const QString kInvalidResponse = QStringLiteral("Invalid response from server");
const QString kHuaweiFailed = QStringLiteral("Failed to sign in with HUAWEI ID");

// A text member: none when missing or null; any other type fails the decoding.
std::optional<QString> textMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    // Without this check a number would slip through, since toString() gives an empty text for a
    // value of another type. With it, "userId": 42 throws and the whole exchange fails.
    if (!value.isString()) {
        throw Exception(QStringLiteral("The sign-in answer's \"%1\" is not a text").arg(QLatin1String(key)));
    }
    // An empty text is returned as it is, not as none, so a caller that needs content has to test
    // for emptiness too.
    return value.toString();
}

// Missing and null both read as false, so an answer without "isNewUser" describes an existing
// user. There is no conversion: 1 or "true" throws.
bool boolMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        return false;
    }
    if (!value.isBool()) {
        throw Exception(QStringLiteral("The sign-in answer's \"%1\" is not a bool").arg(QLatin1String(key)));
    }
    return value.toBool();
}

// Gives none for an empty body, for malformed JSON and for valid JSON of another shape, such as an
// array. Callers decide whether that is an error or just a plain-text answer.
std::optional<QJsonObject> objectOf(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

// The message of a refusal: "message", else "error", else "Authentication failed"; the whole body when
// it is not a JSON object or the chosen member is not a text.
QString refusalMessage(const QByteArray& body) {
    const QString whole = QString::fromUtf8(body);
    const std::optional<QJsonObject> object = objectOf(body);
    if (!object) {
        return whole;
    }
    for (const char* key : {"message", "error"}) {
        const QJsonValue value = object->value(QLatin1String(key));
        // Null counts as missing, so {"message": null, "error": "expired"} gives "expired". An
        // empty text counts as present and is returned as the message.
        if (!value.isUndefined() && !value.isNull()) {
            return value.isString() ? value.toString() : whole;
        }
    }
    return QStringLiteral("Authentication failed");
}

// The failure kind a refusal names in its "error" or "code" (the kind's snake-case name).
std::optional<SocialSignInFailure> refusalKind(const QByteArray& body) {
    const std::optional<QJsonObject> object = objectOf(body);
    if (!object) {
        return std::nullopt;
    }
    // Derived from the enumerator's name, so renaming the enumerator also changes the text
    // expected from the service.
    const QString deviceClock = snakeCase(toString(SocialSignInFailure::deviceClock));
    for (const char* key : {"error", "code"}) {
        // Either member may name the kind: {"error": "Unauthorized", "code": "device_clock"} still
        // matches on the second pass. A missing or non-text member reads as an empty text and does
        // not match.
        if (object->value(QLatin1String(key)).toString() == deviceClock) {
            return SocialSignInFailure::deviceClock;
        }
    }
    return std::nullopt;
}

// The tag that the exchange's reports carry. It follows displayName, so changing a name shown to
// users also changes how these reports are grouped.
QString providerTag(SocialProvider provider) {
    return displayName(provider).toLower();
}

}  // namespace

// `browser_` is built from `deps_`, not from the moved-from parameter, so `deps_` has to stay
// declared before it in the class. The clock is dereferenced here and must not be null, even if no
// browser sign-in ever runs.
SocialAuthService::SocialAuthService(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      deps_(std::move(dependencies)),
      browser_(deps_.launcher, *deps_.clock, deps_.browserWaitLimitMs) {}

SocialAuthService::~SocialAuthService() = default;

// A key that is not set reads as an empty text, so callers check for emptiness. An environment
// that is not loaded surfaces as dotenv::NotInitializedError, which the callers have to catch.
QString SocialAuthService::env(const char* key) const {
    return (deps_.env ? *deps_.env : dotenv::env()).get(QLatin1String(key), QString());
}

HttpHeaders SocialAuthService::appHeaders() const {
    if (deps_.appHeaders) {
        return deps_.appHeaders();
    }
    HttpHeaders headers;
    for (const auto& [name, value] : AppVersion::current().headers()) {
        headers.append({name.toLatin1(), value.toUtf8()});
    }
    return headers;
}

// ---- Providers ----

QCoro::Task<SocialSignInResult> SocialAuthService::signInWithProvider(SocialProvider provider) {
    // Not a coroutine itself; it hands on the task of the chosen method. There is no default case,
    // so a compiler can warn when a provider is added, and Huawei leaves the switch so that the
    // function ends in a return.
    switch (provider) {
        case SocialProvider::apple:
            return signInWithApple();
        case SocialProvider::google:
            return signInWithGoogle();
        case SocialProvider::huawei:
            break;
    }
    return signInWithHuawei();
}

QCoro::Task<SocialSignInResult> SocialAuthService::signInWithApple() {
    return signInThroughBrowser(SocialProvider::apple);
}

QCoro::Task<SocialSignInResult> SocialAuthService::signInWithGoogle() {
    return signInThroughBrowser(SocialProvider::google);
}

QCoro::Task<SocialSignInResult> SocialAuthService::signInThroughBrowser(SocialProvider provider) {
    // Holds the reason why the browser cannot be opened; while it is unset, the sign-in may start.
    std::optional<QString> startFailure;
    QUrl webBase;
    try {
        // Strict parsing rejects a malformed address instead of repairing it.
        webBase = QUrl(env("WEB_APP_URL"), QUrl::StrictMode);
    } catch (const dotenv::NotInitializedError&) {
        startFailure = QStringLiteral("the environment is not loaded");
    }
    const QString scheme = webBase.scheme();
    // The host test also catches an unset address and a bare host name without a scheme, which
    // parses as a relative path and leaves the host empty.
    if (!startFailure && (!webBase.isValid() || webBase.host().isEmpty() ||
                          (scheme != QLatin1String("https") && scheme != QLatin1String("http")))) {
        startFailure = QStringLiteral("no web sign-in address");
    }

    // Starts out as a failure carrying the reason, so a sign-in that could not start takes the
    // same reporting path below as one that failed in the browser.
    BrowserSignInOutcome<SocialSignInResult> outcome{BrowserSignInFailed{startFailure.value_or(QString())}};
    if (!startFailure) {
        // The exchange runs inside the browser sign-in, once the hand-off has arrived. It captures
        // `this`, so the service must stay alive until the task ends.
        std::function<QCoro::Task<SocialSignInResult>(BrowserHandOff)> handler =
            [this, provider](BrowserHandOff handOff) {
                return authenticateWithBackend(handOff.idToken, handOff.name, provider);
            };
        std::function<bool(const SocialSignInResult&)> succeeded = [](const SocialSignInResult& result) {
            return result.success;
        };
        // A copy, so a prepareWebSignIn call during the wait affects the next sign-in and not this
        // one.
        const QString language = language_;
        const QString wire = wireName(provider);
        outcome = co_await browser_.signIn<SocialSignInResult>(handler, succeeded, language, webBase, wire);
    }

    // Handed off does not mean signed in: the result may also be a refusal or a ban from the
    // exchange, and it is passed on unchanged.
    if (const auto* handedOff = std::get_if<BrowserHandedOff<SocialSignInResult>>(&outcome)) {
        SocialSignInResult result = handedOff->result;
        co_return result;
    }
    if (std::holds_alternative<BrowserSignInCancelled>(outcome)) {
        co_return SocialSignInResult::failed(kCancelled);
    }
    // Only the failed alternative is left at this point. Another alternative added to the outcome
    // needs its own branch above, because std::get would throw on it. The reason goes into the
    // report, while the user sees the general message.
    const QString reason = std::get<BrowserSignInFailed>(outcome).reason;
    auth_reports::message(QStringLiteral("Browser sign-in failed: ") + reason, Level::warning,
                          {{QStringLiteral("auth_provider"), wireName(provider)}});
    co_return SocialSignInResult::failed(QStringLiteral("Failed to sign in with ") + displayName(provider));
}

QCoro::Task<SocialSignInResult> SocialAuthService::signInWithHuawei() {
    HmsIdSignIn answer;
    // Collects a thrown error, and further down an unusable status, so that both are reported at
    // one place.
    std::exception_ptr failure;
    try {
        answer = co_await AppLock::trip([] { return Hms::instance().idSignIn(); });
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure that the bridge itself answers leaves only a breadcrumb with its code; it is not
    // reported as an exception.
    if (!failure && answer.status == HmsIdSignInStatus::failed) {
        crash_reporting::Breadcrumb crumb;
        crumb.message = QStringLiteral("HUAWEI ID sign-in failed");
        crumb.category = QStringLiteral("auth");
        crumb.level = Level::warning;
        crumb.data = QJsonObject{{QStringLiteral("code"), answer.code}};
        crash_reporting::CrashReporter::instance().addBreadcrumb(crumb);
        co_return SocialSignInResult::failed(kHuaweiFailed);
    }
    if (!failure && answer.status == HmsIdSignInStatus::cancelled) {
        co_return SocialSignInResult::failed(kCancelled);
    }
    // Any status other than failed or cancelled gets here. No branch turns an answer into a
    // signed-in result, so such a status is wrapped as an exception and reported like a thrown
    // one.
    if (!failure) {
        failure = std::make_exception_ptr(
            Exception(QStringLiteral("The HUAWEI ID sign-in answered with a status this build cannot use")));
    }
    auth_reports::exception(failure, {{QStringLiteral("auth_provider"), QStringLiteral("huawei")}});
    co_return SocialSignInResult::failed(kHuaweiFailed);
}

void SocialAuthService::cancelBrowserSignIn() {
    browser_.cancel();
}

QCoro::Task<void> SocialAuthService::prepareWebSignIn(QString languageCode) {
    language_ = languageCode;
    co_return;
}

bool SocialAuthService::googleOffered() {
    return GoogleServices::current().usable();
}

bool SocialAuthService::huaweiOffered() {
    return huaweiIdReady().value() && !googleOffered();
}

BoolNotifier& SocialAuthService::huaweiIdReady() {
    // Made once and kept for the process: screens listen to it for as long as they live.
    static BoolNotifier* const ready = new BoolNotifier(false);
    return *ready;
}

QCoro::Task<void> SocialAuthService::checkHuaweiId() {
    co_return;  // no Huawei services on the desktop: the notifier stays false
}

QCoro::Task<void> SocialAuthService::signOutFromSocialProviders() {
    co_return;
}

QCoro::Task<bool> SocialAuthService::huaweiIdLinked() {
    co_return false;
}

QCoro::Task<void> SocialAuthService::revokeHuaweiId() {
    co_return;
}

// ---- The exchange ----

QCoro::Task<SocialSignInResult> SocialAuthService::authenticateWithBackend(QString idToken,
                                                                           std::optional<QString> name,
                                                                           SocialProvider provider) {
    // Filled by the catch-all at the end, so an unloaded environment, an unusable address, a
    // failed request and a badly typed answer all end in the same log line and the same failed
    // result.
    std::exception_ptr failure;
    try {
        // The path is appended as text, so the configured base should not end in a slash. An unset
        // base leaves just the path, which has no host and is rejected by the next check.
        const QUrl url(env("PROFILE_API_URL") + QStringLiteral("/auth/social"), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) {
            throw Exception(QStringLiteral("The profile interface's address is not usable"));
        }
        if (!isSecureBase(url)) {
            // The provider's identity token signs the user in: it never travels in the clear.
            throw Exception(QStringLiteral("The profile interface's address is not https"));
        }
        AuthHttpRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = {{"Content-Type", "application/json"}};
        request.headers += appHeaders();
        request.body = QJsonDocument(socialAuthBody(provider, idToken, name)).toJson(QJsonDocument::Compact);
        const AuthHttpReply reply = co_await deps_.http->send(request);

        // Exactly 200 is a success; any other status, 201 included, is treated as a refusal.
        if (reply.status == 200) {
            const std::optional<QJsonObject> body = objectOf(reply.body);
            if (!body) {
                throw Exception(QStringLiteral("The sign-in answer is not a JSON object"));
            }
            // Every member is decoded before any is judged, so a wrong type in an optional one,
            // such as a numeric "picture", also fails the sign-in.
            const std::optional<QString> accessToken = textMember(*body, "accessToken");
            const std::optional<QString> serviceIdToken = textMember(*body, "idToken");
            const std::optional<QString> refreshToken = textMember(*body, "refreshToken");
            const std::optional<QString> userId = textMember(*body, "userId");
            const std::optional<QString> email = textMember(*body, "email");
            const std::optional<QString> answeredName = textMember(*body, "name");
            const std::optional<QString> picture = textMember(*body, "picture");
            const bool isNewUser = boolMember(*body, "isNewUser");
            const bool hasPasswordSet = boolMember(*body, "hasPasswordSet");
            // An empty token or id is as unusable as a missing one: it would store a session that
            // cannot make a single call.
            const auto missing = [](const std::optional<QString>& value) {
                return !value || value->isEmpty();
            };
            // The refresh token is not required, and the result carries it as optional. An answer
            // with "accessToken": "a", "idToken": "" and "userId": "u" is refused here because its
            // identity token is empty.
            if (missing(accessToken) || missing(serviceIdToken) || missing(userId)) {
                qCWarning(lcAuth) << "[SocialAuthService] the sign-in answer lacks its tokens or user id";
                co_return SocialSignInResult::failed(kInvalidResponse);
            }
            SocialSignInResult::Success fields;
            fields.accessToken = *accessToken;
            fields.email = email;
            fields.hasPasswordSet = hasPasswordSet;
            fields.idToken = *serviceIdToken;
            fields.isNewUser = isNewUser;
            // The name from the hand-off stands in only when the answer has none or null; an empty
            // answered name is kept.
            fields.name = answeredName ? answeredName : name;
            fields.picture = picture;
            fields.refreshToken = refreshToken;
            fields.userId = *userId;
            co_return SocialSignInResult::succeeded(fields);
        }

        // Checked before the general refusal, so a ban reaches the caller with its details and is
        // not reported as an API error.
        if (const std::optional<AccountBan> ban = AccountBan::fromResponse(reply.status, reply.body)) {
            qCInfo(lcAuth) << "[SocialAuthService] the account is banned";
            co_return SocialSignInResult::banned(*ban);
        }
        const QString message = refusalMessage(reply.body);
        const QString status = QString::number(reply.status);
        auth_reports::message(
            QStringLiteral("Social auth API error: ") + status + QStringLiteral(" (") + message +
                QLatin1Char(')'),
            Level::error,
            {{QStringLiteral("auth_provider"), providerTag(provider)},
             {QStringLiteral("status_code"), status}},
            {{QStringLiteral("social_auth_api"), QJsonObject{{QStringLiteral("status_code"), reply.status},
                                                             {QStringLiteral("error_message"), message}}}});
        // The text and the kind are read from the body independently: a refusal can show its own
        // message and still be recognised as a device clock problem.
        co_return SocialSignInResult::failed(message, refusalKind(reply.body));
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcAuth) << "[SocialAuthService] the sign-in exchange failed:" << failureText(failure);
    // The log line above is written in any case; this decides only whether the failure is also
    // sent as a report.
    if (ErrorMessages::shouldReportToSentry(failure)) {
        auth_reports::exception(failure, {{QStringLiteral("auth_provider"), providerTag(provider)},
                                          {QStringLiteral("error_type"), QStringLiteral("api_exception")}});
    }
    co_return SocialSignInResult::failed(QStringLiteral("Failed to authenticate with ") +
                                         displayName(provider));
}

// ---- Linked identities ----

std::optional<SocialProvider> SocialAuthService::providerOfIdentity(const QString& providerName,
                                                                    const IdentityIssuers& issuers) {
    // An empty issuer is skipped, otherwise an identity with an empty provider name would match it
    // and pass for a Google account.
    if (providerName == QLatin1String("Google") ||
        (!issuers.google.isEmpty() && providerName == issuers.google)) {
        return SocialProvider::google;
    }
    if (providerName == QLatin1String("SignInWithApple") ||
        (!issuers.apple.isEmpty() && providerName == issuers.apple)) {
        return SocialProvider::apple;
    }
    if (providerName == QLatin1String("Huawei")) {
        return SocialProvider::huawei;
    }
    return std::nullopt;
}

// Begins with the struct's default hosts and replaces only those that are set. Both keys are read
// before either is assigned, so an environment that is not loaded leaves both defaults in place.
IdentityIssuers SocialAuthService::configuredIssuers() const {
    IdentityIssuers issuers;
    try {
        const QString google = env("GOOGLE_ISSUER_HOST");
        const QString apple = env("APPLE_ISSUER_HOST");
        if (!google.isEmpty()) {
            issuers.google = google;
        }
        if (!apple.isEmpty()) {
            issuers.apple = apple;
        }
    } catch (const dotenv::NotInitializedError&) {
    }
    return issuers;
}

QCoro::Task<QList<LinkedProvider>> SocialAuthService::getLinkedProviders() {
    QList<LinkedProvider> linked;
    QString identities;
    try {
        const cognito::AuthSession session = co_await deps_.client->fetchAuthSession(false);
        // Without a session there are no attributes to ask for, so the second call is not made.
        if (!session.isSignedIn) {
            co_return linked;
        }
        const QList<cognito::UserAttribute> attributes = co_await deps_.client->fetchUserAttributes();
        for (const cognito::UserAttribute& attribute : attributes) {
            // The attribute's value is itself JSON text, a list of identities, and is parsed after
            // the loop. If the attribute is absent, `identities` stays empty.
            if (attribute.key == QLatin1String("identities")) {
                identities = attribute.value;
                break;
            }
        }
    } catch (const cognito::CognitoException& e) {
        qCInfo(lcAuth) << "[SocialAuthService] linked identities unavailable:" << e.typeName();
        co_return linked;
    }
    const IdentityIssuers issuers = configuredIssuers();
    // Empty or malformed text gives a null document, whose array is empty, so the loop does not
    // run and the list comes back empty.
    const QJsonDocument document = QJsonDocument::fromJson(identities.toUtf8());
    for (const QJsonValue& entry : document.array()) {
        const QJsonValue providerName = entry.toObject().value(QLatin1String("providerName"));
        const QJsonValue userId = entry.toObject().value(QLatin1String("userId"));
        // Both members must be texts for an entry to count, although the user id is only checked
        // and not kept.
        if (!providerName.isString() || !userId.isString()) {
            continue;
        }
        // Unrecognised providers are left out, while repeats are not merged: two Google entries
        // give two list items.
        if (const std::optional<SocialProvider> provider =
                providerOfIdentity(providerName.toString(), issuers)) {
            linked.append(LinkedProvider{*provider});
        }
    }
    co_return linked;
}

}  // namespace zt
