/*
 * Decides whether the device's region blocks AI and publishes the answer through a notifier that
 * starts from the stored preference. A check awaits the device facts, asks for the zone if the
 * home country is Chinese, stores the answer and then tells the listeners. Checks made during a
 * run share its result. A plain, non-owning pointer names the current instance, and a static
 * never-blocking one stands in when it is null.
 */
#include "core/ai_consent/ai_region.h"

#include <QLoggingCategory>
#include <QTimeZone>
#include <algorithm>
#include <array>

#include "core/platform/device_signals.h"
#include "libs/prefs/preferences.h"

Q_LOGGING_CATEGORY(lcAiRegion, "zt.ai_region")

namespace zt {

namespace {

using namespace Qt::Literals::StringLiterals;

AiRegion* currentRegion = nullptr;
const QString kStoredKey = u"ai_region_blocked"_s;

std::optional<QString> systemZone() {
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (id.isEmpty()) {
        return std::nullopt;
    }
    return QString::fromUtf8(id);
}

QString shown(const std::optional<QString>& value) {
    return value && !value->isEmpty() ? *value : u"-"_s;
}

}  // namespace

AiRegion::AiRegion(prefs::Preferences& preferences, std::shared_ptr<DeviceSignals> signals,
                   TimeZoneLookup timeZone)
    : preferences_(&preferences),
      signals_(signals ? std::move(signals) : std::make_shared<PlatformDeviceSignals>()),
      timeZone_(timeZone ? std::move(timeZone) : TimeZoneLookup(systemZone)) {
    regionBlocked_.setValue(preferences.getBool(kStoredKey).value_or(false));
}

// `fixed_` counts as set because it holds a value, even though that value is false. `check()`
// therefore returns before it can reach the null `signals_` or the empty `timeZone_`.
AiRegion::AiRegion() : fixed_(false) {}

// Clearing the shared flag tells a suspended `runRule()`, which holds its own copy, to stop before
// it touches this object.
AiRegion::~AiRegion() {
    *alive_ = false;
    if (currentRegion == this) {
        currentRegion = nullptr;
    }
}

std::unique_ptr<AiRegion> AiRegion::never() {
    return std::unique_ptr<AiRegion>(new AiRegion());
}

AiRegion& AiRegion::current() {
    if (currentRegion) {
        return *currentRegion;
    }
    static AiRegion open;
    return open;
}

void AiRegion::setCurrent(AiRegion* region) {
    currentRegion = region;
}

bool AiRegion::isChineseCountry(const std::optional<QString>& code) {
    return code && (*code == u"CN"_s || *code == u"CHN"_s);
}

bool AiRegion::isChinaZone(const QString& zone) {
    static const std::array<QString, 7> zones{u"Asia/Shanghai"_s,
                                              u"Asia/Chongqing"_s,
                                              u"Asia/Chungking"_s,
                                              u"Asia/Harbin"_s,
                                              u"Asia/Urumqi"_s,
                                              u"Asia/Kashgar"_s,
                                              u"PRC"_s};
    return std::find(zones.begin(), zones.end(), zone) != zones.end();
}

QCoro::Task<void> AiRegion::check() {
    if (fixed_) {
        return []() -> QCoro::Task<void> { co_return; }();
    }
    if (inFlight_.isValid()) {
        return inFlight_.task();
    }
    const async::SharedResult<void> run = async::shared(runRule());
    // `runRule()` clears `inFlight_` before it ends. Storing a run that has already ended would
    // leave it there for good, and later checks would get that old result instead of reading the
    // signals again.
    if (!run.isReady()) {  // a rule that answered at once has nothing left to share
        inFlight_ = run;
    }
    return run.task();
}

QCoro::Task<void> AiRegion::runRule() {
    // Both copies live in the coroutine frame, so the flag and the signals outlast a region
    // destroyed during the await.
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<DeviceSignals> signals = signals_;
    DeviceFacts facts;
    try {
        facts = co_await signals->read();
    } catch (...) {
        // The signals never fail by contract; a failure counts as the desktop's facts.
    }
    if (!*alive) {
        co_return;
    }
    const bool chinese = isChineseCountry(facts.homeCountry);
    std::optional<QString> zone;
    if (chinese) {
        try {
            zone = timeZone_();
        } catch (const std::exception& error) {
            qCDebug(lcAiRegion).noquote()
                << u"🤖 AI region: zone lookup failed: "_s + QString::fromUtf8(error.what());
        } catch (...) {
            qCDebug(lcAiRegion) << "🤖 AI region: zone lookup failed";
        }
    }
    // Either sign is enough: home "CN" with network "US" and zone "Asia/Shanghai" blocks, and so
    // does home "CN" with network "CHN" and zone "Europe/Paris".
    const bool answer = chinese && (isChineseCountry(facts.networkCountry) || (zone && isChinaZone(*zone)));
    if (answer != regionBlocked_.value()) {
        qCDebug(lcAiRegion).noquote()
            << u"🤖 AI region: "_s + (answer ? u"a Chinese account in China, AI off"_s : u"AI allowed"_s) +
                   u" ("_s + shown(facts.homeCountry) + u", "_s + shown(facts.networkCountry) + u", "_s +
                   shown(zone) + u")"_s;
    }
    if (preferences_) {
        preferences_->setBool(kStoredKey, answer);
    }
    // Forgotten before the listeners run, so a listener's own check starts afresh.
    inFlight_ = {};
    regionBlocked_.setValue(answer);
}

}  // namespace zt
