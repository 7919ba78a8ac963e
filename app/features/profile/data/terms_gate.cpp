/*
 * Keeps track of whether the current user still has to agree to the terms and carries out the
 * agreement. Answers from `check`, `recordSignIn` and `agree` go through `answered`, which notes
 * the time, and `set`, which stores what is pending and emits `changed`. Each of these operations
 * remembers the generation it began under and compares it after a wait, because `forget` may have
 * moved the gate on to another user meanwhile. The guard is tested first, as the gate itself may
 * be gone by then.
 */
#include "features/profile/data/terms_gate.h"

#include "core/analytics/analytics.h"
#include "features/profile/profile_log.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"
#include "libs/async/timeout.h"
#include "libs/async/ui_thread.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Resumes on a later turn of the event loop.
QCoro::Task<void> nextTurn(QObject* context) {
    async::Completer<void> turn;
    const async::SharedResult<void> done = turn.result();
    auto owned = std::make_shared<async::Completer<void>>(std::move(turn));
    if (!async::postToUiThread(context, [owned] { owned->complete(); })) {
        owned->complete();
    }
    // Only the posted call holds the completer: when the context goes first and the call is dropped
    // with it, the completer is abandoned and this wait ends, instead of the frame keeping it (and so
    // itself) waiting for ever.
    owned.reset();
    co_await done;
}

QString textOf(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

}  // namespace

TermsGate::TermsGate(std::unique_ptr<TermsApi> api, async::Clock* clock, QObject* parent)
    : QObject(parent), api_(std::move(api)), clock_(clock ? *clock : async::defaultClock()) {}

TermsGate::~TermsGate() = default;

// Emits nothing: callers note beforehand whether something was pending and emit once the new state
// is in place. `checkSerial_` is deliberately not reset, so a check from before can't be mistaken
// for a later one.
void TermsGate::forget() {
    ++generation_;
    userId_.reset();
    pending_.reset();
    answeredAtMs_.reset();
    signInRecord_ = {};
    checkInFlight_ = {};
}

// Only presence and version count as a change: v2 replaced by v2 is silent, v2 replaced by v3
// emits. The new value is stored before the signal, so listeners read the current state.
void TermsGate::set(std::optional<TermsStatus> status) {
    const bool same =
        pending_.has_value() == status.has_value() && (!status || pending_->version == status->version);
    pending_ = std::move(status);
    if (!same) {
        Q_EMIT changed();
    }
}

void TermsGate::answered(const TermsStatus& status) {
    // Noted for a "nothing required" answer as well. Failures never get here, so after a failed
    // first check the next `resumed` asks again.
    answeredAtMs_ = clock_.monotonicMs();
    set(status.required ? std::optional(status) : std::nullopt);
}

QCoro::Task<void> TermsGate::check(QString userId) {
    if (userId_ != userId) {
        const bool hadPending = pending_.has_value();
        forget();
        userId_ = userId;
        if (hadPending) {
            Q_EMIT changed();
        }
    }
    if (!checkInFlight_.isValid()) {
        const quint64 serial = ++checkSerial_;
        checkInFlight_ = async::shared(runCheck(generation_));
        // The check can finish before `shared` returns, and its own clean-up then runs before this
        // assignment. Without clearing the handle here, later calls would join a finished check
        // and never ask again. The serial keeps a newer check's handle from being dropped.
        if (checkInFlight_.isReady() && checkSerial_ == serial) {
            checkInFlight_ = {};
            co_return;
        }
    }
    // A copy, because the member is cleared when the check ends or the gate is reset while this
    // wait goes on.
    const async::SharedResult<void> running = checkInFlight_;
    co_await running;
}

QCoro::Task<void> TermsGate::runCheck(quint64 generation) {
    async::Guard guard(this);
    const quint64 serial = checkSerial_;
    try {
        // Asking before the agreement from the sign-in is recorded could bring up the sheet for a
        // version that is just being accepted.
        if (signInRecord_.isValid() && !signInRecord_.isReady()) {
            const async::SharedResult<void> record = signInRecord_;
            // The time-out only ends the wait; the record goes on by itself.
            const bool inTime = co_await async::waitAtMost(clock_, kSignInWaitMs, record);
            Q_UNUSED(inTime);
            if (!guard || generation != generation_) {
                co_return;
            }
        }
        const TermsStatus status = co_await api_->status();
        if (!guard || generation != generation_) {
            co_return;
        }
        answered(status);
    } catch (const std::exception& e) {
        if (guard) {
            qCInfo(lcProfile).noquote() << "Terms: the server can't say:" << textOf(e);
        }
    }
    // After a reset the handle may belong to a newer check, so only the check that still owns it
    // clears it.
    if (guard && checkSerial_ == serial && generation == generation_) {
        checkInFlight_ = {};
    }
}

