/*
 * Keeps the update verdict from three inputs: a stored configuration applied at construction, a
 * fetched one, and a forced flag that overrides both. `check` passes the interval test, then joins
 * or starts `fetch`, which hands a 200 body to `apply`. `apply` is the one place that replaces
 * `config_`; it compares the verdict before and after to decide whether to emit `changed`.
 * Listeners connect after construction, so they must read `requirement()` once themselves.
 */
#include "core/app_update/update_gate.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QPointer>

#include "core/app_update/plain_http.h"
#include "core/errors/app_exception.h"
#include "libs/async/clock.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcUpdateGate, "zt.app_update")

UpdateGate::UpdateGate(QUrl configAddress, prefs::Preferences& preferences, VersionProvider versionProvider,
                       std::unique_ptr<PlainHttp> http, async::Clock* clock, QObject* parent)
    : QObject(parent),
      address_(std::move(configAddress)),
      preferences_(preferences),
      versionProvider_(std::move(versionProvider)),
      http_(http ? std::move(http) : std::make_unique<NetworkPlainHttp>()),
      clock_(clock ? *clock : async::defaultClock()) {
    if (const std::optional<QString> stored = preferences_.getString(kStoredKey)) {
        apply(stored->toUtf8(), false);
    }
}

UpdateGate::~UpdateGate() = default;

QCoro::Task<void> UpdateGate::check() {
    if (!http_) {
        // Reached after `dispose`, which leaves `http_` null.
        co_return;
    }
    if (lastAttemptMs_) {
        const qint64 since = clock_.nowMs() - *lastAttemptMs_;
        // A start in the future means the clock was set back: that attempt counts as long past.
        if (since >= 0 && since < kMinIntervalMs) {
            co_return;
        }
    }
    // `fetch` records its start before it suspends, so a second caller normally returns above;
    // joining matters when the clock jumped while a fetch was running.
    async::SharedResult<void> running = inFlight_.join([this] { return fetch(); });
    co_await running;
}

QCoro::Task<void> UpdateGate::fetch() {
    // The gate may be destroyed during the await; without this guard, `apply` would write to freed
    // members. The catch block touches no member for the same reason.
    QPointer<UpdateGate> alive(this);
    lastAttemptMs_ = clock_.nowMs();
    try {
        PlainRequest request = PlainRequest::get(address_, {{"Cache-Control", "no-cache"}});
        const PlainReply reply = co_await sendWithin(*http_, clock_, kFetchLimitMs, std::move(request));
        if (!alive) {
            co_return;
        }
        if (reply.status != 200) {
            qCWarning(lcUpdateGate).noquote()
                << QStringLiteral("⚠️ app-config.json: HTTP %1").arg(reply.status);
            co_return;
        }
        apply(reply.body, true);
    } catch (...) {
        qCWarning(lcUpdateGate).noquote()
            << QStringLiteral("⚠️ app-config.json unreachable: ") + failureText(std::current_exception());
    }
}

void UpdateGate::apply(const QByteArray& text, bool save) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcUpdateGate).noquote()
            << QStringLiteral("⚠️ app-config.json unreadable: ") + error.errorString();
        // `config_` and the stored text stay untouched, so a broken reply cannot displace the last
        // good configuration.
        return;
    }
    if (!document.isObject()) {
        return;
    }
    const UpdateRequirement before = requirement();
    const QSet<QString> iconsBefore = offeredIcons_;
    config_ = RemoteAppConfig::fromJson(document.object());
    if (save) {
        // Saved only after parsing succeeded, and as received rather than re-serialised.
        preferences_.setString(kStoredKey, QString::fromUtf8(text));
        offeredIcons_ = config_.appIcons;
    }
    if (requirement() != before || offeredIcons_ != iconsBefore) {
        Q_EMIT changed();
    }
}

UpdateRequirement UpdateGate::requirement() const {
    if (forced_) {
        return UpdateRequirement::required;
    }
    return config_.requirementFor(versionProvider_ ? versionProvider_() : AppVersion::current());
}

void UpdateGate::requireUpdate() {
    if (forced_) {
        return;
    }
    forced_ = true;
    Q_EMIT changed();
}

void UpdateGate::dismissBanner() {
    if (bannerDismissed_) {
        return;
    }
    bannerDismissed_ = true;
    Q_EMIT changed();
}

void UpdateGate::dispose() {
    http_.reset();
    disconnect(this, &UpdateGate::changed, nullptr, nullptr);
}

}  // namespace zt
