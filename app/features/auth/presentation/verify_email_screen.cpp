/*
 * Builds the e-mail verification page and connects it to the auth bloc. User actions and the timed
 * link checks go out as bloc events, and the results come back through onState, which redraws the
 * controls, shows a notice and leaves the page once the address is verified. The schedule calls
 * check() for each attempt and stops when no password is held. An event filter on the top-level
 * window pauses and resumes that schedule. openVerifyEmail puts the page on the navigator, as a
 * new route or in place of the caller's.
 */
#include "features/auth/presentation/verify_email_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "features/auth/presentation/auth_texts.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/verify_email_schedule.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/auth/presentation/widgets/auth_layout.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"

namespace zt {

VerifyEmailScreen::VerifyEmailScreen(AuthScreenServices services, QString email, bool verificationResumed,
                                     QWidget* parent)
    : QWidget(parent), services_(services), email_(std::move(email)) {
    setObjectName(QStringLiteral("VerifyEmailScreen"));
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(8, 24, 8, 16);
    column->setSpacing(0);
    column->addWidget(
        followMadeText(authHeading(texts.checkYourEmail(), 24, form), &AppLocalizations::checkYourEmail));
    column->addSpacing(16);
    auto* intro = authParagraph(QString(), 16, 0.6, form);
    // The lambda holds its own copies of the flag and the address, so it depends on neither the
    // constructor's arguments nor the page.
    followText(intro, [verificationResumed, email = email_](const AppLocalizations& t) {
        return verificationResumed ? t.verifyEmailLinkResumed(email) : t.verifyEmailLinkSent(email);
    });
    intro->setObjectName(QStringLiteral("verify-email-intro"));
    column->addWidget(intro);

    waiting_ = new QWidget(form);
    waiting_->setObjectName(QStringLiteral("verify-email-waiting"));
    auto* waitingRow = new QHBoxLayout(waiting_);
    waitingRow->setContentsMargins(0, 20, 0, 0);
    waitingRow->addStretch(1);
    auto* mail = new QLabel(waiting_);
    mail->setPixmap(authIcon(AuthIcon::mailUnread, zt(this).colors.primary).pixmap(20, 20));
    waitingRow->addWidget(mail);
    waitingRow->addSpacing(12);
    waitingRow->addWidget(followMadeText(new QLabel(texts.verifyEmailWaitingForLink(), waiting_),
                                         &AppLocalizations::verifyEmailWaitingForLink));
    waitingRow->addStretch(1);
    column->addWidget(waiting_);
    column->addSpacing(32);

    auto* orCode = followMadeText(authHeading(texts.verifyEmailOrEnterCode(), 16, form),
                                  &AppLocalizations::verifyEmailOrEnterCode);
    // Changes a copy of the heading's own font, so that its size stays and only the weight
    // differs.
    QFont medium = orCode->font();
    medium.setWeight(QFont::Medium);
    orCode->setFont(medium);
    column->addWidget(orCode);
    column->addSpacing(12);
    code_ = followMadeText(new AuthField(texts.verificationCode(), AuthIcon::shield, form),
                           &AppLocalizations::verificationCode);
    followLanguage(
        code_, [w = code_](const AppLocalizations& t) { w->setLabel(t.verificationCode()); }, "label");
    code_->setObjectName(QStringLiteral("verify-email-code"));
    // Only a hint for on-screen keyboards. It does not check the input, so verify() still gets
    // whatever was typed or pasted.
    code_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(code_, &AuthField::submitted, this, &VerifyEmailScreen::verify);
    column->addWidget(code_);
    column->addSpacing(24);
    verify_ = followMadeText(new AuthButton(texts.verifyEmail(), AuthButton::Kind::filled, form),
                             &AppLocalizations::verifyEmail);
    followLanguage(
        verify_, [w = verify_](const AppLocalizations& t) { w->setLabel(t.verifyEmail()); }, "label");
    verify_->setObjectName(QStringLiteral("verify-email-submit"));
    connect(verify_, &QPushButton::clicked, this, &VerifyEmailScreen::verify);
    column->addWidget(verify_);
    column->addSpacing(16);
    resend_ = followMadeText(new AuthButton(texts.verifyEmailSendAgain(), AuthButton::Kind::text, form),
                             &AppLocalizations::verifyEmailSendAgain);
    followLanguage(
        resend_, [w = resend_](const AppLocalizations& t) { w->setLabel(t.verifyEmailSendAgain()); },
        "label");
    resend_->setObjectName(QStringLiteral("verify-email-resend"));
    connect(resend_, &QPushButton::clicked, this, &VerifyEmailScreen::resend);
    column->addWidget(resend_);
    column->addStretch(1);

    // The callback handed to the page layout tests this pointer first, so a call after the page is
    // gone does nothing.
    const QPointer<VerifyEmailScreen> self(this);
    AuthPageParts parts = buildAuthPage(form, texts.verifyEmail(), [self] {
        if (self && Navigator::of(self)) {
            Navigator::of(self)->pop();
        }
    });
    followMadeText(parts.title, &AppLocalizations::verifyEmail);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(parts.page);

    // A clock given with the services replaces the default one, which lets the cadence run on a
    // controlled clock. The callback uses the page directly; the page owns the schedule and stops
    // it in its destructor.
    schedule_ = std::make_unique<VerificationCheckSchedule>(
        services_.clock ? *services_.clock : async::defaultClock(), [this] { return check(); });
    Analytics::screen(AppScreen::verifyEmail);
    services_.bloc->listen(this, [this](const AuthState& state) { onState(state); });
    // Draws the state the bloc is already in, without waiting for the next change.
    render(services_.bloc->state());
    // Last, when the widgets and the listener are in place. The first check follows after 3 s.
    schedule_->start();
}

VerifyEmailScreen::~VerifyEmailScreen() {
    // The window can outlive the page. If it went first, the QPointer is null and there is no
    // filter to remove.
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
    }
    schedule_->stop();
}

