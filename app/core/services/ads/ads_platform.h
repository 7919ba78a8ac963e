#pragma once
// The ad network as the rewarded-ad service sees it: one interface (`AdsPlatform`) over each ad back
// end, the loaded ad it hands back, the errors its SDK reports and how a load error is classified,
// and the crash-reporting sink the service reports lasting problems to.
//
//     platform.loadRewarded(unitId, [](AdPlatformError e) { … }, [](std::shared_ptr<LoadedRewardedAd> ad) { …
//     });
//
// No ad SDK is part of this build: the Google back end is a null stand-in that never loads, and the
// Petal back end answers through the Huawei bridge, which answers constants on the desktop. Callbacks
// are called on the UI thread, on a later turn than the call that asked for them.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zt {

enum class AdBackend { admob, petal };
QString adBackendName(std::optional<AdBackend> backend);  // "admob", "petal", "null"

// An error reported by an ad SDK or made by the app.
struct AdPlatformError {
    int errorCode = 0;
    QString errorDomain;
    QString errorMessage;

    // The SDK refused because the app was not in front.
    bool appNotInForeground() const;
    // An ad loaded for the other screen orientation.
    bool wrongOrientation() const;
    // "AdPlatformError(<code>, <domain>, <message>)".
    QString toString() const;
    bool operator==(const AdPlatformError&) const = default;
};

enum class AdLoadFailureKind {
    consentRequired,
    frequencyCap,
    internal,
    invalidRequest,
    network,
    noFill,
    throttled,
    timeout,
    webViewUnavailable
};
QString adLoadFailureKindName(AdLoadFailureKind kind);

// A classified load failure.
struct AdLoadFailure {
    AdLoadFailureKind kind = AdLoadFailureKind::internal;
    int errorCode = 0;  // 0 for the app's own failures
    QString errorDomain;
    QString errorMessage;

    // The Huawei domain by its codes; else the message (first match wins), else the code table of
    // the platform.
    static AdLoadFailure fromSdk(int code, const QString& domain, bool isIOS, const QString& message);
    // "AdLoadFailure(<kind>, code: <code>, <message>)".
    QString toString() const;
    bool operator==(const AdLoadFailure&) const = default;
};

// A loaded ad; shown at most once.
class LoadedRewardedAd {
public:
    virtual ~LoadedRewardedAd();
    // Settles once the show has started; `onEarned` and then `onDismissed` or `onFailed` come later.
    // `userId` goes to the ad network as the server-side verification data.
    virtual QCoro::Task<void> show(std::function<void()> onDismissed, std::function<void()> onEarned,
                                   std::function<void(AdPlatformError)> onFailed, QString userId) = 0;
    virtual void dispose() = 0;
};

class AdsPlatform {
public:
    using LoadError = std::function<void(AdPlatformError)>;
    using Loaded = std::function<void(std::shared_ptr<LoadedRewardedAd>)>;

    virtual ~AdsPlatform();
    // Brings the consent information up to date without asking the user. Never fails.
    virtual QCoro::Task<void> refreshConsentInfo() = 0;
    // The same, asking the user when a choice is needed. Never fails.
    virtual QCoro::Task<void> gatherConsent() = 0;
    // Whether the consent on record allows ad requests; may fail.
    virtual QCoro::Task<bool> canRequestAds() = 0;
    virtual QCoro::Task<bool> hasTrackingDecision() = 0;
    // Settles the tracking decision, asking when needed; true when one exists.
    virtual QCoro::Task<bool> resolveTracking() = 0;
    virtual bool isIOS() const = 0;
    // A show may end without a dismissal report: the service checks 5 s after the app returns.
    virtual bool mayMissDismissal() const = 0;
    virtual QCoro::Task<void> initializeSdk() = 0;
    // Returns at once; later exactly one of the callbacks is called.
    virtual void loadRewarded(const QString& unitId, LoadError onError, Loaded onLoaded) = 0;
    virtual QCoro::Task<bool> isPrivacyOptionsRequired() = 0;
    virtual QCoro::Task<void> showPrivacyOptionsForm() = 0;
};

// The Google back end without its SDKs: consent is never on record and no ad ever loads.
class GoogleAdsPlatform final : public AdsPlatform {
public:
    QCoro::Task<void> refreshConsentInfo() override;
    QCoro::Task<void> gatherConsent() override;
    QCoro::Task<bool> canRequestAds() override;
    QCoro::Task<bool> hasTrackingDecision() override;
    QCoro::Task<bool> resolveTracking() override;
    bool isIOS() const override { return false; }
    bool mayMissDismissal() const override { return false; }
    QCoro::Task<void> initializeSdk() override;
    void loadRewarded(const QString& unitId, LoadError onError, Loaded onLoaded) override;
    QCoro::Task<bool> isPrivacyOptionsRequired() override;
    QCoro::Task<void> showPrivacyOptionsForm() override;
};

// Where the rewarded-ad service reports its breadcrumbs, exceptions and lasting problems.
class AdTelemetry {
public:
    virtual ~AdTelemetry();
    virtual void breadcrumb(const QString& message, const QVariantMap& data = {}, bool warning = false) = 0;
    virtual void exception(const std::exception_ptr& error, const QString& phase) = 0;
    virtual void report(const QString& message, const QVariantMap& data) = 0;
};

// AdTelemetry over the crash-reporting client: breadcrumbs of the category "ads", exceptions with the
// context "ads" holding the phase, reports at the level "error" with "ad_" tags.
class SentryAdTelemetry final : public AdTelemetry {
public:
    void breadcrumb(const QString& message, const QVariantMap& data = {}, bool warning = false) override;
    void exception(const std::exception_ptr& error, const QString& phase) override;
    void report(const QString& message, const QVariantMap& data) override;
};

}  // namespace zt
