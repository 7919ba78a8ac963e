/*
 * Holds the sign-up fields and guards their submission. Each edit emits a copy of the state with
 * one field replaced, which also drops the last error. signUp reads the fields back, passes them
 * through problemWith and calls the submit callback only if no problem is found. That call is
 * synchronous and sits between the `loading` state and the final one.
 */
#include "features/auth/presentation/cubit/sign_up_cubit.h"

#include <exception>

#include "core/errors/app_exception.h"
#include "core/utils/error_messages.h"
#include "core/utils/text_rules.h"

namespace zt {

// Starts from a full copy, so absent fields keep their values. The error message and the flag are
// assigned without a test, which is how they get cleared.
SignUpState SignUpState::copyWith(const Changes& changes) const {
    SignUpState next = *this;
    if (changes.email)
        next.email = changes.email;
    if (changes.password)
        next.password = changes.password;
    if (changes.confirmPassword)
        next.confirmPassword = changes.confirmPassword;
    if (changes.username)
        next.username = changes.username;
    if (changes.status)
        next.status = *changes.status;
    next.errorMessage = changes.errorMessage;
    next.passwordBlankEnds = changes.passwordBlankEnds;
    return next;
}

// The emptiness test must come first, as front() and back() need at least one character. "
// password1" and "password1\t" give true, "pass word1" gives false.
bool passwordHasBlankEnds(const QString& password) {
    return !password.isEmpty() && (password.front().isSpace() || password.back().isSpace());
}

SignUpCubit::SignUpCubit(std::function<void(const SignUpRequest&)> submit, QObject* parent)
    : Cubit(SignUpState{}, parent), submit_(std::move(submit)) {}

void SignUpCubit::usernameChanged(const QString& text) {
    emit(state().copyWith({.username = text}));
}
void SignUpCubit::emailChanged(const QString& text) {
    emit(state().copyWith({.email = text}));
}
void SignUpCubit::passwordChanged(const QString& text) {
    emit(state().copyWith({.password = text}));
}
void SignUpCubit::confirmPasswordChanged(const QString& text) {
    emit(state().copyWith({.confirmPassword = text}));
}

std::optional<SignUpCubit::Problem> SignUpCubit::problemWith(const QString& username, const QString& email,
                                                             const QString& password,
                                                             const QString& confirmPassword) {
    if (TextRules::tidy(username).isEmpty()) {
        return Problem{QStringLiteral("Please enter a username")};
    }
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
        return Problem{QStringLiteral("Please enter a valid email")};
    }
    if (password.isEmpty()) {
        return Problem{QStringLiteral("Please enter a password")};
    }
    if (password.size() < kMinPasswordLength) {
        return Problem{QStringLiteral("Password must be at least 8 characters")};
    }
    // Comes before the comparison, so a blank end is reported even when the two passwords also
    // differ.
    if (passwordHasBlankEnds(password)) {
        return Problem{std::nullopt, true};
    }
    if (password != confirmPassword) {
        return Problem{QStringLiteral("Passwords do not match")};
    }
    return std::nullopt;
}

void SignUpCubit::signUp() {
    if (state().status == SignUpStatus::loading) {
        return;
    }
    // A field that was never edited holds no value and is judged as empty text.
    const QString email = state().email.value_or(QString());
    const QString password = state().password.value_or(QString());
    const QString confirm = state().confirmPassword.value_or(QString());
    // The tidied name is both checked and sent, so the request can't carry a name that is only
    // blanks.
    const QString username = TextRules::tidy(state().username.value_or(QString()));
    if (const auto problem = problemWith(username, email, password, confirm)) {
        emit(state().copyWith({.status = SignUpStatus::error,
                               .errorMessage = problem->message,
                               .passwordBlankEnds = problem->passwordBlankEnds}));
        return;
    }
    // Emitted before the hand-over, so a second signUp made from inside the callback returns at
    // once.
    emit(state().copyWith({.status = SignUpStatus::loading}));
    try {
        submit_(SignUpRequest{email, username, password});
    } catch (const std::exception& e) {
        emit(state().copyWith(
            {.status = SignUpStatus::error, .errorMessage = getUserFriendlyErrorMessage(failureText(e))}));
        return;
    }
    emit(state().copyWith({.status = SignUpStatus::success}));
}

}  // namespace zt
