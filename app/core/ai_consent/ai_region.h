#pragma once
// Whether AI features must be off because of where the device is: a Chinese account (home country
// "CN" or "CHN", exactly) whose network country is Chinese, or whose local time zone is one of the
// seven China zones. The answer is one flag, `regionBlocked()`, kept in "ai_region_blocked" so the
// last answer holds from the first frame until a new check has run.
//
//     AiRegion::current().regionBlocked().value();   // also read by the outbox ("ai_blocked")
//     co_await region.check();                        // callers arriving meanwhile share one run
//
// The time zone is looked up only for a Chinese account. On the desktop the device signals carry no
// countries, so the answer is never blocked there. UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/bool_notifier.h"
#include "libs/async/shared_result.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class DeviceSignals;

class AiRegion {
public:
    // The local zone's IANA identifier; may throw (counts as no zone).
    using TimeZoneLookup = std::function<std::optional<QString>()>;

    // Starts from the stored answer (false when none). `signals` defaults to the platform's,
    // `timeZone` to the system zone.
    explicit AiRegion(prefs::Preferences& preferences, std::shared_ptr<DeviceSignals> signals = {},
                      TimeZoneLookup timeZone = {});
    // A published region that goes away is no longer `current`.
    ~AiRegion();

    // The never-blocking instance: `check()` completes at once.
    static std::unique_ptr<AiRegion> never();

    // The registered region check, else one that never blocks.
    static AiRegion& current();
    static void setCurrent(AiRegion* region);

    // The current answer; listeners are told when it changes.
    BoolNotifier& regionBlocked() { return regionBlocked_; }
    bool blocked() const { return regionBlocked_.value(); }
    // Runs the region rule once (shared with callers arriving while it runs).
    QCoro::Task<void> check();

    // The rule itself, for the given facts.
    static bool isChineseCountry(const std::optional<QString>& code);
    static bool isChinaZone(const QString& zone);

private:
    AiRegion();  // the never-blocking form

    QCoro::Task<void> runRule();

    prefs::Preferences* preferences_ = nullptr;
    std::shared_ptr<DeviceSignals> signals_;
    TimeZoneLookup timeZone_;
    std::optional<bool> fixed_;
    BoolNotifier regionBlocked_;
    async::SharedResult<void> inFlight_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
