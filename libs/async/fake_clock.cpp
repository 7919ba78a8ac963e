/*
 * Simulates time by keeping armed timers in a map sorted by deadline, which advance() works
 * through from the front, moving the time to each deadline before it fires the timer. The clock
 * and its timers share one Core, so a timer can still reach valid state after the clock is gone;
 * the alive flag then keeps it from arming again. A timer enters the map in schedule() and leaves
 * it through unschedule(), through the clock's destructor or, just before it fires, through
 * advance().
 */
#include "libs/async/fake_clock.h"

#include <algorithm>
#include <map>
#include <utility>

#include "libs/async/async_log.h"

namespace zt::async {

class FakeTimer;

struct FakeClock::Core {
    using Key = std::pair<qint64, quint64>;  // deadline, arming order

    qint64 wallMs = 0;
    qint64 monotonicMs = 0;
    quint64 nextSequence = 0;
    bool alive = true;
    // The arming order breaks ties and keeps keys unique: two timers due at 500 with sequence 3
    // and 4 get {500, 3} and {500, 4}, so neither replaces the other and the first armed fires
    // first.
    std::map<Key, FakeTimer*> armed;
};

class FakeTimer final : public Timer {
public:
    FakeTimer(std::shared_ptr<FakeClock::Core> core, Callback callback)
        : Timer(std::move(callback)), core_(std::move(core)) {}
    // The map holds plain pointers that own nothing, so a timer must take itself out before it
    // dies, or advance() would fire a destroyed object.
    ~FakeTimer() override { unschedule(); }

    // Called by the clock after it took this timer off the armed list.
    void fireFromClock() {
        // The map entry is already erased, so the key is cleared to match before fire() can arm
        // the timer again.
        key_.reset();
        fire();  // may destroy this object
    }

protected:
    qint64 monotonicNow() const override { return core_->monotonicMs; }
    void schedule(qint64 deadline) override {
        unschedule();
        if (!core_->alive) {
            return;
        }
        key_ = FakeClock::Core::Key{deadline, core_->nextSequence++};
        core_->armed.emplace(*key_, this);
    }
    void unschedule() override {
        if (key_) {
            core_->armed.erase(*key_);
            key_.reset();
        }
    }
    bool firesMissedPeriods() const override { return true; }

private:
    std::shared_ptr<FakeClock::Core> core_;
    std::optional<FakeClock::Core::Key> key_;
};

FakeClock::FakeClock(QDateTime wallStart, qint64 monotonicStart) : core_(std::make_shared<Core>()) {
    core_->wallMs = wallStart.toMSecsSinceEpoch();
    core_->monotonicMs = monotonicStart;
}

FakeClock::~FakeClock() {
    // Timers that outlive the clock stay inert.
    core_->alive = false;
    core_->armed.clear();
}

qint64 FakeClock::nowMs() const {
    return core_->wallMs;
}

qint64 FakeClock::monotonicMs() const {
    return core_->monotonicMs;
}

std::unique_ptr<Timer> FakeClock::createTimer(Timer::Callback callback) {
    return std::make_unique<FakeTimer>(core_, std::move(callback));
}

void FakeClock::advance(qint64 ms) {
    if (ms < 0) {
        qCWarning(lcAsync) << "FakeClock::advance: refused to move time backwards by" << -ms << "ms";
        return;
    }
    // Keep the core alive even if a callback destroys this clock.
    const std::shared_ptr<Core> core = core_;
    const qint64 target = core->monotonicMs + ms;
    while (core->alive && !core->armed.empty()) {
        // The front is looked up afresh in each round, because the last callback may have armed,
        // cancelled or destroyed timers.
        auto first = core->armed.begin();
        const qint64 deadline = first->first.first;
        if (deadline > target) {
            break;
        }
        FakeTimer* timer = first->second;
        core->armed.erase(first);
        // An overdue timer fires without turning time back. Both clocks move by the same
        // difference, so an offset made by setNowMs() is kept.
        if (deadline > core->monotonicMs) {
            core->wallMs += deadline - core->monotonicMs;
            core->monotonicMs = deadline;
        }
        timer->fireFromClock();
    }
    // Covers the rest of the step after the last timer. If a callback called advance() itself and
    // went past the target, the time stays where that call left it.
    if (target > core->monotonicMs) {
        core->wallMs += target - core->monotonicMs;
        core->monotonicMs = target;
    }
}

bool FakeClock::advanceToNextTimer() {
    const auto wait = msUntilNextTimer();
    if (!wait) {
        return false;
    }
    advance(*wait);
    return true;
}

void FakeClock::setNowMs(qint64 wallMs) {
    core_->wallMs = wallMs;
}

int FakeClock::armedTimerCount() const {
    return static_cast<int>(core_->armed.size());
}

std::optional<qint64> FakeClock::msUntilNextTimer() const {
    if (core_->armed.empty()) {
        return std::nullopt;
    }
    // An overdue deadline counts as 0, since advance() would refuse a negative step.
    return std::max<qint64>(core_->armed.begin()->first.first - core_->monotonicMs, 0);
}

}  // namespace zt::async
