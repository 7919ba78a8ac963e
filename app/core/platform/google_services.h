#pragma once
// Whether Google's services are usable on this device, as the sign-in screens and the ads choice
// need to know. The desktop build does not probe: `usable` stays true with basis `assumed`, and
// `start` and `check` complete at once without a request.
//
// With probing on (mobile builds), `start` reads the device facts once and probes; `check`
// probes again when forced, when there is no definite answer, or `recheckInterval` after the
// last one. Concurrent callers share the start and the probe in flight.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/platform/device_signals.h"
#include "libs/async/shared_result.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

enum class GoogleServicesBasis { assumed, forced, region, reached, blocked, noPlayServices };

enum class GoogleReach { reachable, blocked, unknown };

// Asks Google's connectivity check (an empty 204 answer) and, in parallel, the service's own
// address: Google answering means `reachable`; only the service answering (any status) means
// `blocked`; neither means `unknown`. Never fails.
class GoogleReachProbe {
public:
    static QUrl defaultGoogleCheckUrl();

    explicit GoogleReachProbe(QUrl answersUrl, QUrl googleCheckUrl = defaultGoogleCheckUrl(),
                              int timeoutMs = 6000);
    virtual ~GoogleReachProbe();

    virtual QCoro::Task<GoogleReach> look();

private:
    QUrl answersUrl_;
    QUrl googleCheckUrl_;
    int timeoutMs_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

// The build's parts that tests replace; the defaults are the desktop build.
struct GoogleServicesSetup {
    bool probing = false;
    std::chrono::seconds recheckInterval{600};
    std::shared_ptr<DeviceSignals> signals = std::make_shared<PlatformDeviceSignals>();
    std::function<QDateTime()> clock;  // the system clock when unset
    // Makes the probe on first use; a GoogleReachProbe of `answersUrl` when unset.
    std::function<std::unique_ptr<GoogleReachProbe>(const QUrl& answersUrl)> makeProbe;
};

class GoogleServices : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool usable READ usable NOTIFY usableChanged)

public:
    using Setup = GoogleServicesSetup;

    // `preferences` may be null (the probe answer is then not recorded). A `forced` answer fixes
    // `usable` for good (basis `forced`).
    GoogleServices(QUrl answersUrl, prefs::Preferences* preferences,
                   std::optional<bool> forced = std::nullopt, Setup setup = {});
    ~GoogleServices() override;

    // A forced `true` instance that never probes: what `current()` answers until the
    // composition root publishes its instance.
    static std::unique_ptr<GoogleServices> always();
    static GoogleServices& current();
    // Published by the composition root; null goes back to the fallback.
    static void setCurrent(GoogleServices* instance);

    static constexpr const char* kUsableKey = "google_services_usable";

    QCoro::Task<void> start();
    QCoro::Task<void> check(bool force = false);

    bool usable() const { return usable_; }
    GoogleServicesBasis basis() const { return basis_; }
    bool noPlayServices() const { return noPlayServices_; }
    bool inRussia() const { return inRussia_; }
    std::optional<QDateTime> lastAnswer() const { return lastAnswer_; }
    const QUrl& answersUrl() const { return answersUrl_; }
    std::chrono::seconds recheckInterval() const { return setup_.recheckInterval; }

Q_SIGNALS:
    void usableChanged(bool usable);

private:
    QCoro::Task<void> settleStart(async::Completer<void> done);
    QCoro::Task<void> runStart();
    QCoro::Task<void> look();
    void setUsable(bool usable, GoogleServicesBasis basis);
    QDateTime now() const;

    QUrl answersUrl_;
    prefs::Preferences* preferences_;
    std::optional<bool> forced_;
    Setup setup_;
    std::unique_ptr<GoogleReachProbe> probe_;
    bool usable_ = true;
    GoogleServicesBasis basis_ = GoogleServicesBasis::assumed;
    bool noPlayServices_ = false;
    bool inRussia_ = false;
    std::optional<QDateTime> lastAnswer_;
    std::optional<async::SharedResult<void>> started_;
    std::optional<async::SharedResult<void>> looking_;
    quint64 lookSerial_ = 0;
};

}  // namespace zt
