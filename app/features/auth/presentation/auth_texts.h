#pragma once
// The texts the account pages derive from the sign-in state.

#include <QString>
#include <optional>

#include "features/auth/presentation/bloc/auth_state.h"

namespace zt {

class AppLocalizations;

// A social failure's own text (the clock text for `deviceClock`, the generic one for `other`), else the
// state's error message as it stands (none when it has none).
std::optional<QString> authErrorText(const AppLocalizations& texts, const AuthState& state);
// The text of a failed code check or re-send; none gives "Verification failed".
QString verificationFailureText(const AppLocalizations& texts, std::optional<VerificationFailure> failure);

}  // namespace zt
