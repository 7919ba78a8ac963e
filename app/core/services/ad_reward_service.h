#pragma once
// Rewarded video advertisements in exchange for credits. The client never adds the credits itself:
// it hands the user's id to the ad network as server-side verification data, the network tells the
// service, the service raises the balance, and the client watches CreditsService's balance rise.
//
//     const std::optional<qint64> gained = co_await ads.showAd();
//     if (!gained && ads.lastFailure()) showAdFailure(this, *ads.lastFailure());
//
// Around that it keeps one ad preloaded, obtains consent and tracking in a fixed order (consent
// information, consent, tracking decision, SDK start, first load), starts the SDK once per back end,
// retries failed loads on a back-off (10, 30, 90, then 300 s; an hour after a frequency cap, ten
// minutes after throttling), ends a load or a show that never answers (45 s, 600 s), publishes a
// status for the buttons that offer ads and reports lasting problems once per process.
//
// `enabled` is fixed when the service is built and false on the desktop: then `initialize`,
// `prepareAd` and `askTrackingAfterSignIn` do nothing, `isPrivacyOptionsRequired` answers false and
// `showAd` answers none with `unavailable`, and screens never offer an ad. Every flow runs on the UI
// thread; overlapping flows are kept apart by the load generation (stale callbacks are ignored), the
// loading flag (shows join a running load as waiters), the show-in-progress flag and the remembered
// SDK start. Times come from the injectable clock.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/connection/app_returns.h"
#include "core/services/ads/ads_platform.h"
#include "libs/async/shared_result.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class AdsAvailability;
class AuthService;
class CreditsService;
class PetalAdsPlatform;

enum class AdRewardStatus { idle, loading, ready, showing, verifying, rewarded, capped, error };
enum class AdRewardFailure {
    noAdsAvailable,
    network,
    timeout,
    consentRequired,
    notSignedIn,
    couldNotShow,
    creditsPending,
    unavailable
};

class AdRewardService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kUsableMs = 3'000'000;
    static constexpr qint64 kInterestMs = 600'000;
    static constexpr qint64 kConsentAttemptMs = 180'000;
    static constexpr qint64 kPlatformCallMs = 5'000;
    static constexpr qint64 kSdkStartMs = 30'000;
    static constexpr qint64 kLoadWatchdogMs = 45'000;
    static constexpr qint64 kSetupWaitMs = 10'000;
    static constexpr qint64 kShowWaitMs = 30'000;
    static constexpr qint64 kShowWatchdogMs = 600'000;
    static constexpr qint64 kResumeCheckMs = 5'000;
    static constexpr int kConfirmPolls = 10;
    static constexpr qint64 kConfirmGapMs = 2'000;
    static constexpr int kLatePolls = 12;
    static constexpr qint64 kLateGapMs = 10'000;
    static inline const QString kGoogleTestUnit = QStringLiteral("ca-app-pub-3940256099942544/5224354917");

    // What the service is built from beyond the back ends; tests replace every part.
    struct Setup {
        bool enabled = false;
        std::function<QCoro::Task<std::optional<QString>>()> userId;
        std::function<QCoro::Task<qint64>()> balance;
        std::shared_ptr<AdsPlatform> google;     // none: the SDK-less GoogleAdsPlatform
        std::shared_ptr<AdTelemetry> telemetry;  // none: SentryAdTelemetry
        std::optional<QString> googleUnitId;     // none: ADMOB_REWARDED_AD_UNIT_ID_ANDROID or the test unit
        std::function<AppLifecycleState()> lifecycleNow;  // before any change was seen; none: resumed
        // Runs the show inside the app lock's outside-action guard; none: AppLock::trip.
        std::function<QCoro::Task<std::optional<qint64>>(std::function<QCoro::Task<std::optional<qint64>>()>)>
            trip;
        std::function<void(qint64 gained)> creditsEarned;  // none: the analytics event
        async::Clock* clock = nullptr;
    };

    // The desktop build: disabled.
    AdRewardService(AuthService& auth, AdsAvailability& availability, CreditsService& credits,
                    QString petalUnitId, PetalAdsPlatform& petal);
    AdRewardService(AdsAvailability& availability, QString petalUnitId, AdsPlatform& petal, Setup setup,
                    QObject* parent = nullptr);
    ~AdRewardService() override;

    // The signed-in user's id, else the "userId" of the saved social sign-in; none without either.
    static QCoro::Task<std::optional<QString>> currentUserIdOf(AuthService& auth);

    bool enabled() const { return enabled_; }
    AdRewardStatus status() const { return status_; }
    const std::optional<AdRewardFailure>& lastFailure() const { return lastFailure_; }
    const std::optional<AdLoadFailure>& lastLoadFailure() const { return lastLoadFailure_; }
    bool holdsAd() const { return ad_ != nullptr; }
    bool loading() const { return loading_; }
    int retryCount() const { return retryCount_; }
    // Time left before the pending retry; -1 when no retry timer runs.
    qint64 retryRemainingMs() const;

    QCoro::Task<void> initialize();
    // Loads in the background when useful; returns at once.
    void prepareAd();
    // The credits gained, or none with the reason in `lastFailure`.
    QCoro::Task<std::optional<qint64>> showAd();
    QCoro::Task<bool> isPrivacyOptionsRequired();
    QCoro::Task<void> showPrivacyOptionsForm();
    QCoro::Task<void> askTrackingAfterSignIn();
    void handleLifecycle(AppLifecycleState state);

