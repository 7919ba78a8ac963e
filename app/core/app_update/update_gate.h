#pragma once
// Whether this build needs an update: not at all, recommended, or required. The gate reads the
// remote app configuration (fetched from its address, remembered under "app_update_config") and
// the backend's verdict (HTTP 426 on a request or on the socket handshake, which forces `required`
// until the process ends).
//
//     UpdateGate gate(address, preferences, [] { return AppVersion::current(); });
//     connect(&gate, &UpdateGate::changed, overlay, &UpdateGateOverlay::rebuild);
//     co_await gate.check();   // after the first frame and on every return to the front
//
// - Construction applies the stored configuration (without its app icons: icons are offered only
//   after a fetch in the current run) and fetches nothing.
// - `check` starts at most one fetch per 600 s by the clock, counted from the start of the last
//   attempt, failed ones too; an attempt time in the future (the clock was set back) counts as
//   long past. It never fails: failures are logged and keep the last good configuration.
// - `changed` is emitted only when the requirement changed, or else when the offered app-icon ids
//   changed as a set, and on `requireUpdate` / `dismissBanner` the first time.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QSet>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/app_update/app_version.h"
#include "core/app_update/plain_http.h"
#include "core/app_update/remote_app_config.h"
#include "libs/async/single_flight.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class UpdateGate : public QObject {
    Q_OBJECT
public:
    using VersionProvider = std::function<AppVersion()>;

    static inline const QString kStoredKey = QStringLiteral("app_update_config");
    static constexpr qint64 kMinIntervalMs = 600'000;
    static constexpr qint64 kFetchLimitMs = 8'000;

    // `http` defaults to a network client of the gate's own, `clock` to the default clock.
    UpdateGate(QUrl configAddress, prefs::Preferences& preferences, VersionProvider versionProvider,
               std::unique_ptr<PlainHttp> http = nullptr, async::Clock* clock = nullptr,
               QObject* parent = nullptr);
    ~UpdateGate() override;

    const QUrl& address() const { return address_; }

    // Fetches the configuration unless an attempt started less than 600 s ago; completes when the
    // fetch it joined or started is over, at once when none.
    QCoro::Task<void> check();

    // required when forced; else the configuration's verdict for the version provider's build.
    UpdateRequirement requirement() const;
    // Forces `required` for the rest of the run (the HTTP client and the socket call it on 426).
    void requireUpdate();

    std::optional<QString> messageFor(const QString& language) const { return config_.messageFor(language); }
    // Hides the recommendation banner for the rest of the run.
    void dismissBanner();
    bool bannerDismissed() const { return bannerDismissed_; }

    const RemoteAppConfig& configuration() const { return config_; }
    // The app-icon ids of a configuration fetched in this run (empty before).
    const QSet<QString>& offeredAppIcons() const { return offeredIcons_; }

    // Closes the HTTP client; later checks do nothing.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fetch();
    void apply(const QByteArray& text, bool save);

    QUrl address_;
    prefs::Preferences& preferences_;
    VersionProvider versionProvider_;
    std::unique_ptr<PlainHttp> http_;
    async::Clock& clock_;
    RemoteAppConfig config_;
    QSet<QString> offeredIcons_;
    bool forced_ = false;
    bool bannerDismissed_ = false;
    std::optional<qint64> lastAttemptMs_;
    async::SingleFlight<void> inFlight_;
};

}  // namespace zt
