/*
 * Answers every Huawei call with a fixed unavailable result; no coroutine here awaits anything.
 */
#include "core/platform/hms.h"

namespace zt {

HmsAdsConsent HmsAdsConsent::withStatus(HmsAdsConsentStatus newStatus) const {
    // The values are positional and must follow the field order of HmsAdsConsent; nothing is
    // carried over from the current object.
    return HmsAdsConsent{true, newStatus, false, {}};
}

Hms& Hms::instance() {
    static Hms hms;
    return hms;
}

QCoro::Task<std::optional<QJsonObject>> Hms::takeLaunchTap() {
    co_return std::nullopt;
}

QCoro::Task<HmsIdSignIn> Hms::idSignIn() {
    co_return HmsIdSignIn{HmsIdSignInStatus::failed, -1, {}, {}};
}

QCoro::Task<HmsAdLoad> Hms::adsLoad() {
    co_return HmsAdLoad{-1, {}, 0};
}

QCoro::Task<HmsAdsConsent> Hms::adsConsent() {
    co_return HmsAdsConsent{}.withStatus(HmsAdsConsentStatus::unknown);
}

}  // namespace zt
