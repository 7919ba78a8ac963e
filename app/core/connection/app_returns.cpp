/*
 * Turns lifecycle, socket and network changes into calls of one refresh callback. A return
 * refreshes at once or starts a timer that the socket's arrival cuts short; these paths all end in
 * fetch, which clears the debt and hands the task to watch. Watch sets the debt again when the
 * token could not be renewed, so that a later socket or network change pays it.
 */
#include "core/connection/app_returns.h"

#include "core/errors/auth_exceptions.h"
#include "core/services/transport_log.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

AppReturns::AppReturns(Refresh refresh, async::Clock& clock, Failures failures)
    : refresh_(std::move(refresh)),
      clock_(clock),
      failures_(std::move(failures)),
      waitTimer_(clock.createTimer()),
      alive_(std::make_shared<bool>(true)) {
    waitTimer_->setCallback([this] { fetch(u"back in front; the socket is still down"_s); });
    if (!failures_) {
        failures_ = [](std::exception_ptr failure) {
            qCWarning(lcTransport).noquote() << u"Refresh after a return failed: "_s + failureText(failure);
        };
    }
}

AppReturns::~AppReturns() = default;

ReturnsNotifier& AppReturns::returns() {
    static ReturnsNotifier notifier;
    return notifier;
}

bool AppReturns::isWaiting() const {
    return waitTimer_->isActive();
}

bool AppReturns::lifecycleChanged(AppLifecycleState state, const QDateTime& now, bool socketUp) {
    switch (state) {
        case AppLifecycleState::hidden:
        case AppLifecycleState::paused:
            // The first of hidden and paused sets the time: hidden at 0 s, paused at 1 s and
            // resumed at 40 s is 40 s away, not 39.
            if (!awaySince_) {
                awaySince_ = now;
            }
            return false;
        case AppLifecycleState::resumed: {
            const std::optional<QDateTime> since = std::exchange(awaySince_, std::nullopt);
            if (!since) {
                return false;
            }
            const bool counts = kRefreshOnEveryReturn || owed_ || since->msecsTo(now) >= kAwayLimitMs;
            if (counts) {
                returned(socketUp);
            }
            return counts;
        }
        case AppLifecycleState::inactive:
        case AppLifecycleState::detached:
            return false;
    }
    return false;
}

void AppReturns::returned(bool socketUp) {
    if (socketUp) {
        stopWaiting();
        fetch(u"back in front"_s);
        return;
    }
    // A running wait is not restarted, so repeated returns cannot push the refresh further back.
    if (!waitTimer_->isActive()) {
        waitTimer_->startSingleShot(kSocketWaitMs);
    }
}

bool AppReturns::socketChanged(bool connected) {
    if (!connected) {
        return false;
    }
    // Recorded before the branches, so a connection that ends a wait also counts as seen.
    const bool seenBefore = std::exchange(socketSeen_, true);
    if (waitTimer_->isActive()) {
        stopWaiting();
        fetch(u"back in front; the socket is up"_s);
        return true;
    }
    if (seenBefore || owed_) {
        fetch(u"the socket is back"_s);
        return true;
    }
    return false;
}

bool AppReturns::networkBack() {
    // During a wait the debt is left alone: the socket or the timer will fetch and clear it.
    if (owed_ && !waitTimer_->isActive()) {
        fetch(u"the network is back"_s);
        return true;
    }
    return false;
}

void AppReturns::signedOut() {
    // A refresh still under way is not cancelled; it keeps the old number, which watch compares
    // before recording a debt.
    ++generation_;
    socketSeen_ = false;
    awaySince_.reset();
    owed_ = false;
    stopWaiting();
}

void AppReturns::stopWaiting() {
    waitTimer_->cancel();
}

void AppReturns::fetch(const QString& reason) {
    // Cleared before the call, because the refresh may fail before detach returns and watch must
    // be able to set it again.
    owed_ = false;
    const int generation = generation_;
    try {
        async::detach(watch(refresh_(reason), generation), u"AppReturns"_s);
    } catch (...) {
        failures_(std::current_exception());
    }
}

QCoro::Task<> AppReturns::watch(QCoro::Task<void> refresh, int generation) {
    // Taken before the first suspension: the object may be destroyed while the refresh runs, and
    // then no member may be touched.
    const std::weak_ptr<bool> alive = alive_;
    try {
        co_await std::move(refresh);
    } catch (const Exception& e) {
        if (alive.expired()) {
            co_return;
        }
        if (e.kind() == FailureKind::transientAuth) {
            // No network for the token: made good when the network or the socket is back, unless the
            // account signed out meanwhile.
            if (generation == generation_) {
                owed_ = true;
            }
        } else {
            failures_(std::current_exception());
        }
    } catch (...) {
        if (!alive.expired()) {
            failures_(std::current_exception());
        }
    }
}

}  // namespace zt
