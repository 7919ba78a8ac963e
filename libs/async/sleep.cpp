#include "libs/async/sleep.h"

#include <coroutine>
#include <memory>

namespace zt::async {

namespace {

class SleepAwaiter {
public:
    SleepAwaiter(Clock& clock, qint64 ms) : clock_(clock), ms_(ms) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        // Resuming destroys this awaiter and its timer from inside the timer's callback, which Timer allows.
        timer_ = clock_.createTimer([awaiting] { awaiting.resume(); });
        timer_->startSingleShot(ms_);
    }
    void await_resume() const noexcept {}

private:
    Clock& clock_;
    qint64 ms_;
    std::unique_ptr<Timer> timer_;
};

}  // namespace

QCoro::Task<> sleep(Clock& clock, qint64 ms) {
    co_await SleepAwaiter{clock, ms};
}

}  // namespace zt::async
