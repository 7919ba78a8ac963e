/*
 * Implements the common timer logic, the timers that run on real time and the choice of default
 * clock. Timer keeps the deadline, mode and active flag but leaves the waiting to a backend:
 * start() hands the deadline to schedule(), and the backend calls fire() once it is reached.
 * SystemTimer does so with a QTimer. The default clock is one process-wide pointer, where null
 * stands for the system clock.
 */
#include "libs/async/clock.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

namespace zt::async {

// ---- Timer ----

Timer::Timer(Callback callback) : callback_(std::make_shared<Callback>(std::move(callback))) {}

Timer::~Timer() = default;

void Timer::start(qint64 intervalMs, Mode mode) {
    // A repeating interval of 0 would never move the deadline on, so a backend that fires missed
    // periods could stay at one instant forever.
    intervalMs_ = mode == Mode::repeating ? std::max<qint64>(intervalMs, 1) : std::max<qint64>(intervalMs, 0);
    mode_ = mode;
    active_ = true;
    everStarted_ = true;
    deadline_ = monotonicNow() + intervalMs_;
    schedule(deadline_);
}

void Timer::restart() {
    if (everStarted_) {
        start(intervalMs_, mode_);
    }
}

void Timer::cancel() {
    if (active_) {
        active_ = false;
        unschedule();
    }
}

qint64 Timer::remainingMs() const {
    if (!active_) {
        return -1;
    }
    return std::max<qint64>(deadline_ - monotonicNow(), 0);
}

void Timer::setCallback(Callback callback) {
    callback_ = std::make_shared<Callback>(std::move(callback));
}

void Timer::fire() {
    if (!active_) {
        return;
    }
    if (mode_ == Mode::repeating) {
        // Counting from the old deadline keeps late wake-ups from adding up. With a 10 ms period
        // and a deadline of 100, a wake at 103 gives 110; a wake at 125 gives 135 when missed
        // periods are skipped.
        deadline_ += intervalMs_;
        const qint64 now = monotonicNow();
        if (!firesMissedPeriods() && deadline_ <= now) {
            deadline_ = now + intervalMs_;
        }
        // Armed before the callback runs, so a cancel() or start() made inside it has the last
        // word.
        schedule(deadline_);
    } else {
        active_ = false;
    }
    // Keep the callback alive on our own: it may destroy this timer (and its members) while it runs.
    const std::shared_ptr<Callback> callback = callback_;
    if (callback && *callback) {
        (*callback)();
    }
}

// ---- SystemClock ----

namespace detail {

qint64 qtTimerPiece(qint64 remainingMs) {
    return std::clamp<qint64>(remainingMs, 0, kMaxQtTimerIntervalMs);
}

}  // namespace detail

namespace {

qint64 steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A QTimer armed in pieces of at most INT_MAX ms until the 64-bit deadline is reached.
class SystemTimer final : public Timer {
public:
    explicit SystemTimer(Callback callback) : Timer(std::move(callback)) {
        qtTimer_.setSingleShot(true);
        qtTimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&qtTimer_, &QTimer::timeout, &qtTimer_, [this] { onTimeout(); });
    }
    // ~Timer could not do this, as the derived part is already gone when it runs.
    ~SystemTimer() override { qtTimer_.stop(); }

protected:
    qint64 monotonicNow() const override { return steadyMs(); }
    void schedule(qint64 deadline) override { armPiece(deadline); }
    void unschedule() override { qtTimer_.stop(); }
    bool firesMissedPeriods() const override { return false; }

private:
    // A 30-day wait (2,592,000,000 ms) takes a first piece of 2,147,483,647 ms and a second of
    // about 444,516,353 ms. The clamp also keeps the cast to int lossless.
    void armPiece(qint64 deadline) {
        qtTimer_.start(static_cast<int>(detail::qtTimerPiece(deadline - steadyMs())));
    }

    void onTimeout() {
        if (steadyMs() < deadline()) {
            armPiece(deadline());  // one piece of a long wait ended, or the timer woke a little early
            return;
        }
        fire();  // may destroy this object
    }

    QTimer qtTimer_;
};

Clock* gDefaultClock = nullptr;

}  // namespace

Clock::~Clock() = default;

qint64 SystemClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::monotonicMs() const {
    return steadyMs();
}

std::unique_ptr<Timer> SystemClock::createTimer(Timer::Callback callback) {
    return std::make_unique<SystemTimer>(std::move(callback));
}

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

Clock& defaultClock() {
    return gDefaultClock ? *gDefaultClock : systemClock();
}

void setDefaultClock(Clock* clock) {
    gDefaultClock = clock;
}

// Saves the raw pointer, so nested swaps undo in reverse order and null returns as null.
ScopedDefaultClock::ScopedDefaultClock(Clock& clock) : previous_(gDefaultClock) {
    gDefaultClock = &clock;
}

ScopedDefaultClock::~ScopedDefaultClock() {
    gDefaultClock = previous_;
}

}  // namespace zt::async
