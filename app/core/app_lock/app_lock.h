#pragma once
// The app lock: asks the device owner to confirm who they are (through the system's local
// authentication) before the app shows its content again after it was away for a while.
//
//     AppLock lock(std::make_shared<LocalAuthAuthenticator>(), &prefs, supported, coverWhenInactive);
//     lock.lifecycleChanged(AppLifecycleState::hidden);       // the shell reports every change
//     co_await AppLock::trip([&] { return pickFile(); });      // a picker does not count as leaving
//     lock.whenUnlocked([&] { openChat(id); });                // now, or after the next unlock
//
// Contract:
// - The lock applies while `enabled` and the session is not known to be signed out. Returning after
//   30 s away (300 s when the app left during a trip) engages it; the gate then prompts once by
//   itself (`promptDue`), afterwards the user presses Unlock.
// - A passed check, turning the lock off, signing out, or a device that has no check (any more)
//   releases it; released, the waiting actions (at most 8, the oldest dropped) run in arrival order
//   after `changed` was emitted.
// - A check that throws counts as failed. While a check runs, unlock and turnOn do nothing, and the
//   app going to the background does not start a new away time (a system prompt may do that).
// - `supported` false (the desktop: no local-authentication service here) reads no preference, never
//   engages, `turnOn` answers cancelled without a prompt; trips are still counted.
// UI thread only; "now" comes from the injected clock.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace zt::async {
class Clock;
}
namespace zt::prefs {
class Preferences;
}

namespace zt {

enum class AppLifecycleState;

enum class AppLockCheck { passed, cancelled, failed, tooManyTries, unavailable };
enum class AppLockProblem { failed, tooManyTries };

struct AppLockTexts {
    QString reason;       // shown in the system prompt
    QString cancelLabel;  // the prompt's cancel button
};

// The local check of the device owner.
class AppLockAuthenticator {
public:
    virtual ~AppLockAuthenticator() = default;
    virtual QCoro::Task<bool> canCheck() = 0;
    virtual QCoro::Task<AppLockCheck> check(AppLockTexts texts) = 0;
};

// Over the system's local-authentication service. This system offers none to the application, so
// the device can never check: `canCheck` answers false and a check is unavailable.
class LocalAuthAuthenticator final : public AppLockAuthenticator {
public:
    QCoro::Task<bool> canCheck() override;
    QCoro::Task<AppLockCheck> check(AppLockTexts texts) override;
};

class AppLock : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kAwayMs = 30 * 1000;
    static constexpr qint64 kAwayDuringTripMs = 300 * 1000;
    static constexpr int kMaxWaiting = 8;
    static inline const char* kEnabledKey = "app_lock_enabled";

    // The lock that is never offered (no authenticator, no preferences).
    AppLock();
    // A null `clock` is the default clock; `preferences` may be null when `supported` is false.
    AppLock(std::shared_ptr<AppLockAuthenticator> authenticator, prefs::Preferences* preferences,
            bool supported, bool coverWhenInactive, async::Clock* clock = nullptr);
    ~AppLock() override;
    AppLock(const AppLock&) = delete;
    AppLock& operator=(const AppLock&) = delete;

    // Runs `action` (a callable giving a QCoro::Task) inside a trip of the lock registered in the
    // service locator, or directly when none is registered. The action's result and failures pass
    // through unchanged.
    template <typename Action>
    static auto trip(Action action) -> std::invoke_result_t<Action&> {
        if (AppLock* lock = registered()) {
            return lock->duringTrip(std::move(action));
        }
        return action();
    }

    // Counts the trip while the action runs (also when it fails).
    template <typename Action>
    auto duringTrip(Action action) -> std::invoke_result_t<Action&> {
        return countTrip(*this, action());
    }

    // Trips running now (nested trips count separately).
    int tripDepth() const { return tripDepth_; }

    bool supported() const { return supported_; }
    bool enabled() const { return enabled_; }
    bool engaged() const { return engaged_; }
    bool checking() const { return checking_; }
    bool available() const { return available_; }
    bool knownUnavailable() const { return knownUnavailable_; }
    std::optional<AppLockProblem> problem() const { return problem_; }
    int waitingCount() const { return int(waiting_.size()); }

    bool locked() const;
    bool covering() const;
    bool promptDue() const;
    // Enabled and the device is not known to lack a check: previews and notification contents hide.
    bool protecting() const { return enabled_ && !knownUnavailable_; }

    void lifecycleChanged(AppLifecycleState state);
    void sessionKnown(bool signedIn);
    QCoro::Task<void> refreshAvailability();
    QCoro::Task<AppLockCheck> turnOn(AppLockTexts texts);
    void turnOff();
    QCoro::Task<void> unlock(AppLockTexts texts);
    void whenUnlocked(const std::function<void()>& action);

    // The lock registered in the service locator, if any.
    static AppLock* registered();

Q_SIGNALS:
    void changed();

private:
    template <typename T>
    static QCoro::Task<T> countTrip(AppLock& lock, QCoro::Task<T> task) {
        ++lock.tripDepth_;
        struct Leave {
            AppLock& lock;
            ~Leave() { --lock.tripDepth_; }
        } leave{lock};
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            co_return co_await std::move(task);
        }
    }

    bool applies() const;
    bool awayTooLong() const;
    void left();
    void cameBack();
    void release();
    QCoro::Task<AppLockCheck> runCheck(AppLockTexts texts);

    std::shared_ptr<AppLockAuthenticator> authenticator_;
    prefs::Preferences* preferences_ = nullptr;
    bool supported_ = false;
    bool coverWhenInactive_ = false;
    async::Clock& clock_;

    bool enabled_ = false;
    bool engaged_ = false;
    bool promptPending_ = false;
    bool available_ = false;
    bool knownUnavailable_ = false;
    bool checking_ = false;
    std::optional<AppLockProblem> problem_;
    std::optional<bool> signedIn_;
    std::optional<AppLifecycleState> lifecycle_;
    std::optional<qint64> leftAtMs_;
    bool leftDuringTrip_ = false;
    int tripDepth_ = 0;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace zt
