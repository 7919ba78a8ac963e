/*
 * Builds the next form state from the current one, replacing only the fields that were given.
 */
#include "features/auth/presentation/cubit/sign_in_cubit.h"

namespace zt {

SignInState SignInState::copyWith(std::optional<QString> email, std::optional<QString> password) const {
    SignInState next;
    next.email = email ? *email : this->email;
    next.password = password ? *password : this->password;
    return next;
}

}  // namespace zt
