/*
 * Turns two privacy readings into one decision, allowed_, and starts, stops or resumes the two
 * services when it changes. start() only sets flags; refresh() does the reading, with one
 * refreshLoop() running at a time. signUp() and purchase() wrap their send in a callable for
 * sendOrHold(), which sends, holds or drops it by started_, allowed_ and hold_. refreshLoop() and
 * refreshOnce() look at the shared alive_ flag after their waits, since the object may be
 * destroyed in between.
 */
#include "core/analytics/ad_measurement.h"

#include <QLoggingCategory>

#include "core/errors/app_exception.h"
#include "libs/async/clock.h"
#include "libs/async/timeout.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcMeasurement, "zt.ads.measurement")

namespace {

// An exception and a timeout end alike: one log line, then the fallback. The caller's choice of
// fallback matters: unknown consent makes refreshOnce() drop the held sends, while notDetermined
// tracking keeps them.
template <typename T>
QCoro::Task<T> readSignal(async::Clock& clock, QCoro::Task<T> read, T fallback, QString warning) {
    std::exception_ptr failure;
    std::optional<T> value;
    try {
        async::SharedResult<T> pending = async::shared(std::move(read));
        value = co_await async::waitAtMost(clock, AdMeasurement::kSignalMs, pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || !value) {
        qCInfo(lcMeasurement).noquote()
            << warning + (failure ? failureText(failure, u"unknown error"_s) : u"timed out"_s);
        co_return fallback;
    }
    co_return *value;
}

}  // namespace

DevicePrivacySignals::~DevicePrivacySignals() = default;

QCoro::Task<AdConsentStatus> DevicePrivacySignals::consentStatus() {
    co_return AdConsentStatus::unknown;
}

QCoro::Task<TrackingStatus> DevicePrivacySignals::trackingStatus() {
    co_return TrackingStatus::notSupported;
}

AppsFlyerEvents::~AppsFlyerEvents() = default;
MetaEvents::~MetaEvents() = default;

AdMeasurement::AdMeasurement(LinkOpener onDeepLink) : AdMeasurement(std::move(onDeepLink), Setup{}) {}

// clock_ reads the member setup_, not the moved-from parameter, which works because setup_ is
// declared before clock_. It is a reference, so a clock passed in must outlive this object.
AdMeasurement::AdMeasurement(LinkOpener onDeepLink, Setup setup)
    : onDeepLink_(std::move(onDeepLink)),
      setup_(std::move(setup)),
      clock_(setup_.clock ? *setup_.clock : async::defaultClock()) {
    if (!setup_.signals) {
        setup_.signals = std::make_shared<DevicePrivacySignals>();
    }
}

// Suspended coroutines hold their own copy of this pointer, so they can still read the flag once
// the members are gone.
AdMeasurement::~AdMeasurement() {
    *alive_ = false;
}

void AdMeasurement::start(bool trackingApplies) {
    started_ = true;
    ready_ = true;
    trackingApplies_ = trackingApplies;
}

MetaEvents* AdMeasurement::meta() {
    // The outer optional tells "not asked yet" from "asked, and there is none": a null sink is
    // stored too, so the factory runs once at most.
    if (!meta_) {
        meta_ = setup_.keys.meta && setup_.makeMeta ? setup_.makeMeta() : nullptr;
    }
    return meta_->get();
}

AppsFlyerEvents* AdMeasurement::appsFlyer() {
    if (!appsFlyer_) {
        appsFlyer_ =
            !setup_.keys.appsFlyerDevKey.isEmpty() && setup_.makeAppsFlyer ? setup_.makeAppsFlyer() : nullptr;
    }
    return appsFlyer_->get();
}

QCoro::Task<void> AdMeasurement::refresh() {
    if (!started_ || !ready_) {
        co_return;
    }
    // A refresh that ran to its end at once has left a settled result behind: start a new one then.
    if (refreshing_ && !refreshing_->isReady()) {
        // The running pass may already have read the old signals, so it is asked for one more.
        // This caller waits for the whole loop and so sees the newer result.
        refreshAgain_ = true;
        async::SharedResult<void> running = *refreshing_;
        co_await running;
        co_return;
    }
    refreshing_ = async::shared(refreshLoop());
    async::SharedResult<void> running = *refreshing_;
    co_await running;
}

QCoro::Task<void> AdMeasurement::refreshLoop() {
    std::shared_ptr<bool> alive = alive_;
    do {
        // Cleared before the reading, not after it, or a request made during the pass would be
        // lost. Three requests during one pass still lead to a single extra pass.
        refreshAgain_ = false;
        co_await refreshOnce();
        if (!*alive) {
            co_return;
        }
    } while (refreshAgain_);
}

QCoro::Task<void> AdMeasurement::refreshOnce() {
    std::shared_ptr<bool> alive = alive_;
    QCoro::Task<AdConsentStatus> consentRead = readSignal(
        clock_, setup_.signals->consentStatus(), AdConsentStatus::unknown, u"📏 Consent status unknown: "_s);
    const AdConsentStatus consent = co_await std::move(consentRead);
    if (!*alive) {
        co_return;
    }
    TrackingStatus tracking = TrackingStatus::notSupported;
    if (trackingApplies_) {
        QCoro::Task<TrackingStatus> trackingRead =
            readSignal(clock_, setup_.signals->trackingStatus(), TrackingStatus::notDetermined,
                       u"📏 Tracking status unknown: "_s);
        tracking = co_await std::move(trackingRead);
        if (!*alive) {
            co_return;
        }
    }
    // Only "not required" allows measuring; a consent that was obtained does not.
    const bool allowedNow = consent == AdConsentStatus::notRequired &&
                            (!trackingApplies_ || tracking == TrackingStatus::authorized);
    // Holding makes sense only while the tracking answer alone can still turn the result to
    // allowed. Consent notRequired with tracking notDetermined holds; with tracking denied, hold_
    // is false and the held sends are dropped.
    hold_ = !allowedNow && consent == AdConsentStatus::notRequired && trackingApplies_ &&
            tracking == TrackingStatus::notDetermined;
    if (!allowedNow && !hold_) {
        held_.clear();
    }
    // Without a change the services are left alone, so repeated refreshes do not start or stop
    // them again.
    if (allowedNow == allowed_) {
        co_return;
    }
    // Set before startNetworks(), because the callback given to AppsFlyer reads allowed_ and would
    // answer false during the start otherwise.
    allowed_ = allowedNow;
    qCInfo(lcMeasurement).noquote() << u"📏 Ad measurement "_s +
                                           (allowedNow ? u"allowed"_s : u"not allowed"_s);
    if (allowedNow) {
        networks_ = async::shared(startNetworks());
        async::SharedResult<void> networks = *networks_;
        co_await networks;
        if (!*alive) {
            co_return;
        }
        std::vector<Send> sends;
        // The list is taken out first, since held_ must not change under the loop while a send is
        // suspended.
        sends.swap(held_);
        for (const Send& send : sends) {
            co_await send();
            if (!*alive) {
                co_return;
            }
        }
        co_return;
    }
    co_await stopNetworks();
}

QCoro::Task<void> AdMeasurement::startNetworks() {
    if (MetaEvents* sink = meta()) {
        // The flag stays true after a stop, so allowed, denied, allowed again gives start, stop,
        // resume.
        const bool first = !metaStarted_;
        metaStarted_ = true;
        QCoro::Task<void> call = quietly(u"Meta start"_s, first ? sink->start() : sink->resume());
        co_await std::move(call);
    }
    if (AppsFlyerEvents* sink = appsFlyer()) {
        const bool first = !appsFlyerStarted_;
        appsFlyerStarted_ = true;
        std::shared_ptr<bool> alive = alive_;
        // alive is tested first, so allowed_ is not read once the object is gone.
        std::function<bool()> allowed = [this, alive] { return *alive && allowed_; };
        QCoro::Task<void> call = quietly(
            u"AppsFlyer start"_s,
            first ? sink->start(allowed, setup_.appStoreAppId, setup_.keys.appsFlyerDevKey, onDeepLink_)
                  : sink->resume());
        co_await std::move(call);
    }
}

QCoro::Task<void> AdMeasurement::stopNetworks() {
    if (metaStarted_ && meta()) {
        QCoro::Task<void> call = quietly(u"Meta stop"_s, meta()->stop());
        co_await std::move(call);
    }
    if (appsFlyerStarted_ && appsFlyer()) {
        QCoro::Task<void> call = quietly(u"AppsFlyer stop"_s, appsFlyer()->stop());
        co_await std::move(call);
    }
}

// Failures and timeouts become a warning here, so one service's trouble does not keep the next one
// from its turn.
QCoro::Task<void> AdMeasurement::quietly(QString label, QCoro::Task<void> action) {
    std::exception_ptr failure;
    bool inTime = true;
    try {
        async::SharedResult<void> pending = async::shared(std::move(action));
        inTime = co_await async::waitAtMost(clock_, kQuietMs, pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || !inTime) {
        qCWarning(lcMeasurement).noquote()
            << u"📏 "_s + label + u" failed: "_s +
                   (failure ? failureText(failure, u"unknown error"_s) : u"timed out"_s);
    }
}

QCoro::Task<void> AdMeasurement::sendOrHold(Send send) {
    if (!started_) {
        co_return;
    }
    if (allowed_) {
        // allowed_ turns true before the services have finished starting, so a send arriving in
        // between waits for that start.
        if (networks_) {
            async::SharedResult<void> networks = *networks_;
            co_await networks;
        }
        co_await send();
        co_return;
    }
    // With 10 already held, the eleventh is dropped and the earlier ones stay. hold_ is true from
    // construction, so sends between start() and the first refresh are kept.
    if (hold_ && int(held_.size()) < kMaxHeld) {
        held_.push_back(std::move(send));
    }
}

QCoro::Task<void> AdMeasurement::signUp(QString method) {
    Send send = [this, method] { return sendSignUp(method); };
    co_await sendOrHold(std::move(send));
}

QCoro::Task<void> AdMeasurement::sendSignUp(QString method) {
    if (MetaEvents* sink = meta()) {
        QCoro::Task<void> call = quietly(u"Meta sign-up"_s, sink->registration(method));
        co_await std::move(call);
    }
    if (AppsFlyerEvents* sink = appsFlyer()) {
        QVariantMap values;
        values.insert(u"af_registration_method"_s, method);
        QCoro::Task<void> call =
            quietly(u"AppsFlyer sign-up"_s, sink->event(u"af_complete_registration"_s, values));
        co_await std::move(call);
    }
}

QCoro::Task<void> AdMeasurement::purchase(QString productId, QString currency, double revenue) {
    // Checked before holding, so a rejected purchase takes none of the held places. "EUR" with
    // 4.99 passes; "EU" or a revenue of 0 ends here.
    if (revenue <= 0 || currency.size() != 3) {
        co_return;
    }
    Send send = [this, currency, productId, revenue] { return sendPurchase(currency, productId, revenue); };
    co_await sendOrHold(std::move(send));
}

// Currency comes before product here, the reverse of purchase(). Both are QString, so the compiler
// will not notice a swap.
QCoro::Task<void> AdMeasurement::sendPurchase(QString currency, QString productId, double revenue) {
    if (MetaEvents* sink = meta()) {
        QCoro::Task<void> call = quietly(u"Meta purchase"_s, sink->purchase(currency, productId, revenue));
        co_await std::move(call);
    }
    if (AppsFlyerEvents* sink = appsFlyer()) {
        QVariantMap values;
        values.insert(u"af_revenue"_s, revenue);
        values.insert(u"af_currency"_s, currency);
        values.insert(u"af_content_id"_s, productId);
        values.insert(u"af_quantity"_s, 1);
        QCoro::Task<void> call = quietly(u"AppsFlyer purchase"_s, sink->event(u"af_purchase"_s, values));
        co_await std::move(call);
    }
}

}  // namespace zt
