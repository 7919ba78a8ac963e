#pragma once
// Resetting a forgotten password in two stages on one page: ask for a code by e-mail, then set the
// new password with it. On success the page closes and the user signs in with the new password.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <memory>

#include "features/auth/presentation/auth_screens.h"

class QLabel;
class QStackedWidget;

namespace zt {

class AuthButton;
class AuthField;
class ForgotPasswordCubit;
struct ForgotPasswordState;

class ForgotPasswordScreen : public QWidget {
    Q_OBJECT
public:
    ForgotPasswordScreen(AuthScreenServices services, const QString& email, QWidget* parent = nullptr);
    ~ForgotPasswordScreen() override;

    ForgotPasswordCubit& cubit() const { return *cubit_; }
    AuthField* emailField() const { return email_; }
    AuthField* codeField() const { return code_; }
    AuthField* newPasswordField() const { return newPassword_; }
    AuthField* confirmField() const { return confirm_; }
    AuthButton* sendButton() const { return send_; }
    AuthButton* resetButton() const { return reset_; }
    AuthButton* resendButton() const { return resend_; }
    bool onSecondStage() const;

    void sendCode();
    void confirmReset();
    void resendCode();

private:
    void onState(const ForgotPasswordState& state);
    static QCoro::Task<void> resendAndConfirm(QPointer<ForgotPasswordScreen> self, QString email);

    AuthScreenServices services_;
    std::unique_ptr<ForgotPasswordCubit> cubit_;
    QStackedWidget* stages_ = nullptr;
    AuthField* email_ = nullptr;
    AuthField* code_ = nullptr;
    AuthField* newPassword_ = nullptr;
    AuthField* confirm_ = nullptr;
    AuthButton* send_ = nullptr;
    AuthButton* reset_ = nullptr;
    AuthButton* resend_ = nullptr;
    QLabel* sentTo_ = nullptr;
};

}  // namespace zt
