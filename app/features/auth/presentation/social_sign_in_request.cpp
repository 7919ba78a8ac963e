/*
 * Decides which social sign-in buttons a page offers, sends the bloc a request when one is used,
 * and mirrors the bloc's state back onto the page. The functions keep no state of their own: what
 * is running is read from AuthState, and an existing waiting view is found again among the
 * children of the box. A request passes the busy check and the terms check before it reaches the
 * bloc, and the resulting states are drawn by showSocialProgress.
 */
#include "features/auth/presentation/social_sign_in_request.h"

#include <QVBoxLayout>

#include "core/services/auth/social_auth_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/widgets/browser_sign_in_waiting.h"
#include "features/auth/presentation/widgets/social_sign_in_button.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "l10n/app_localizations.h"

namespace zt {

// With all three available the list is Apple, Google, because Google rules Huawei out. Without
// Google but with a social service it is Apple, Huawei. The list can be empty.
QList<SocialProvider> offeredSocialProviders(bool apple, bool hasSocialService) {
    const bool google = SocialAuthService::googleOffered();
    const bool huawei = hasSocialService && SocialAuthService::huaweiOffered() && !google;
    QList<SocialProvider> wanted;
    if (apple)
        wanted.append(SocialProvider::apple);
    if (google)
        wanted.append(SocialProvider::google);
    if (huawei)
        wanted.append(SocialProvider::huawei);
    return wanted;
}

void showSocialProgress(QWidget* box, QVBoxLayout* layout, const AuthState& state,
                        SocialAuthService* social) {
    const bool socialLoading = state.status == AuthStatus::socialLoading;
    for (SocialSignInButton* button :
         box->findChildren<SocialSignInButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        // An empty socialLoadingProvider equals no provider, so no button then shows as loading.
        button->setLoading(socialLoading && state.socialLoadingProvider == button->provider());
    }
    auto* waiting = box->findChild<BrowserSignInWaiting*>();
    const bool wantWaiting = socialLoading && state.socialLoadingProvider && social;
    // The provider is dereferenced only when wantWaiting is true, which implies that it holds a
    // value. A view for the same provider is kept, so repeated states do not rebuild it.
    if (waiting && (!wantWaiting || waiting->provider() != *state.socialLoadingProvider)) {
        // Deleting at once takes the view out of the box and the layout before a replacement for
        // another provider is added below.
        delete waiting;
        waiting = nullptr;
    }
    if (wantWaiting && !waiting) {
        layout->addWidget(new BrowserSignInWaiting(*state.socialLoadingProvider, *social, box));
    }
}

void requestSocialSignIn(QWidget* page, AuthBloc& bloc, TermsCheckbox& terms, SocialProvider provider) {
    const AuthStatus status = bloc.state().status;
    // Checked before the terms, so a tap during a running sign-in does not mark the checkbox
    // either.
    if (status == AuthStatus::loading || status == AuthStatus::socialLoading) {
        return;
    }
    if (!terms.isChecked()) {
        terms.setError(true);
        showTopSnackBar(page, AppLocalizations::of(page).pleaseAcceptTerms(),
                        {.backgroundColor = zt(page).colors.danger, .icon = Flash::errorIcon()});
        return;
    }
    bloc.add(AuthSocialSignInRequested{provider});
}

}  // namespace zt
