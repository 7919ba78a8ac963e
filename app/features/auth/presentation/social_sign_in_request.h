#pragma once
// The social sign-in buttons of the sign-in and sign-up pages: which are offered, the request they
// start, and how a running sign-in shows under them.

#include <QList>

#include "core/services/auth/social_provider.h"

class QVBoxLayout;
class QWidget;

namespace zt {

class AuthBloc;
class SocialAuthService;
class TermsCheckbox;
struct AuthState;

// The providers whose buttons a page shows, in their order: Apple when `apple`, then Google when it
// is offered, or else Huawei when it is offered and the page has a social service.
QList<SocialProvider> offeredSocialProviders(bool apple, bool hasSocialService);

// Marks the button (a direct child of `box`) of the provider signing in as loading, and keeps the
// waiting view of a browser sign-in with `social` at the end of `layout` while one runs.
void showSocialProgress(QWidget* box, QVBoxLayout* layout, const AuthState& state, SocialAuthService* social);

// Asks `bloc` for a social sign-in with `provider`, unless a sign-in is already running. While the
// terms are not accepted it marks the checkbox and shows the terms notice on `page` instead.
void requestSocialSignIn(QWidget* page, AuthBloc& bloc, TermsCheckbox& terms, SocialProvider provider);

}  // namespace zt
