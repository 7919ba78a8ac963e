/*
 * Shows a password reset as two stages in one stacked widget: the address form, then the form for
 * the code and the new password. Buttons and fields lead to slots that check the input and start a
 * cubit coroutine without waiting for it. The results come back through onState, which sets the
 * loading marks, moves to the second stage, shows messages and closes the screen on success. A
 * re-send also waits for the coroutine's own answer, since the state alone doesn't tell it from a
 * first send.
 */
#include "features/auth/presentation/forgot_password_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/navigation/navigator.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "features/auth/presentation/cubit/forgot_password_cubit.h"
#include "features/auth/presentation/sign_up_screen.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/auth/presentation/widgets/auth_layout.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

class LockResetIcon : public QWidget {
public:
    explicit LockResetIcon(QWidget* parent) : QWidget(parent) { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is read at paint time, so a repaint picks up the theme then in force.
        paintAuthIcon(painter, AuthIcon::lockReset, QRectF(rect()), zt(this).colors.primary);
    }
};

}  // namespace

// `services.repository` must be set and must outlive the screen, because the cubit is built from
// the dereferenced pointer and keeps a reference.
ForgotPasswordScreen::ForgotPasswordScreen(AuthScreenServices services, const QString& email, QWidget* parent)
    : QWidget(parent),
      services_(services),
      cubit_(std::make_unique<ForgotPasswordCubit>(*services.repository)) {
    setObjectName(QStringLiteral("ForgotPasswordScreen"));
    const AppLocalizations& texts = AppLocalizations::of(this);
    stages_ = new QStackedWidget(this);

    auto* first = new QWidget(stages_);
    auto* one = new QVBoxLayout(first);
    one->setContentsMargins(8, 16, 8, 16);
    one->setSpacing(0);
    one->addWidget(new LockResetIcon(first), 0, Qt::AlignHCenter);
    one->addSpacing(20);
    one->addWidget(followMadeText(authHeading(texts.forgotPasswordTitle(), 24, first),
                                  &AppLocalizations::forgotPasswordTitle));
    one->addSpacing(8);
    one->addWidget(followMadeText(authParagraph(texts.forgotPasswordSubtitle(), 15, 0.6, first),
                                  &AppLocalizations::forgotPasswordSubtitle));
    one->addSpacing(28);
    email_ = followMadeText(new AuthField(texts.email(), AuthIcon::email, first), &AppLocalizations::email);
    // This field has two texts that depend on the language, so the label and the hint are each
    // registered under a name of their own. The lambdas capture the widget pointer itself, not the
    // screen.
    followLanguage(
        email_, [w = email_](const AppLocalizations& t) { w->setLabel(t.email()); }, "label");
    email_->setObjectName(QStringLiteral("forgot-email"));
    followLanguage(
        email_, [w = email_](const AppLocalizations& t) { w->setHint(t.emailHintPlaceholder()); }, "hint");
    // Submitting the field and clicking the button run the same slot, so both go through the same
    // checks.
    connect(email_, &AuthField::submitted, this, &ForgotPasswordScreen::sendCode);
    one->addWidget(email_);
    one->addSpacing(24);
    send_ = followMadeText(new AuthButton(texts.sendResetCode(), AuthButton::Kind::filled, first),
                           &AppLocalizations::sendResetCode);
    followLanguage(
        send_, [w = send_](const AppLocalizations& t) { w->setLabel(t.sendResetCode()); }, "label");
    send_->setObjectName(QStringLiteral("forgot-send"));
    connect(send_, &QPushButton::clicked, this, &ForgotPasswordScreen::sendCode);
    one->addWidget(send_);
    one->addSpacing(12);
    auto* back = followMadeText(new AuthButton(texts.backToSignIn(), AuthButton::Kind::text, first),
                                &AppLocalizations::backToSignIn);
    followLanguage(
        back, [w = back](const AppLocalizations& t) { w->setLabel(t.backToSignIn()); }, "label");
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    one->addWidget(back);
    one->addStretch(1);
    stages_->addWidget(first);

    auto* second = new QWidget(stages_);
    auto* two = new QVBoxLayout(second);
    two->setContentsMargins(8, 16, 8, 16);
    two->setSpacing(0);
    two->addWidget(
        followMadeText(authHeading(texts.checkYourEmail(), 24, second), &AppLocalizations::checkYourEmail));
    two->addSpacing(8);
    // Starts empty because the address is not known yet; onState fills it in when the code has
    // gone out.
    sentTo_ = authParagraph(QString(), 15, 0.6, second);
    two->addWidget(sentTo_);
    two->addSpacing(28);
    code_ = followMadeText(new AuthField(texts.verificationCode(), AuthIcon::shield, second),
                           &AppLocalizations::verificationCode);
    followLanguage(
        code_, [w = code_](const AppLocalizations& t) { w->setLabel(t.verificationCode()); }, "label");
    code_->setObjectName(QStringLiteral("forgot-code"));
    newPassword_ = followMadeText(new AuthField(texts.newPassword(), AuthIcon::lock, second),
                                  &AppLocalizations::newPassword);
    followLanguage(
        newPassword_, [w = newPassword_](const AppLocalizations& t) { w->setLabel(t.newPassword()); },
        "label");
    newPassword_->setObjectName(QStringLiteral("forgot-new-password"));
    newPassword_->makePassword();
    confirm_ = followMadeText(new AuthField(texts.confirmNewPassword(), AuthIcon::lock, second),
                              &AppLocalizations::confirmNewPassword);
    followLanguage(
        confirm_, [w = confirm_](const AppLocalizations& t) { w->setLabel(t.confirmNewPassword()); },
        "label");
    confirm_->setObjectName(QStringLiteral("forgot-confirm"));
    confirm_->makePassword();
    for (AuthField* field : {code_, newPassword_, confirm_}) {
        two->addWidget(field);
        two->addSpacing(16);
    }
    // Submitting a field moves the focus to the next one, and only the last field submits the
    // form. The empty qOverload picks the setFocus without arguments, as QWidget has another that
    // takes a reason.
    connect(code_, &AuthField::submitted, newPassword_->edit(), qOverload<>(&QWidget::setFocus));
    connect(newPassword_, &AuthField::submitted, confirm_->edit(), qOverload<>(&QWidget::setFocus));
    connect(confirm_, &AuthField::submitted, this, &ForgotPasswordScreen::confirmReset);
    // Together with the 16 below the last field this leaves 24 above the button, the same gap as
    // on the first stage.
    two->addSpacing(8);
    reset_ = followMadeText(new AuthButton(texts.resetPassword(), AuthButton::Kind::filled, second),
                            &AppLocalizations::resetPassword);
    followLanguage(
        reset_, [w = reset_](const AppLocalizations& t) { w->setLabel(t.resetPassword()); }, "label");
    reset_->setObjectName(QStringLiteral("forgot-reset"));
    connect(reset_, &QPushButton::clicked, this, &ForgotPasswordScreen::confirmReset);
    two->addWidget(reset_);
    two->addSpacing(12);
    resend_ = followMadeText(new AuthButton(texts.didntReceiveCodeResend(), AuthButton::Kind::text, second),
                             &AppLocalizations::didntReceiveCodeResend);
    followLanguage(
        resend_, [w = resend_](const AppLocalizations& t) { w->setLabel(t.didntReceiveCodeResend()); },
        "label");
    resend_->setObjectName(QStringLiteral("forgot-resend"));
    connect(resend_, &QPushButton::clicked, this, &ForgotPasswordScreen::resendCode);
    two->addWidget(resend_);
    two->addStretch(1);
    stages_->addWidget(second);

    // The callback is handed to the page and may be called later, so it holds a QPointer, which
    // turns null once the screen is destroyed.
    const QPointer<ForgotPasswordScreen> self(this);
    // Both stages share this one page, so its callback closes the whole screen from either of them
    // and does not step back to the first stage.
    AuthPageParts parts = buildAuthPage(stages_, texts.resetPassword(), [self] {
        if (self && Navigator::of(self)) {
            Navigator::of(self)->pop();
        }
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(parts.page);

    Analytics::screen(AppScreen::forgotPassword);
    // An address of blanks counts as none and leaves the field untouched.
    if (!email.trimmed().isEmpty()) {
        email_->setText(email.trimmed());
    }
    // Comes last, when the widgets that onState uses have all been made.
    cubit_->listen(this, [this](const ForgotPasswordState& state) { onState(state); });
}

// Defined here because deleting the cubit through its unique_ptr needs the complete type, which
// this file includes.
ForgotPasswordScreen::~ForgotPasswordScreen() = default;

bool ForgotPasswordScreen::onSecondStage() const {
    // The stages were added in order, so index 0 is the address form and index 1 the code form.
    return stages_->currentIndex() == 1;
}

void ForgotPasswordScreen::sendCode() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString email = email_->text().trimmed();
    if (email.isEmpty()) {
        email_->setErrorText(texts.pleaseEnterYourEmail());
        return;
    }
    if (!looksLikeEmail(email)) {
        email_->setErrorText(texts.pleaseEnterAValidEmail());
        return;
    }
    // Removes the message of an earlier failed try before the request starts.
    email_->setErrorText(QString());
    // The coroutine's answer is not used here: success and failure both reach the page through
    // onState.
    async::detach(cubit_->sendResetCode(email), QStringLiteral("ForgotPasswordScreen"));
}

// Judges all three fields in one pass, so their messages appear together. With a code, "1234567"
// as password and the same text to confirm, only the password field shows a message and nothing is
// sent. Blank ends are not checked here; the cubit refuses them and the page hears of it through
// the state.
void ForgotPasswordScreen::confirmReset() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString code = code_->text().trimmed();
    const QString password = newPassword_->text();
    code_->setErrorText(code.isEmpty() ? texts.pleaseEnterTheVerificationCode() : QString());
    newPassword_->setErrorText(password.isEmpty()    ? texts.pleaseEnterANewPassword()
                               : password.size() < 8 ? texts.passwordMustBeAtLeast()
                                                     : QString());
    const QString confirm = confirm_->text();
    confirm_->setErrorText(confirm.isEmpty()     ? texts.pleaseConfirmPassword()
                           : confirm != password ? texts.passwordsDoNotMatch()
                                                 : QString());
    // The error texts just set serve as the verdict, so each field must have been given its text,
    // empty when it is fine, before this test.
    if (!code_->errorText().isEmpty() || !newPassword_->errorText().isEmpty() ||
        !confirm_->errorText().isEmpty()) {
        return;
    }
    async::detach(cubit_->confirmReset(code_->text(), password), QStringLiteral("ForgotPasswordScreen"));
}

