#pragma once
// A clock for tests: time stands still until the test moves it.
//
//     zt::async::FakeClock clock;
//     OutboxService outbox(clock, ...);
//     clock.advance(30'000);                // the 30 s back-off fires now, inside this call
//
// - advance(ms) moves both the wall and the monotonic time forward. Every timer whose deadline falls within
//   the step fires synchronously, before advance() returns, in deadline order; timers due at the same
//   moment fire in the order they were armed. While a callback runs, the clock reads that timer's deadline.
//   Timers armed by callbacks fire within the same advance() if they fall due within the step, and a
//   repeating timer fires once for every period the step covers.
// - Coroutines waiting in sleep(clock, ms) resume inside advance() as well. Work that a callback posts to
//   the event loop (queued signals, postToUiThread) still needs the loop to run (spinUntil).
// - setNowMs()/setNow() jump the wall clock only (a user changing the system time): no timer fires.
// - Timers may outlive the clock; they then never fire. Not thread-safe: UI thread only.

#include <QDateTime>
#include <memory>
#include <optional>

#include "libs/async/clock.h"

namespace zt::async {

class FakeClock final : public Clock {
public:
    // Starts at `wallStart` (default 2024-01-01 00:00:00 UTC) with the monotonic time at `monotonicStart`.
    explicit FakeClock(QDateTime wallStart = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC),
                       qint64 monotonicStart = 0);
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    qint64 nowMs() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<Timer> createTimer(Timer::Callback callback = {}) override;

    // Moves time forward by `ms` (a negative step is refused with a warning) and fires what falls due.
    void advance(qint64 ms);
    // Moves time to the earliest armed deadline and fires what is due then; false when no timer is armed.
    bool advanceToNextTimer();

    // Jumps the wall clock only.
    void setNowMs(qint64 wallMs);
    void setNow(const QDateTime& wall) { setNowMs(wall.toMSecsSinceEpoch()); }

    // Armed timers and the time until the earliest of them (nullopt when none is armed).
    int armedTimerCount() const;
    std::optional<qint64> msUntilNextTimer() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace zt::async
