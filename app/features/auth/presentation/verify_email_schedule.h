#pragma once
// When the e-mail verification page checks whether the user has opened the link: a falling
// cadence counted from the moment the page was made (or last came back to the foreground), every
// 3 s for the first 2 minutes, every 10 s until 10 minutes, every 30 s until 30 minutes, then
// never again. A return to the foreground starts the cadence afresh with a check at once; hiding
// the app cancels the pending check.

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

namespace zt {

namespace async {
class Clock;
class Timer;
}  // namespace async

// The wait before the next check after `elapsedMs` on the page; none from 30 minutes on.
std::optional<qint64> verificationCheckDelay(qint64 elapsedMs);

class VerificationCheckSchedule {
public:
    // `check` runs one link check and answers whether checks should go on (false: the page holds no
    // password to check with, so checking stops for good until the next start or resume).
    VerificationCheckSchedule(async::Clock& clock, std::function<bool()> check);
    ~VerificationCheckSchedule();
    VerificationCheckSchedule(const VerificationCheckSchedule&) = delete;
    VerificationCheckSchedule& operator=(const VerificationCheckSchedule&) = delete;

    // Counts from now and arms the first check.
    void start();
    // Back in the foreground: counts from now and checks at once.
    void resumed();
    // Hidden or paused: the pending check is cancelled.
    void paused();
    // The page goes away.
    void stop();

    // Milliseconds until the pending check; none when no check is armed.
    std::optional<qint64> pendingInMs() const;

private:
    void schedule();
    void runCheck();

    async::Clock& clock_;
    std::function<bool()> check_;
    std::unique_ptr<async::Timer> timer_;
    qint64 startedAtMs_ = 0;
};

}  // namespace zt
