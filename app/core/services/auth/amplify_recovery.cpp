/*
 * Tells stuck failures from others by the Cognito exception's kind and funnels restarts through
 * one shared flight. A call first waits out a restart already running; if it then fails stuck, it
 * asks for one here, where the gap check comes first, then the restart callback, then the success
 * count.
 */
#include "core/services/auth/amplify_recovery.h"

#include "core/services/auth/auth_log.h"
#include "libs/async/clock.h"
#include "libs/cognito/cognito_exception.h"

namespace zt {

AmplifyRecovery::AmplifyRecovery(Restart restart, async::Clock& clock, qint64 minimumGapMs)
    : restart_(std::move(restart)), clock_(clock), minimumGapMs_(minimumGapMs) {}

bool AmplifyRecovery::isStuck(const std::exception& failure) {
    const auto* cognito = dynamic_cast<const cognito::CognitoException*>(&failure);
    return cognito && cognito->kind() == cognito::CognitoException::Kind::invalidState;
}

bool AmplifyRecovery::isStuck(const std::exception_ptr& failure) {
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return isStuck(e);
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> AmplifyRecovery::waitForPendingRestart() {
    if (!pending_.isRunning()) {
        co_return;
    }
    // Whatever that restart answered, the call is made next.
    const async::SharedResult<bool> pending = pending_.current();
    try {
        co_await pending;
    } catch (...) {
    }
}

QCoro::Task<bool> AmplifyRecovery::restartFor(std::exception_ptr failure) {
    // The gap counts only while no restart runs, so a late caller still joins one in progress.
    // With a gap of 60000 ms, a restart begun at 1000 refuses another at 60999 and allows it at
    // 61000.
    if (!pending_.isRunning() && lastRestartMs_ && clock_.monotonicMs() - *lastRestartMs_ < minimumGapMs_) {
        qCInfo(lcAuth) << "[AuthService] sign-in client stuck again within a minute: not restarted";
        co_return false;
    }
    const async::SharedResult<bool> pending = pending_.join([this, failure] { return doRestart(failure); });
    co_return co_await pending;
}

QCoro::Task<bool> AmplifyRecovery::doRestart(std::exception_ptr failure) {
    // Stamped before the attempt, so a failed restart uses up the gap too.
    lastRestartMs_ = clock_.monotonicMs();
    try {
        co_await restart_(failure);
    } catch (const std::exception& e) {
        qCWarning(lcAuth) << "[AuthService] restarting the sign-in client failed:" << e.what();
        co_return false;
    }
    // Raised on success only: `run` compares it with the number it noted to skip a second restart.
    ++restartCount_;
    co_return true;
}

}  // namespace zt
