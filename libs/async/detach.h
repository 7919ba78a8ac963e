#pragma once
// Fire-and-forget starts of coroutines.
//
//     zt::async::detach(refreshBadge(), QStringLiteral("Badge"));
//
// The task keeps running on its own. When it ends with an exception, the exception is logged as one
// warning line "[<tag>] failed: <what>" in the "zt.async" category and dropped; it never escapes to the
// caller or to the event loop. OwnerGone (see guard.h) is the quiet end of a coroutine whose owner went
// away and is only logged at debug level. A task that completes normally logs nothing; its value is dropped.
//
// The exception text is logged as it is: failures must not carry tokens or passwords in their messages.

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>
#include <type_traits>
#include <utility>

namespace zt::async {

namespace detail {

// Logs a failure of a detached task (see above).
void reportDetachedFailure(const QString& tag, const std::exception_ptr& error) noexcept;

template <typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, QString tag) {
    try {
        co_await task;
    } catch (...) {
        reportDetachedFailure(tag, std::current_exception());
    }
}

}  // namespace detail

template <typename T>
void detach(QCoro::Task<T>&& task, QString tag) {
    // The driver's own task is dropped here: QCoro lets a started coroutine finish and free itself.
    detail::runDetached<T>(std::move(task), std::move(tag));
}

}  // namespace zt::async