// The answer steers the schedule: false ends the checks, true arms the next wait. The password is
// read from the bloc's state on each run, so one that has been dropped since the page opened ends
// the checks at the next attempt.
bool VerifyEmailScreen::check() {
    const std::optional<QString>& password = services_.bloc->state().tempPassword;
    if (!password || password->isEmpty()) {
        return false;
    }
    services_.bloc->add(AuthVerificationCheckRequested{email_});
    return true;
}

// Reached from both the button and the code field's submit signal, so the loading test here also
// covers a submit from the field while the button shows progress.
void VerifyEmailScreen::verify() {
    const AuthState& state = services_.bloc->state();
    if (state.status == AuthStatus::loading) {
        return;
    }
    // Surrounding spaces, as left by pasting, are dropped: " 123456 " is sent as "123456", and
    // spaces alone count as empty.
    const QString code = code_->text().trimmed();
    if (code.isEmpty()) {
        code_->setErrorText(AppLocalizations::of(this).pleaseEnterTheVerificationCode());
        return;
    }
    code_->setErrorText(QString());
    // The password goes along as the optional it is, so the request is also made when none is
    // held.
    services_.bloc->add(AuthConfirmSignUpRequested{email_, code, state.tempPassword});
}

void VerifyEmailScreen::resend() {
    if (services_.bloc->state().status == AuthStatus::loading) {
        return;
    }
    // Set before the event is added, so that onState finds it whenever the answer arrives.
    resendAsked_ = true;
    services_.bloc->add(AuthResendVerificationCodeRequested{email_});
}

void VerifyEmailScreen::appResumed() {
    schedule_->resumed();
}

void VerifyEmailScreen::appHidden() {
    schedule_->paused();
}

// The window is looked up on show rather than in the constructor, because the page may be placed
// in its final window only later. A page that is itself the window gets no filter.
void VerifyEmailScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The desktop's foreground is the window's activation and its minimised state.
    if (QWidget* top = window(); top != this && top != watchedWindow_) {
        // The page has moved to another window: the old one must no longer drive the schedule.
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = top;
        top->installEventFilter(this);
    }
}

