/*
 * Builds the sign-in form and keeps it in step with AuthBloc. Typed text goes from the fields into
 * cubit_, handleSignIn checks it there and sends an event to the bloc, and the answer comes back
 * through onState, which paints first and navigates second. The social buttons take a separate
 * path: rebuildSocial compares the providers on offer with the buttons present, and is run again
 * by bloc states and by the service availability signals. The form must be built before the first
 * render, because render and rebuildSocial use its widgets without null checks.
 */
#include "features/auth/presentation/sign_in_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/layout/window_class.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/route.h"
#include "core/platform/google_services.h"
#include "core/services/auth/social_auth_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/bool_notifier.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/app_icon_image.h"
#include "core/widgets/theme_follow.h"
#include "features/auth/presentation/auth_texts.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/cubit/sign_in_cubit.h"
#include "features/auth/presentation/forgot_password_screen.h"
#include "features/auth/presentation/sign_up_screen.h"
#include "features/auth/presentation/social_sign_in_request.h"
#include "features/auth/presentation/verify_email_screen.h"
#include "features/auth/presentation/widgets/account_banned_dialog.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/auth/presentation/widgets/auth_layout.h"
#include "features/auth/presentation/widgets/social_sign_in_button.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

// services_.bloc is used without a check and must be set, while services_.social may be null,
// which leaves the Apple answer empty and the web preparation undone. The first painting at the
// end calls render and rebuildSocial directly instead of onState, so that step does not navigate.
SignInScreen::SignInScreen(AuthScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services), cubit_(std::make_unique<SignInCubit>()) {
    setObjectName(QStringLiteral("SignInScreen"));
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("sign-in-form"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The widgets read the catalogue and theme through their parents: build under this screen.
    form->setParent(this);
    buildForm(form);
    AuthPageParts parts = buildAuthPage(form);
    split_ = parts.split;
    outer->addWidget(new AccountBanNoticeListener(parts.page, this));

    Analytics::screen(AppScreen::signIn);
    // Apple is offered once the availability check answered (always yes on the desktop).
    if (services_.social) {
        // Asked once and kept, so it has to be set before the rebuildSocial call below. While it
        // is empty, rebuildSocial reads it as not offered.
        appleOffered_ = services_.social->isAppleSignInAvailable();
        connect(&SocialAuthService::huaweiIdReady(), &BoolNotifier::valueChanged, this,
                [this] { rebuildSocial(services_.bloc->state()); });
    }
    // The signal comes from an object this screen does not own. Giving this as the context makes
    // Qt drop the connection when the screen is destroyed, so the lambda cannot run on a dead
    // page.
    connect(&GoogleServices::current(), &GoogleServices::usableChanged, this,
            [this] { rebuildSocial(services_.bloc->state()); });
    services_.bloc->listen(this, [this](const AuthState& state) { onState(state); });
    render(services_.bloc->state());
    rebuildSocial(services_.bloc->state());
}

SignInScreen::~SignInScreen() = default;

// Creates the widgets from top to bottom and assigns the members that the other methods rely on.
// Labels are given once at construction and again through followLanguage, whose callback takes the
// new texts, so a language change needs no rebuilding and keeps what the user typed.
void SignInScreen::buildForm(QWidget* form) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(8, 16, 8, 16);
    column->setSpacing(0);

    // The brand mark of narrow windows: the app's icon, as the brand panel of large ones shows it.
    brandMark_ = new AppIconImage(100, 20, form);
    brandMark_->setObjectName(QStringLiteral("sign-in-app-icon"));
    column->addWidget(brandMark_, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(
        followMadeText(authHeading(texts.welcomeToZantu(), 28, form), &AppLocalizations::welcomeToZantu));
    column->addSpacing(8);
    column->addWidget(followMadeText(authParagraph(texts.signInWithYourEmail(), 16, 0.6, form),
                                     &AppLocalizations::signInWithYourEmail));
    column->addSpacing(32);

    email_ = followMadeText(new AuthField(texts.email(), AuthIcon::email, form), &AppLocalizations::email);
    followLanguage(
        email_, [w = email_](const AppLocalizations& t) { w->setLabel(t.email()); }, "label");
    email_->setObjectName(QStringLiteral("sign-in-email"));
    followLanguage(
        email_, [w = email_](const AppLocalizations& t) { w->setHint(t.emailHintPlaceholder()); }, "hint");
    column->addWidget(email_);
    column->addSpacing(16);
    password_ =
        followMadeText(new AuthField(texts.password(), AuthIcon::lock, form), &AppLocalizations::password);
    followLanguage(
        password_, [w = password_](const AppLocalizations& t) { w->setLabel(t.password()); }, "label");
    password_->setObjectName(QStringLiteral("sign-in-password"));
    // The dots are the same in any language, so this hint needs no followLanguage callback, unlike
    // the e-mail hint above.
    password_->setHint(QStringLiteral("••••••••"));
    password_->makePassword();
    column->addWidget(password_);
    // handleSignIn reads the address and password from cubit_, not from the fields, so these two
    // connections are what keeps the submitted values equal to the visible ones.
    connect(email_, &AuthField::textChanged, this, [this](const QString& text) {
        cubit_->emailChanged(text);
        editChanged();
    });
    connect(password_, &AuthField::textChanged, this, [this](const QString& text) {
        cubit_->passwordChanged(text);
        editChanged();
    });
    // QWidget::setFocus has two overloads; the empty qOverload picks the one without arguments,
    // which can be connected to this signal.
    connect(email_, &AuthField::submitted, password_->edit(), qOverload<>(&QWidget::setFocus));
    connect(password_, &AuthField::submitted, this, &SignInScreen::handleSignIn);

    auto* forgot = followMadeText(new AuthButton(texts.forgotPassword(), AuthButton::Kind::text, form),
                                  &AppLocalizations::forgotPassword);
    followLanguage(
        forgot, [w = forgot](const AppLocalizations& t) { w->setLabel(t.forgotPassword()); }, "label");
    forgot->setObjectName(QStringLiteral("sign-in-forgot"));
    // The text is read at the click, not when the form is built, so the reset page receives the
    // address typed so far.
    connect(forgot, &QPushButton::clicked, this, [this] { openForgotPassword(email_->text()); });
    column->addWidget(forgot, 0, Qt::AlignRight);
    column->addSpacing(8);

    errorBox_ = new QWidget(form);
    errorBox_->setObjectName(QStringLiteral("sign-in-error"));
    const ZtTokens tokens = zt(this);
    // The selector repeats the object name set above, which keeps the tint on the box and off its
    // children; the two must change together. HexArgb is needed to keep the alpha in the text:
    // #ff0000 at 0.1 becomes #19ff0000, while the default format would drop it and paint a solid
    // box.
    setThemedStyleSheet(errorBox_, [](const ZtTokens& t) {
        QColor faint = t.colors.danger;
        faint.setAlphaF(0.1);
        return QStringLiteral("#sign-in-error { background: %1; border-radius: 8px; }")
            .arg(faint.name(QColor::HexArgb));
    });
    auto* errorRow = new QHBoxLayout(errorBox_);
    errorRow->setContentsMargins(12, 10, 12, 10);
    auto* errorIcon = new QLabel(errorBox_);
    errorIcon->setPixmap(authIcon(AuthIcon::error, tokens.colors.danger).pixmap(20, 20));
    errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    errorText_ = new InkLabel(
        {}, [](const ZtTokens& t) { return t.colors.danger; }, errorBox_);
    errorText_->setWordWrap(true);
    errorRow->addWidget(errorText_, 1);
    errorBox_->hide();
    column->addWidget(errorBox_);
    column->addSpacing(12);

    terms_ = new TermsCheckbox(
        TermsVariant::signIn, services_.webBase,
        [this](std::optional<bool> ticked) {
            // Ticking removes the complaint that handleSignIn set. Unticking raises none, and a
            // missing value counts as unticked.
            if (ticked.value_or(false)) {
                terms_->setError(false);
            }
        },
        form);
    column->addWidget(terms_);
    column->addSpacing(20);

    signIn_ = followMadeText(new AuthButton(texts.signIn(), AuthButton::Kind::filled, form),
                             &AppLocalizations::signIn);
    followLanguage(
        signIn_, [w = signIn_](const AppLocalizations& t) { w->setLabel(t.signIn()); }, "label");
    signIn_->setObjectName(QStringLiteral("sign-in-submit"));
    connect(signIn_, &QPushButton::clicked, this, &SignInScreen::handleSignIn);
    column->addWidget(signIn_);
    column->addSpacing(12);
    auto* create = followMadeText(new AuthButton(texts.createAnAccount(), AuthButton::Kind::outlined, form),
                                  &AppLocalizations::createAnAccount);
    followLanguage(
        create, [w = create](const AppLocalizations& t) { w->setLabel(t.createAnAccount()); }, "label");
    create->setObjectName(QStringLiteral("sign-in-create"));
    connect(create, &QPushButton::clicked, this, &SignInScreen::openSignUp);
    column->addWidget(create);

    divider_ = followMadeText(new OrDivider(texts.orContinueWith(), form), &AppLocalizations::orContinueWith);
    followLanguage(
        divider_, [w = divider_](const AppLocalizations& t) { w->setText(t.orContinueWith()); }, "label");
    column->addWidget(divider_);
    // Left empty here. rebuildSocial fills it, and socialButtons finds the buttons as its direct
    // children, so they must not be wrapped in another widget.
    socialBox_ = new QWidget(form);
    socialLayout_ = new QVBoxLayout(socialBox_);
    socialLayout_->setContentsMargins(0, 0, 0, 0);
    socialLayout_->setSpacing(12);
    column->addWidget(socialBox_);
    column->addStretch(1);
}

void SignInScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // In large windows the brand panel beside the form takes the mark's place.
    brandMark_->setVisible(!isLargeLayout(this));
}

