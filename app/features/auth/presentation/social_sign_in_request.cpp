#include "features/auth/presentation/social_sign_in_request.h"

#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "l10n/app_localizations.h"

namespace zt {

void requestSocialSignIn(QWidget* page, AuthBloc& bloc, TermsCheckbox& terms, SocialProvider provider) {
    const AuthStatus status = bloc.state().status;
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