Q_SIGNALS:
    void statusChanged(zt::AdRewardStatus status);

private:
    AdsPlatform& platform();
    QString unitId() const;
    bool hasUsableAd() const;
    bool interested() const;
    bool settingUp() const;
    bool reachable() const;
    bool isForeground() const;
    bool consentAttemptDue() const;

    QCoro::Task<bool> canRequestAds();
    QCoro::Task<bool> hasTrackingDecision();
    async::SharedResult<void> startSdk();
    void startLoad(bool userInitiated = false);
    QCoro::Task<void> runLoad(quint64 generation, bool userInitiated);
    void onLoadError(quint64 generation, AdPlatformError error);
    void onLoaded(quint64 generation, std::shared_ptr<LoadedRewardedAd> ad);
    void loadFailed(AdLoadFailure failure);
    void armRetry(qint64 delayMs, bool hard);
    void dropExpiredAd();
    void disposeAd();
    void backendChanged();
    void followBackend();
    void switchBackend(std::optional<AdBackend> next);
    QCoro::Task<void> setUpBackend(std::optional<AdBackend> backend);
    QCoro::Task<std::optional<qint64>> runShow();
    QCoro::Task<bool> loadForShow();
    AdRewardFailure failureForLoad() const;
    QCoro::Task<std::optional<qint64>> present(QString userId, qint64 balanceBefore, bool turned);
    QCoro::Task<std::optional<qint64>> confirmCredits(qint64 balanceBefore);
    QCoro::Task<void> watchForLateCredits(qint64 balanceBefore);
    std::optional<qint64> fail(AdRewardFailure failure);
    void settle();
    void settleAfter(qint64 ms);
    void setStatus(AdRewardStatus status);
    void putStatus(AdRewardStatus status);
    void resolveWaiters(bool ok);
    void reportOnce(const QString& key, const QString& message, QVariantMap data);
    void recoverShowAfterResume();

    bool enabled_;
    AdsAvailability& availability_;
    QString petalUnitId_;
    AdsPlatform& petal_;
    std::shared_ptr<AdsPlatform> google_;
    QString googleUnitId_;
    std::shared_ptr<AdTelemetry> telemetry_;
    std::function<QCoro::Task<std::optional<QString>>()> userId_;
    std::function<QCoro::Task<qint64>()> balance_;
    std::function<AppLifecycleState()> lifecycleNow_;
    std::function<QCoro::Task<std::optional<qint64>>(std::function<QCoro::Task<std::optional<qint64>>()>)>
        trip_;
    std::function<void(qint64)> creditsEarned_;
    async::Clock& clock_;

    std::optional<AdBackend> backend_;
    AdRewardStatus status_ = AdRewardStatus::idle;
    std::optional<AdRewardFailure> lastFailure_;
    std::optional<AdLoadFailure> lastLoadFailure_;
    std::shared_ptr<LoadedRewardedAd> ad_;
    std::optional<qint64> adLoadedAt_;
    std::unique_ptr<async::Timer> expiry_;
    bool loading_ = false;
    quint64 generation_ = 0;
    std::unique_ptr<async::Timer> watchdog_;
    std::vector<std::shared_ptr<async::Completer<bool>>> waiters_;
    int retryCount_ = 0;
    std::unique_ptr<async::Timer> retry_;
    std::optional<qint64> retryAt_;
    bool hardRetry_ = false;
    bool showInProgress_ = false;
    bool showing_ = false;
    bool verifying_ = false;
    bool consentBlocked_ = false;
    bool initialized_ = false;
    std::function<void()> endShow_;
    std::unique_ptr<async::Timer> resumeCheck_;
    std::unique_ptr<async::Timer> settleTimer_;
    std::optional<qint64> lastConsentAttempt_;
    std::optional<async::SharedResult<void>> sdkStart_;
    std::optional<AppLifecycleState> lifecycle_;
    std::shared_ptr<async::Completer<void>> setup_;
    std::optional<qint64> interestAt_;
    QSet<QString> reported_;
};

}  // namespace zt
