#pragma once
// Tells sign-in client failures apart by their text (the client's and the user pool's names and
// phrases survive every wrapping of a failure, see AuthRepository).

#include <QString>
#include <exception>

namespace zt {

// "NotAuthorizedServiceException", "UserNotFoundException" or "PasswordResetRequiredException".
bool isPasswordRefusedError(const std::exception& failure);
bool isPasswordRefusedError(const QString& text);
// "Current status is CONFIRMED" or "already confirmed".
bool isAlreadyConfirmedError(const std::exception& failure);
bool isAlreadyConfirmedError(const QString& text);
// "UsernameExistsException".
bool isUsernameExistsError(const std::exception& failure);
bool isUsernameExistsError(const QString& text);

}  // namespace zt
