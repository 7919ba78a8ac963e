#pragma once
// The two stages of a password reset: ask the user pool for a reset code, then set the new password
// with that code. One cubit per reset page; failures become one user sentence each.

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "libs/bloc/cubit.h"

namespace zt {

class AuthRepository;

enum class ForgotPasswordStatus { initial, loading, success, error };

struct ForgotPasswordState {
    ForgotPasswordStatus status = ForgotPasswordStatus::initial;
    bool codeSent = false;  // the page shows the second stage
    QString email;          // the trimmed address the code went to
    std::optional<QString> errorMessage;
    // The new password was refused before sending because it begins or ends with white space; the
    // page says so in the user's language (no errorMessage then).
    bool passwordBlankEnds = false;

    bool operator==(const ForgotPasswordState&) const = default;

    // `codeSent` and `email` are kept unless given; `errorMessage` is cleared unless given, and
    // `passwordBlankEnds` always.
    ForgotPasswordState copyWith(ForgotPasswordStatus status, std::optional<bool> codeSent = std::nullopt,
                                 std::optional<QString> email = std::nullopt,
                                 std::optional<QString> errorMessage = std::nullopt) const;
};

class ForgotPasswordCubit : public bloc::Cubit<ForgotPasswordState> {
    Q_OBJECT
public:
    // `repository` must outlive the cubit.
    explicit ForgotPasswordCubit(AuthRepository& repository, QObject* parent = nullptr);

    // Sends a reset code to the trimmed address. Answers whether the code went out (false also when
    // a request was already running and this one was ignored), so the page confirms a re-send only
    // after it worked.
    QCoro::Task<bool> sendResetCode(QString email);
    // Sets the new password with the trimmed code for the address of the first stage.
    QCoro::Task<void> confirmReset(QString code, QString newPassword);

private:
    AuthRepository& repository_;
};

}  // namespace zt
