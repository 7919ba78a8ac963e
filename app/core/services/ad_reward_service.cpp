/*
 * Loads, holds and shows one rewarded ad at a time and confirms the earned credits by watching the
 * balance. Interest from prepareAd() or a show leads to startLoad(), which hands over to runLoad()
 * for consent, tracking and SDK start; the answer comes back through onLoaded() or loadFailed(),
 * which also plans the next try. showAd() runs runShow(), present() and confirmCredits() in turn.
 * Almost every step is a coroutine, so after an await the code checks that the service still
 * exists and, for loads, that the generation number is still current. Status changes from loading
 * are held back while an ad is showing or credits are being verified.
 */
#include "core/services/ad_reward_service.h"

#include <QLoggingCategory>
#include <QPointer>

#include "core/analytics/analytics.h"
#include "core/app_lock/app_lock.h"
#include "core/errors/app_exception.h"
#include "core/services/ads/ads_availability.h"
#include "core/services/ads/petal_ads.h"
#include "core/services/auth/auth_service.h"
#include "core/services/credits_service.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"
#include "libs/async/timeout.h"
#include "libs/dotenv/dotenv.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcAds, "zt.ads")

namespace {

// A value of blanks only, or an environment that throws on reading, gives the test unit, so the
// result does not depend on the setting being present.
QString googleUnitFromEnvironment() {
    try {
        const QString unit = dotenv::env().get(u"ADMOB_REWARDED_AD_UNIT_ID_ANDROID"_s, QString()).trimmed();
        if (!unit.isEmpty()) {
            return unit;
        }
    } catch (const std::exception&) {
    }
    return AdRewardService::kGoogleTestUnit;
}

// A platform answer of a truth value within `ms`; an error or the time running out answers false.
QCoro::Task<bool> limited(async::Clock& clock, qint64 ms, QCoro::Task<bool> call, QString warning) {
    std::exception_ptr failure;
    std::optional<bool> answer;
    try {
        async::SharedResult<bool> pending = async::shared(std::move(call));
        answer = co_await async::waitAtMost(clock, ms, pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || !answer) {
        qCWarning(lcAds).noquote() << warning + (failure ? failureText(failure, u"unknown error"_s)
                                                         : u"timed out"_s);
        co_return false;
    }
    co_return *answer;
}

}  // namespace

// With `enabled` false, initialize(), prepareAd() and showAd() return before they touch a
// platform. The account and balance hooks keep references, so both services must outlive this
// object.
AdRewardService::AdRewardService(AuthService& auth, AdsAvailability& availability, CreditsService& credits,
                                 QString petalUnitId, PetalAdsPlatform& petal)
    : AdRewardService(availability, std::move(petalUnitId), petal, [&auth, &credits] {
          Setup setup;
          setup.enabled = false;  // no ad SDK on the desktop
          setup.userId = [&auth] { return currentUserIdOf(auth); };
          setup.balance = [&credits] { return credits.getBalance(); };
          return setup;
      }()) {}

// Parts missing from `setup` get their real defaults, while the empty hooks stay empty and are
// tested where they are used. The Petal platform and the availability object are borrowed and must
// live longer than this service.
AdRewardService::AdRewardService(AdsAvailability& availability, QString petalUnitId, AdsPlatform& petal,
                                 Setup setup, QObject* parent)
    : QObject(parent),
      enabled_(setup.enabled),
      availability_(availability),
      petalUnitId_(std::move(petalUnitId)),
      petal_(petal),
      google_(setup.google ? setup.google : std::make_shared<GoogleAdsPlatform>()),
      googleUnitId_(setup.googleUnitId ? *setup.googleUnitId : googleUnitFromEnvironment()),
      telemetry_(setup.telemetry ? setup.telemetry : std::make_shared<SentryAdTelemetry>()),
      userId_(std::move(setup.userId)),
      balance_(std::move(setup.balance)),
      lifecycleNow_(std::move(setup.lifecycleNow)),
      trip_(std::move(setup.trip)),
      creditsEarned_(std::move(setup.creditsEarned)),
      clock_(setup.clock ? *setup.clock : async::defaultClock()),
      backend_(availability.backend()) {
    // backend_ was read from the availability object just before; from here on changes arrive
    // through this signal, and followBackend() also compares the two by itself.
    connect(&availability_, &AdsAvailability::backendChanged, this, &AdRewardService::backendChanged);
}

// A show waiting for an ad gets its answer now instead of sitting out its time limit.
AdRewardService::~AdRewardService() {
    resolveWaiters(false);
}

// The user pool account comes first; the social sign-in is consulted when there is none or its id
// is empty. An exception in either lookup ends in no id, which runShow() turns into notSignedIn.
QCoro::Task<std::optional<QString>> AdRewardService::currentUserIdOf(AuthService& auth) {
    std::optional<QString> id;
    try {
        const std::optional<cognito::AuthUser> user = co_await auth.getCurrentUser();
        if (user && !user->userId.isEmpty()) {
            id = user->userId;
        } else {
            const std::optional<QJsonObject> social = co_await auth.getSocialUserInfo();
            if (social && social->value("userId"_L1).isString()) {
                id = social->value("userId"_L1).toString();
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcAds).noquote() << u"⚠️ Ads: could not resolve the current user: "_s +
                                          QString::fromUtf8(e.what());
        id.reset();
    }
    co_return id;
}

// ---- derived tests ----

AdsPlatform& AdRewardService::platform() {
    return backend_ == AdBackend::petal ? petal_ : *google_;
}

QString AdRewardService::unitId() const {
    return backend_ == AdBackend::petal ? petalUnitId_ : googleUnitId_;
}

// The comparison is strict, so an ad is already expired when its age equals kUsableMs. The expiry
// timer runs for exactly that time and relies on this to find the ad unusable.
bool AdRewardService::hasUsableAd() const {
    return ad_ && adLoadedAt_ && clock_.nowMs() - *adLoadedAt_ < kUsableMs;
}

// Loads that the user did not start need recent interest. It is renewed by prepareAd(), by a show
// that needs an ad and at the end of each presented ad, and it runs out after kInterestMs.
bool AdRewardService::interested() const {
    return interestAt_ && clock_.nowMs() - *interestAt_ < kInterestMs;
}

bool AdRewardService::settingUp() const {
    return setup_ && !setup_->isCompleted();
}

bool AdRewardService::reachable() const {
    return availability_.backend().has_value();
}

// A state reported to handleLifecycle() wins over the hook, and with neither the app counts as
// resumed. Inactive and detached count as front; any other state is background, where loads and
// retry timers are held back.
bool AdRewardService::isForeground() const {
    const AppLifecycleState state =
        lifecycle_ ? *lifecycle_ : (lifecycleNow_ ? lifecycleNow_() : AppLifecycleState::resumed);
    return state == AppLifecycleState::detached || state == AppLifecycleState::resumed ||
           state == AppLifecycleState::inactive;
}

bool AdRewardService::consentAttemptDue() const {
    return !lastConsentAttempt_ || clock_.nowMs() - *lastConsentAttempt_ >= kConsentAttemptMs;
}

// Gives -1 when no retry timer is running, also when a retry time is noted but the app is in the
// background.
qint64 AdRewardService::retryRemainingMs() const {
    return retry_ && retry_->isActive() ? retry_->remainingMs() : -1;
}

// ---- platform calls with limits ----

QCoro::Task<bool> AdRewardService::canRequestAds() {
    QCoro::Task<bool> call = limited(clock_, kPlatformCallMs, platform().canRequestAds(),
                                     u"⚠️ UMP canRequestAds() failed — ads stay stopped: "_s);
    const bool can = co_await std::move(call);
    co_return can;
}

QCoro::Task<bool> AdRewardService::hasTrackingDecision() {
    QCoro::Task<bool> call = limited(clock_, kPlatformCallMs, platform().hasTrackingDecision(),
                                     u"⚠️ ATT status unavailable — ads stay stopped: "_s);
    const bool has = co_await std::move(call);
    co_return has;
}

namespace {

// A failure or a timeout is only reported, so those awaiting the start go on either way and let
// the ad request itself show whether the SDK works. It shares ownership of the telemetry instead
// of using the service, which may be gone by then.
QCoro::Task<void> guardedSdkStart(QCoro::Task<void> start, async::Clock& clock,
                                  std::shared_ptr<AdTelemetry> telemetry) {
    std::exception_ptr failure;
    bool inTime = true;
    try {
        async::SharedResult<void> pending = async::shared(std::move(start));
        inTime = co_await async::waitAtMost(clock, AdRewardService::kSdkStartMs, pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCWarning(lcAds).noquote() << u"⚠️ Ads: sdk_init failed: "_s +
                                          failureText(failure, u"unknown error"_s);
        telemetry->exception(failure, u"sdk_init"_s);
    } else if (!inTime) {
        qCWarning(lcAds).noquote() << u"⚠️ Ads: sdk_init did not finish in 30s"_s;
        telemetry->breadcrumb(u"sdk_init timed out"_s, {}, true);
    }
}

}  // namespace

// The first call starts the SDK and later calls share its result, a failed one included, so one
// back end is started once. switchBackend() clears the result to give the next SDK its own start.
async::SharedResult<void> AdRewardService::startSdk() {
    if (!sdkStart_) {
        sdkStart_ = async::shared(guardedSdkStart(platform().initializeSdk(), clock_, telemetry_));
    }
    return *sdkStart_;
}

// ---- initialize ----

QCoro::Task<void> AdRewardService::initialize() {
    if (!enabled_ || initialized_) {
        co_return;
    }
    QPointer<AdRewardService> self(this);
    // Set before the first await, so a second call made during setup returns at once.
    initialized_ = true;
    setup_ = std::make_shared<async::Completer<void>>();
    std::shared_ptr<async::Completer<void>> setup = setup_;
    qCInfo(lcAds).noquote() << u"📺 AdRewardService initializing with adUnitId: "_s + unitId();
    telemetry_->breadcrumb(u"AdRewardService.initialize"_s, {{u"adUnitId"_s, unitId()}});
    // Counts as a consent attempt, so a load soon after setup does not refresh the consent
    // information again.
    lastConsentAttempt_ = clock_.nowMs();
    co_await platform().refreshConsentInfo();
    if (!self) {
        co_return;
    }
    const bool can = co_await canRequestAds();
    if (self && can) {
        const bool tracked = co_await hasTrackingDecision();
        if (self && tracked) {
            async::SharedResult<void> started = startSdk();
            co_await started;
        }
    }
    // Must come before startLoad(), which refuses loads the user did not start while setup is
    // open. It also releases shows waiting in loadForShow(), whether or not consent was given.
    setup->complete();
    if (self && self->interested()) {
        self->startLoad();
    }
}

void AdRewardService::prepareAd() {
    if (!enabled_ || !reachable()) {
        return;
    }
    // Interest is noted before the early returns, so a held ad is replaced when it expires and a
    // running load is followed by retries.
    interestAt_ = clock_.nowMs();
    if (hasUsableAd() || loading_) {
        return;
    }
    // A cap or throttle has to be waited out. Ten minutes into a one-hour cap, a call arms a timer
    // for the remaining 50 minutes if none is running, and sends no request.
    if (hardRetry_ && retryAt_ && *retryAt_ > clock_.nowMs()) {
        if (!retry_ || !retry_->isActive()) {
            armRetry(*retryAt_ - clock_.nowMs(), true);
        }
        return;
    }
    // For other failures new interest restarts the back-off, so this load goes out now and a
    // failure waits 10 s again.
    retryCount_ = 0;
    startLoad();
}

// ---- loading ----

void AdRewardService::startLoad(bool userInitiated) {
    if (consentBlocked_) {
        return;
    }
    followBackend();
    if (!reachable()) {
        return;
    }
    // Has to run before the test of ad_, or an expired ad would keep its replacement from loading.
    dropExpiredAd();
    if (ad_ || loading_ || showing_) {
        return;
    }
    if (!userInitiated) {
        if (settingUp()) {
            return;
        }
        // Nobody is waiting for an ad any more, so the retries stop and a leftover error or
        // loading status returns to idle. A capped status stays until its retry time has passed.
        if (!interested()) {
            if (retry_) {
                retry_->cancel();
            }
            if (status_ == AdRewardStatus::error || status_ == AdRewardStatus::loading ||
                (status_ == AdRewardStatus::capped && (!retryAt_ || *retryAt_ <= clock_.nowMs()))) {
                setStatus(AdRewardStatus::idle);
            }
            return;
        }
        if (!isForeground()) {
            qCInfo(lcAds).noquote() << u"⏸️ Ad load deferred — app is in the background"_s;
            return;
        }
    }
    if (retry_) {
        retry_->cancel();
    }
    retryAt_.reset();
    hardRetry_ = false;
    loading_ = true;
    // Each load gets its own number and its callbacks carry it. An answer with an older number
    // cannot end or fail the current load.
    const quint64 generation = ++generation_;
    setStatus(AdRewardStatus::loading);
    telemetry_->breadcrumb(u"Loading rewarded ad"_s,
                           {{u"adUnitId"_s, unitId()}, {u"retryCount"_s, retryCount_}});
    async::detach(runLoad(generation, userInitiated), u"Ads"_s);
}

// Every await may outlast the service, the back end or the load itself, so the checks are repeated
// after each. Each way out that still owns the load clears loading_ and answers the waiters, since
// either one left over would block later loads or hold up a show.
QCoro::Task<void> AdRewardService::runLoad(quint64 generation, bool userInitiated) {
    QPointer<AdRewardService> self(this);
    bool can = co_await canRequestAds();
    if (!self) {
        co_return;
    }
    // The consent information is refreshed at most once per kConsentAttemptMs, so repeated loads
    // without consent don't each send a refresh.
    if (!can && consentAttemptDue()) {
        lastConsentAttempt_ = clock_.nowMs();
        co_await platform().refreshConsentInfo();
        if (!self) {
            co_return;
        }
        can = co_await canRequestAds();
        if (!self) {
            co_return;
        }
    }
    // The load was given up meanwhile, by a back end switch or a withdrawn consent. Whoever did
    // that has already answered the waiters.
    if (generation != generation_ || !loading_) {
        co_return;
    }
    if (consentBlocked_) {
        loading_ = false;
        resolveWaiters(false);
        co_return;
    }
    if (!can) {
        qCInfo(lcAds).noquote() << u"⏸️ Ad request skipped — UMP consent not obtained"_s;
        const AdLoadFailure noChoice{AdLoadFailureKind::consentRequired, 0, QString(),
                                     u"No privacy choice on record"_s};
        // A user who asked for an ad gets an error status and a planned retry. A background load
        // goes quietly back to idle with no retry, and only the reason is kept for
        // failureForLoad().
        if (userInitiated) {
            loadFailed(noChoice);
            co_return;
        }
        loading_ = false;
        lastLoadFailure_ = noChoice;
        setStatus(AdRewardStatus::idle);
        resolveWaiters(false);
        co_return;
    }
    const bool tracked = co_await hasTrackingDecision();
    if (!self) {
        co_return;
    }
    if (!tracked) {
        if (generation == generation_ && loading_) {
            loading_ = false;
            setStatus(AdRewardStatus::idle);
            resolveWaiters(false);
        }
        co_return;
    }
    async::SharedResult<void> started = startSdk();
    co_await started;
    if (!self || generation != generation_ || !loading_) {
        co_return;
    }
    if (consentBlocked_) {
        loading_ = false;
        resolveWaiters(false);
        co_return;
    }
    // Started after the SDK start, so that wait does not use up the ad's own limit, and before the
    // request, so an answer given inside the call finds a timer to cancel.
    watchdog_ = clock_.createTimer([this, generation] {
        if (generation == generation_ && loading_) {
            qCWarning(lcAds).noquote() << u"⌛ Rewarded ad request produced no answer"_s;
            loadFailed(
                AdLoadFailure{AdLoadFailureKind::timeout, 0, QString(), u"No answer from the ads SDK"_s});
        }
    });
    watchdog_->startSingleShot(kLoadWatchdogMs);
    qCInfo(lcAds).noquote() << u"📡 Requesting a rewarded ad (attempt %1)"_s.arg(retryCount_ + 1);
    try {
        // The callbacks may come after the service is gone. An ad arriving then has no owner, so
        // it is disposed here.
        platform().loadRewarded(
            unitId(),
            [self, generation](AdPlatformError error) {
                if (self) {
                    self->onLoadError(generation, std::move(error));
                }
            },
            [self, generation](std::shared_ptr<LoadedRewardedAd> ad) {
                if (self) {
                    self->onLoaded(generation, std::move(ad));
                } else if (ad) {
                    ad->dispose();
                }
            });
    } catch (const std::exception& e) {
        telemetry_->exception(std::current_exception(), u"load_call"_s);
        loadFailed(AdLoadFailure{AdLoadFailureKind::internal, 0, QString(), QString::fromUtf8(e.what())});
    }
}

void AdRewardService::onLoadError(quint64 generation, AdPlatformError error) {
    if (generation != generation_ || !loading_) {
        return;
    }
    qCWarning(lcAds).noquote() << u"❌ Rewarded ad failed to load: %1 (code: %2, domain: %3)"_s
                                      .arg(error.errorMessage)
                                      .arg(error.errorCode)
                                      .arg(error.errorDomain);
    loadFailed(
        AdLoadFailure::fromSdk(error.errorCode, error.errorDomain, platform().isIOS(), error.errorMessage));
}

// Only the answer to the current load ends that load. If a late ad from an earlier one is kept,
// the current load goes on, and its own ad is then disposed because one is already held.
void AdRewardService::onLoaded(quint64 generation, std::shared_ptr<LoadedRewardedAd> ad) {
    if (generation == generation_ && loading_) {
        if (watchdog_) {
            watchdog_->cancel();
        }
        loading_ = false;
    }
    // A late ad, after its load was given up, is still worth holding when none is.
    if (consentBlocked_ || ad_) {
        if (ad) {
            ad->dispose();
        }
        return;
    }
    ad_ = std::move(ad);
    adLoadedAt_ = clock_.nowMs();
    retryCount_ = 0;
    retry_.reset();
    lastLoadFailure_.reset();
    // Drops the ad at the end of its usable time. The replacement is requested through
    // startLoad(), so it is fetched only while there is still interest and the app is in front.
    expiry_ = clock_.createTimer([this] {
        dropExpiredAd();
        if (!ad_) {
            startLoad();
        }
    });
    expiry_->startSingleShot(kUsableMs);
    qCInfo(lcAds).noquote() << u"🎬 Rewarded ad loaded"_s;
    telemetry_->breadcrumb(u"Rewarded ad loaded"_s, {{u"adUnitId"_s, unitId()}});
    setStatus(AdRewardStatus::ready);
    // Comes last, because a show woken here checks hasUsableAd() and needs the ad and its load
    // time in place.
    resolveWaiters(true);
}

// Ends a load, wakes the waiters with false and plans the next try. lastLoadFailure_ is set before
// the waiters are answered, since the show they wake derives its own failure from it.
void AdRewardService::loadFailed(AdLoadFailure failure) {
    if (watchdog_) {
        watchdog_->cancel();
    }
    loading_ = false;
    lastLoadFailure_ = failure;
    telemetry_->breadcrumb(u"Ad load failed: "_s + failure.errorMessage,
                           {{u"kind"_s, adLoadFailureKindName(failure.kind)},
                            {u"errorCode"_s, failure.errorCode},
                            {u"retryCount"_s, retryCount_}},
                           true);
    setStatus(failure.kind == AdLoadFailureKind::frequencyCap ? AdRewardStatus::capped
                                                              : AdRewardStatus::error);
    resolveWaiters(false);
    qint64 delay = 0;
    // Hard waits are also respected by prepareAd() and by the return to the front, which cut a
    // soft wait short.
    const bool hard =
        failure.kind == AdLoadFailureKind::frequencyCap || failure.kind == AdLoadFailureKind::throttled;
    if (failure.kind == AdLoadFailureKind::frequencyCap) {
        delay = 3'600'000;
    } else if (failure.kind == AdLoadFailureKind::throttled) {
        delay = 600'000;
    } else {
        static constexpr qint64 kBackOff[] = {10'000, 30'000, 90'000};
        // Ordinary failures in a row wait 10 s, 30 s, 90 s and then 300 s each time. The test
        // against 3 also keeps the index inside the table.
        delay = retryCount_ < 3 ? kBackOff[retryCount_] : 300'000;
        // Only the fourth failure in a row gets here, and only for kinds that point to the request
        // or the SDK; missing ads and network trouble are not reported.
        if (retryCount_ >= 3 && (failure.kind == AdLoadFailureKind::invalidRequest ||
                                 failure.kind == AdLoadFailureKind::internal)) {
            reportOnce(u"load:%1:%2"_s.arg(adLoadFailureKindName(failure.kind)).arg(failure.errorCode),
                       u"Rewarded ad keeps failing to load: "_s + failure.errorMessage,
                       {{u"phase"_s, u"load_exhausted"_s},
                        {u"kind"_s, adLoadFailureKindName(failure.kind)},
                        {u"errorCode"_s, failure.errorCode},
                        {u"errorDomain"_s, failure.errorDomain},
                        {u"errorMessage"_s, failure.errorMessage}});
        }
    }
    // Raised after the delay is chosen, so the first failure reads index 0.
    ++retryCount_;
    qCInfo(lcAds).noquote() << u"🔄 Next ad load attempt in %1s"_s.arg(delay / 1000);
    armRetry(delay, hard);
}

void AdRewardService::armRetry(qint64 delayMs, bool hard) {
    if (retry_) {
        retry_->cancel();
    }
    // The time is noted even when no timer is started, so a hard wait keeps its end while the app
    // is in the background.
    retryAt_ = clock_.nowMs() + delayMs;
    hardRetry_ = hard;
    if (!isForeground()) {
        return;  // the return to the front takes over
    }
    retry_ = clock_.createTimer([this] {
        retry_.reset();
        startLoad();
    });
    retry_->startSingleShot(delayMs);
}

// Does nothing without an ad or with one still usable. A ready status goes back to idle, as it
// would otherwise promise an ad that is gone.
void AdRewardService::dropExpiredAd() {
    if (!ad_ || hasUsableAd()) {
        return;
    }
    qCInfo(lcAds).noquote() << u"⌛ Preloaded rewarded ad expired — replacing it"_s;
    telemetry_->breadcrumb(u"Preloaded ad expired"_s);
    disposeAd();
    if (status_ == AdRewardStatus::ready) {
        setStatus(AdRewardStatus::idle);
    }
}

void AdRewardService::disposeAd() {
    if (expiry_) {
        expiry_->cancel();
    }
    // The ad is moved out first, so anything that runs during dispose() already finds none held.
    // An exception from it is swallowed, because the callers still have state to reset.
    std::shared_ptr<LoadedRewardedAd> ad = std::move(ad_);
    ad_.reset();
    adLoadedAt_.reset();
    if (ad) {
        try {
            ad->dispose();
        } catch (...) {
        }
    }
}

// ---- back ends ----

void AdRewardService::backendChanged() {
    followBackend();
}

// A running show or credit check finishes on the back end it began with. The change is not lost:
// startLoad() and showAd() call this again and catch up.
void AdRewardService::followBackend() {
    const std::optional<AdBackend> next = availability_.backend();
    if (next != backend_ && !showing_ && !verifying_) {
        switchBackend(next);
    }
}

// Puts loading back to its initial state for the new back end. The raised generation makes errors
// from the old SDK count as stale, and the held ad is disposed because the new platform cannot
// show it.
void AdRewardService::switchBackend(std::optional<AdBackend> next) {
    telemetry_->breadcrumb(u"Ads backend: "_s + adBackendName(backend_) + u" -> "_s + adBackendName(next));
    backend_ = next;
    ++generation_;
    loading_ = false;
    if (watchdog_) {
        watchdog_->cancel();
    }
    retry_.reset();
    retryAt_.reset();
    hardRetry_ = false;
    retryCount_ = 0;
    disposeAd();
    resolveWaiters(false);
    // Without this the new back end would take the old SDK's start for its own.
    sdkStart_.reset();
    lastLoadFailure_.reset();
    setStatus(AdRewardStatus::idle);
    // Before initialize() the new back end is only noted, and with none there is nothing to set
    // up.
    if (next && initialized_) {
        async::detach(setUpBackend(next), u"Ads"_s);
    }
}

// The same steps as initialize(), but compared with backend_ after each await: if another switch
// comes in between, this run stops and leaves the work to the newer one.
QCoro::Task<void> AdRewardService::setUpBackend(std::optional<AdBackend> backend) {
    QPointer<AdRewardService> self(this);
    lastConsentAttempt_ = clock_.nowMs();
    co_await platform().refreshConsentInfo();
    if (!self || backend_ != backend) {
        co_return;
    }
    const bool can = co_await canRequestAds();
    if (self && can && backend_ == backend) {
        const bool tracked = co_await hasTrackingDecision();
        if (self && tracked && backend_ == backend) {
            async::SharedResult<void> started = startSdk();
            co_await started;
        }
    }
    if (self && self->interested() && self->backend_ == backend) {
        self->startLoad();
    }
}

// ---- showing ----

QCoro::Task<std::optional<qint64>> AdRewardService::showAd() {
    if (!enabled_ || !reachable()) {
        lastFailure_ = AdRewardFailure::unavailable;
        co_return std::nullopt;
    }
    // A second call during a show gets an empty answer and leaves lastFailure_ and the status of
    // the running show alone.
    if (showInProgress_) {
        co_return std::nullopt;
    }
    QPointer<AdRewardService> self(this);
    followBackend();
    showInProgress_ = true;
    lastFailure_.reset();
    // A timer left by the previous result would otherwise overwrite the status in the middle of
    // this show.
    if (settleTimer_) {
        settleTimer_->cancel();
    }
    std::optional<qint64> gained;
    std::exception_ptr failure;
    try {
        // `run` stays in this coroutine's frame until the trip has ended, so the wrapper can call
        // it at any time during the await.
        std::function<QCoro::Task<std::optional<qint64>>()> run = [this] { return runShow(); };
        QCoro::Task<std::optional<qint64>> shown = trip_ ? trip_(run) : AppLock::trip(run);
        gained = co_await std::move(shown);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return std::nullopt;
    }
    if (failure) {
        telemetry_->exception(failure, u"show"_s);
        // The exception may have come between setting and clearing these flags. Left set, they
        // would block status changes, back end switches and, for showing_, all further loads.
        showing_ = false;
        verifying_ = false;
        gained = fail(AdRewardFailure::unavailable);
    }
    showInProgress_ = false;
    // Gets the next ad ready when none is held, loading or planned, which covers shows that ended
    // before present() could start a load.
    if (!ad_ && !loading_ && !(retry_ && retry_->isActive())) {
        startLoad();
    }
    co_return gained;
}

// Goes through consent, tracking, an ad, the user and the balance before it presents. Each step
// can end the show with a failure of its own, and an empty result without a failure means the
// service is gone or the ad brought no reward.
QCoro::Task<std::optional<qint64>> AdRewardService::runShow() {
    QPointer<AdRewardService> self(this);
    if (!consentBlocked_) {
        const bool can = co_await canRequestAds();
        if (!self) {
            co_return std::nullopt;
        }
        // Here the platform may gather consent, as the user is waiting for the ad. Consent is
        // asked again below, because the result of gathering is not returned.
        if (!can) {
            lastConsentAttempt_ = clock_.nowMs();
            co_await platform().gatherConsent();
            if (!self) {
                co_return std::nullopt;
            }
        }
    }
    if (!consentBlocked_) {
        const bool can = co_await canRequestAds();
        if (!self) {
            co_return std::nullopt;
        }
        if (can) {
            const bool tracked = co_await platform().resolveTracking();
            if (!self) {
                co_return std::nullopt;
            }
            if (!tracked) {
                co_return fail(AdRewardFailure::unavailable);
            }
        }
    }
    if (!hasUsableAd()) {
        const bool loaded = co_await loadForShow();
        if (!self) {
            co_return std::nullopt;
        }
        if (!loaded) {
            co_return fail(failureForLoad());
        }
    }
    std::optional<QString> userId;
    if (userId_) {
        userId = co_await userId_();
        if (!self) {
            co_return std::nullopt;
        }
    }
    // The id is handed to the ad when it is shown, so without one no ad is presented. An empty id,
    // which the social sign-in can give, counts as none.
    if (!userId || userId->isEmpty()) {
        reportOnce(u"show:no_auth"_s, u"Cannot show ad: user not authenticated"_s,
                   {{u"phase"_s, u"show_no_auth"_s}});
        co_return fail(AdRewardFailure::notSignedIn);
    }
    // Read before the ad starts, so credits that arrive during the show count as gained. Without a
    // balance hook no gain can be seen and an earned reward ends as creditsPending.
    qint64 before = 0;
    if (balance_) {
        before = co_await balance_();
        if (!self) {
            co_return std::nullopt;
        }
    }
    // Looking up the user and the balance takes time, in which the ad may have expired or been
    // dropped.
    if (!hasUsableAd()) {
        const bool loaded = co_await loadForShow();
        if (!self) {
            co_return std::nullopt;
        }
        if (!loaded) {
            co_return fail(failureForLoad());
        }
    }
    std::optional<qint64> gained = co_await present(*userId, before, false);
    co_return gained;
}

// Gets a usable ad for a waiting user: it waits for setup first, joins a load already running or
// starts one, and limits both waits. False means that failureForLoad() can name the reason.
QCoro::Task<bool> AdRewardService::loadForShow() {
    if (consentBlocked_) {
        co_return false;
    }
    QPointer<AdRewardService> self(this);
    interestAt_ = clock_.nowMs();
    if (settingUp()) {
        setStatus(AdRewardStatus::loading);
        async::SharedResult<void> setup = setup_->result();
        co_await async::waitAtMost(clock_, kSetupWaitMs, setup);
        if (!self) {
            co_return false;
        }
    }
    auto waiter = std::make_shared<async::Completer<bool>>();
    // Registered before startLoad(), so an answer that comes at once still reaches this waiter.
    waiters_.push_back(waiter);
    if (!loading_) {
        retryCount_ = 0;
        startLoad(true);
    }
    // With no load running and the waiter unanswered, startLoad() refused to begin, for example
    // because no back end is reachable. Nobody would complete the waiter then, so it is removed
    // instead of awaited.
    if (loading_ || waiter->isCompleted()) {
        async::SharedResult<bool> answer = waiter->result();
        const std::optional<bool> ok = co_await async::waitAtMost(clock_, kShowWaitMs, answer);
        if (!self) {
            co_return false;
        }
        // Only this wait is given up. The load goes on and its ad can serve a later show. A
        // failure already on record is kept, as it says more than a timeout.
        if (!ok) {
            std::erase(waiters_, waiter);
            if (!lastLoadFailure_) {
                lastLoadFailure_ = AdLoadFailure{AdLoadFailureKind::timeout, 0, QString(),
                                                 u"The ad took too long to load"_s};
            }
            co_return false;
        }
        if (!*ok) {
            co_return false;
        }
    } else {
        std::erase(waiters_, waiter);
    }
    co_return hasUsableAd();
}

// Blocked consent comes before the last load failure, which may stem from an earlier load. No
// fill, throttling and the cap all look the same to the user: no ad at the moment.
AdRewardFailure AdRewardService::failureForLoad() const {
    if (consentBlocked_) {
        return AdRewardFailure::consentRequired;
    }
    if (!lastLoadFailure_) {
        return AdRewardFailure::unavailable;
    }
    switch (lastLoadFailure_->kind) {
        case AdLoadFailureKind::noFill:
        case AdLoadFailureKind::throttled:
        case AdLoadFailureKind::frequencyCap:
            return AdRewardFailure::noAdsAvailable;
        case AdLoadFailureKind::network:
            return AdRewardFailure::network;
        case AdLoadFailureKind::timeout:
            return AdRewardFailure::timeout;
        case AdLoadFailureKind::consentRequired:
            return AdRewardFailure::consentRequired;
        default:
            return AdRewardFailure::unavailable;
    }
}

namespace {

// What one show reports, however many of its callbacks fire.
struct ShowOutcome {
    async::Completer<std::optional<AdPlatformError>> done;
    bool earned = false;
    // The first end wins. If the show watchdog fires after the ad has reported its closing, the
    // second call changes nothing, where completing twice would not be allowed for one result.
    void finish(std::optional<AdPlatformError> error) {
        if (!done.isCompleted()) {
            done.complete(std::move(error));
        }
    }
};

}  // namespace

// Shows the held ad, waits for its end and decides what follows. `turned` is true on the second
// try after an ad of the wrong orientation, which limits that detour to one.
QCoro::Task<std::optional<qint64>> AdRewardService::present(QString userId, qint64 balanceBefore,
                                                            bool turned) {
    QPointer<AdRewardService> self(this);
    if (!isForeground()) {
        telemetry_->breadcrumb(u"Left the app before the ad could show"_s);
        settle();
        co_return std::nullopt;
    }
    // An ad is used for one show, so it leaves the service here. With ad_ empty and the expiry
    // timer stopped, nothing replaces or disposes it while it is on screen.
    std::shared_ptr<LoadedRewardedAd> ad = std::move(ad_);
    ad_.reset();
    adLoadedAt_.reset();
    if (expiry_) {
        expiry_->cancel();
    }
    showing_ = true;
    // putStatus() is needed because setStatus() ignores changes once showing_ is true.
    putStatus(AdRewardStatus::showing);
    telemetry_->breadcrumb(u"Showing rewarded ad"_s, {{u"adUnitId"_s, unitId()}});
    auto outcome = std::make_shared<ShowOutcome>();
    // Lets recoverShowAfterResume() end this show from outside through the same outcome.
    endShow_ = [outcome] { outcome->finish(std::nullopt); };
    std::unique_ptr<async::Timer> watchdog = clock_.createTimer([this, outcome] {
        qCWarning(lcAds).noquote() << u"⚠️ Ads: show never reported closing"_s;
        telemetry_->breadcrumb(u"Show watchdog fired"_s, {}, true);
        outcome->finish(std::nullopt);
    });
    // If the platform reports neither closing nor an error, this ends the wait; otherwise showing_
    // would stay true and block every later load.
    watchdog->startSingleShot(kShowWatchdogMs);
    std::exception_ptr thrown;
    try {
        QCoro::Task<void> started =
            ad->show([outcome] { outcome->finish(std::nullopt); },
                     [outcome] {
                         outcome->earned = true;
                         qCInfo(lcAds).noquote() << u"🎉 User earned reward"_s;
                     },
                     [outcome](AdPlatformError error) { outcome->finish(std::move(error)); }, userId);
        co_await std::move(started);
    } catch (...) {
        thrown = std::current_exception();
    }
    // A throw from show() is passed on as an ordinary show error with code -1, unless the ad has
    // already reported an end.
    if (thrown) {
        outcome->finish(AdPlatformError{-1, u"app"_s, failureText(thrown, u"unknown error"_s)});
    }
    async::SharedResult<std::optional<AdPlatformError>> ended = outcome->done.result();
    const std::optional<AdPlatformError> error = co_await ended;
    watchdog.reset();
    if (!self) {
        co_return std::nullopt;
    }
    if (resumeCheck_) {
        resumeCheck_->cancel();
    }
    endShow_ = nullptr;
    try {
        ad->dispose();
    } catch (...) {
    }
    // Cleared before startLoad(), which does nothing during a show. With the interest renewed, the
    // next ad already loads while the credits are being confirmed.
    showing_ = false;
    interestAt_ = clock_.nowMs();
    retryCount_ = 0;
    startLoad();
    // The reward is checked before the error, so an ad that paid out and then failed or never
    // reported closing still leads to the credit check.
    if (outcome->earned) {
        std::optional<qint64> gained = co_await confirmCredits(balanceBefore);
        co_return gained;
    }
    if (!error) {
        telemetry_->breadcrumb(u"Ad dismissed without earning reward"_s);
        settle();
        co_return std::nullopt;
    }
    qCWarning(lcAds).noquote() << u"❌ Rewarded ad failed to show: "_s + error->toString();
    if (error->appNotInForeground()) {
        telemetry_->breadcrumb(u"Ad refused: the app was not in front"_s);
        settle();
        co_return std::nullopt;
    }
    // loadForShow() joins the load started above and presents the new ad with the same starting
    // balance. A second wrong orientation falls through to couldNotShow.
    if (error->wrongOrientation() && !turned) {
        telemetry_->breadcrumb(u"Ad shaped for the other orientation: showing one for this screen"_s);
        const bool loaded = co_await loadForShow();
        if (!self) {
            co_return std::nullopt;
        }
        if (!loaded) {
            co_return fail(failureForLoad());
        }
        std::optional<qint64> again = co_await present(userId, balanceBefore, true);
        co_return again;
    }
    reportOnce(u"show:%1:%2"_s.arg(error->errorCode).arg(error->errorMessage),
               u"Rewarded ad failed to show: "_s + error->errorMessage,
               {{u"phase"_s, u"show_failed"_s},
                {u"errorCode"_s, error->errorCode},
                {u"errorDomain"_s, error->errorDomain},
                {u"errorMessage"_s, error->errorMessage}});
    co_return fail(AdRewardFailure::couldNotShow);
}

void AdRewardService::recoverShowAfterResume() {
    if (!showing_ || !platform().mayMissDismissal()) {
        return;
    }
    // Some back ends never report the end of a show that the user left by going home.
    resumeCheck_ = clock_.createTimer([this] {
        if (showing_ && endShow_) {
            qCWarning(lcAds).noquote() << u"⚠️ Ads: back in the foreground with no dismissal callback"_s;
            telemetry_->breadcrumb(u"Show ended without a callback"_s, {}, true);
            endShow_();
        }
    });
    // The delay leaves time for a regular closing callback, which cancels this timer in present()
    // when it arrives.
    resumeCheck_->startSingleShot(kResumeCheckMs);
}

// Polls until the balance exceeds the one from before the show: 40 before and 50 now gives a gain
// of 10. It cannot tell where credits came from, so any rise counts. The first poll also waits
// kConfirmGapMs.
QCoro::Task<std::optional<qint64>> AdRewardService::confirmCredits(qint64 balanceBefore) {
    QPointer<AdRewardService> self(this);
    verifying_ = true;
    putStatus(AdRewardStatus::verifying);
    std::optional<qint64> gain;
    for (int i = 0; i < kConfirmPolls && !gain; ++i) {
        co_await async::sleep(clock_, kConfirmGapMs);
        if (!self) {
            co_return std::nullopt;
        }
        qint64 now = balanceBefore;
        if (balance_) {
            now = co_await balance_();
        }
        if (!self) {
            co_return std::nullopt;
        }
        if (now > balanceBefore) {
            gain = now - balanceBefore;
        }
    }
    // Cleared before the result is set, since settle() and followBackend() do nothing while it is
    // true.
    verifying_ = false;
    if (gain) {
        if (creditsEarned_) {
            creditsEarned_(*gain);
        } else {
            Analytics::creditsEarned(CreditSource::rewardedAd, *gain);
        }
        putStatus(AdRewardStatus::rewarded);
        settleAfter(2'000);
        co_return gain;
    }
    telemetry_->breadcrumb(u"SSV verification timeout - credits not yet received"_s,
                           {{u"balanceBefore"_s, balanceBefore}}, true);
    // The caller gets creditsPending now, and the longer watch goes on by itself.
    async::detach(watchForLateCredits(balanceBefore), u"Ads"_s);
    co_return fail(AdRewardFailure::creditsPending);
}

// Reports credits that arrive after the show has ended as pending. It changes neither the status
// nor lastFailure_, and it stops at the first rise or after kLatePolls tries.
QCoro::Task<void> AdRewardService::watchForLateCredits(qint64 balanceBefore) {
    QPointer<AdRewardService> self(this);
    for (int i = 0; i < kLatePolls; ++i) {
        co_await async::sleep(clock_, kLateGapMs);
        if (!self) {
            co_return;
        }
        qint64 now = balanceBefore;
        if (balance_) {
            now = co_await balance_();
        }
        if (!self) {
            co_return;
        }
        if (now > balanceBefore) {
            telemetry_->breadcrumb(u"Late SSV credits arrived"_s);
            if (creditsEarned_) {
                creditsEarned_(now - balanceBefore);
            } else {
                Analytics::creditsEarned(CreditSource::rewardedAd, now - balanceBefore);
            }
            co_return;
        }
    }
}

// Returns the empty gain so that callers can record the failure and end in one statement. A capped
// status is not replaced by error, and after 3 s settle() picks the lasting status.
std::optional<qint64> AdRewardService::fail(AdRewardFailure failure) {
    lastFailure_ = failure;
    if (status_ != AdRewardStatus::capped) {
        putStatus(AdRewardStatus::error);
    }
    settleAfter(3'000);
    return std::nullopt;
}

// Replaces a passing status such as rewarded or error with one taken from the real state: an ad
// held, a load running or neither. A cap stays visible until a usable ad is there.
void AdRewardService::settle() {
    if (settleTimer_) {
        settleTimer_->cancel();
    }
    if (showing_ || verifying_) {
        return;
    }
    if (status_ == AdRewardStatus::capped && !hasUsableAd()) {
        return;
    }
    putStatus(hasUsableAd() ? AdRewardStatus::ready
              : loading_    ? AdRewardStatus::loading
                            : AdRewardStatus::idle);
}

// Replaces the previous timer, so only the newest result decides when the status settles.
void AdRewardService::settleAfter(qint64 ms) {
    settleTimer_ = clock_.createTimer([this] { settle(); });
    settleTimer_->startSingleShot(ms);
}

// For changes that come from loading. They are dropped during a show or a credit check, and
// settle() later works the status out again from the ad and the load.
void AdRewardService::setStatus(AdRewardStatus status) {
    if (showing_ || verifying_) {
        return;
    }
    putStatus(status);
}

// The signal is sent only for a real change, and after status_ holds the new value, so a listener
// reading the status sees it.
void AdRewardService::putStatus(AdRewardStatus status) {
    if (status_ == status) {
        return;
    }
    status_ = status;
    Q_EMIT statusChanged(status);
}

void AdRewardService::resolveWaiters(bool ok) {
    std::vector<std::shared_ptr<async::Completer<bool>>> waiting;
    // The list is emptied before anyone is woken, because resumed code may call loadForShow()
    // again and add a waiter, which must neither disturb this loop nor be answered by it.
    waiting.swap(waiters_);
    for (const auto& waiter : waiting) {
        if (!waiter->isCompleted()) {
            waiter->complete(ok);
        }
    }
}

// Each key is reported once in the life of this object, so a failure repeated on every retry gives
// a single report.
void AdRewardService::reportOnce(const QString& key, const QString& message, QVariantMap data) {
    if (reported_.contains(key)) {
        return;
    }
    reported_.insert(key);
    data.insert(u"adUnitId"_s, unitId());
    data.insert(u"platform"_s, platform().isIOS() ? u"ios"_s : u"android"_s);
    telemetry_->report(message, data);
}

// ---- privacy and tracking ----

QCoro::Task<bool> AdRewardService::isPrivacyOptionsRequired() {
    if (!enabled_) {
        co_return false;
    }
    const bool required = co_await platform().isPrivacyOptionsRequired();
    co_return required;
}

// Reads the consent state again after the form closes. A yes lifts the block and loads an ad if
// needed, while a no or an error stops all loading and drops the held ad.
QCoro::Task<void> AdRewardService::showPrivacyOptionsForm() {
    QPointer<AdRewardService> self(this);
    co_await platform().showPrivacyOptionsForm();
    if (!self) {
        co_return;
    }
    bool can = false;
    try {
        can = co_await platform().canRequestAds();
    } catch (...) {
        can = false;
    }
    if (!self) {
        co_return;
    }
    if (can) {
        consentBlocked_ = false;
        if (!hasUsableAd()) {
            retryCount_ = 0;
            startLoad();
        }
        co_return;
    }
    // Set before the waiters are answered, so a show woken by them reports consentRequired.
    // Clearing loading_ below makes a running runLoad() stop at its next check.
    consentBlocked_ = true;
    retry_.reset();
    if (watchdog_) {
        watchdog_->cancel();
    }
    loading_ = false;
    resolveWaiters(false);
    disposeAd();
    setStatus(AdRewardStatus::idle);
}

// Does nothing off iOS. It waits for a setup in progress, up to kSetupWaitMs, and then starts the
// SDK through startSdk(), which does not repeat a start already made.
QCoro::Task<void> AdRewardService::askTrackingAfterSignIn() {
    if (!enabled_ || !platform().isIOS() || !reachable()) {
        co_return;
    }
    QPointer<AdRewardService> self(this);
    const bool decided = co_await platform().resolveTracking();
    if (!self || !decided) {
        co_return;
    }
    if (settingUp()) {
        async::SharedResult<void> setup = setup_->result();
        co_await async::waitAtMost(clock_, kSetupWaitMs, setup);
        if (!self) {
            co_return;
        }
    }
    if (consentBlocked_) {
        co_return;
    }
    const bool can = co_await canRequestAds();
    if (self && can) {
        async::SharedResult<void> started = startSdk();
        co_await started;
    }
}

// ---- lifecycle ----

void AdRewardService::handleLifecycle(AppLifecycleState state) {
    // Taken before lifecycle_ changes, so the two values show whether the app crossed between
    // front and background. A move from inactive to resumed is no crossing.
    const bool wasForeground = isForeground();
    lifecycle_ = state;
    if (!initialized_) {
        return;  // the lifecycle is followed from `initialize` on
    }
    const bool foreground = isForeground();
    if (wasForeground && !foreground) {
        retry_.reset();  // the retry time stays; the return to the front takes over
        return;
    }
    // Runs on every resume, also without a crossing, because an ad on screen may have left the app
    // merely inactive.
    if (state == AppLifecycleState::resumed) {
        recoverShowAfterResume();
    }
    if (wasForeground || !foreground) {
        return;
    }
    dropExpiredAd();
    // The rest of a hard wait is armed again: with a one-hour cap and a return after 50 minutes,
    // the timer gets the last 10.
    if (hardRetry_ && retryAt_ && *retryAt_ > clock_.nowMs()) {
        if (ad_ || loading_) {
            return;
        }
        armRetry(*retryAt_ - clock_.nowMs(), true);
        return;
    }
    // A soft wait ends with the return: the back-off starts over and a load is tried at once,
    // provided there is still interest.
    retryCount_ = 0;
    if (!ad_ && !loading_) {
        startLoad();
    }
}

}  // namespace zt
