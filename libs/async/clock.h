#pragma once
// The injectable clock: "now" and timers come from here, never from QDateTime::currentDateTime() or a
// bare QTimer, so that tests of 30 s back-offs and 10 min polls run in milliseconds on a FakeClock.
//
// Components take a `Clock&` in their constructor; the composition root passes defaultClock(). The
// clock must outlive every timer it created and every sleep (see sleep.h) in progress.
//
//     std::unique_ptr<zt::async::Timer> retry_ = clock.createTimer([this] { reconnect(); });
//     retry_->startSingleShot(30'000);   // arms (or re-arms) from now
//     retry_->cancel();                  // destroying the timer cancels it too
//
// Timers run on monotonic time, so jumps of the wall clock neither fire nor delay them. Intervals are
// 64-bit milliseconds: waits longer than a QTimer can hold (about 24.8 days) are re-armed in pieces.
// Timers are UI-thread objects: create, arm and destroy them on the thread that created them.

#include <QDateTime>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace zt::async {

// A single-shot or repeating timer made by a Clock.
//
// - start() arms the timer from now, replacing any earlier arming (a restart).
// - A single-shot timer is inactive when its callback runs, so the callback may start it again.
// - A repeating timer keeps its period: the next deadline is the previous one plus the interval. A
//   repeating interval is at least 1 ms; a negative single-shot interval counts as 0 (next turn).
// - The callback may cancel, re-arm or destroy the timer that is calling it.
class Timer {
public:
    using Callback = std::function<void()>;
    enum class Mode { singleShot, repeating };

    virtual ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start(qint64 intervalMs, Mode mode = Mode::singleShot);
    void startSingleShot(qint64 intervalMs) { start(intervalMs, Mode::singleShot); }
    void startRepeating(qint64 intervalMs) { start(intervalMs, Mode::repeating); }
    // Arms again from now with the last interval and mode; does nothing if the timer was never started.
    void restart();
    void cancel();

    bool isActive() const { return active_; }
    qint64 intervalMs() const { return intervalMs_; }
    Mode mode() const { return mode_; }
    // Time left until the next firing, or -1 when inactive.
    qint64 remainingMs() const;

    void setCallback(Callback callback);

protected:
    explicit Timer(Callback callback);

    // The backend's monotonic time in ms.
    virtual qint64 monotonicNow() const = 0;
    // Asks the backend to call fire() once monotonicNow() has reached `deadline`; replaces any earlier
    // request.
    virtual void schedule(qint64 deadline) = 0;
    // Withdraws the pending request. Each backend also withdraws it in its own destructor.
    virtual void unschedule() = 0;
    // Whether a repeating timer that fell behind fires every missed period (true: deterministic fake time)
    // or skips to the next period from now (false: real time, no burst after a suspend).
    virtual bool firesMissedPeriods() const = 0;

    // Called by the backend when the deadline is reached. The timer may be destroyed by its callback:
    // the backend must not touch it after this returns unless it knows it still exists.
    void fire();

    qint64 deadline() const { return deadline_; }

private:
    std::shared_ptr<Callback> callback_;
    qint64 intervalMs_ = 0;
    qint64 deadline_ = 0;
    Mode mode_ = Mode::singleShot;
    bool active_ = false;
    bool everStarted_ = false;
};

class Clock {
public:
    virtual ~Clock();

    // Wall-clock time in ms since the epoch (UTC).
    virtual qint64 nowMs() const = 0;
    // A steadily rising time in ms, unaffected by wall-clock changes; only differences are meaningful.
    virtual qint64 monotonicMs() const = 0;
    // A new, inactive timer that calls `callback` when it fires.
    virtual std::unique_ptr<Timer> createTimer(Timer::Callback callback = {}) = 0;

    // nowMs() as local time and as UTC.
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }
    QDateTime nowUtc() const { return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC); }
};

// The real clock: the system's wall time, std::chrono::steady_clock, and QTimer-based precise timers.
class SystemClock final : public Clock {
public:
    qint64 nowMs() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<Timer> createTimer(Timer::Callback callback = {}) override;
};

// The process's SystemClock.
Clock& systemClock();

// The clock the composition root hands out: systemClock() unless a test swapped it.
Clock& defaultClock();
// Replaces the default clock (nullptr restores the system clock). The clock must outlive its use.
void setDefaultClock(Clock* clock);

// Swaps the default clock for the lifetime of the object (tests).
class ScopedDefaultClock {
public:
    explicit ScopedDefaultClock(Clock& clock);
    ~ScopedDefaultClock();
    ScopedDefaultClock(const ScopedDefaultClock&) = delete;
    ScopedDefaultClock& operator=(const ScopedDefaultClock&) = delete;

private:
    Clock* previous_;
};

namespace detail {
// The longest interval a QTimer holds: INT_MAX ms, about 24.8 days.
inline constexpr qint64 kMaxQtTimerIntervalMs = 2'147'483'647;
// The piece of a wait of `remainingMs` that one QTimer arming covers (0 for a wait already due).
qint64 qtTimerPiece(qint64 remainingMs);
}  // namespace detail

}  // namespace zt::async
