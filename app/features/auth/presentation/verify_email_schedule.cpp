/*
 * Runs a link check repeatedly, with waits that grow with the time since the last start or resume.
 * One single-shot timer carries the loop: it fires runCheck, which asks the callback and arms the
 * next wait only if the answer is true. The loop ends when the callback answers false or the delay
 * function gives no value.
 */
#include "features/auth/presentation/verify_email_schedule.h"

#include "libs/async/clock.h"

namespace zt {

// The upper bounds are exclusive: 119'999 ms still gives 3 s, 120'000 ms gives 10 s.
std::optional<qint64> verificationCheckDelay(qint64 elapsedMs) {
    if (elapsedMs < 120'000) {
        return 3'000;
    }
    if (elapsedMs < 600'000) {
        return 10'000;
    }
    if (elapsedMs < 1'800'000) {
        return 30'000;
    }
    return std::nullopt;
}

VerificationCheckSchedule::VerificationCheckSchedule(async::Clock& clock, std::function<bool()> check)
    : clock_(clock), check_(std::move(check)), timer_(clock.createTimer([this] { runCheck(); })) {}

// Defined here because the header only forward-declares the timer that the unique_ptr deletes.
VerificationCheckSchedule::~VerificationCheckSchedule() = default;

void VerificationCheckSchedule::start() {
    startedAtMs_ = clock_.monotonicMs();
    schedule();
}

void VerificationCheckSchedule::resumed() {
    startedAtMs_ = clock_.monotonicMs();
    // If the check answers false, schedule() is not reached, so an old wait has to be cancelled
    // here.
    timer_->cancel();
    runCheck();
}

void VerificationCheckSchedule::paused() {
    timer_->cancel();
}

void VerificationCheckSchedule::stop() {
    timer_->cancel();
}

std::optional<qint64> VerificationCheckSchedule::pendingInMs() const {
    if (!timer_->isActive()) {
        return std::nullopt;
    }
    return timer_->remainingMs();
}

void VerificationCheckSchedule::schedule() {
    // Cancelling first keeps at most one wait armed, even after a second start().
    timer_->cancel();
    if (const auto delay = verificationCheckDelay(clock_.monotonicMs() - startedAtMs_)) {
        timer_->startSingleShot(*delay);
    }
}

void VerificationCheckSchedule::runCheck() {
    if (check_ && check_()) {
        schedule();
    }
}

}  // namespace zt
