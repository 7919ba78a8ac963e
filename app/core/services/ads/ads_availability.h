#pragma once
// Which ad back end serves: Google while Google services are usable, else Petal while Huawei ads are
// available, else none. Re-evaluated at once whenever either input changes.
//
//     AdsAvailability ads(google.usable flag, petal.available());
//     connect(&ads, &AdsAvailability::backendChanged, …);
//
// The desktop's Google-services object reports Google services as usable, so the back end is
// `admob` and ads are offered; no screen offers one because the ad service is built disabled.

#include <QObject>
#include <functional>
#include <optional>

#include "core/services/ads/ads_platform.h"
#include "core/utils/bool_notifier.h"

namespace zt {

class GoogleServices;

class AdsAvailability : public QObject {
    Q_OBJECT
public:
    AdsAvailability(GoogleServices& google, BoolNotifier& huaweiAvailable, QObject* parent = nullptr);
    AdsAvailability(BoolNotifier& googleUsable, BoolNotifier& huaweiAvailable, QObject* parent = nullptr);
    // A published instance that goes away is no longer read.
    ~AdsAvailability() override;

    // Publishes `instance` as the one `offeredNow` reads (null: none).
    static void setPublished(AdsAvailability* instance);
    // The published availability's `offered`; without one, whether the current Google-services
    // object is usable.
    static bool offeredNow();

    const std::optional<AdBackend>& backend() const { return backend_; }
    // True exactly when a back end serves.
    BoolNotifier& offered() { return offered_; }

Q_SIGNALS:
    void backendChanged(std::optional<zt::AdBackend> backend);

private:
    void evaluate();

    std::function<bool()> googleUsable_;
    BoolNotifier& huaweiAvailable_;
    std::optional<AdBackend> backend_;
    BoolNotifier offered_;
};

}  // namespace zt
