#pragma once
// The social sign-in buttons of the sign-in and sign-up pages start the same request.

#include "core/services/auth/social_provider.h"

class QWidget;

namespace zt {

class AuthBloc;
class TermsCheckbox;

// Asks `bloc` for a social sign-in with `provider`, unless a sign-in is already running. While the
// terms are not accepted it marks the checkbox and shows the terms notice on `page` instead.
void requestSocialSignIn(QWidget* page, AuthBloc& bloc, TermsCheckbox& terms, SocialProvider provider);

}  // namespace zt
