#pragma once
// Creating an account with a user name, an e-mail address and a password (or a social sign-in, as
// on the sign-in page), optionally under the banner of the invitation that brought the user here.
// The fields are judged when Create Account is pressed, each message beside its field.

#include <QWidget>
#include <memory>
#include <optional>

#include "features/auth/presentation/auth_screens.h"
#include "features/auth/presentation/bloc/auth_state.h"
#include "features/auth/presentation/invite_offer.h"

class QVBoxLayout;

namespace zt {

class AppLocalizations;
class AuthButton;
class AuthField;
class OrDivider;
class SignUpCubit;
class SocialSignInButton;
class TermsCheckbox;

// The e-mail pattern of the account forms: something without "@", "@", then non-blank text with a dot
// that is neither first nor last.
bool looksLikeEmail(const QString& text);

// The field messages of the sign-up form, each empty when the field passes.
struct SignUpFieldMessages {
    QString username;
    QString email;
    QString password;
    QString confirm;

    bool ok() const {
        return username.isEmpty() && email.isEmpty() && password.isEmpty() && confirm.isEmpty();
    }
    bool operator==(const SignUpFieldMessages&) const = default;
};
SignUpFieldMessages signUpFieldMessages(const AppLocalizations& texts, const QString& username,
                                        const QString& email, const QString& password,
                                        const QString& confirm);

class SignUpScreen : public QWidget {
    Q_OBJECT
public:
    SignUpScreen(AuthScreenServices services, std::optional<InviteOffer> offer, QWidget* parent = nullptr);
    ~SignUpScreen() override;

    SignUpCubit& cubit() const { return *cubit_; }
    AuthField* usernameField() const { return username_; }
    AuthField* emailField() const { return email_; }
    AuthField* passwordField() const { return password_; }
    AuthField* confirmField() const { return confirm_; }
    TermsCheckbox* terms() const { return terms_; }
    AuthButton* createButton() const { return create_; }

    void handleSignUp();

private:
    void onState(const AuthState& state);
    void render(const AuthState& state);
    void rebuildSocial(const AuthState& state);
    void socialPressed(SocialProvider provider);

    AuthScreenServices services_;
    std::unique_ptr<SignUpCubit> cubit_;
    AuthField* username_ = nullptr;
    AuthField* email_ = nullptr;
    AuthField* password_ = nullptr;
    AuthField* confirm_ = nullptr;
    TermsCheckbox* terms_ = nullptr;
    AuthButton* create_ = nullptr;
    OrDivider* divider_ = nullptr;
    QWidget* socialBox_ = nullptr;
    QVBoxLayout* socialLayout_ = nullptr;
};

}  // namespace zt
