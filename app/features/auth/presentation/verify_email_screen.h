#pragma once
// The page that waits for the user to verify the e-mail address: it accepts the code from the
// e-mail, sends the e-mail again on request, and meanwhile checks on a falling schedule whether the
// link in it was opened (each check signs in with the password typed a moment ago, which works as
// soon as the address is verified). Hidden, it does not check; back in front, it checks at once.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "features/auth/presentation/auth_screens.h"
#include "features/auth/presentation/bloc/auth_state.h"

class QLabel;

namespace zt {

class AuthButton;
class AuthField;
class VerificationCheckSchedule;

class VerifyEmailScreen : public QWidget {
    Q_OBJECT
public:
    VerifyEmailScreen(AuthScreenServices services, QString email, bool verificationResumed,
                      QWidget* parent = nullptr);
    ~VerifyEmailScreen() override;

    const QString& email() const { return email_; }
    AuthField* codeField() const { return code_; }
    AuthButton* verifyButton() const { return verify_; }
    AuthButton* resendButton() const { return resend_; }
    QWidget* waitingLine() const { return waiting_; }
    VerificationCheckSchedule& schedule() const { return *schedule_; }

    void verify();
    void resend();

    // The application came to the foreground or went to the background (the window's activation).
    void appResumed();
    void appHidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool check();
    void onState(const AuthState& state);
    void render(const AuthState& state);

    AuthScreenServices services_;
    QString email_;
    bool resendAsked_ = false;
    bool started_ = false;
    AuthField* code_ = nullptr;
    AuthButton* verify_ = nullptr;
    AuthButton* resend_ = nullptr;
    QWidget* waiting_ = nullptr;
    std::unique_ptr<VerificationCheckSchedule> schedule_;
    QPointer<QWidget> watchedWindow_;
};

// Pushes the verification page for the state that asked for it (`replace`: in place of the page of
// `context`), and shows the state's verification failure, if any, at once.
void openVerifyEmail(QWidget* context, const AuthScreenServices& services, const AuthState& state,
                     bool replace);

}  // namespace zt
