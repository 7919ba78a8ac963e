#pragma once
// Lifetime guards for coroutines that may outlive their owner.
//
// A coroutine started by an object keeps running after the object is gone: QCoro tasks cannot be
// cancelled from outside, they only resume. Every continuation therefore checks that its owner is still
// there before it touches the owner's members:
//
//     QCoro::Task<> ChatScreen::load() {
//         zt::async::Guard guard(this);               // a QObject owner, watched through a QPointer
//         auto page = co_await api_.fetchPage();
//         if (!guard) co_return;                       // the screen went away while we waited
//         model_.append(page);
//     }
//
// Owners that are not QObjects (or that want to drop stale work on sign-out) hold a Lifetime and hand out
// tokens; invalidate() ends every token handed out so far, the next token() is live again:
//
//     zt::async::Lifetime lifetime_;                   // member
//     zt::async::Guard guard(lifetime_.token());
//
// For work nested several coroutines deep, guarded() turns "owner gone" into the OwnerGone exception,
// which unwinds the whole chain; detach() and the state holders end such a chain quietly:
//
//     auto page = co_await zt::async::guarded(guard, api_.fetchPage());   // throws OwnerGone if gone
//
// Never keep references to members of the owner (or to temporaries) across a co_await: check the guard,
// then read the member afresh. UI thread only.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace zt::async {

// Raised by Guard::ensureAlive() and guarded() when the owner is gone. Not an error: it only ends the
// coroutine chain. detach() and the state holders log it at debug level and drop it.
class OwnerGone : public std::exception {
public:
    const char* what() const noexcept override { return "the owner of this coroutine is gone"; }
};

// A weak reference to a Lifetime's current generation. A default-constructed token is dead.
class LifeToken {
public:
    LifeToken() = default;
    bool isAlive() const { return !anchor_.expired(); }
    explicit operator bool() const { return isAlive(); }

private:
    friend class Lifetime;
    explicit LifeToken(std::weak_ptr<const void> anchor) : anchor_(std::move(anchor)) {}
    std::weak_ptr<const void> anchor_;
};

// Owner side of LifeToken. Tokens die when the Lifetime is destroyed or invalidated.
class Lifetime {
public:
    Lifetime() : anchor_(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    LifeToken token() const { return LifeToken{anchor_}; }
    // Ends every token handed out so far (for example on sign-out); later tokens are live.
    void invalidate() { anchor_ = std::make_shared<char>(0); }

private:
    std::shared_ptr<const char> anchor_;
};

// Says whether the owner of a coroutine is still there. Cheap to copy.
class Guard {
public:
    // Watches a QObject: dead once it is destroyed (a null owner is dead from the start).
    explicit Guard(const QObject* owner) : owner_(owner), watchOwner_(true) {}
    // Watches a Lifetime's token.
    explicit Guard(LifeToken token) : token_(std::move(token)), watchToken_(true) {}
    // Watches both: alive only while the object exists and the token lives.
    Guard(const QObject* owner, LifeToken token)
        : owner_(owner), token_(std::move(token)), watchOwner_(true), watchToken_(true) {}

    bool isAlive() const { return (!watchOwner_ || !owner_.isNull()) && (!watchToken_ || token_.isAlive()); }
    explicit operator bool() const { return isAlive(); }

    // Throws OwnerGone when the owner is gone.
    void ensureAlive() const {
        if (!isAlive()) {
            throw OwnerGone{};
        }
    }

private:
    QPointer<const QObject> owner_;
    LifeToken token_;
    bool watchOwner_ = false;
    bool watchToken_ = false;
};

// Awaits a task and then checks the guard: the task's value when the owner is still there, OwnerGone
// when it went away meanwhile. An exception of the task itself is passed on unchanged.
template <typename T>
QCoro::Task<T> guarded(Guard guard, QCoro::Task<T> task) {
    if constexpr (std::is_void_v<T>) {
        co_await task;
        guard.ensureAlive();
    } else {
        T value = co_await task;
        guard.ensureAlive();
        co_return value;
    }
}

}  // namespace zt::async
