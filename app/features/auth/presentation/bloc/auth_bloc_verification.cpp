// AuthBloc: sign-up, the e-mail code, its re-send and the checks whether the e-mail's link was opened.

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/moderation/account_ban.h"
#include "core/services/auth/auth_log.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/domain/auth_errors.h"
#include "features/auth/domain/auth_method.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/bloc/auth_bloc_steps.h"
#include "libs/async/guard.h"

namespace zt {

using auth_bloc_steps::ensureOpen;
using auth_bloc_steps::failureOf;
using auth_bloc_steps::friendlyText;

namespace {

QString emailMethod() {
    return methodName(AuthMethod::email);
}

}  // namespace

QCoro::Task<bool> AuthBloc::verifiedMeanwhile() {
    if (verificationInFlight_) {
        const async::SharedResult<void> check = verificationInFlight_->result();
        try {
            co_await check;
        } catch (...) {
            // The check's own failure is not this request's.
        }
    }
    co_return state().status == AuthStatus::authenticated;
}

void AuthBloc::enterVerified(const User& user, const Emitter& emit) {
    tellTermsGate(user.id);
    emitWith(emit, {.status = AuthStatus::authenticated, .user = user, .clearTempPassword = true});
    storeUserId(user.id);
    registerPush(user.id);
}

void AuthBloc::stopVerificationChecks(const Emitter& emit) {
    // Without the password the screen stops checking and offers only the code.
    if (state().status == AuthStatus::unverified) {
        emitWith(emit, {.clearTempPassword = true});
    }
}

// ---- Sign-up ----

QCoro::Task<void> AuthBloc::onSignUpRequested(AuthSignUpRequested event, Emitter emit) {
    emitWith(emit, {.status = AuthStatus::loading});
    co_await signOutFinished();
    ensureOpen(emit);

    std::exception_ptr failure;
    try {
        co_await repository_.signUp(event.email, event.password, event.username);
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    ensureOpen(emit);
    if (!failure) {
        Analytics::signUpSubmitted();
        emitWith(emit,
                 {.status = AuthStatus::unverified, .email = event.email, .tempPassword = event.password});
        co_return;
    }

    if (isUsernameExistsError(failureText(failure))) {
        // The account exists, perhaps unverified: a new e-mail lets the user finish it.
        QCoro::Task<auth_bloc_steps::StepOutcome> resending =
            failureOf(repository_.resendVerificationCode(event.email));
        const auth_bloc_steps::StepOutcome resent = co_await std::move(resending);
        const std::exception_ptr resendFailure = resent.failure;
        ensureOpen(emit);
        if (!resendFailure || !isAlreadyConfirmedError(failureText(resendFailure))) {
            std::optional<VerificationFailure> kind;
            if (resendFailure) {
                kind = verificationFailureFrom(failureText(resendFailure));
            }
            Analytics::signUpSubmitted();
            emitWith(emit, {.status = AuthStatus::unverified,
                            .verificationFailure = kind,
                            .verificationResumed = true,
                            .email = event.email,
                            .tempPassword = event.password});
            co_return;
        }
        // Confirmed already: an account with this e-mail exists, which the first failure says.
    }
    Analytics::signUpFailed(Analytics::authFailureReason(failure));
    emitWith(emit, {.status = AuthStatus::error, .errorMessage = friendlyText(failure)});
}

// ---- The e-mail code ----

QCoro::Task<void> AuthBloc::onConfirmSignUpRequested(AuthConfirmSignUpRequested event, Emitter emit) {
    const bool verified = co_await verifiedMeanwhile();
    ensureOpen(emit);
    if (verified) {
        co_return;
    }
    emitWith(emit, {.status = AuthStatus::loading});
    co_await signOutFinished();
    ensureOpen(emit);

    std::exception_ptr failure;
    try {
        std::exception_ptr confirmFailure;
        try {
            co_await repository_.confirmSignUp(event.email, event.code);
        } catch (const async::OwnerGone&) {
            throw;
        } catch (...) {
            confirmFailure = std::current_exception();
        }
        ensureOpen(emit);
        if (!confirmFailure) {
            Analytics::signUp(emailMethod());
        } else if (!isAlreadyConfirmedError(failureText(confirmFailure))) {
            const VerificationFailure kind = verificationFailureFrom(failureText(confirmFailure));
            Analytics::verificationFailed(snakeCase(toString(kind)));
            emitWith(emit, {.status = AuthStatus::error,
                            .errorMessage = friendlyText(confirmFailure),
                            .verificationFailure = kind});
            co_return;
        }

        const QString password = event.tempPassword.value_or(QString());
        if (password.isEmpty()) {
            emitWith(emit, {.status = AuthStatus::unauthenticated, .email = event.email});
            co_return;
        }
        std::optional<UserModel> current;
        try {
            co_await repository_.signIn(event.email, password);
            current = co_await repository_.getCurrentUser();
        } catch (const async::OwnerGone&) {
            throw;
        } catch (...) {
            qCInfo(lcAuth) << "[AuthBloc] signing in after the confirmation failed:" << caughtFailureText();
            current.reset();
        }
        ensureOpen(emit);
        if (current) {
            enterVerified(User(*current), emit);
        } else {
            // Verified: the screen asks the user to sign in.
            emitWith(
                emit,
                {.status = AuthStatus::unauthenticated, .email = event.email, .clearTempPassword = true});
        }
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ensureOpen(emit);
        emitWith(emit, {.status = AuthStatus::error, .errorMessage = friendlyText(failure)});
    }
}

QCoro::Task<void> AuthBloc::onResendVerificationCodeRequested(AuthResendVerificationCodeRequested event,
                                                              Emitter emit) {
    const bool verified = co_await verifiedMeanwhile();
    ensureOpen(emit);
    if (verified) {
        co_return;
    }
    emitWith(emit, {.status = AuthStatus::loading});
    QCoro::Task<auth_bloc_steps::StepOutcome> resending =
        failureOf(repository_.resendVerificationCode(event.email));
    const auth_bloc_steps::StepOutcome resent = co_await std::move(resending);
    const std::exception_ptr failure = resent.failure;
    ensureOpen(emit);
    if (!failure) {
        Analytics::verificationResent();
        emitWith(emit, {.status = AuthStatus::unverified, .email = event.email});
    } else if (isAlreadyConfirmedError(failureText(failure))) {
        emitWith(emit,
                 {.status = AuthStatus::unauthenticated, .email = event.email, .clearTempPassword = true});
    } else {
        emitWith(emit, {.status = AuthStatus::error,
                        .errorMessage = friendlyText(failure),
                        .verificationFailure = verificationFailureFrom(failureText(failure))});
    }
}

// ---- The link check ----

QCoro::Task<void> AuthBloc::onVerificationCheckRequested(AuthVerificationCheckRequested event, Emitter emit) {
    const AuthState current = state();
    if (verificationInFlight_ || current.status != AuthStatus::unverified || current.email != event.email ||
        current.tempPassword.value_or(QString()).isEmpty()) {
        co_return;
    }
    auto inFlight = std::make_shared<async::Completer<void>>();
    verificationInFlight_ = inFlight;
    // Cleared and completed however the check ends; a newer check's mark is left alone.
    struct Finish {
        AuthBloc* bloc;
        async::LifeToken alive;
        std::shared_ptr<async::Completer<void>> mark;
        ~Finish() {
            if (alive && bloc->verificationInFlight_ == mark) {
                bloc->verificationInFlight_.reset();
            }
            mark->complete();
        }
    } finish{this, lifeToken(), inFlight};

    const QString email = *current.email;
    const QString password = *current.tempPassword;
    std::exception_ptr failure;
    try {
        const cognito::SignInResult result = co_await repository_.signIn(email, password);
        ensureOpen(emit);
        if (result.isSignedIn) {
            const std::optional<UserModel> user = co_await repository_.getCurrentUser();
            ensureOpen(emit);
            if (user) {
                Analytics::signUp(emailMethod());
                Analytics::verifiedByLink();
                enterVerified(User(*user), emit);
            }
        } else if (result.nextStep != cognito::SignInStep::confirmSignUp) {
            stopVerificationChecks(emit);
        }
        // Still to be confirmed: the screen checks again.
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    ensureOpen(emit);
    if (const std::optional<AccountBan> ban = AccountBan::fromError(failure)) {
        AccountBanNotice::show(*ban);
        emitWith(emit, {.status = AuthStatus::unauthenticated, .clearTempPassword = true});
    } else if (isPasswordRefusedError(failureText(failure))) {
        // The stored password no longer works.
        stopVerificationChecks(emit);
    }
    // Anything else: the next check tries again.
}

}  // namespace zt
