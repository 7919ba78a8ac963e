/*
 * Keeps a cached ads consent and runs the consent lookup, the consent question and rewarded-ad
 * loads over a bridge. gatherConsent looks the consent up and, while its status is unknown, puts
 * the question; canRequestAds then judges from the cache alone. Overlapping callers share one
 * running lookup and one running question through lookup_ and question_. Both hold a copy of
 * alive_ and test it after waiting, before they write to the object. Bridge failures there are
 * logged, whereas a failed ad load goes to the caller's error callback.
 */
#include "core/services/ads/petal_ads.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

#include "core/errors/app_exception.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/timeout.h"
#include "libs/dotenv/dotenv.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcPetal, "zt.ads.petal")

namespace {

// Milliseconds. Without these limits a bridge that does not answer would leave lookup_ or
// question_ unsettled, and later callers would keep joining the same stuck wait.
constexpr qint64 kLookupMs = 20'000;
constexpr qint64 kSaveChoiceMs = 10'000;
const QString kDomain = u"com.huawei.hms.ads"_s;

}  // namespace

PetalBridge::~PetalBridge() = default;

QCoro::Task<HmsAdsConsent> HmsPetalBridge::adsConsent() {
    const HmsAdsConsent consent = co_await hms_.adsConsent();
    co_return consent;
}

QCoro::Task<void> HmsPetalBridge::adsSetConsent(bool) {
    co_return;
}

QCoro::Task<void> HmsPetalBridge::adsInitialize() {
    co_return;
}

QCoro::Task<HmsAdLoad> HmsPetalBridge::adsLoad(QString, std::optional<QString>, QString, bool) {
    const HmsAdLoad answer = co_await hms_.adsLoad();
    co_return answer;
}

QString petalRewardedAdUnitId() {
    try {
        return dotenv::env().get(u"PETAL_REWARDED_AD_UNIT_ID"_s, QString()).trimmed();
    } catch (const std::exception&) {
        return {};
    }
}

PetalAdsPlatform::PetalAdsPlatform(Hms& hms, UserIdSupplier userId, UnderAgeTest underAge)
    : PetalAdsPlatform(std::make_shared<HmsPetalBridge>(hms), std::move(userId), std::move(underAge)) {}

// An empty nonce function is replaced by freshNonce, since load calls nonce_ without testing it;
// userId and underAge may be empty, as they are tested before use.
PetalAdsPlatform::PetalAdsPlatform(std::shared_ptr<PetalBridge> bridge, UserIdSupplier userId,
                                   UnderAgeTest underAge, Nonce nonce)
    : bridge_(std::move(bridge)),
      userId_(std::move(userId)),
      underAge_(std::move(underAge)),
      nonce_(nonce ? std::move(nonce) : Nonce(&PetalAdsPlatform::freshNonce)) {}

PetalAdsPlatform::~PetalAdsPlatform() {
    *alive_ = false;
}

bool PetalAdsPlatform::verifySafe(const QString& userId) {
    return !userId.contains(u'&') && !userId.contains(u'=');
}

QString PetalAdsPlatform::freshNonce() {
    static const char digits[] = "0123456789abcdef";
    QString nonce;
    for (int i = 0; i < 8; ++i) {
        // bounded(16) yields 0 to 15, so a draw of 10 appends 'a'; eight draws give 32 random
        // bits.
        nonce.append(QLatin1Char(digits[QRandomGenerator::system()->bounded(16)]));
    }
    return nonce;
}

QCoro::Task<void> PetalAdsPlatform::refreshConsentInfo() {
    // A lookup that has ended leaves a settled result: the next caller starts a new one.
    if (!lookup_ || lookup_->isReady()) {
        lookup_ = async::shared(lookUp());
    }
    // Waits on its own copy, because lookup_ may be replaced or destroyed during the wait.
    async::SharedResult<void> running = *lookup_;
    co_await running;
}