bool VerifyEmailScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_) {
        if (event->type() == QEvent::WindowActivate) {
            if (started_) {
                appResumed();
            }
            started_ = true;
        } else if (event->type() == QEvent::Hide ||
                   (event->type() == QEvent::WindowStateChange && watchedWindow_->isMinimized())) {
            // WindowStateChange also comes for maximising and restoring, hence the isMinimized()
            // test above. Losing activation alone, with the window still visible, does not pause
            // the checks.
            appHidden();
        }
    }
    // The events are only observed; the window still handles them itself.
    return QWidget::eventFilter(watched, event);
}

// The waiting line is shown under the same condition under which check() sends a request, so it
// does not promise a check that cannot run.
void VerifyEmailScreen::render(const AuthState& state) {
    const bool loading = state.status == AuthStatus::loading;
    verify_->setLoading(loading);
    resend_->setEnabled(!loading);
    waiting_->setVisible(state.tempPassword && !state.tempPassword->isEmpty());
}

// Runs for each state the bloc reports. The controls are redrawn first, and then some statuses add
// a notice or leave the page.
void VerifyEmailScreen::onState(const AuthState& state) {
    render(state);
    const AppLocalizations& texts = AppLocalizations::of(this);
    switch (state.status) {
        case AuthStatus::error:
            // A failure uses up the pending resend, so a later unverified state does not announce
            // an e-mail as sent.
            resendAsked_ = false;
            showTopErrorSnackBar(this, verificationFailureText(texts, state.verificationFailure));
            break;
        case AuthStatus::unverified:
            // The status alone does not say that an e-mail was sent again, so the notice needs the
            // flag, which is cleared to show it once per request.
            if (resendAsked_) {
                resendAsked_ = false;
                showTopInfoSnackBar(this, texts.verifyEmailSentAgain());
            }
            break;
        case AuthStatus::authenticated:
            // Shown before the routes are popped, while this page is still in place to find its
            // window.
            showTopSuccessSnackBar(this, texts.welcomeYoureAllSet());
            if (Navigator* navigator = Navigator::of(this)) {
                // The predicate accepts no route, so the popping does not stop at a page in
                // between.
                navigator->popUntil([](const Route*) { return false; });
            }
            break;
        case AuthStatus::unauthenticated:
            // The address is verified but nobody is signed in: the user is told to sign in, and
            // the pages are left as above.
            showTopSuccessSnackBar(this, texts.emailVerifiedPleaseSignIn());
            if (Navigator* navigator = Navigator::of(this)) {
                navigator->popUntil([](const Route*) { return false; });
            }
            break;
        default:
            break;
    }
}

void openVerifyEmail(QWidget* context, const AuthScreenServices& services, const AuthState& state,
                     bool replace) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        return;
    }
    const QString email = state.email.value_or(QString());
    const bool resumed = state.verificationResumed;
    const QPointer<QWidget> host = navigator;
    // The builder keeps copies of the values it needs, since it may run after the caller's state
    // has changed. The navigator is held by a QPointer and becomes the page's parent.
    auto route = std::make_unique<PageRoute>(
        RouteSettings{QStringLiteral("VerifyEmailScreen"), {}},
        [services, email, resumed, host] { return new VerifyEmailScreen(services, email, resumed, host); });
    Route* current = Route::of(context);
    // Replacing needs the route that holds the context, and that route must belong to the same
    // navigator. Otherwise the page is pushed on top, even when `replace` was asked for.
    if (replace && current && current->navigator() == navigator) {
        navigator->replace(current, std::move(route));
    } else {
        navigator->push(std::move(route));
    }
    if (state.verificationFailure) {
        // Shown on the navigator rather than on `context`, whose page may just have been replaced.
        showTopErrorSnackBar(
            navigator, verificationFailureText(AppLocalizations::of(navigator), state.verificationFailure));
    }
}

}  // namespace zt
