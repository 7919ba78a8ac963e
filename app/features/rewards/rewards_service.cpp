/*
 * Talks to the rewards API for invites, claims and social posts, and keeps the last known
 * RewardsState. Answers are parsed into that state by refresh(), which numbers its requests so
 * late answers cannot replace newer ones, and changed() announces each update. An invite code can
 * wait in the preferences, put there by keepInviteCode() or the install referrer, until
 * claimKeptInvite() redeems it on a phone or stores it on the account elsewhere. Refusals travel
 * as a RewardsException carrying a short reason, which rewardsRefusal() turns into text. Methods
 * that wait hold a QPointer where they touch the service afterwards.
 */
#include "features/rewards/rewards_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrlQuery>
#include <memory>

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/models/websocket_response.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/network_transfer.h"
#include "features/chat/domain/json_values.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcRewards, "zt.rewards")

namespace {

// A count or a number of credits: whole, from 0 up, within 32 bits; anything else fails the read.
int wholeOr(const QJsonObject& json, QLatin1StringView key, int fallback) {
    return wire::optCount(json, key).value_or(fallback);
}

// The fallback stands in for an absent value only. A value of the wrong type goes to
// wire::typeError, so a malformed answer is rejected instead of being half read. The readers below
// follow the same rule.
QString textOr(const QJsonObject& json, QLatin1StringView key, const QString& fallback) {
    const QJsonValue v = json.value(key);
    if (wire::isAbsent(v)) {
        return fallback;
    }
    if (!v.isString()) {
        wire::typeError(key, "string");
    }
    return v.toString();
}

// Keeps absent and empty apart: a missing key gives nullopt, while an empty string stays a
// present, empty value.
std::optional<QString> optionalText(const QJsonObject& json, QLatin1StringView key) {
    if (wire::isAbsent(json.value(key))) {
        return std::nullopt;
    }
    return textOr(json, key, QString());
}

bool flagOr(const QJsonObject& json, QLatin1StringView key, bool fallback) {
    const QJsonValue v = json.value(key);
    if (wire::isAbsent(v)) {
        return fallback;
    }
    if (!v.isBool()) {
        wire::typeError(key, "bool");
    }
    return v.toBool();
}

QJsonObject objectIn(const QJsonObject& json, QLatin1StringView key) {
    const QJsonValue v = json.value(key);
    if (wire::isAbsent(v)) {
        return {};
    }
    if (!v.isObject()) {
        wire::typeError(key, "object");
    }
    return v.toObject();
}

QJsonArray arrayIn(const QJsonObject& json, QLatin1StringView key) {
    const QJsonValue v = json.value(key);
    if (wire::isAbsent(v)) {
        return {};
    }
    if (!v.isArray()) {
        wire::typeError(key, "array");
    }
    return v.toArray();
}

// The lenient counterpart of the readers above: text that is not a JSON object gives an empty
// object. It suits error bodies and optional details, where a bad body should not hide the HTTP
// status.
QJsonObject bodyObject(const QString& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

// Always gives a usable reason. A missing, empty or non-string one becomes "failed", which
// rewardsRefusal() shows as its general error text.
QString reasonOf(const QString& body) {
    const QJsonValue reason = bodyObject(body).value("reason"_L1);
    return reason.isString() && !reason.toString().isEmpty() ? reason.toString() : u"failed"_s;
}

qint64 creditsOf(const QJsonObject& body) {
    // Credits are a count within 32 bits (the offer holds an int); anything else reads as not sent.
    return wire::countInt(body.value("credits"_L1)).value_or(150);
}

InviteOffer defaultOffer() {
    return InviteOffer{};
}

}  // namespace

// An unknown or missing status matches no branch and leaves the default of the status member, so a
// status added by the server later does not break the read.
SocialPlatformState SocialPlatformState::fromJson(const QJsonObject& json) {
    SocialPlatformState s;
    s.id = textOr(json, "id"_L1, QString());
    const QString status = textOr(json, "status"_L1, QString());
    if (status == "pending"_L1) {
        s.status = PostStatus::pending;
    } else if (status == "approved"_L1) {
        s.status = PostStatus::approved;
    } else if (status == "rejected"_L1) {
        s.status = PostStatus::rejected;
    }
    s.reason = optionalText(json, "reason"_L1);
    return s;
}

// Missing sections read as empty objects, so each field falls back by itself: an empty object
// gives 150 invite credits, 3 friends, 100 social credits, no platforms and no claim. A value of
// the wrong type fails the whole read, and refresh() then keeps the state it had.
RewardsState RewardsState::fromJson(const QJsonObject& json) {
    RewardsState s;
    const QJsonObject invite = objectIn(json, "invite"_L1);
    s.inviteCode = textOr(invite, "code"_L1, QString());
    s.inviteLink = textOr(invite, "link"_L1, QString());
    s.inviteCredits = wholeOr(invite, "credits"_L1, 150);
    s.maxFriends = wholeOr(invite, "max_friends"_L1, 3);
    for (const QJsonValue& value : arrayIn(invite, "friends"_L1)) {
        if (!value.isObject()) {
            wire::typeError("friends"_L1, "object");
        }
        const QJsonObject row = value.toObject();
        InvitedFriend person;
        person.name = textOr(row, "name"_L1, QString());
        const QJsonValue joined = row.value("joined_at"_L1);
        if (!wire::isAbsent(joined)) {
            const std::optional<qint64> seconds = wire::wholeNumber(joined);
            if (!seconds) {
                wire::typeError("joined_at"_L1, "a whole number");
            }
            // The dereference relies on wire::typeError not returning when the number is missing.
            person.joinedAt = *seconds;
        }
        s.invitedFriends.append(person);
    }
    const QJsonObject claim = objectIn(json, "claim"_L1);
    s.canClaim = flagOr(claim, "can_claim"_L1, false);
    // The presence of "claimed" is itself the signal: even an empty object marks the invite as
    // claimed, just without an inviter's name.
    if (!wire::isAbsent(claim.value("claimed"_L1))) {
        const QJsonObject claimed = objectIn(claim, "claimed"_L1);
        s.claimed = true;
        s.inviterName = optionalText(claimed, "inviter_name"_L1);
    }
    s.keptCode = optionalText(claim, "kept_code"_L1);
    const QJsonObject social = objectIn(json, "social"_L1);
    s.socialCredits = wholeOr(social, "credits"_L1, 100);
    for (const QJsonValue& value : arrayIn(social, "platforms"_L1)) {
        if (!value.isObject()) {
            wire::typeError("platforms"_L1, "object");
        }
        s.platforms.append(SocialPlatformState::fromJson(value.toObject()));
    }
    return s;
}

// True while any way to earn is open: a free friend slot (2 of 3 invited), an invite to claim, or
// a platform whose post is available or was rejected. Pending and approved posts do not count.
bool RewardsState::canEarnMore() const {
    if (invitedFriends.size() < maxFriends || canClaim) {
        return true;
    }
    return std::any_of(platforms.begin(), platforms.end(), [](const SocialPlatformState& p) {
        return p.status == PostStatus::available || p.status == PostStatus::rejected;
    });
}

// The text is built from reason_ because the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so reason_ has to be declared before text_.
RewardsException::RewardsException(QString reason)
    : reason_(std::move(reason)), text_(("RewardsException(" + reason_ + ")").toUtf8()) {}

// The body for both the claim and the device pairing. The device check environment is a constant
// here, not a field, so it is the same for each caller.
QJsonObject DeviceProof::toJson() const {
    return {{"platform"_L1, platform},
            {"device_id"_L1, deviceId},
            {"device_check_token"_L1, deviceCheckToken},
            {"device_check_env"_L1, u"production"_s},
            {"emulator"_L1, emulator}};
}

PlatformDeviceIdentity::~PlatformDeviceIdentity() = default;

// The base class has no proof and no referrer to offer. With it, claim() ends in "phone_only",
// pairDevice() does nothing and readInstallReferrer() finds no code.
QCoro::Task<std::optional<DeviceProof>> PlatformDeviceIdentity::proof() {
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> PlatformDeviceIdentity::installReferrer() {
    co_return std::nullopt;
}

// A given base URL wins over CREDITS_API_URL. If neither yields one, base_ stays empty, and
// refresh(), inviteOffer(), claimKeptInvite() and pairDevice() return early without a request.
// Without a separate plain client, plain requests share the one from the HTTP service.
RewardsService::RewardsService(CreditsService& credits, HttpService& http, PlatformDeviceIdentity& device,
                               prefs::Preferences& preferences, std::optional<QString> baseUrl,
                               QNetworkAccessManager* plain, async::Clock* clock, QObject* parent)
    : QObject(parent),
      credits_(credits),
      http_(http),
      device_(device),
      preferences_(preferences),
      plain_(plain ? plain : &http.client()),
      clock_(clock ? *clock : async::defaultClock()) {
    if (baseUrl) {
        base_ = *baseUrl;
    } else {
        try {
            base_ = dotenv::env().get(u"CREDITS_API_URL"_s, QString());
        } catch (const std::exception&) {
        }
    }
}

RewardsService::~RewardsService() = default;

// Returns the latest known state, not necessarily the one just asked for: on an error, a status
// other than 200 or an outdated answer the stored state stays and is returned. It gives nullopt if
// nothing was ever loaded or the service is gone.
QCoro::Task<std::optional<RewardsState>> RewardsService::refresh() {
    if (base_.isEmpty()) {
        std::optional<RewardsState> now = state_;
        co_return now;
    }
    QPointer<RewardsService> self(this);
    // The number is taken before the wait, so it records the order of sending. If requests 4 and 5
    // are under way and 5 answers first, applied_ becomes 5 and the later answer to 4 is dropped.
    const quint64 request = ++sent_;
    bool applied = false;
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await http_.get(url(u"/rewards"_s));
        if (!self) {
            co_return std::nullopt;
        }
        if (response.statusCode == 200) {
            const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8());
            if (!doc.isObject()) {
                throw std::runtime_error("the answer is not a JSON object");
            }
            // Parsing comes before any member is touched, so a malformed answer throws while
            // state_ and applied_ are still unchanged.
            RewardsState fresh = RewardsState::fromJson(doc.object());
            // An answer to an older request than the one applied would undo newer news.
            if (request > applied_) {
                applied_ = request;
                state_ = std::move(fresh);
                applied = true;
            }
        } else {
            qCDebug(lcRewards).noquote() << u"Rewards: %1 %2"_s.arg(response.statusCode).arg(response.body);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCDebug(lcRewards).noquote() << u"Rewards not loaded: "_s + failureText(failure, u"unknown error"_s);
    }
    if (!self) {
        co_return std::nullopt;
    }
    // Listeners are told only when a new state was stored, and after the try block, so an
    // exception from a slot is not logged as a failed load.
    if (applied) {
        Q_EMIT changed();
    }
    std::optional<RewardsState> now = state_;
    co_return now;
}

void RewardsService::refreshLater() {
    async::detach(refresh(), u"Rewards"_s);
}

// The pushed balance is applied before the request, so it shows at once and also when the refresh
// fails. An event without a balance just refreshes.
QCoro::Task<void> RewardsService::onCreditsChanged(CreditsChangedResponse event) {
    if (event.balance) {
        credits_.applyBalance(*event.balance);
    }
    co_await refresh();
}

void RewardsService::reset() {
    state_.reset();
    // Answers still on their way belong to the account that left.
    applied_ = sent_;
    Q_EMIT changed();
}

// Accepts a bare code or a link ending in one and returns the six-character form, or nullopt. For
// example "app/invite/abc-2d3" is cut to "abc-2d3", loses its hyphen and becomes "ABC2D3". The
// alphabet leaves out 0, 1, I, L and O, so a code with one of these is rejected rather than
// corrected.
std::optional<QString> RewardsService::normalizeCode(const QString& text) {
    static const QRegularExpression space(u"\\s"_s);
    static const QRegularExpression valid(u"^[2-9A-HJKMNP-Z]{6}$"_s);
    // split() keeps empty parts and so gives at least one piece, which makes last() valid for
    // empty text. A link ending in a slash yields an empty last piece and is not accepted.
    QString code = text.trimmed().split(u'/').last();
    code.remove(space);
    code.remove(u'-');
    code = code.toUpper();
    if (!valid.match(code).hasMatch()) {
        return std::nullopt;
    }
    return code;
}

// Does not throw for a failed lookup: a text that is no code gives the status "unknown", and a
// missing server, a failure or a timeout gives the default offer, so an invite screen has
// something to show.
QCoro::Task<InviteOffer> RewardsService::inviteOffer(QString text) {
    const std::optional<QString> code = normalizeCode(text);
    if (!code) {
        InviteOffer unknown{u"unknown"_s, QString(), 150};
        co_return unknown;
    }
    if (base_.isEmpty()) {
        co_return defaultOffer();
    }
    // Before sign-in too: a plain request, without the sign-in headers, for at most 8 s.
    struct Lookup {
        async::Completer<void> done;
        std::optional<TransferAnswer> answer;
        std::exception_ptr failure;
        bool timedOut = false;
    };
    // Shared between this coroutine, the timer and the detached request, since the request can
    // still be running after the timeout has let this method return.
    auto lookup = std::make_shared<Lookup>();
    TransferRequest request;
    request.method = QByteArray("GET");
    request.url = QUrl(url(u"/rewards/invite/"_s + HttpService::pathSegment(*code)));
    request.transferTimeoutMs = kInviteLookupMs;
    QNetworkAccessManager* plain = plain_;
    // Everything the request needs comes in as parameters, which live in the coroutine frame. A
    // capture would be lost with the lambda, and using this would tie the detached request to the
    // life of the service.
    auto run = [](QNetworkAccessManager* network, TransferRequest r,
                  std::shared_ptr<Lookup> l) -> QCoro::Task<void> {
        try {
            TransferAnswer a = co_await transfer(*network, std::move(r));
            l->answer = std::move(a);
        } catch (...) {
            l->failure = std::current_exception();
        }
        l->done.complete();
    };
    // This timer bounds the lookup as a whole, including parts that the transfer's own timeout may
    // not count. It comes from clock_, so a supplied clock controls it.
    std::unique_ptr<async::Timer> limit = clock_.createTimer([lookup] {
        lookup->timedOut = true;
        lookup->done.complete();
    });
    limit->startSingleShot(kInviteLookupMs);
    async::detach(run(plain, std::move(request), lookup), u"Rewards"_s);
    const async::SharedResult<void> settled = lookup->done.result();
    // Wakes on whichever comes first, the answer or the timer. Nothing after this line uses a
    // member, so no QPointer is needed here.
    co_await settled;
    limit.reset();
    // timedOut is checked even when an answer exists, because one may arrive between the timer
    // firing and this coroutine resuming. The inner status is missing when the transfer ended
    // without an HTTP response.
    if (lookup->answer && !lookup->timedOut && lookup->answer->status && !lookup->answer->timedOut) {
        if (*lookup->answer->status != 200) {
            co_return defaultOffer();
        }
        const QJsonObject body = bodyObject(QString::fromUtf8(lookup->answer->body));
        InviteOffer offer;
        offer.status = body.value("status"_L1).isString() ? body.value("status"_L1).toString() : u"open"_s;
        offer.inviterName = body.value("inviter_name"_L1).toString();
        // The narrowing is harmless: creditsOf() returns a 32-bit count or 150.
        offer.credits = int(creditsOf(body));
        co_return offer;
    }
    // A timeout is named first, since an aborted transfer may carry an error text of its own that
    // would hide the cause.
    const QString why = lookup->timedOut || (lookup->answer && lookup->answer->timedOut) ? u"timed out"_s
                        : lookup->failure ? failureText(lookup->failure, u"unknown error"_s)
                        : lookup->answer  ? lookup->answer->errorString
                                          : u"no answer"_s;
    qCDebug(lcRewards).noquote() << u"Invite not looked up: "_s + why;
    co_return defaultOffer();
}

// Stores the normalised form. A text that is no code is ignored and leaves a code kept earlier as
// it is.
QCoro::Task<void> RewardsService::keepInviteCode(QString code) {
    if (const std::optional<QString> valid = normalizeCode(code)) {
        preferences_.setString(kInviteCodeKey, *valid);
    }
    co_return;
}

std::optional<QString> RewardsService::keptInviteCode() const {
    return preferences_.getString(kInviteCodeKey);
}

QCoro::Task<void> RewardsService::forgetInviteCode() {
    preferences_.remove(kInviteCodeKey);
    co_return;
}

// Redeems a code for this device. The code is checked before the device is asked for proof, so a
// typing error costs no request. A failed claim throws before the kept code is removed;
// claimKeptInvite() decides what happens to it then.
QCoro::Task<ClaimResult> RewardsService::claim(QString text) {
    const std::optional<QString> code = normalizeCode(text);
    if (!code) {
        throw RewardsException(u"invalid_code"_s);
    }
    QPointer<RewardsService> self(this);
    const std::optional<DeviceProof> proof = co_await device_.proof();
    if (!proof) {
        throw RewardsException(u"phone_only"_s);
    }
    HttpResponse response;
    bool sent = true;
    const QJsonObject request{{"code"_L1, *code}, {"device"_L1, proof->toJson()}};
    try {
        response = co_await http_.post(url(u"/rewards/invite/claim"_s), request);
    } catch (const std::exception& e) {
        qCDebug(lcRewards).noquote() << u"Claim not sent: "_s + QString::fromUtf8(e.what());
        sent = false;
    }
    // A failed connection becomes "offline", the one reason after which claimKeptInvite() leaves
    // the code stored for another try.
    if (!sent) {
        throw RewardsException(u"offline"_s);
    }
    if (response.statusCode != 200) {
        throw RewardsException(reasonOf(response.body));
    }
    const QJsonObject body = bodyObject(response.body);
    // The claim has succeeded on the server whether or not the service still exists, so the result
    // is returned either way and only the local follow-up is skipped. The balance from the answer
    // is applied at once, ahead of the refresh.
    if (self) {
        preferences_.remove(kInviteCodeKey);
        if (const std::optional<qint64> balance = wire::wholeNumber(body.value("balance"_L1))) {
            credits_.applyBalance(*balance);
        }
        Analytics::inviteClaimed();
        refreshLater();
    }
    // The last value separates the two outcomes: false for a claim made now, true in
    // keepOnAccount() for a code stored for later.
    ClaimResult result{creditsOf(body), body.value("inviter_name"_L1).toString(), false};
    co_return result;
}

// The route for devices that are not phones: it sends the code without a device proof. No balance
// changes here. Once the account holds the code, the local copy is removed, and claimKeptInvite()
// on a phone can find it in the state's keptCode.
QCoro::Task<ClaimResult> RewardsService::keepOnAccount(QString text) {
    const std::optional<QString> code = normalizeCode(text);
    if (!code) {
        throw RewardsException(u"invalid_code"_s);
    }
    QPointer<RewardsService> self(this);
    HttpResponse response;
    bool sent = true;
    const QJsonObject request{{"code"_L1, *code}};
    try {
        response = co_await http_.post(url(u"/rewards/invite/keep"_s), request);
    } catch (const std::exception& e) {
        qCDebug(lcRewards).noquote() << u"Invite not kept: "_s + QString::fromUtf8(e.what());
        sent = false;
    }
    if (!sent) {
        throw RewardsException(u"offline"_s);
    }
    if (response.statusCode != 200) {
        throw RewardsException(reasonOf(response.body));
    }
    if (self) {
        preferences_.remove(kInviteCodeKey);
        refreshLater();
    }
    ClaimResult result{creditsOf(bodyObject(response.body)), QString(), true};
    co_return result;
}

// Redeems a waiting code, if there is one. It returns nullopt when there is no code or no server,
// and throws a RewardsException when a code exists but cannot be used.
QCoro::Task<std::optional<ClaimResult>> RewardsService::claimKeptInvite() {
    if (base_.isEmpty()) {
        co_return std::nullopt;
    }
    QPointer<RewardsService> self(this);
    // A state already loaded is used as it is, which saves a request; a refresh happens only when
    // there is none.
    std::optional<RewardsState> state = state_;
    if (!state) {
        state = co_await refresh();
        if (!self) {
            co_return std::nullopt;
        }
    }
    std::optional<QString> code = keptInviteCode();
    // A code kept on this device wins over the one on the account. The account's code is used on
    // phones only, as another device could do no more than store it there again.
    if (!code && device_.isPhone() && state) {
        code = state->keptCode;
    }
    if (!code) {
        co_return std::nullopt;
    }
    // Without a state it is unknown whether the account may claim, so the code stays in the
    // preferences and a later call can decide.
    if (!state) {
        throw RewardsException(u"failed"_s);
    }
    if (!state->canClaim) {
        // The server has ruled out a claim for this account, so the local code is dropped;
        // otherwise the same refusal would come up on each call.
        preferences_.remove(kInviteCodeKey);
        throw RewardsException(state->claimed ? u"already_claimed"_s : u"account_too_old"_s);
    }
    std::optional<RewardsException> refused;
    std::optional<ClaimResult> result;
    try {
        if (device_.isPhone()) {
            ClaimResult claimed = co_await claim(*code);
            result = claimed;
        } else {
            ClaimResult kept = co_await keepOnAccount(*code);
            result = kept;
        }
    } catch (const RewardsException& e) {
        refused = e;
    }
    // The exception is copied out of its handler and thrown again after the cleanup. The self
    // check is needed because the service may have gone during the wait.
    if (refused) {
        // Only a lost connection leaves the code for a later try.
        if (refused->reason() != "offline"_L1 && self) {
            preferences_.remove(kInviteCodeKey);
        }
        throw *refused;
    }
    co_return result;
}

// Reports this device once per key and UTC day. The preference named after the key holds the day
// of the last success, so different keys do not block each other.
QCoro::Task<void> RewardsService::pairDevice(QString key) {
    if (base_.isEmpty()) {
        co_return;
    }
    // The first ten characters of an ISO date and time are the date alone. It is taken before the
    // waits, so a request that crosses midnight is stored under the day it began.
    const QString today = clock_.nowUtc().toString(Qt::ISODate).left(10);
    const QString prefKey = kDeviceKeyPrefix + key;
    if (preferences_.getString(prefKey) == today) {
        co_return;
    }
    QPointer<RewardsService> self(this);
    const std::optional<DeviceProof> proof = co_await device_.proof();
    if (!proof || !self) {
        co_return;
    }
    try {
        const HttpResponse response = co_await http_.post(url(u"/rewards/device"_s), proof->toJson());
        // The day is stored only after a 200, so a failed or refused request is tried again on the
        // next call.
        if (response.statusCode == 200 && self) {
            preferences_.setString(prefKey, today);
        }
    } catch (const std::exception& e) {
        qCDebug(lcRewards).noquote() << u"Device not paired: "_s + QString::fromUtf8(e.what());
    }
}

// Looks once for an invite code that came with the installation. The flag is set before the
// referrer is examined, so one that is empty or holds no code is not read again.
QCoro::Task<void> RewardsService::readInstallReferrer() {
    if (preferences_.getBool(kReferrerReadKey).value_or(false)) {
        co_return;
    }
    QPointer<RewardsService> self(this);
    // A failure of the read passes to the caller before the flag is set, so the next sign-in reads again.
    const std::optional<QString> referrer = co_await device_.installReferrer();
    if (!self) {
        co_return;
    }
    preferences_.setBool(kReferrerReadKey, true);
    if (!referrer) {
        co_return;
    }
    const QUrlQuery query(*referrer);
    QString code = query.queryItemValue(u"invite"_s, QUrl::FullyDecoded);
    // The second form is tried only when "invite" is missing or empty. Its value must be exactly
    // two parts, as in "invite/ABC2D3"; because empty parts are skipped, "/invite/ABC2D3/" works
    // as well.
    if (code.isEmpty() && query.hasQueryItem(u"deep_link_value"_s)) {
        const QStringList pieces =
            query.queryItemValue(u"deep_link_value"_s, QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
        if (pieces.size() == 2 && pieces.first() == "invite"_L1) {
            code = pieces.last();
        }
    }
    // A code already kept takes precedence over the referrer. keepInviteCode() checks the format,
    // so an unsuitable value is simply not stored.
    if (!code.isEmpty() && !keptInviteCode()) {
        co_await keepInviteCode(code);
    }
}

// Uploads in two steps: the API is told the type and size and returns an address with headers,
// then the bytes are PUT there. The result is the proof key that submitPost() passes on. The bytes
// must be a JPEG, since that type is stated in both steps.
QCoro::Task<QString> RewardsService::uploadScreenshot(QByteArray bytes) {
    const QJsonObject ask{{"content_type"_L1, u"image/jpeg"_s}, {"size"_L1, qint64(bytes.size())}};
    const HttpResponse answer = co_await http_.post(url(u"/rewards/social/upload-url"_s), ask);
    if (answer.statusCode != 200) {
        throw RewardsException(u"failed"_s);
    }
    const QJsonObject body = bodyObject(answer.body);
    TransferRequest put;
    put.method = QByteArray("PUT");
    put.url = QUrl(body.value("upload_url"_L1).toString());
    const QJsonObject headers = body.value("headers"_L1).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const QString name = it.key();
        // The client sets these itself; the storage's values would not match what is sent.
        if (name.compare("host"_L1, Qt::CaseInsensitive) == 0 ||
            name.compare("content-length"_L1, Qt::CaseInsensitive) == 0 ||
            name.compare("content-type"_L1, Qt::CaseInsensitive) == 0) {
            continue;
        }
        const QJsonValue value = it.value();
        // 17 significant digits keep a number exact; the default of 6 would turn 1234567 into
        // 1.23457e+06. Values that are neither text, number nor boolean become empty.
        const QString text = value.isString()   ? value.toString()
                             : value.isDouble() ? QString::number(value.toDouble(), 'g', 17)
                             : value.isBool()   ? (value.toBool() ? u"true"_s : u"false"_s)
                                                : QString();
        put.headers.append(qMakePair(name.toUtf8(), text.toUtf8()));
    }
    put.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/jpeg")));
    put.body = bytes;
    put.transferTimeoutMs = int(HttpService::kTransferTimeoutMs);
    // Goes through plain_ rather than http_, because the storage address comes with its own
    // headers.
    const TransferAnswer stored = co_await transfer(*plain_, std::move(put));
    // The status is optional, and an empty one also differs from 200, so a transfer without a
    // response is handled as a failure and logged as 0.
    if (stored.status != 200) {
        qCDebug(lcRewards).noquote() << u"Screenshot upload: %1 %2"_s.arg(stored.status.value_or(0))
                                            .arg(QString::fromUtf8(stored.body));
        throw RewardsException(u"failed"_s);
    }
    co_return body.value("proof_key"_L1).toString();
}

// Sends a post for checking. Both proofs are optional here, and the caller makes sure there is at
// least one, as PostProofSheet::ready() does. The screenshot goes first because the request needs
// its proof key; if the upload fails, no post is sent.
QCoro::Task<SocialPlatformState> RewardsService::submitPost(QString platform,
                                                            std::optional<QByteArray> screenshot,
                                                            QString link) {
    QPointer<RewardsService> self(this);
    std::optional<SocialPlatformState> sent;
    std::optional<RewardsException> refused;
    try {
        std::optional<QString> proofKey;
        if (screenshot) {
            QString key = co_await uploadScreenshot(*screenshot);
            proofKey = key;
        }
        QJsonObject request{{"platform"_L1, platform}};
        if (!link.trimmed().isEmpty()) {
            request.insert("url"_L1, link.trimmed());
        }
        if (proofKey) {
            request.insert("proof_key"_L1, *proofKey);
        }
        const HttpResponse response = co_await http_.post(url(u"/rewards/social"_s), request);
        if (response.statusCode != 200) {
            throw RewardsException(reasonOf(response.body));
        }
        Analytics::socialPostSent(platform);
        sent = SocialPlatformState::fromJson(bodyObject(response.body));
    } catch (const RewardsException& e) {
        refused = e;
    } catch (const std::exception& e) {
        qCDebug(lcRewards).noquote() << u"Post not sent: "_s + QString::fromUtf8(e.what());
        refused = RewardsException(u"offline"_s);
    }
    if (refused) {
        throw *refused;
    }
    if (self) {
        refreshLater();
    }
    // Dereferencing is valid here: the try block either filled sent or left a refusal, which was
    // thrown above.
    co_return *sent;
}

// Covers reasons from the server as well as those made in this service, such as "phone_only" and
// "offline". A code not listed, "failed" among them, gets the general text. The platform matters
// for "bad_link" alone and may be left out elsewhere.
QString rewardsRefusal(const AppLocalizations& texts, const QString& code,
                       const std::optional<QString>& platform) {
    if (code == "invalid_code"_L1)
        return texts.earnErrorInvalidCode();
    if (code == "own_code"_L1)
        return texts.earnErrorOwnCode();
    if (code == "invite_used_up"_L1)
        return texts.earnErrorUsedUp();
    if (code == "already_claimed"_L1)
        return texts.earnErrorAlreadyClaimed();
    if (code == "account_too_old"_L1)
        return texts.earnErrorAccountTooOld();
    if (code == "not_new_device"_L1)
        return texts.earnErrorNotNewDevice();
    if (code == "not_new_email"_L1)
        return texts.earnErrorNotNewEmail();
    if (code == "phone_only"_L1)
        return texts.earnClaimPhoneOnly();
    if (code == "too_many_claims"_L1)
        return texts.earnErrorTooManyClaims();
    if (code == "month_used"_L1)
        return texts.earnErrorMonthUsed();
    if (code == "duplicate_post"_L1)
        return texts.earnErrorDuplicatePost();
    if (code == "bad_link"_L1)
        return texts.earnErrorBadLink(platform ? platformName(*platform) : QString());
    if (code == "offline"_L1)
        return texts.noInternetConnectionPleaseCheck();
    return texts.somethingWentWrong();
}

// Explains why a sent post was rejected, with codes separate from those of rewardsRefusal(). A
// missing code becomes an empty string, matches nothing and gets the same text as an unknown one.
QString rejectReason(const AppLocalizations& texts, const std::optional<QString>& code) {
    const QString c = code.value_or(QString());
    if (c == "not_found"_L1)
        return texts.earnReasonNotFound();
    if (c == "not_public"_L1)
        return texts.earnReasonNotPublic();
    if (c == "not_about_app"_L1)
        return texts.earnReasonNotAboutApp();
    if (c == "already_rewarded"_L1)
        return texts.earnReasonAlreadyRewarded();
    if (c == "not_disclosed"_L1)
        return texts.earnReasonNotDisclosed();
    return texts.earnReasonOther();
}

QString platformName(const QString& id) {
    static const QHash<QString, QString> names{
        {u"tiktok"_s, u"TikTok"_s},     {u"instagram"_s, u"Instagram"_s},
        {u"youtube"_s, u"YouTube"_s},   {u"x"_s, u"X"_s},
        {u"facebook"_s, u"Facebook"_s}, {u"reddit"_s, u"Reddit"_s},
        {u"threads"_s, u"Threads"_s},   {u"bluesky"_s, u"Bluesky"_s},
        {u"tumblr"_s, u"Tumblr"_s}};
    // An id that is not in the table is returned unchanged, so a platform the server adds later
    // still has a label.
    return names.value(id, id);
}

}  // namespace zt
