#pragma once
// Decides when the data on screen must be fetched again because the application came back: to the
// front after it was hidden or paused, online again, or on the realtime socket again. It fetches
// nothing itself; it calls the root's refresh with a short reason, at most once per return, and
// waits up to 4 s for the socket after a return so that the refresh and the socket's catch-up come
// together.
//
// A refresh that fails with TransientAuthException (the token could not be renewed for lack of
// network) is owed: the next return of the network or of the socket makes it good. Every other
// failure of a refresh is passed on to `failures` (the application's error scope). `signedOut`
// forgets everything of the signed-in period; a late failure from before it is not owed.
//
// Every return from the background counts, however short; a window that only lost its focus
// (inactive) does not. UI thread only; the wait runs on the injected clock.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

enum class AppLifecycleState { detached, resumed, inactive, hidden, paused };

// A count that tells its listeners when it changes.
class ReturnsNotifier : public QObject {
    Q_OBJECT
public:
    int value() const { return value_; }
    void increment() { Q_EMIT valueChanged(++value_); }

Q_SIGNALS:
    void valueChanged(int value);

private:
    int value_ = 0;
};

class AppReturns {
public:
    static constexpr qint64 kAwayLimitMs = 30000;
    static constexpr bool kRefreshOnEveryReturn = true;
    static constexpr qint64 kSocketWaitMs = 4000;

    // The root's refresh of shown data; may complete later (and fail).
    using Refresh = std::function<QCoro::Task<void>(QString reason)>;
    // Where failures other than TransientAuthException go; by default they are logged.
    using Failures = std::function<void(std::exception_ptr failure)>;

    AppReturns(Refresh refresh, async::Clock& clock, Failures failures = {});
    ~AppReturns();
    AppReturns(const AppReturns&) = delete;
    AppReturns& operator=(const AppReturns&) = delete;

    // Whether this change counts as a return (and so started or scheduled a refresh).
    bool lifecycleChanged(AppLifecycleState state, const QDateTime& now, bool socketUp);
    // Whether it refreshed.
    bool socketChanged(bool connected);
    // Whether it refreshed.
    bool networkBack();
    void signedOut();

    bool isWaiting() const;
    bool isOwed() const { return owed_; }

    // One for the process, from 0: the root adds 1 each time it has refreshed the shown data, and
    // screens that keep data of their own reload when it changes.
    static ReturnsNotifier& returns();

private:
    void returned(bool socketUp);
    void stopWaiting();
    void fetch(const QString& reason);
    QCoro::Task<> watch(QCoro::Task<void> refresh, int generation);

    Refresh refresh_;
    async::Clock& clock_;
    Failures failures_;
    std::optional<QDateTime> awaySince_;
    bool socketSeen_ = false;
    std::unique_ptr<async::Timer> waitTimer_;
    bool owed_ = false;
    int generation_ = 0;
    std::shared_ptr<bool> alive_;
};

}  // namespace zt
