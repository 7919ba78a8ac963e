/*
 * Caches the token under two preference keys and hands it to the sender until the service stores
 * or refuses it. `launched` only fills the cache, while `signedIn` runs `deliver`, and both obtain
 * the token through `freshToken`, which asks the source when the cached copy is missing or too
 * old. A third key, the done flag, is checked first by both entry points and ends all later work.
 * Exceptions derived from std::exception stop here as log warnings, so awaiting either entry point
 * does not raise them.
 */
#include "features/onboarding/apple_ads_attribution.h"

#include <QLoggingCategory>

#include "engine/method_channel.h"
#include "features/profile/data/profile_service.h"
#include "libs/async/clock.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

Q_LOGGING_CATEGORY(lcAppleAds, "zt.onboarding.apple_ads")

const QString kDoneKey = QStringLiteral("apple_ads.done");
const QString kTokenKey = QStringLiteral("apple_ads.token");
const QString kTokenAtKey = QStringLiteral("apple_ads.token_at");

// `failed` leaves the switch and shares the final return, which also covers a value outside the
// enumerators.
const char* deliveryName(AppleAdsDelivery delivery) {
    switch (delivery) {
        case AppleAdsDelivery::stored:
            return "stored";
        case AppleAdsDelivery::refused:
            return "refused";
        case AppleAdsDelivery::failed:
            break;
    }
    return "failed";
}

}  // namespace

AppleAdsTokenUnavailable::AppleAdsTokenUnavailable(const QString& code)
    : std::runtime_error(code.toStdString()), code_(code) {}

AppleAdsTokenSource::~AppleAdsTokenSource() = default;

PlatformAppleAdsTokenSource::PlatformAppleAdsTokenSource(engine::BinaryMessenger* messenger)
    : messenger_(messenger) {}

// No messenger, an unimplemented or unserved method, and a null value all mean "no token" and
// return nullopt. A platform error throws the type that carries its code, which `freshToken`
// catches separately from other failures.
QCoro::Task<std::optional<QString>> PlatformAppleAdsTokenSource::token() {
    if (messenger_ == nullptr) {
        co_return std::nullopt;
    }
    const engine::MethodChannel channel(messenger_, QString::fromLatin1(kAppleAdsChannel));
    const engine::MethodResponse response = co_await channel.invoke(QStringLiteral("attributionToken"));
    switch (response.kind) {
        case engine::MethodResponse::Kind::Success:
            break;
        case engine::MethodResponse::Kind::Error:
            throw AppleAdsTokenUnavailable(response.error.code);
        case engine::MethodResponse::Kind::NotImplemented:
        case engine::MethodResponse::Kind::Unavailable:
            co_return std::nullopt;
    }
    if (response.value.isNull()) {
        co_return std::nullopt;
    }
    const QString* text = response.value.getIf<QString>();
    if (text == nullptr) {
        throw std::runtime_error("the attribution token answer is not text");
    }
    co_return *text;
}

AppleAdsAttribution::AppleAdsAttribution(prefs::Preferences& preferences, TokenSender sender,
                                         std::unique_ptr<AppleAdsTokenSource> source, bool enabled,
                                         async::Clock& clock)
    : preferences_(preferences),
      sender_(std::move(sender)),
      source_(std::move(source)),
      enabled_(enabled),
      clock_(clock) {}

AppleAdsAttribution::~AppleAdsAttribution() = default;

bool AppleAdsAttribution::done() const {
    return preferences_.getBool(kDoneKey).value_or(false);
}

QCoro::Task<void> AppleAdsAttribution::launched() {
    if (!enabled_ || done()) {
        co_return;
    }
    try {
        co_await freshToken();
    } catch (const std::exception& e) {
        qCWarning(lcAppleAds).noquote() << "🍎 Apple Ads token unavailable:" << e.what();
    }
}

QCoro::Task<void> AppleAdsAttribution::signedIn() {
    if (!enabled_ || done()) {
        co_return;
    }
    // A call made while a delivery is running waits for that one instead of starting another, so a
    // burst of sign-ins sends the token once.
    const async::SharedResult<void> running = delivery_.join([this] { return deliver(); });
    co_await running;
}

QCoro::Task<void> AppleAdsAttribution::deliver() {
    try {
        const std::optional<QString> token = co_await freshToken();
        if (!token) {
            co_return;
        }
        const AppleAdsDelivery result = co_await sender_(*token);
        // Returning before the writes below leaves the done flag unset and the cached token in
        // place, which is what makes a retry possible.
        if (result == AppleAdsDelivery::failed) {
            co_return;  // kept for the next sign-in
        }
        preferences_.setBool(kDoneKey, true);
        preferences_.remove(kTokenKey);
        preferences_.remove(kTokenAtKey);
        qCInfo(lcAppleAds).noquote() << "🍎 Apple Ads token" << deliveryName(result);
    } catch (const std::exception& e) {
        qCWarning(lcAppleAds).noquote() << "🍎 Apple Ads token not sent:" << e.what();
    }
}

QCoro::Task<std::optional<QString>> AppleAdsAttribution::freshToken() {
    const qint64 now = clock_.nowMs();
    const std::optional<QString> stored = preferences_.getString(kTokenKey);
    const std::optional<qint64> storedAt = preferences_.getInt(kTokenAtKey);
    // The age must lie in the range from 0 up to, but not including, the lifetime. A token stamped
    // at 1,000 is reused at 82,800,999 and fetched again at 82,801,000. A stamp later than now, as
    // after the clock was set back, is rejected because its age can't be known.
    if (stored && !stored->isEmpty() && storedAt && *storedAt <= now && now - *storedAt < kTokenLifetimeMs) {
        co_return *stored;
    }
    std::optional<QString> fetched;
    try {
        fetched = co_await source_->token();
    } catch (const AppleAdsTokenUnavailable& e) {
        // Only the platform's own error becomes "no token" here; a source's other exceptions pass
        // to the catch in `launched` or `deliver`.
        qCWarning(lcAppleAds).noquote() << "🍎 Apple Ads token unavailable:" << e.code();
        co_return std::nullopt;
    }
    if (!fetched || fetched->isEmpty()) {
        co_return std::nullopt;
    }
    preferences_.setString(kTokenKey, *fetched);
    // The clock is read again because the fetch may have taken time, so the age counts from when
    // the token arrived.
    preferences_.setInt(kTokenAtKey, clock_.nowMs());
    co_return fetched;
}

}  // namespace zt
