#pragma once
// The home page while nobody is signed in: e-mail (or user name) and password, the social buttons,
// and the ways to the sign-up, password reset and verification pages. It does no account work of
// its own: it sends requests to AuthBloc and shows its states. A ban reported while it is shown
// opens the ban dialog over it.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "features/auth/presentation/auth_screens.h"
#include "features/auth/presentation/bloc/auth_state.h"

class QLabel;
class QVBoxLayout;

namespace zt {

class AuthButton;
class AuthField;
class AuthSplitLayout;
class OrDivider;
class SignInCubit;
class SocialSignInButton;
class TermsCheckbox;

class SignInScreen : public QWidget {
    Q_OBJECT
public:
    explicit SignInScreen(AuthScreenServices services, QWidget* parent = nullptr);
    ~SignInScreen() override;

    SignInCubit& cubit() const { return *cubit_; }
    AuthField* emailField() const { return email_; }
    AuthField* passwordField() const { return password_; }
    TermsCheckbox* terms() const { return terms_; }
    AuthButton* signInButton() const { return signIn_; }
    QLabel* errorBox() const { return errorText_; }
    AuthSplitLayout* splitLayout() const { return split_; }
    QList<SocialSignInButton*> socialButtons() const;

    // Runs the Sign In button's action.
    void handleSignIn();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm(QWidget* form);
    void onState(const AuthState& state);
    void render(const AuthState& state);
    void rebuildSocial(const AuthState& state);
    void socialPressed(SocialProvider provider);
    void editChanged();
    bool isCurrentPage() const;
    void openForgotPassword(const QString& email);
    void openSignUp();

    AuthScreenServices services_;
    std::unique_ptr<SignInCubit> cubit_;
    AuthSplitLayout* split_ = nullptr;
    QWidget* brandMark_ = nullptr;
    AuthField* email_ = nullptr;
    AuthField* password_ = nullptr;
    QWidget* errorBox_ = nullptr;
    QLabel* errorText_ = nullptr;
    TermsCheckbox* terms_ = nullptr;
    AuthButton* signIn_ = nullptr;
    OrDivider* divider_ = nullptr;
    QWidget* socialBox_ = nullptr;
    QVBoxLayout* socialLayout_ = nullptr;
    std::optional<bool> appleOffered_;
    bool prepared_ = false;
    bool focusGiven_ = false;
};

}  // namespace zt
