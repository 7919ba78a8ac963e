#pragma once
// A result that many coroutines can await at once.
//
// A QCoro::Task can be awaited by one caller only. When several callers need the outcome of one
// operation (the session check the root and the deep-link handler both wait for, a profile fetch
// that three screens start at once), the operation is shared:
//
//     zt::async::SharedResult<User> pending = zt::async::shared(fetchUser());
//     User a = co_await pending;          // any number of awaiters, each gets its own copy
//     QCoro::Task<User> t = pending.task();  // or a fresh one-shot task over the same result
//
// or completed by hand through a Completer:
//
//     zt::async::Completer<void> check;
//     SharedResult<void> done = check.result();
//     ...
//     check.complete();                  // every awaiter resumes before complete() returns
//
// Contract:
// - The value (or the exception) reaches every awaiter; an exception is rethrown in each of them.
// - Awaiting a result that is already settled does not suspend.
// - Awaiters resume synchronously inside complete()/fail() (or inside the shared task's own completion),
//   in the order they started waiting, like the slots of a signal. Code that completes a result and then
//   touches its own members must be prepared for what the awaiters did in between.
// - A Completer destroyed before it completed fails its result with AbandonedResult, so nobody waits
//   forever on a producer that went away. complete()/fail() after the first settlement are ignored.
// - Awaiting a default-constructed (invalid) SharedResult throws std::logic_error.
// - UI thread only: there is no locking.
// - T must be copyable (every awaiter receives a copy).

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace zt::async {

// The producer of a result went away without completing it.
class AbandonedResult : public std::runtime_error {
public:
    AbandonedResult() : std::runtime_error("the operation was abandoned before it produced a result") {}
};

template <typename T>
class SharedResult;
template <typename T>
class Completer;

namespace detail {

template <typename T>
struct SharedState {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    bool settled() const { return value.has_value() || error != nullptr; }

    // Resumes every waiter; the caller keeps the state alive for the duration.
    void resumeWaiters() {
        std::vector<std::coroutine_handle<>> ready;
        ready.swap(waiters);
        for (auto handle : ready) {
            handle.resume();
        }
    }
};

}  // namespace detail

template <typename T>
class SharedResult {
    static_assert(std::is_void_v<T> || std::is_copy_constructible_v<T>,
                  "every awaiter of a SharedResult receives a copy: T must be copyable");

public:
    SharedResult() = default;

    // Whether this result has a producer (a default-constructed one has none).
    bool isValid() const { return state_ != nullptr; }
    // Whether a value or an exception has arrived.
    bool isReady() const { return state_ && state_->settled(); }
    // Whether it settled with an exception.
    bool hasError() const { return state_ && state_->error != nullptr; }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<detail::SharedState<T>> state) : state_(std::move(state)) {}
        bool await_ready() const noexcept { return !state_ || state_->settled(); }
        void await_suspend(std::coroutine_handle<> awaiting) { state_->waiters.push_back(awaiting); }
        T await_resume() const {
            if (!state_) {
                throw std::logic_error("awaited a SharedResult that has no producer");
            }
            if (state_->error) {
                std::rethrow_exception(state_->error);
            }
            if constexpr (std::is_void_v<T>) {
                return;
            } else {
                return *state_->value;
            }
        }

    private:
        // Holding the state keeps it alive while this awaiter is suspended.
        std::shared_ptr<detail::SharedState<T>> state_;
    };

    Awaiter operator co_await() const noexcept { return Awaiter{state_}; }

    // A fresh one-shot task that completes with this result (for APIs that hand out QCoro::Task).
    QCoro::Task<T> task() const { return awaitCopy(*this); }

private:
    friend class Completer<T>;
    explicit SharedResult(std::shared_ptr<detail::SharedState<T>> state) : state_(std::move(state)) {}

    static QCoro::Task<T> awaitCopy(SharedResult result) {
        if constexpr (std::is_void_v<T>) {
            co_await result;
        } else {
            co_return co_await result;
        }
    }

    std::shared_ptr<detail::SharedState<T>> state_;
};

// The producer side of a SharedResult. Move-only.
template <typename T>
class Completer {
public:
    Completer() : state_(std::make_shared<detail::SharedState<T>>()) {}
    ~Completer() { abandon(); }

    Completer(const Completer&) = delete;
    Completer& operator=(const Completer&) = delete;
    Completer(Completer&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
    Completer& operator=(Completer&& other) noexcept {
        if (this != &other) {
            abandon();
            state_ = std::exchange(other.state_, nullptr);
        }
        return *this;
    }

    // The result this completer settles; every call returns the same shared result.
    SharedResult<T> result() const { return SharedResult<T>{state_}; }

    bool isCompleted() const { return state_ && state_->settled(); }

    // Settles with a value; returns false (and changes nothing) when already settled.
    template <typename U = T>
    requires(!std::is_void_v<U>) bool complete(U value) {
        if (!state_ || state_->settled()) {
            return false;
        }
        state_->value.emplace(std::move(value));
        settle();
        return true;
    }

    template <typename U = T>
    requires std::is_void_v<U>
    bool complete() {
        if (!state_ || state_->settled()) {
            return false;
        }
        state_->value.emplace();
        settle();
        return true;
    }

    // Settles with an exception; returns false when already settled.
    bool fail(std::exception_ptr error) {
        if (!state_ || state_->settled()) {
            return false;
        }
        state_->error = error ? std::move(error) : std::make_exception_ptr(AbandonedResult{});
        settle();
        return true;
    }

private:
    void settle() {
        auto keep = state_;  // an awaiter may destroy this completer while it runs
        keep->resumeWaiters();
    }

    void abandon() {
        if (state_ && !state_->settled()) {
            fail(std::make_exception_ptr(AbandonedResult{}));
        }
        state_.reset();
    }

    std::shared_ptr<detail::SharedState<T>> state_;
};

namespace detail {

template <typename T>
QCoro::Task<> settleFrom(QCoro::Task<T> task, Completer<T> completer) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            completer.complete();
        } else {
            completer.complete(co_await task);
        }
    } catch (...) {
        completer.fail(std::current_exception());
    }
}

}  // namespace detail

// Shares a running task: its outcome reaches every awaiter of the returned result.
template <typename T>
SharedResult<T> shared(QCoro::Task<T>&& task) {
    Completer<T> completer;
    SharedResult<T> result = completer.result();
    // The driver owns the task and the completer; it ends by itself when the task does.
    detail::settleFrom<T>(std::move(task), std::move(completer));
    return result;
}

}  // namespace zt::async