// Qt sends this event again whenever the page is shown anew, so focusGiven_ and prepared_ limit
// the two later steps to one run each.
void SignInScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    brandMark_->setVisible(!isLargeLayout(this));
    // The page is often the window's first content, shown before any route could hand it the
    // keyboard: the first field takes it.
    if (!focusGiven_) {
        focusGiven_ = true;
        // Focus already inside this page is left alone, so a user who is in the password field is
        // not thrown back to the e-mail field. Focus elsewhere, or nowhere, is taken.
        const QWidget* focused = QApplication::focusWidget();
        if (!focused || !isAncestorOf(focused)) {
            email_->edit()->setFocus(Qt::OtherFocusReason);
        }
    }
    if (!prepared_ && services_.social) {
        prepared_ = true;
        // After the first frame: the web sign-in page is warmed up for the interface language.
        const QPointer<SignInScreen> self(this);
        // A zero timer runs only once control is back in the event loop. The language name is
        // therefore read at that moment, not when the event arrived.
        QTimer::singleShot(0, this, [self] {
            if (self && self->services_.social) {
                async::detach(
                    self->services_.social->prepareWebSignIn(AppLocalizations::of(self).localeName()),
                    QStringLiteral("SignInScreen"));
            }
        });
    }
}

// The children come in the order they were created, which rebuildSocial needs because it compares
// lists by position.
QList<SocialSignInButton*> SignInScreen::socialButtons() const {
    return socialBox_->findChildren<SocialSignInButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// An error speaks of the old input, so the next edit clears it. Once the bloc has left the error
// status, further typing sends nothing.
void SignInScreen::editChanged() {
    if (services_.bloc->state().status == AuthStatus::error) {
        services_.bloc->add(AuthClearError{});
    }
}

// Reached from the button and from the submitted signal of the password field. The checks run in
// order, and the first that fails ends the call: terms, a request already running, then the form.
void SignInScreen::handleSignIn() {
    if (!terms_->isChecked()) {
        terms_->setError(true);
        return;
    }
    // The loading look of the button does not cover the keyboard path, so a second request is
    // stopped here.
    if (services_.bloc->state().status == AuthStatus::loading) {
        return;
    }
    if (cubit_->validateForm()) {
        services_.bloc->add(AuthSignInRequested{cubit_->state().email, cubit_->state().password});
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    // Form errors go through the bloc, so they appear in the same box as errors from the service
    // and editChanged clears them alike. The address is judged first: when it passes, the password
    // message is used, and when both are wrong only the address message appears.
    services_.bloc->add(AuthSetError{cubit_->validateEmailOrUsername() ? texts.passwordMustBeAtLeast()
                                                                       : texts.pleaseEnterYourEmail()});
}

void SignInScreen::socialPressed(SocialProvider provider) {
    requestSocialSignIn(this, *services_.bloc, *terms_, provider);
}

// A page without a route counts as current, so the screen also reacts when it is shown outside a
// navigator.
bool SignInScreen::isCurrentPage() const {
    const Route* route = Route::of(this);
    return !route || route->isCurrent();
}

// Painting happens even while another page covers this one, so it is up to date when that page
// closes. The steps after it depend on whether this page is on top.
void SignInScreen::onState(const AuthState& state) {
    render(state);
    rebuildSocial(state);
    // Handled before the isCurrentPage check because the pages lying above must go too. The
    // predicate never matches, so it names no route to stop at.
    if (state.status == AuthStatus::authenticated) {
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->popUntil([](const Route*) { return false; });
        }
        return;
    }
    // A SignUpScreen opened from here listens to the same bloc and opens the verification page
    // itself on the unverified state. Without this check both screens would open one.
    if (!isCurrentPage()) {
        return;
    }
    if (state.status == AuthStatus::unverified) {
        openVerifyEmail(this, services_, state, false);
        return;
    }
    if (state.passwordResetRequired) {
        showTopInfoSnackBar(this, AppLocalizations::of(this).passwordResetRequired());
        // The address known to the bloc wins. If it is missing or empty, the text of the field is
        // used.
        openForgotPassword(state.email && !state.email->isEmpty() ? *state.email : email_->text());
    }
}

// An error status without a message keeps the box hidden. When there is no error the text is
// emptied as well, so no old message stays in the label.
void SignInScreen::render(const AuthState& state) {
    const bool showError = state.status == AuthStatus::error && state.errorMessage;
    const std::optional<QString> text =
        showError ? authErrorText(AppLocalizations::of(this), state) : std::nullopt;
    errorText_->setText(text.value_or(QString()));
    errorBox_->setVisible(showError);
    signIn_->setLoading(state.status == AuthStatus::loading);
}

void SignInScreen::rebuildSocial(const AuthState& state) {
    const QList<SocialProvider> wanted =
        offeredSocialProviders(appleOffered_.value_or(false), services_.social != nullptr);
    divider_->setVisible(!wanted.isEmpty());

    QList<SocialSignInButton*> buttons = socialButtons();
    QList<SocialProvider> have;
    for (SocialSignInButton* button : buttons) {
        have.append(button->provider());
    }
    // Unchanged lists keep their buttons. This matters because a press can lead to a bloc state
    // and so back here, where a needless rebuild would delete the button that was just pressed.
    if (have != wanted) {
        // takeAt hands the item over to the caller, so both the widget and its item are deleted.
        // This empties the whole layout, not only the buttons, and so has to come before
        // showSocialProgress.
        while (QLayoutItem* item = socialLayout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (SocialProvider provider : wanted) {
            auto* button = new SocialSignInButton(
                provider, [this, provider] { socialPressed(provider); }, false, socialBox_);
            socialLayout_->addWidget(button);
        }
    }
    // The waiting view follows the buttons while a browser sign-in runs.
    showSocialProgress(socialBox_, socialLayout_, state, services_.social);
}

// The factory captures copies instead of this, so it does not depend on this screen being alive.
// The host is a guarded pointer that turns null if the navigator is destroyed first.
void SignInScreen::openForgotPassword(const QString& email) {
    const AuthScreenServices services = services_;
    const QPointer<QWidget> host = Navigator::of(this);
    NavigatorUtils::pushPage(this, QStringLiteral("ForgotPasswordScreen"), [services, email, host] {
        return new ForgotPasswordScreen(services, email, host);
    });
}

// The navigator is passed as the parent because the SignUpScreen constructor already looks up its
// texts from itself. There is no invitation on this path, so the page gets nullopt and shows no
// banner.
void SignInScreen::openSignUp() {
    const AuthScreenServices services = services_;
    const QPointer<QWidget> host = Navigator::of(this);
    NavigatorUtils::pushPage(this, QStringLiteral("SignUpScreen"),
                             [services, host] { return new SignUpScreen(services, std::nullopt, host); });
}

}  // namespace zt
