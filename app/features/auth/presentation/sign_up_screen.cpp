/*
 * Builds the account form, judges its fields and passes a valid request on to AuthBloc. A press
 * runs handleSignUp, which takes its messages from signUpFieldMessages; if there are none, cubit_
 * makes the request and its callback turns it into a bloc event. The outcome returns through
 * onState as a snack bar or the verification page. Whether the button can be pressed depends on
 * both the bloc state and the terms box, so render runs on changes of either.
 */
#include "features/auth/presentation/sign_up_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/navigation/navigator.h"
#include "core/platform/google_services.h"
#include "core/services/auth/social_auth_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/bool_notifier.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/username_rules.h"
#include "features/auth/presentation/auth_texts.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/cubit/sign_up_cubit.h"
#include "features/auth/presentation/social_sign_in_request.h"
#include "features/auth/presentation/verify_email_screen.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/auth/presentation/widgets/auth_layout.h"
#include "features/auth/presentation/widgets/invite_banner.h"
#include "features/auth/presentation/widgets/social_sign_in_button.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

bool looksLikeEmail(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[^@]+@[^\\s]+\\.[^\\s]+$"));
    return pattern.match(text).hasMatch();
}

// Works on plain values and touches no widget. The four fields are judged independently, and each
// gets at most one message, that of its first failing check. An empty password with "x" as
// confirmation thus gives two messages: enter a password, and passwords do not match.
SignUpFieldMessages signUpFieldMessages(const AppLocalizations& texts, const QString& username,
                                        const QString& email, const QString& password,
                                        const QString& confirm) {
    SignUpFieldMessages out;
    // A new UsernameProblem value needs its own case here. Without one the message would stay
    // empty, and ok() would let the bad name through.
    if (const auto problem = UsernameRules::problemWith(username)) {
        switch (*problem) {
            case UsernameProblem::empty:
                out.username = texts.pleaseEnterAUsername();
                break;
            case UsernameProblem::tooLong:
                out.username = texts.profileUsernameTooLong();
                break;
            case UsernameProblem::invalid:
                out.username = texts.profileUsernameInvalid();
                break;
        }
    }
    if (email.isEmpty()) {
        out.email = texts.pleaseEnterYourEmail();
    } else if (!looksLikeEmail(email)) {
        out.email = texts.pleaseEnterAValidEmail();
    }
    // The order matters: an empty password is also too short, but should get the plainer message.
    // QString::size counts UTF-16 units, so a character outside the basic plane, such as most
    // emoji, counts as two.
    if (password.isEmpty()) {
        out.password = texts.pleaseEnterAPassword();
    } else if (password.size() < SignUpCubit::kMinPasswordLength) {
        out.password = texts.passwordMustBeAtLeast();
    } else if (passwordHasBlankEnds(password)) {
        // The user pool would refuse it as a malformed request, read as an e-mail problem.
        out.password = texts.passwordCantStartOrEnd();
    }
    if (confirm.isEmpty()) {
        out.confirm = texts.pleaseConfirmPassword();
    } else if (confirm != password) {
        out.confirm = texts.passwordsDoNotMatch();
    }
    return out;
}

