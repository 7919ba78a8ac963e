#pragma once
// The bridge to Huawei mobile services. The desktop has none: every operation answers its
// "not available" result at once and nothing is sent over the channel.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace zt {

enum class HmsIdSignInStatus { success, cancelled, failed };

struct HmsIdSignIn {
    HmsIdSignInStatus status = HmsIdSignInStatus::failed;
    int code = -1;
    QString idToken;
    QString authorizationCode;

    bool operator==(const HmsIdSignIn&) const = default;
};

struct HmsAdLoad {
    int code = -1;
    QString rewardType;
    int rewardAmount = 0;

    bool operator==(const HmsAdLoad&) const = default;
};

enum class HmsAdsConsentStatus { personalized, nonPersonalized, unknown };

struct HmsAdsConsent {
    bool needConsent = true;
    HmsAdsConsentStatus status = HmsAdsConsentStatus::unknown;
    bool consentFormShown = false;
    QStringList providers;

    // A copy with `status`, consent needed, no form shown and no providers.
    HmsAdsConsent withStatus(HmsAdsConsentStatus newStatus) const;

    bool operator==(const HmsAdsConsent&) const = default;
};

class Hms {
public:
    static Hms& instance();

    // The channel a platform with Huawei services would answer on.
    static QString channelName() { return QStringLiteral("com.zantu.zantu_app/hms"); }
    // Whether the Huawei ID service answered as ready; never on the desktop.
    bool idReady() const { return idReady_; }

    // The data of the notification tap that launched the app, if any.
    QCoro::Task<std::optional<QJsonObject>> takeLaunchTap();
    QCoro::Task<HmsIdSignIn> idSignIn();
    QCoro::Task<HmsAdLoad> adsLoad();
    QCoro::Task<HmsAdsConsent> adsConsent();

private:
    Hms() = default;
    bool idReady_ = false;
};

}  // namespace zt
