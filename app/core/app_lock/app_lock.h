#pragma once
// The app lock, as far as the sign-in paths need it: actions that take the user out of the app for a
// while (an outside sign-in sheet, a picker) run inside `trip`, so that coming back from them is not
// taken for a return that should lock. The desktop build offers no lock; trips are only counted.

#include <qcoro/qcorotask.h>

#include <functional>
#include <type_traits>
#include <utility>

namespace zt {

enum class AppLifecycleState;

class AppLock {
public:
    AppLock() = default;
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

    // What the root tells and asks the lock. The desktop has no lock: it never covers the
    // application, a waiting action runs at once, and session and lifecycle news change nothing.
    bool locked() const { return false; }
    void sessionKnown(bool) {}
    void lifecycleChanged(AppLifecycleState) {}
    void whenUnlocked(const std::function<void()>& action) {
        if (action) {
            action();
        }
    }

    // The lock registered in the service locator, if any.
    static AppLock* registered();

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

    int tripDepth_ = 0;
};

}  // namespace zt
