#pragma once
// Install attribution and two conversions (sign-up, store purchase) for the outside measurement
// services, and the deep links they attribute to the install. It is a conversions sink of the
// analytics layer, and measures only while the device's privacy signals allow it: the ad consent
// must be "not required", and where the tracking prompt applies tracking must be authorised. Early
// sends are held (at most 10) while only the tracking answer is missing; every call to a service runs
// under a 15 s limit and never fails its caller.
//
//     AdMeasurement measurement(openDeepLink, setup);
//     measurement.start(trackingApplies);   // the start step; never run on the desktop
//     co_await measurement.refresh();       // re-reads the signals
//
// On the desktop the start step is empty, so `refresh` returns at once and nothing is sent; the
// attribution clients are not part of this build (no sink is made without a key). UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/analytics/analytics.h"
#include "libs/async/shared_result.h"

namespace zt::async {
class Clock;
}

namespace zt {

struct AdMeasurementKeys {
    bool meta = false;
    QString appsFlyerDevKey;
};

enum class AdConsentStatus { unknown, required, notRequired, obtained };
enum class TrackingStatus { notDetermined, restricted, denied, authorized, notSupported };

// The device's privacy signals; the desktop has neither a consent SDK nor a tracking prompt.
class DevicePrivacySignals {
public:
    virtual ~DevicePrivacySignals();
    virtual QCoro::Task<AdConsentStatus> consentStatus();
    virtual QCoro::Task<TrackingStatus> trackingStatus();
};

class AppsFlyerEvents {
public:
    virtual ~AppsFlyerEvents();
    virtual QCoro::Task<void> start(std::function<bool()> allowed, QString appId, QString devKey,
                                    std::function<void(QString)> onDeepLink) = 0;
    virtual QCoro::Task<void> resume() = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> event(QString name, QVariantMap values) = 0;
};

class MetaEvents {
public:
    virtual ~MetaEvents();
    virtual QCoro::Task<void> start() = 0;
    virtual QCoro::Task<void> resume() = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> registration(QString method) = 0;
    virtual QCoro::Task<void> purchase(QString currency, QString productId, double amount) = 0;
};

class AdMeasurement final : public AdConversions {
public:
    using LinkOpener = std::function<void(const QString& value)>;
    static constexpr int kMaxHeld = 10;
    static constexpr qint64 kSignalMs = 5'000;
    static constexpr qint64 kQuietMs = 15'000;

    struct Setup {
        AdMeasurementKeys keys;
        std::shared_ptr<DevicePrivacySignals> signals;  // none: the desktop's
        // Build the sinks at their first use; none (or a null answer): no such service here.
        std::function<std::unique_ptr<MetaEvents>()> makeMeta;
        std::function<std::unique_ptr<AppsFlyerEvents>()> makeAppsFlyer;
        QString appStoreAppId;
        async::Clock* clock = nullptr;
    };

    explicit AdMeasurement(LinkOpener onDeepLink);
    AdMeasurement(LinkOpener onDeepLink, Setup setup);
    ~AdMeasurement() override;

    // The start step: measuring may begin once the signals allow it.
    void start(bool trackingApplies);
    bool started() const { return started_ && ready_; }
    bool allowed() const { return allowed_; }
    int heldCount() const { return int(held_.size()); }

    QCoro::Task<void> refresh();
    QCoro::Task<void> signUp(QString method) override;
    // Ignored for a revenue of 0 or less or a currency code that is not 3 characters long.
    QCoro::Task<void> purchase(QString productId, QString currency, double revenue) override;

private:
    using Send = std::function<QCoro::Task<void>()>;
    QCoro::Task<void> refreshLoop();
    QCoro::Task<void> refreshOnce();
    QCoro::Task<void> startNetworks();
    QCoro::Task<void> stopNetworks();
    QCoro::Task<void> quietly(QString label, QCoro::Task<void> action);
    QCoro::Task<void> sendOrHold(Send send);
    QCoro::Task<void> sendSignUp(QString method);
    QCoro::Task<void> sendPurchase(QString currency, QString productId, double revenue);
    MetaEvents* meta();
    AppsFlyerEvents* appsFlyer();

    LinkOpener onDeepLink_;
    Setup setup_;
    async::Clock& clock_;
    bool started_ = false;
    bool ready_ = false;
    bool trackingApplies_ = false;
    std::optional<std::unique_ptr<MetaEvents>> meta_;
    std::optional<std::unique_ptr<AppsFlyerEvents>> appsFlyer_;
    bool allowed_ = false;
    bool hold_ = true;
    std::vector<Send> held_;
    bool metaStarted_ = false;
    bool appsFlyerStarted_ = false;
    std::optional<async::SharedResult<void>> networks_;
    std::optional<async::SharedResult<void>> refreshing_;
    bool refreshAgain_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