// The form is a child of this screen from the start, so its widgets can reach the texts and theme
// through their parents. services_.bloc must be set; services_.social may be null. The form has to
// be complete before render and rebuildSocial run at the end, as they use its widgets unchecked.
SignUpScreen::SignUpScreen(AuthScreenServices services, std::optional<InviteOffer> offer, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("SignUpScreen"));
    AuthBloc* bloc = services_.bloc;
    // The callback holds the bloc pointer and not this, so the bloc has to stay alive as long as
    // the cubit may call it. The confirmation is not sent on; it serves only the comparison in the
    // form.
    cubit_ = std::make_unique<SignUpCubit>([bloc](const SignUpRequest& request) {
        bloc->add(AuthSignUpRequested{request.email, request.username, request.password});
    });
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(0);
    if (offer) {
        column->addWidget(new InviteBanner(*offer, form));
        column->addSpacing(20);
    }
    username_ =
        followMadeText(new AuthField(texts.username(), AuthIcon::at, form), &AppLocalizations::username);
    followLanguage(
        username_, [w = username_](const AppLocalizations& t) { w->setLabel(t.username()); }, "label");
    username_->setObjectName(QStringLiteral("sign-up-username"));
    username_->setHint(QStringLiteral("your_username"));
    email_ = followMadeText(new AuthField(texts.email(), AuthIcon::email, form), &AppLocalizations::email);
    followLanguage(
        email_, [w = email_](const AppLocalizations& t) { w->setLabel(t.email()); }, "label");
    email_->setObjectName(QStringLiteral("sign-up-email"));
    followLanguage(
        email_, [w = email_](const AppLocalizations& t) { w->setHint(t.emailHintPlaceholder()); }, "hint");
    password_ =
        followMadeText(new AuthField(texts.password(), AuthIcon::lock, form), &AppLocalizations::password);
    followLanguage(
        password_, [w = password_](const AppLocalizations& t) { w->setLabel(t.password()); }, "label");
    password_->setObjectName(QStringLiteral("sign-up-password"));
    password_->makePassword();
    confirm_ = followMadeText(new AuthField(texts.confirmPassword(), AuthIcon::lock, form),
                              &AppLocalizations::confirmPassword);
    followLanguage(
        confirm_, [w = confirm_](const AppLocalizations& t) { w->setLabel(t.confirmPassword()); }, "label");
    confirm_->setObjectName(QStringLiteral("sign-up-confirm"));
    confirm_->makePassword();
    // This order is the one seen on the page. handleSignUp walks the same list to find the first
    // failing field, so the two lists should change together.
    for (AuthField* field : {username_, email_, password_, confirm_}) {
        column->addWidget(field);
        column->addSpacing(16);
    }
    // The cubit keeps its own copy of the four texts. handleSignUp checks the fields but submits
    // through the cubit, so a missing connection would send something other than what was checked.
    connect(username_, &AuthField::textChanged, this,
            [this](const QString& t) { cubit_->usernameChanged(t); });
    connect(email_, &AuthField::textChanged, this, [this](const QString& t) { cubit_->emailChanged(t); });
    connect(password_, &AuthField::textChanged, this,
            [this](const QString& t) { cubit_->passwordChanged(t); });
    connect(confirm_, &AuthField::textChanged, this,
            [this](const QString& t) { cubit_->confirmPasswordChanged(t); });
    // Submitting a field moves the keyboard to the next one: user name, e-mail, password,
    // confirmation.
    connect(username_, &AuthField::submitted, email_->edit(), qOverload<>(&QWidget::setFocus));
    connect(email_, &AuthField::submitted, password_->edit(), qOverload<>(&QWidget::setFocus));
    connect(password_, &AuthField::submitted, confirm_->edit(), qOverload<>(&QWidget::setFocus));

    terms_ = new TermsCheckbox(
        TermsVariant::signUp, services_.webBase,
        [this](std::optional<bool> ticked) {
            if (ticked.value_or(false)) {
                terms_->setError(false);
            }
            // A tick changes no bloc state, so nothing else would refresh the button. render uses
            // create_, which is made only below, so this callback must not run before the
            // constructor has got that far.
            render(services_.bloc->state());
        },
        form);
    column->addWidget(terms_);
    column->addSpacing(20);
    create_ = followMadeText(new AuthButton(texts.createAccount(), AuthButton::Kind::filled, form),
                             &AppLocalizations::createAccount);
    followLanguage(
        create_, [w = create_](const AppLocalizations& t) { w->setLabel(t.createAccount()); }, "label");
    create_->setObjectName(QStringLiteral("sign-up-submit"));
    connect(create_, &QPushButton::clicked, this, &SignUpScreen::handleSignUp);
    column->addWidget(create_);
    column->addSpacing(8);

    auto* haveRow = new QHBoxLayout;
    haveRow->addStretch(1);
    haveRow->addWidget(
        followMadeText(new QLabel(texts.alreadyHaveAccount(), form), &AppLocalizations::alreadyHaveAccount));
    auto* signIn = followMadeText(new AuthButton(texts.signIn(), AuthButton::Kind::text, form),
                                  &AppLocalizations::signIn);
    followLanguage(
        signIn, [w = signIn](const AppLocalizations& t) { w->setLabel(t.signIn()); }, "label");
    signIn->setObjectName(QStringLiteral("sign-up-sign-in"));
    connect(signIn, &QPushButton::clicked, this, [this] {
        // There is no navigator when the page is shown on its own; the press then does nothing.
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    haveRow->addWidget(signIn);
    haveRow->addStretch(1);
    column->addLayout(haveRow);

    divider_ = followMadeText(new OrDivider(texts.orContinueWith(), form), &AppLocalizations::orContinueWith);
    followLanguage(
        divider_, [w = divider_](const AppLocalizations& t) { w->setText(t.orContinueWith()); }, "label");
    column->addWidget(divider_);
    socialBox_ = new QWidget(form);
    socialLayout_ = new QVBoxLayout(socialBox_);
    socialLayout_->setContentsMargins(0, 0, 0, 0);
    socialLayout_->setSpacing(12);
    column->addWidget(socialBox_);
    column->addStretch(1);

    // The back action is handed to the page parts and is not tied to this object as a connection
    // would be, so it checks that the screen still exists before using it.
    const QPointer<SignUpScreen> self(this);
    AuthPageParts parts = buildAuthPage(form, texts.createAccount(), [self] {
        if (self && Navigator::of(self)) {
            Navigator::of(self)->pop();
        }
    });
    // The title is made inside buildAuthPage, so it can be set to follow the language only after
    // that call.
    followMadeText(parts.title, &AppLocalizations::createAccount);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(parts.page);

    Analytics::screen(AppScreen::signUp);
    if (services_.social) {
        connect(&SocialAuthService::huaweiIdReady(), &BoolNotifier::valueChanged, this,
                [this] { rebuildSocial(services_.bloc->state()); });
    }
    // Connected even without a social service, unlike the signal above. rebuildSocial copes with
    // that, as it tests services_.social before use.
    connect(&GoogleServices::current(), &GoogleServices::usableChanged, this,
            [this] { rebuildSocial(services_.bloc->state()); });
    services_.bloc->listen(this, [this](const AuthState& state) { onState(state); });
    render(services_.bloc->state());
    rebuildSocial(services_.bloc->state());
}

SignUpScreen::~SignUpScreen() = default;

// Repeats the conditions under which render enables the button, because this method is public and
// can be called without it.
void SignUpScreen::handleSignUp() {
    if (!terms_->isChecked() || services_.bloc->state().status == AuthStatus::loading) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const SignUpFieldMessages messages =
        signUpFieldMessages(texts, username_->text(), email_->text(), password_->text(), confirm_->text());
    // Set for all four fields before the result is tested. An empty text replaces the message of
    // an earlier attempt, so a corrected field loses its complaint even while another still fails.
    username_->setErrorText(messages.username);
    email_->setErrorText(messages.email);
    password_->setErrorText(messages.password);
    confirm_->setErrorText(messages.confirm);
    if (!messages.ok()) {
        // Only the first failing field gets the keyboard: with a bad e-mail and a bad
        // confirmation, the cursor goes to the e-mail.
        for (AuthField* field : {username_, email_, password_, confirm_}) {
            if (!field->errorText().isEmpty()) {
                field->edit()->setFocus();
                break;
            }
        }
        return;
    }
    cubit_->signUp();
    // The field messages hold every check of the cubit; should it still refuse, its reason goes
    // under the password.
    const SignUpState& after = cubit_->state();
    // Reads the state right after signUp returns, so only a refusal already made during the call
    // is seen here. What the service answers later arrives through onState.
    if (after.status == SignUpStatus::error && (after.passwordBlankEnds || after.errorMessage)) {
        // The blank-ends flag comes first. The message is dereferenced only when the flag is
        // false, and the condition above then guarantees that there is one.
        password_->setErrorText(after.passwordBlankEnds ? texts.passwordCantStartOrEnd()
                                                        : *after.errorMessage);
        password_->edit()->setFocus();
    }
}

void SignUpScreen::socialPressed(SocialProvider provider) {
    requestSocialSignIn(this, *services_.bloc, *terms_, provider);
}

// The authenticated state has no branch here. When SignInScreen opened this page, it listens to
// the same bloc and pops the pages above it.
void SignUpScreen::onState(const AuthState& state) {
    render(state);
    rebuildSocial(state);
    if (state.status == AuthStatus::error) {
        const AppLocalizations& texts = AppLocalizations::of(this);
        // If authErrorText finds no text, the general sign-up message is used, so an error is not
        // passed over in silence.
        showTopErrorSnackBar(this, authErrorText(texts, state).value_or(texts.signUpFailed()));
    } else if (state.status == AuthStatus::unverified) {
        openVerifyEmail(this, services_, state, true);
    }
}

// The button needs both conditions: with the box ticked it is enabled except while a request runs,
// and with the box unticked it stays disabled in any state.
void SignUpScreen::render(const AuthState& state) {
    const bool loading = state.status == AuthStatus::loading;
    create_->setLoading(loading);
    create_->setEnabled(!loading && terms_->isChecked());
}

void SignUpScreen::rebuildSocial(const AuthState& state) {
    // Apple availability is asked anew on each call, where SignInScreen keeps its first answer.
    // The left operand also keeps the question from being asked without a social service.
    const QList<SocialProvider> wanted = offeredSocialProviders(
        services_.social && SocialAuthService::appleAvailable(), services_.social != nullptr);
    divider_->setVisible(!wanted.isEmpty());
    QList<SocialProvider> have;
    const auto buttons = socialBox_->findChildren<SocialSignInButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (SocialSignInButton* button : buttons) {
        have.append(button->provider());
    }
    // The lists are compared by position, so a changed order also rebuilds. Equal lists leave the
    // buttons alone, which spares one whose press led here through a new state.
    if (have != wanted) {
        // Deleting a widget also takes it out of its layout, so no items need removing by hand.
        // The pointers in buttons dangle from here on and must not be used again.
        qDeleteAll(buttons);
        for (SocialProvider provider : wanted) {
            // Inserting at count() appends, so the buttons keep the order of wanted and follow
            // whatever else is still in the layout.
            socialLayout_->insertWidget(
                socialLayout_->count(),
                new SocialSignInButton(
                    provider, [this, provider] { socialPressed(provider); }, false, socialBox_));
        }
    }
    // Runs even when the buttons stayed, because the state may have changed without the providers
    // doing so. It comes last so that it works on the final set of buttons.
    showSocialProgress(socialBox_, socialLayout_, state, services_.social);
}

}  // namespace zt
