#pragma once
// The Huawei ads back end: `PetalAdsPlatform` (an AdsPlatform over the Huawei-services bridge) and
// `PetalAds`, the one instance the app shell builds with its unit id and its availability.
//
// On the desktop the bridge answers every ads call with a constant: the consent stays unknown, a load
// always fails ("Petal Ads load error -1"), and Huawei ads are never available, so this back end
// never serves. A user id with "&" or "=" never reaches the bridge. UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/platform/hms.h"
#include "core/services/ads/ads_platform.h"
#include "core/utils/bool_notifier.h"
#include "libs/async/shared_result.h"

namespace zt {

enum class PetalConsentChoice { personalized, nonPersonalized };

struct PetalConsentRequest {
    QStringList providers;
    std::optional<PetalConsentChoice> current;  // the choice to mark
};

// What the Petal platform asks of the Huawei bridge.
class PetalBridge {
public:
    virtual ~PetalBridge();
    virtual QCoro::Task<HmsAdsConsent> adsConsent() = 0;
    virtual QCoro::Task<void> adsSetConsent(bool personalized) = 0;
    virtual QCoro::Task<void> adsInitialize() = 0;
    virtual QCoro::Task<HmsAdLoad> adsLoad(QString unitId, std::optional<QString> userId, QString nonce,
                                           bool underAge) = 0;
};

// PetalBridge over the app's Hms bridge (constants on the desktop).
class HmsPetalBridge final : public PetalBridge {
public:
    explicit HmsPetalBridge(Hms& hms) : hms_(hms) {}
    QCoro::Task<HmsAdsConsent> adsConsent() override;
    QCoro::Task<void> adsSetConsent(bool personalized) override;
    QCoro::Task<void> adsInitialize() override;
    QCoro::Task<HmsAdLoad> adsLoad(QString unitId, std::optional<QString> userId, QString nonce,
                                   bool underAge) override;

private:
    Hms& hms_;
};

// The environment value PETAL_REWARDED_AD_UNIT_ID, trimmed; empty when absent or blank.
QString petalRewardedAdUnitId();

class PetalAdsPlatform final : public AdsPlatform {
public:
    using UserIdSupplier = std::function<QCoro::Task<std::optional<QString>>()>;
    using UnderAgeTest = std::function<bool()>;
    using ConsentPresenter =
        std::function<QCoro::Task<std::optional<PetalConsentChoice>>(PetalConsentRequest)>;
    using Nonce = std::function<QString()>;

    PetalAdsPlatform(Hms& hms, UserIdSupplier userId, UnderAgeTest underAge);
    PetalAdsPlatform(std::shared_ptr<PetalBridge> bridge, UserIdSupplier userId, UnderAgeTest underAge,
                     Nonce nonce = {});
    ~PetalAdsPlatform() override;

    // A user id the reward verification can carry: no "&" and no "=".
    static bool verifySafe(const QString& userId);
    // 8 lower-case hexadecimal digits from the system's secure generator.
    static QString freshNonce();

    // The root sets it to show the consent dialog over its navigator; none: no question is asked.
    void setConsentPresenter(ConsentPresenter presenter) { presenter_ = std::move(presenter); }
    const std::optional<HmsAdsConsent>& cachedConsent() const { return consent_; }

    QCoro::Task<void> refreshConsentInfo() override;
    QCoro::Task<void> gatherConsent() override;
    QCoro::Task<bool> canRequestAds() override;
    QCoro::Task<bool> hasTrackingDecision() override;
    QCoro::Task<bool> resolveTracking() override;
    bool isIOS() const override { return false; }
    bool mayMissDismissal() const override { return true; }
    QCoro::Task<void> initializeSdk() override;
    void loadRewarded(const QString& unitId, LoadError onError, Loaded onLoaded) override;
    QCoro::Task<bool> isPrivacyOptionsRequired() override;
    QCoro::Task<void> showPrivacyOptionsForm() override;

private:
    QCoro::Task<void> lookUp();
    QCoro::Task<void> ask(HmsAdsConsent consent);
    QCoro::Task<void> putQuestion(HmsAdsConsent consent);
    QCoro::Task<void> load(QString unitId, LoadError onError);

    std::shared_ptr<PetalBridge> bridge_;
    UserIdSupplier userId_;
    UnderAgeTest underAge_;
    Nonce nonce_;
    ConsentPresenter presenter_;
    std::optional<HmsAdsConsent> consent_;
    bool consentForMinor_ = false;
    std::optional<async::SharedResult<void>> lookup_;
    std::optional<async::SharedResult<void>> question_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The Huawei ads back end as the shell builds it; never available on the desktop.
class PetalAds {
public:
    PetalAds(QString unitId, std::unique_ptr<PetalAdsPlatform> platform);
    ~PetalAds();

    const QString& unitId() const { return unitId_; }
    PetalAdsPlatform& platform() { return *platform_; }
    BoolNotifier& available() { return available_; }
    // The availability check; completes at once and changes nothing on the desktop.
    QCoro::Task<void> prepare();
    // The same check at every return to the front.
    void resumed() {}

private:
    QString unitId_;
    std::unique_ptr<PetalAdsPlatform> platform_;
    BoolNotifier available_;
};

}  // namespace zt
