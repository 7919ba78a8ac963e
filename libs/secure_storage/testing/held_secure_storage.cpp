/*
 * Passes calls to an inner storage one at a time, in call order, and lets a caller hold them back.
 * Each call joins a chain through turn(), which waits for the link in last_ and leaves its own
 * there; the call then runs on inner_, and answer() completes its link on a later event-loop turn,
 * which lets the next one go. hold() adds a link that stays closed until release().
 */
#include "libs/secure_storage/testing/held_secure_storage.h"

#include <QTimer>
#include <exception>

namespace zt::secure_storage::testing {

void HeldSecureStorage::hold() {
    // Holds do not add up: one release() ends them however often hold() was called.
    if (gate_) {
        return;
    }
    // Behind what was called so far: that is answered first.
    gate_ = std::make_shared<async::Completer<void>>();
    auto opened = std::make_shared<async::Completer<void>>();
    const async::SharedResult<void> before = last_;
    const async::SharedResult<void> gate = gate_->result();
    last_ = opened->result();
    // Everything is passed as a parameter because the coroutine frame keeps its own copies of
    // those, while captures would die with the lambda at the end of the statement.
    [](async::SharedResult<void> first, async::SharedResult<void> second,
       std::shared_ptr<async::Completer<void>> done) -> QCoro::Task<void> {
        try {
            if (first.isValid()) {
                co_await first;
            }
            co_await second;
        } catch (...) {
        }
        done->complete();
    }(before, gate, opened);
}

void HeldSecureStorage::release() {
    // Moving out of gate_ empties it before any waiter resumes, so a hold() from there sets up a
    // new gate. Without a hold this does nothing.
    if (std::shared_ptr<async::Completer<void>> gate = std::move(gate_)) {
        gate->complete();
    }
}

QCoro::Task<std::shared_ptr<async::Completer<void>>> HeldSecureStorage::turn() {
    auto mine = std::make_shared<async::Completer<void>>();
    // Both lines run before the first wait, so places follow call order: with calls A then B, B
    // waits for A's link.
    const async::SharedResult<void> before = last_;
    last_ = mine->result();
    ++*waiting_;
    if (before.isValid()) {
        try {
            co_await before;
        } catch (...) {
            // What came before failed: this one's turn has come all the same.
        }
    }
    co_return mine;
}

QCoro::Task<void> HeldSecureStorage::answer(std::shared_ptr<async::Completer<void>> turn) {
    auto later = std::make_shared<async::Completer<void>>();
    const async::SharedResult<void> answered = later->result();
    QTimer::singleShot(0, [later] { later->complete(); });
    // Nothing of this store is read after the wait: it may have gone meanwhile.
    const std::shared_ptr<int> waiting = waiting_;
    co_await answered;
    // Lowered before the turn completes, so whoever resumes then no longer finds this call
    // counted.
    --*waiting;
    turn->complete();
}

QCoro::Task<std::optional<QString>> HeldSecureStorage::read(QString key) {
    const std::shared_ptr<async::Completer<void>> mine = co_await turn();
    std::optional<QString> value;
    std::exception_ptr failure;
    try {
        value = co_await inner_.read(key);
    } catch (...) {
        // Kept for later because a catch block cannot co_await, and the link must complete before
        // the rethrow, or every later call would wait forever.
        failure = std::current_exception();
    }
    co_await answer(mine);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return value;
}

QCoro::Task<void> HeldSecureStorage::write(QString key, QString value) {
    const std::shared_ptr<async::Completer<void>> mine = co_await turn();
    std::exception_ptr failure;
    try {
        co_await inner_.write(key, value);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await answer(mine);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> HeldSecureStorage::remove(QString key) {
    const std::shared_ptr<async::Completer<void>> mine = co_await turn();
    std::exception_ptr failure;
    try {
        co_await inner_.remove(key);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await answer(mine);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> HeldSecureStorage::removeAll() {
    const std::shared_ptr<async::Completer<void>> mine = co_await turn();
    std::exception_ptr failure;
    try {
        // Takes its turn like the rest, so it deletes what earlier writes stored and spares later
        // ones.
        co_await inner_.removeAll();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await answer(mine);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace zt::secure_storage::testing