void ForgotPasswordScreen::resendCode() {
    // Uses the address kept in the state, which is the one the code went to, and not the text in
    // the first stage's field.
    async::detach(resendAndConfirm(QPointer<ForgotPasswordScreen>(this), cubit_->state().email),
                  QStringLiteral("ForgotPasswordScreen"));
}

// Takes its arguments by value so that they live in the coroutine across the await. `self` must
// point to a screen on entry, as it is used before the first check.
QCoro::Task<void> ForgotPasswordScreen::resendAndConfirm(QPointer<ForgotPasswordScreen> self, QString email) {
    // "Verification code resent!" only once the code really went out; a failure shows its own text.
    const bool sent = co_await self->cubit_->sendResetCode(email);
    // A false answer needs nothing here, as a failure has already been shown by onState. `self` is
    // tested again because the screen may have been closed during the await.
    if (sent && self) {
        showTopInfoSnackBar(self, AppLocalizations::of(self).verificationCodeResent());
    }
}

void ForgotPasswordScreen::onState(const ForgotPasswordState& state) {
    const bool loading = state.status == ForgotPasswordStatus::loading;
    // codeSent tells which stage is waiting. A re-send runs with it already true, so its progress
    // shows on the reset button while the re-send button is disabled.
    send_->setLoading(loading && !state.codeSent);
    reset_->setLoading(loading && state.codeSent);
    resend_->setEnabled(!loading);
    // Runs once, on the first state with codeSent set. Later states keep the flag, and the index
    // test stops them from pulling the focus back to the code field.
    if (state.codeSent && !onSecondStage()) {
        sentTo_->setText(AppLocalizations::of(this).weSentResetCode(state.email));
        stages_->setCurrentIndex(1);
        code_->edit()->setFocus();
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (state.status == ForgotPasswordStatus::error) {
        // The flag is looked at first because that refusal carries no errorMessage and would
        // otherwise get the general text.
        showTopErrorSnackBar(this, state.passwordBlankEnds
                                       ? texts.passwordCantStartOrEnd()
                                       : state.errorMessage.value_or(texts.somethingWentWrong()));
    } else if (state.status == ForgotPasswordStatus::success) {
        showTopSuccessSnackBar(this, texts.passwordResetSuccess());
        if (Navigator* navigator = Navigator::of(this)) {
            // Popping comes after the message, which needs this screen to find its place, and
            // nothing touches the screen afterwards.
            navigator->pop();
        }
    }
}

}  // namespace zt
