/*
 * Wraps an awaited step so that its failure becomes something a handler can act on: a log line, a
 * stored exception, a yes or no, or a sentence for the user. OwnerGone is the signal that the
 * holder is gone, so failureOf and tokenSaysSignedOut pass it on while they absorb other failures.
 */
#include "features/auth/presentation/bloc/auth_bloc_steps.h"

#include "core/errors/app_exception.h"
#include "core/errors/auth_exceptions.h"
#include "core/services/auth/auth_log.h"
#include "core/services/auth/auth_service.h"
#include "core/utils/error_messages.h"
#include "libs/async/guard.h"

namespace zt::auth_bloc_steps {

void ensureOpen(const bloc::Emitter<AuthState>& emit) {
    if (emit.isDone()) {
        throw async::OwnerGone();
    }
}

QString friendlyText(const std::exception_ptr& failure) {
    return getUserFriendlyErrorMessage(failureText(failure));
}

// Unlike failureOf, this swallows OwnerGone too, so the caller learns nothing here about the
// holder being gone.
QCoro::Task<void> quietly(QCoro::Task<void> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qCInfo(lcAuth).noquote() << "[AuthBloc]" << what << "failed:" << e.what();
    } catch (...) {
        qCInfo(lcAuth).noquote() << "[AuthBloc]" << what << "failed";
    }
}

QCoro::Task<StepOutcome> failureOf(QCoro::Task<void> task) {
    StepOutcome outcome;
    try {
        co_await std::move(task);
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

QCoro::Task<bool> tokenSaysSignedOut(AuthService& auth) {
    bool signedOut = false;
    try {
        co_await auth.getIdToken();
    } catch (const SignedOutException&) {
        signedOut = true;
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        const std::exception& e = caughtException();
        qCInfo(lcAuth) << "[AuthBloc] no identity token for now:" << e.what();
    }
    co_return signedOut;
}

}  // namespace zt::auth_bloc_steps