QCoro::Task<void> PetalAdsPlatform::lookUp() {
    std::shared_ptr<bool> alive = alive_;
    // Read before the wait, so the answer is filed under the age state that held when the lookup
    // began.
    const bool minor = underAge_ ? underAge_() : false;
    std::exception_ptr failure;
    std::optional<HmsAdsConsent> found;
    try {
        async::SharedResult<HmsAdsConsent> asked = async::shared(bridge_->adsConsent());
        found = co_await async::waitAtMost(async::defaultClock(), kLookupMs, asked);
        // No answer in time takes the same route as a bridge error: the previous consent_ stays
        // and a warning is logged.
        if (!found) {
            throw std::runtime_error("timed out");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (failure) {
        qCWarning(lcPetal).noquote() << u"⚠️ Petal consent lookup failed: "_s +
                                            failureText(failure, u"unknown error"_s);
    } else {
        consent_ = *found;
        consentForMinor_ = minor;
    }
}

QCoro::Task<bool> PetalAdsPlatform::canRequestAds() {
    const bool minor = underAge_ ? underAge_() : false;
    // An answer counts only for the age state it was looked up for: with consentForMinor_ false
    // and minor now true, the result is false until a new lookup succeeds.
    co_return consent_&& consentForMinor_ == minor && consent_->status != HmsAdsConsentStatus::unknown;
}

QCoro::Task<void> PetalAdsPlatform::gatherConsent() {
    co_await refreshConsentInfo();
    if (consent_ && consent_->status == HmsAdsConsentStatus::unknown) {
        co_await ask(*consent_);
    }
}

QCoro::Task<void> PetalAdsPlatform::ask(HmsAdsConsent consent) {
    // While a question is open, a second caller joins it and its own consent argument is ignored;
    // the presenter matters only when a new question starts.
    if (!question_ || question_->isReady()) {
        if (!presenter_) {
            co_return;
        }
        question_ = async::shared(putQuestion(std::move(consent)));
    }
    async::SharedResult<void> running = *question_;
    co_await running;
}

QCoro::Task<void> PetalAdsPlatform::putQuestion(HmsAdsConsent consent) {
    std::shared_ptr<bool> alive = alive_;
    PetalConsentRequest request;
    request.providers = consent.providers;
    if (consent.status == HmsAdsConsentStatus::personalized) {
        request.current = PetalConsentChoice::personalized;
    } else if (consent.status == HmsAdsConsentStatus::nonPersonalized) {
        request.current = PetalConsentChoice::nonPersonalized;
    }
    std::exception_ptr failure;
    try {
        // A local copy keeps the function alive while its dialog is open, even if
        // setConsentPresenter installs another one meanwhile.
        const ConsentPresenter presenter = presenter_;
        const std::optional<PetalConsentChoice> choice = co_await presenter(request);
        if (choice && *alive) {
            const bool personalized = *choice == PetalConsentChoice::personalized;
            async::SharedResult<void> saving = async::shared(bridge_->adsSetConsent(personalized));
            const bool saved = co_await async::waitAtMost(async::defaultClock(), kSaveChoiceMs, saving);
            if (!saved) {
                throw std::runtime_error("timed out");
            }
            if (*alive) {
                // Read after the save and not before the dialog, since a lookup may have refreshed
                // consent_ meanwhile. A failed or late save leaves consent_ unchanged.
                const HmsAdsConsent base = consent_ ? *consent_ : consent;
                consent_ = base.withStatus(personalized ? HmsAdsConsentStatus::personalized
                                                        : HmsAdsConsentStatus::nonPersonalized);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (failure) {
        qCWarning(lcPetal).noquote() << u"⚠️ Petal consent choice not saved: "_s +
                                            failureText(failure, u"unknown error"_s);
    }
}

QCoro::Task<bool> PetalAdsPlatform::hasTrackingDecision() {
    co_return true;
}

QCoro::Task<bool> PetalAdsPlatform::resolveTracking() {
    co_return true;
}

QCoro::Task<void> PetalAdsPlatform::initializeSdk() {
    qCInfo(lcPetal).noquote() << u"📺 Initializing Petal Ads after the consent lookup"_s;
    co_await bridge_->adsInitialize();
}

void PetalAdsPlatform::loadRewarded(const QString& unitId, LoadError onError, Loaded) {
    async::detach(load(unitId, std::move(onError)), u"PetalAds"_s);
}

// Takes both arguments by value, because the coroutine can run on after loadRewarded has returned.
QCoro::Task<void> PetalAdsPlatform::load(QString unitId, LoadError onError) {
    std::shared_ptr<bool> alive = alive_;
    std::optional<AdPlatformError> error;
    try {
        std::optional<QString> userId;
        if (userId_) {
            userId = co_await userId_();
        }
        const QString nonce = nonce_();
        // An id such as "a=b" ends in onError with code -1 before the bridge is called, while an
        // absent id is let through.
        if (userId && !verifySafe(*userId)) {
            error = AdPlatformError{-1, kDomain, u"Account id unusable in RewardVerifyConfig"_s};
        } else if (*alive) {
            const bool minor = underAge_ ? underAge_() : false;
            const HmsAdLoad answer = co_await bridge_->adsLoad(unitId, userId, nonce, minor);
            // This build's bridge only ever reports a failed load.
            error = AdPlatformError{-1, kDomain, u"Petal Ads load error %1"_s.arg(answer.code)};
        }
    } catch (const std::exception& e) {
        error = AdPlatformError{-1, kDomain, QString::fromUtf8(e.what())};
    }
    if (error && onError) {
        onError(*error);
    }
}

// True as soon as one lookup has succeeded, even when its status is unknown.
QCoro::Task<bool> PetalAdsPlatform::isPrivacyOptionsRequired() {
    co_return consent_.has_value();
}

// Unlike gatherConsent, puts the question whatever the status is, so an earlier choice can be
// changed; the lookup runs only when nothing is cached.
QCoro::Task<void> PetalAdsPlatform::showPrivacyOptionsForm() {
    if (!consent_) {
        co_await refreshConsentInfo();
    }
    if (consent_) {
        co_await ask(*consent_);
    }
}

PetalAds::PetalAds(QString unitId, std::unique_ptr<PetalAdsPlatform> platform)
    : unitId_(std::move(unitId)), platform_(std::move(platform)) {}

PetalAds::~PetalAds() = default;

QCoro::Task<void> PetalAds::prepare() {
    co_return;
}

}  // namespace zt
