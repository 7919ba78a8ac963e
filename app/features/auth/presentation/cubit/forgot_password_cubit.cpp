/*
 * Runs the two requests of a password reset as coroutines that report through emitted states. Each
 * returns early while another is `loading`, emits `loading` itself, awaits the repository and ends
 * in an error or in its own good state. The first request stores the address that the second sends
 * along with the code, so sendResetCode has to come first.
 */
#include "features/auth/presentation/cubit/forgot_password_cubit.h"

#include <exception>

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/utils/error_messages.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/cubit/sign_up_cubit.h"

namespace zt {

ForgotPasswordState ForgotPasswordState::copyWith(ForgotPasswordStatus status, std::optional<bool> codeSent,
                                                  std::optional<QString> email,
                                                  std::optional<QString> errorMessage) const {
    ForgotPasswordState next;
    next.status = status;
    next.codeSent = codeSent.value_or(this->codeSent);
    next.email = email.value_or(this->email);
    next.errorMessage = std::move(errorMessage);
    return next;
}

ForgotPasswordCubit::ForgotPasswordCubit(AuthRepository& repository, QObject* parent)
    : Cubit(ForgotPasswordState{}, parent), repository_(repository) {}

QCoro::Task<bool> ForgotPasswordCubit::sendResetCode(QString email) {
    if (state().status == ForgotPasswordStatus::loading) {
        co_return false;
    }
    const QString trimmed = email.trimmed();
    emit(state().copyWith(ForgotPasswordStatus::loading, std::nullopt, trimmed));
    // Taken before the await, because the cubit can be destroyed while the coroutine is suspended.
    // Until `alive` has been checked, the failure is kept in a local and no member is touched.
    auto alive = lifeToken();
    std::optional<QString> failure;
    try {
        co_await repository_.resetPassword(trimmed);
    } catch (...) {
        failure = getUserFriendlyErrorMessage(caughtFailureText());
    }
    if (!alive) {
        co_return false;
    }
    if (failure) {
        // The absent `codeSent` and `email` keep their values, so a failed re-send leaves the page
        // on its second stage.
        emit(state().copyWith(ForgotPasswordStatus::error, std::nullopt, std::nullopt, failure));
        co_return false;
    }
    Analytics::passwordResetRequested();
    emit(state().copyWith(ForgotPasswordStatus::initial, true, trimmed));
    co_return true;
}

QCoro::Task<void> ForgotPasswordCubit::confirmReset(QString code, QString newPassword) {
    if (state().status == ForgotPasswordStatus::loading) {
        co_return;
    }
    // The user pool refuses such a password as a malformed request, which reads as a problem with
    // the e-mail address; say what is wrong instead, before anything is sent.
    if (passwordHasBlankEnds(newPassword)) {
        // copyWith always clears the flag, so it has to be set on the copy afterwards.
        ForgotPasswordState refused = state().copyWith(ForgotPasswordStatus::error);
        refused.passwordBlankEnds = true;
        emit(refused);
        co_return;
    }
    emit(state().copyWith(ForgotPasswordStatus::loading));
    auto alive = lifeToken();
    std::optional<QString> failure;
    try {
        // The code is trimmed, but the password goes out exactly as typed.
        co_await repository_.confirmResetPassword(state().email, newPassword, code.trimmed());
    } catch (...) {
        failure = getUserFriendlyErrorMessage(caughtFailureText());
    }
    if (!alive) {
        co_return;
    }
    if (failure) {
        emit(state().copyWith(ForgotPasswordStatus::error, std::nullopt, std::nullopt, failure));
        co_return;
    }
    emit(state().copyWith(ForgotPasswordStatus::success));
}

}  // namespace zt