void TermsGate::resumed(const QString& userId) {
    if (userId.isEmpty()) {
        return;
    }
    // At 3,599,999 ms the last answer still counts; at exactly 3,600,000 ms the service is asked
    // again.
    if (userId_ == userId && answeredAtMs_ && clock_.monotonicMs() - *answeredAtMs_ < kRecheckMs) {
        return;
    }
    async::detach(check(userId), u"Terms"_s);
}

void TermsGate::signedIn(QString userId) {
    const bool hadPending = pending_.has_value();
    forget();
    userId_ = std::move(userId);
    // Assigned before the signal, so a listener that calls `check` in response finds the record to
    // wait for.
    signInRecord_ = async::shared(recordSignIn(generation_));
    if (hadPending) {
        Q_EMIT changed();
    }
}

QCoro::Task<void> TermsGate::recordSignIn(quint64 generation) {
    async::Guard guard(this);
    try {
        // Keeps the request out of the `signedIn` call itself; a gate destroyed or reset before
        // that turn sends nothing.
        co_await nextTurn(this);
        if (!guard || generation != generation_) {
            co_return;
        }
        TermsStatus status = co_await api_->status();
        if (!guard || generation != generation_) {
            co_return;
        }
        if (status.required && status.version) {
            const QString version = *status.version;
            // Replaces the first status, so what is stored below is the state after the agreement
            // and the sheet stays away for a version accepted here.
            status = co_await api_->accept(version);
            if (!guard || generation != generation_) {
                co_return;
            }
            Analytics::termsAccepted(version, u"sign_in"_s);
        }
        answered(status);
    } catch (const std::exception& e) {
        if (guard) {
            qCInfo(lcProfile).noquote() << "Terms: not recorded at sign-in:" << textOf(e);
        }
    }
}

void TermsGate::signedOut() {
    forget();
    Q_EMIT changed();
}

QCoro::Task<TermsAgreement> TermsGate::agree() {
    if (!pending_ || !pending_->version) {
        co_return TermsAgreement::done;
    }
    async::Guard guard(this);
    const quint64 generation = generation_;
    // Copied because `pending_` can be replaced or cleared during the wait, while the accepted
    // version is still needed for analytics.
    const QString version = *pending_->version;
    bool refused = false;
    try {
        const TermsStatus status = co_await api_->accept(version);
        // The gate was reset or destroyed, so this agreement no longer concerns anyone here and
        // the answer must not touch the new user's state.
        if (!guard || generation != generation_) {
            co_return TermsAgreement::done;
        }
        Analytics::termsAccepted(version, u"sheet"_s);
        answered(status);
        co_return status.required ? TermsAgreement::failed : TermsAgreement::done;
    } catch (const TermsVersionRefused&) {
        // A handler can't contain `co_await`, so the refusal is only noted here and the follow-up
        // request is made after the try block.
        refused = true;
    } catch (const std::exception& e) {
        if (guard) {
            qCInfo(lcProfile).noquote() << "Terms: agreeing failed:" << textOf(e);
        }
    }
    if (!refused || !guard) {
        co_return TermsAgreement::failed;
    }
    // The service no longer offers that version: the sheet should stand for the current one.
    try {
        const TermsStatus status = co_await api_->status();
        if (!guard || generation != generation_) {
            co_return TermsAgreement::done;
        }
        answered(status);
        co_return status.required ? TermsAgreement::failed : TermsAgreement::done;
    } catch (const std::exception& e) {
        if (guard) {
            qCInfo(lcProfile).noquote() << "Terms: refused, and the server can't say why:" << textOf(e);
        }
    }
    co_return TermsAgreement::failed;
}

QCoro::Task<void> TermsGate::untilSettled() {
    if (!pending_) {
        co_return;
    }
    async::SharedResult<void> done;
    {
        auto settled = std::make_shared<async::Completer<void>>();
        done = settled->result();
        // The slot needs its own connection to disconnect, but the handle exists only after
        // `connect` returns; the shared pointer lets the slot see it then.
        auto connection = std::make_shared<QMetaObject::Connection>();
        // Only the connection holds the completer (this block ends before the wait): a gate destroyed
        // first drops it with the connection, which ends this wait instead of leaving it for ever.
        *connection =
            connect(this, &TermsGate::changed, this, [this, settled = std::move(settled), connection] {
                // `changed` also fires when one pending version replaces another, and the wait has
                // to go on through that.
                if (!pending_) {
                    disconnect(*connection);
                    settled->complete();
                }
            });
    }
    try {
        co_await done;
    } catch (const async::AbandonedResult&) {
        throw async::OwnerGone{};  // the gate went while something was still pending
    }
}

}  // namespace zt
