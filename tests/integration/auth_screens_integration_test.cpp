// The account pages over the real sign-in state, AuthService and user-pool client against the stand-in:
// sign-up, the verification code (wrong, expired, re-sent, right) and landing signed in; sign-in with a
// short or wrong password, of an unverified and of a banned account; the password reset; the app's
// icon above the form of a narrow window and in the brand panel of a large one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/social_auth_service.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/app_icon_image.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/cubit/forgot_password_cubit.h"
#include "features/auth/presentation/forgot_password_screen.h"
#include "features/auth/presentation/sign_in_screen.h"
#include "features/auth/presentation/sign_up_screen.h"
#include "features/auth/presentation/verify_email_screen.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/auth/presentation/widgets/auth_layout.h"
#include "features/auth/presentation/widgets/social_sign_in_button.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "features/notifications/data/push_notification_repository.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/testing/file_secure_storage.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;
using zt::testing::spinUntil;

// Builds the sign-in stack from the bottom up over a local fake service: client, AuthService,
// repository and bloc, with the sign-in page shown in a real window on top. A test fills fields
// and clicks buttons, lets the event loop run in spinUntil() until the bloc, the cubit or the
// navigator reaches the state it waits for, and then compares this with the user records held
// inside the fake service. The fixture owns every layer, and the layers know each other by raw
// pointer or reference, so the order in which they are made matters.
class AuthScreensIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The service has to run before the env text is written, because that text carries the
        // ports it listens on. A failure here is fatal, and gtest then skips the test body, so no
        // test goes on against a service that did not start.
        ASSERT_TRUE(service_.start()) << service_.errorString().toStdString();
        env_.loadFromString(QString::fromUtf8(fake::envFileText(service_.httpPort(), service_.wsPort())));
        syncServiceClock();
        client_ = std::make_unique<cognito::UserPoolClient>(
            secrets_, std::make_unique<cognito::NetworkUserPoolTransport>(), clock_);
        // The dependencies are plain pointers to members of the fixture; nothing here hands over
        // ownership.
        AuthService::Dependencies deps;
        deps.client = client_.get();
        deps.secrets = &secrets_;
        deps.http = &http_;
        deps.clock = &clock_;
        deps.env = &env_;
        auth_ = std::make_unique<AuthService>(deps);
        await(auth_->initialize());
        repository_ = std::make_unique<AuthRepository>(*auth_);
        SocialAuthService::Dependencies social;
        social.http = &http_;
        social.client = client_.get();
        social.clock = &clock_;
        social.env = &env_;
        // The launcher answers false without opening anything, so a social sign-in started here
        // could not bring up a browser.
        social.launcher = [](QUrl) -> QCoro::Task<bool> { co_return false; };
        social_ = std::make_unique<SocialAuthService>(social);
        AuthBloc::Dependencies blocDeps;
        blocDeps.repository = repository_.get();
        blocDeps.push = &push_;
        blocDeps.preferences = &prefs_;
        blocDeps.social = social_.get();
        blocDeps.clock = &clock_;
        bloc_ = std::make_unique<AuthBloc>(blocDeps);

        root_.resize(900, 760);
        // English is fixed because the tests compare whole sentences, not message keys.
        new LocalizationScope(u"en", &root_);
        navigator_ = new Navigator(&root_);
        // No layout ties the navigator to the window, so its size is set by hand. A test that
        // resizes root_ has to resize the navigator as well, or the pages keep their old size.
        navigator_->resize(root_.size());
        const AuthScreenServices services{bloc_.get(), repository_.get(), social_.get(),
                                          QUrl(QStringLiteral("https://web.test")), &clock_};
        services_ = services;
        // The page builder may run after SetUp() has returned, so it captures copies: the pointer
        // through this local, and the services by value.
        Navigator* navigator = navigator_;
        navigator_->push(std::make_unique<PageRoute>(
            RouteSettings{QStringLiteral("SignInScreen"), {}},
            [services, navigator] { return new SignInScreen(services, navigator); }));
        root_.show();
        // Only an active window gives its widgets the keyboard, and several tests check
        // hasFocus().
        root_.activateWindow();
        // The tests use signIn() without a null check, so the page must exist before the first of
        // them starts.
        ASSERT_TRUE(spinUntil([&] { return signIn() != nullptr; }));
    }

    // The opener is static and would outlive this fixture; an empty function drops whatever a test
    // has set.
    void TearDown() override { TermsCheckbox::setUrlOpener({}); }

    // The service keeps a time of its own. After clock_.advance() it still has the old one until
    // this is called, and would judge the age of a code by it.
    void syncServiceClock() { service_.state<fake::ServiceClock>().set(clock_.nowUtc()); }

    // Searches everything below the navigator, so it also finds the sign-in page while another
    // route covers it. Use top() to ask what is in front.
    SignInScreen* signIn() const { return navigator_->findChild<SignInScreen*>(); }
    // Gives null when there is no route, when the route has no content yet, and when the content
    // is another type of page. That makes it fit for polling in spinUntil() while a page change is
    // under way.
    template <typename Page>
    Page* top() const {
        Route* route = navigator_->top();
        return route && route->content() ? qobject_cast<Page*>(route->content()) : nullptr;
    }
    QString topName() const { return navigator_->top() ? navigator_->top()->name() : QString(); }

    // Clears first, since insert() adds at the cursor and would otherwise mix the old text with
    // the new. The text goes in by insert() because setText() does not emit textEdited, which a
    // user's typing does.
    static void type(AuthField* field, const QString& text) {
        field->edit()->clear();
        field->edit()->insert(text);
    }
    // A click() on a disabled button does nothing in Qt, so the enabled check turns a silent miss
    // into a failure at the right place. A fatal assertion leaves only this helper: the calling
    // test carries on.
    static void click(QWidget* root, const QString& name) {
        auto* button = root->findChild<QAbstractButton*>(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
    }
    // True for each outcome alike: error, unverified, unauthenticated and authenticated. A test
    // that waits on it still has to check which one it got.
    bool settled() const {
        const AuthStatus status = bloc_->state().status;
        return status != AuthStatus::loading && status != AuthStatus::initial;
    }
    // The message is read from the accessible name. Without a flash the text is empty, so a
    // contains() check fails instead of following a null pointer.
    static QString flashText() { return Flash::current() ? Flash::current()->accessibleName() : QString(); }

    // Members are destroyed in reverse order: the window and its pages go first, then the bloc,
    // the services and the client, and the fake service last. Moving root_ above bloc_ would leave
    // pages with a pointer to a bloc that is gone.
    fake::FakeService service_;
    async::FakeClock clock_;
    dotenv::DotEnv env_;
    // Has to stand before secrets_ and prefs_, whose initialisers ask it for their file paths.
    QTemporaryDir dir_;
    secure_storage::testing::FileSecureStorage secrets_{dir_.filePath(QStringLiteral("secrets.json"))};
    prefs::Preferences prefs_{dir_.filePath(QStringLiteral("prefs.json"))};
    NetworkAuthHttp http_;
    PushNotificationRepositoryImpl push_;
    std::unique_ptr<cognito::UserPoolClient> client_;
    std::unique_ptr<AuthService> auth_;
    std::unique_ptr<AuthRepository> repository_;
    std::unique_ptr<SocialAuthService> social_;
    std::unique_ptr<AuthBloc> bloc_;
    AuthScreenServices services_;
    QWidget root_;
    Navigator* navigator_ = nullptr;
};

TEST_F(AuthScreensIntegrationTest, SignUpVerifyWithTheEmailedCodeAndLandSignedIn) {
    click(signIn(), QStringLiteral("sign-in-create"));
    ASSERT_TRUE(spinUntil([&] { return top<SignUpScreen>() != nullptr; }));
    SignUpScreen* page = top<SignUpScreen>();
    // The first field has the keyboard.
    EXPECT_TRUE(spinUntil([&] { return page->usernameField()->edit()->hasFocus(); }, 1000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
        << " "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    EXPECT_FALSE(page->createButton()->isEnabled());  // the terms box is not ticked yet
    page->terms()->setChecked(true);
    // The blanks are deliberate. The pool must end up with "New Reader": the outer blanks are
    // dropped and the run of three inside becomes one.
    type(page->usernameField(), QStringLiteral("  New   Reader "));
    type(page->emailField(), QStringLiteral("new@example.com"));
    type(page->passwordField(), QStringLiteral("password1"));
    // The terms are ticked and the other fields are filled, so the mismatch is the only thing left
    // to stop this submit.
    type(page->confirmField(), QStringLiteral("password2"));
    click(page, QStringLiteral("sign-up-submit"));
    EXPECT_EQ(page->confirmField()->errorText(), QStringLiteral("Passwords do not match"));
    EXPECT_EQ(bloc_->state().status, AuthStatus::initial);  // nothing was sent

    type(page->confirmField(), QStringLiteral("password1"));
    click(page, QStringLiteral("sign-up-submit"));
    ASSERT_TRUE(spinUntil([&] { return top<VerifyEmailScreen>() != nullptr; }));
    // The verification page took the sign-up page's place.
    EXPECT_EQ(navigator_->depth(), 2);
    // Points at the pool's own record, not a copy. The code that a re-send issues and the
    // confirmed flag are therefore read through this same pointer further down.
    fake::PoolUser* user = service_.state<fake::UserPoolState>().find(QStringLiteral("new@example.com"));
    ASSERT_TRUE(user);
    EXPECT_TRUE(
        user->attributes.contains({QStringLiteral("preferred_username"), QStringLiteral("New Reader")}));

    VerifyEmailScreen* verify = top<VerifyEmailScreen>();
    EXPECT_TRUE(spinUntil([&] { return verify->codeField()->edit()->hasFocus(); }, 1000));
    // The introduction names the address in the language the window shows, also after a change.
    auto* intro = verify->findChild<QLabel*>(QStringLiteral("verify-email-intro"));
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->text(), QStringLiteral("We sent an email to new@example.com. Open the link in it and "
                                            "you'll be signed in here."));
    LocalizationScope::nearest(verify)->setLanguage(u"de");
    EXPECT_EQ(intro->text(),
              lookupAppLocalizations(u"de")->verifyEmailLinkSent(QStringLiteral("new@example.com")));
    // Back to English, as the checks that follow compare English texts.
    LocalizationScope::nearest(verify)->setLanguage(u"en");
    EXPECT_FALSE(verify->waitingLine()->isHidden());
    click(verify, QStringLiteral("verify-email-submit"));  // an empty code is refused on the page
    EXPECT_EQ(verify->codeField()->errorText(), QStringLiteral("Please enter the verification code"));

    // Picks a code that is sure to be wrong: 000000, unless that happens to be the real one, and
    // then 111111. A fixed wrong code would match by chance now and then.
    type(verify->codeField(), user->confirmationCode == QLatin1String("000000") ? QStringLiteral("111111")
                                                                                : QStringLiteral("000000"));
    click(verify, QStringLiteral("verify-email-submit"));
    ASSERT_TRUE(spinUntil([&] { return bloc_->state().status == AuthStatus::error; }));
    EXPECT_EQ(bloc_->state().verificationFailure, VerificationFailure::codeMismatch);
    EXPECT_TRUE(flashText().contains(QStringLiteral("Invalid verification code. Please try again.")));

    // An expired code, then a fresh one sent again.
    service_.state<fake::UserPoolState>().codeLifetimeSeconds = 1;
    // Makes the code older than its lifetime of one second. The sync is part of the step, because
    // it is the service that decides whether a code has expired.
    clock_.advance(5'000);
    syncServiceClock();
    // The right code between blanks. The answer has to be "expired" and not "mismatch", which
    // shows that the blanks do not count as part of the code.
    type(verify->codeField(), QStringLiteral(" ") + user->confirmationCode + QStringLiteral(" "));
    click(verify, QStringLiteral("verify-email-submit"));
    ASSERT_TRUE(spinUntil([&] { return bloc_->state().status == AuthStatus::error; }));
    EXPECT_EQ(bloc_->state().verificationFailure, VerificationFailure::codeExpired);
    // The long lifetime returns before the re-send, so that the fresh code is not judged by the
    // short one.
    service_.state<fake::UserPoolState>().codeLifetimeSeconds = 3600;
    click(verify, QStringLiteral("verify-email-resend"));
    ASSERT_TRUE(spinUntil([&] { return bloc_->state().status == AuthStatus::unverified; }));
    EXPECT_TRUE(flashText().contains(QStringLiteral("We sent the email again.")));

    // Reads the record again: the re-send is what made a valid code available here.
    type(verify->codeField(), user->confirmationCode);
    click(verify, QStringLiteral("verify-email-submit"));
    ASSERT_TRUE(spinUntil([&] { return bloc_->state().status == AuthStatus::authenticated; }));
    EXPECT_EQ(bloc_->state().user->id, user->sub);
    // Being signed in takes the verification page away, which leaves a single route.
    EXPECT_TRUE(spinUntil([&] { return navigator_->depth() == 1; }));
    EXPECT_TRUE(user->confirmed);
}

// One page goes through all the outcomes in turn. Ticked terms, the bloc's status and the typed
// texts carry over from step to step, so the steps cannot be reordered freely.
TEST_F(AuthScreensIntegrationTest,
       SignInShowsItsErrorsBesideTheFormAndLeadsOnForUnverifiedAndBannedAccounts) {
    auto& pool = service_.state<fake::UserPoolState>();
    pool.addUser(QStringLiteral("ann@example.com"), QStringLiteral("password1"));
    SignInScreen* page = signIn();
    EXPECT_TRUE(spinUntil([&] { return page->emailField()->edit()->hasFocus(); }, 1000));

    // Without the terms nothing is sent, and the row shows its error look.
    type(page->emailField(), QStringLiteral("ann@example.com"));
    type(page->passwordField(), QStringLiteral("password1"));
    // Calls the handler directly, so the terms check inside it is tested whatever state the button
    // is in.
    page->handleSignIn();
    EXPECT_TRUE(page->terms()->showsError());
    EXPECT_EQ(bloc_->state().status, AuthStatus::initial);
    page->terms()->setChecked(true);
    // Ticking the box is enough to clear the error look; no second submit is needed.
    EXPECT_FALSE(page->terms()->showsError());

    type(page->passwordField(), QStringLiteral("short"));
    page->passwordField()->edit()->setFocus();
    // Submits with the Return key from the password field, the one place in this test where the
    // sign-in starts from the keyboard.
    QTest::keyClick(page->passwordField()->edit(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !page->errorBox()->text().isEmpty(); }));
    EXPECT_EQ(page->errorBox()->text(), QStringLiteral("Password must be at least 8 characters"));
    type(page->passwordField(), QStringLiteral("password2"));  // an edit clears the error
    // Checked with no wait in between: the edit itself has to put the status back before type()
    // returns.
    EXPECT_EQ(bloc_->state().status, AuthStatus::unauthenticated);
    page->handleSignIn();
    // settled() already holds for the unauthenticated status seen above, so this wait relies on
    // the status being loading by the time it first looks.
    ASSERT_TRUE(spinUntil([&] { return settled(); }));
    EXPECT_EQ(bloc_->state().status, AuthStatus::error);
    EXPECT_EQ(page->errorBox()->text(), QStringLiteral("Incorrect email/username or password."));

    // An account that was never verified: the verification page, with a new e-mail sent.
    pool.addUser(QStringLiteral("una@example.com"), QStringLiteral("password1"), false);
    type(page->emailField(), QStringLiteral("una@example.com"));
    type(page->passwordField(), QStringLiteral("password1"));
    page->handleSignIn();
    ASSERT_TRUE(spinUntil([&] { return top<VerifyEmailScreen>() != nullptr; }));
    EXPECT_TRUE(bloc_->state().verificationResumed);
    EXPECT_EQ(top<VerifyEmailScreen>()->email(), QStringLiteral("una@example.com"));
    // Leaves the verification page by hand, to have the same sign-in page in front again for the
    // banned account.
    navigator_->pop();
    ASSERT_TRUE(spinUntil([&] { return navigator_->depth() == 1; }));

    // A banned account: the ban dialog rises over the sign-in page.
    fake::PoolUser* ann = pool.find(QStringLiteral("ann@example.com"));
    // The ban is written straight into the pool's record. The password typed below is the right
    // one, so the ban is all that can stop this sign-in.
    ann->ban = QJsonObject{{QStringLiteral("reason"), QStringLiteral("spam")}};
    type(page->emailField(), QStringLiteral("ann@example.com"));
    type(page->passwordField(), QStringLiteral("password1"));
    page->handleSignIn();
    ASSERT_TRUE(spinUntil([&] { return topName() == QLatin1String("account_banned_dialog"); }));
    // A ban is told by the dialog and not as an error: the status is unauthenticated, unlike after
    // the wrong password.
    EXPECT_EQ(bloc_->state().status, AuthStatus::unauthenticated);
    auto* close =
        navigator_->top()->content()->findChild<QAbstractButton*>(QStringLiteral("account_banned_close"));
    ASSERT_TRUE(close);
    close->click();
    EXPECT_TRUE(spinUntil([&] { return navigator_->depth() == 1; }));
}

TEST_F(AuthScreensIntegrationTest, PasswordResetConfirmsAResendOnlyWhenItWorked) {
    auto& pool = service_.state<fake::UserPoolState>();
    // A reference into the pool, valid only until the record is removed further down.
    fake::PoolUser& ann = pool.addUser(QStringLiteral("ann@example.com"), QStringLiteral("password1"));
    type(signIn()->emailField(), QStringLiteral("  ann@example.com "));
    click(signIn(), QStringLiteral("sign-in-forgot"));
    ASSERT_TRUE(spinUntil([&] { return top<ForgotPasswordScreen>() != nullptr; }));
    ForgotPasswordScreen* page = top<ForgotPasswordScreen>();
    EXPECT_TRUE(spinUntil([&] { return page->emailField()->edit()->hasFocus(); }, 1000));
    // The address typed on the sign-in page came along, without the blanks around it.
    EXPECT_EQ(page->emailField()->text(), QStringLiteral("ann@example.com"));
    click(page, QStringLiteral("forgot-send"));
    ASSERT_TRUE(spinUntil([&] { return page->onSecondStage(); }));
    EXPECT_FALSE(ann.resetCode.isEmpty());

    // A re-send that fails says so, and never that the code was resent.
    const QString sub = ann.sub;
    // A full copy, because removing the record ends the one that ann refers to. From here on only
    // sub and kept may be used.
    const fake::PoolUser kept = ann;
    // With the account gone the service has nobody to send a code to, which makes the re-send
    // fail.
    pool.users.remove(sub);
    click(page, QStringLiteral("forgot-resend"));
    ASSERT_TRUE(spinUntil([&] { return page->cubit().state().status == ForgotPasswordStatus::error; }));
    EXPECT_TRUE(flashText().contains(QStringLiteral("Account not found"))) << flashText().toStdString();
    EXPECT_FALSE(flashText().contains(QStringLiteral("resent")));
    pool.users.insert(sub, kept);
    click(page, QStringLiteral("forgot-resend"));
    // Waits for the message and not for a status, since the message is what this step is about.
    ASSERT_TRUE(spinUntil([&] { return flashText().contains(QStringLiteral("Verification code resent!")); }));
    // Looked up afresh, as the record was inserted again and the old reference is dead.
    fake::PoolUser* user = pool.find(QStringLiteral("ann@example.com"));

    // A new password with a blank end is refused as a password problem before anything is sent.
    type(page->codeField(), user->resetCode);
    type(page->newPasswordField(), QStringLiteral("new password "));
    type(page->confirmField(), QStringLiteral("new password "));
    click(page, QStringLiteral("forgot-reset"));
    ASSERT_TRUE(spinUntil([&] { return page->cubit().state().status == ForgotPasswordStatus::error; }));
    EXPECT_TRUE(page->cubit().state().passwordBlankEnds);
    // The refusal is told by the flag alone. With no errorMessage set, the wording of the flash
    // cannot have come from there.
    EXPECT_FALSE(page->cubit().state().errorMessage);
    ASSERT_TRUE(spinUntil(
        [&] { return flashText().contains(QStringLiteral("Password can't start or end with a space")); }));

    // Again a code that cannot be right by chance: 999999, or 888888 if 999999 is the real one.
    type(page->codeField(),
         QStringLiteral("999999") == user->resetCode ? QStringLiteral("888888") : QStringLiteral("999999"));
    // A blank inside the password is allowed; the same password is accepted below, once the code
    // is right.
    type(page->newPasswordField(), QStringLiteral("new password"));
    type(page->confirmField(), QStringLiteral("new password"));
    click(page, QStringLiteral("forgot-reset"));
    ASSERT_TRUE(spinUntil([&] { return page->cubit().state().status == ForgotPasswordStatus::error; }));
    EXPECT_EQ(page->cubit().state().errorMessage,
              QStringLiteral("Invalid verification code. Please try again."));

    // Only the code is typed again. The two password fields keep their text after the failed
    // attempt.
    type(page->codeField(), user->resetCode);
    click(page, QStringLiteral("forgot-reset"));
    ASSERT_TRUE(spinUntil([&] { return navigator_->depth() == 1; }));
    // Signs in through the repository, past the pages, to prove that the pool itself now takes the
    // new password.
    EXPECT_TRUE(await(repository_->signIn(QStringLiteral("ann@example.com"), QStringLiteral("new password")))
                    .isSignedIn);
}

// The error box that shows under the fields takes room of its own: the form grows (and scrolls where
// the window is too short) and keeps every button at its height, in a large window with the form
// centred as in a narrow one.
TEST_F(AuthScreensIntegrationTest, TheErrorBoxMakesRoomInsteadOfSqueezingTheButtons) {
    SignInScreen* page = signIn();
    // Without this the submit would stop at the terms row and the error box would not be what is
    // tested.
    page->terms()->setChecked(true);
    // Lists the visible buttons that are lower than they need to be; an empty text means none. The
    // need is the larger of size hint and minimum height: with a hint of 40, a minimum of 48 and a
    // height of 44, the button is listed as "44 < 48".
    const auto squeezed = [&] {
        QStringList names;
        QList<QAbstractButton*> buttons{page->signInButton()};
        for (SocialSignInButton* social : page->socialButtons()) {
            buttons.append(social);
        }
        for (QAbstractButton* button : buttons) {
            const int least = std::max(button->sizeHint().height(), button->minimumHeight());
            if (button->isVisible() && button->height() < least) {
                names.append(
                    QStringLiteral("%1 %2 < %3").arg(button->text()).arg(button->height()).arg(least));
            }
        }
        return names.join(QStringLiteral(", "));
    };
    // The same page is used at both sizes, first the large window and then the narrow, shorter
    // one.
    for (const QSize size : {QSize(1400, 900), QSize(820, 700)}) {
        root_.resize(size);
        navigator_->resize(size);
        // An empty address is what makes handleSignIn() end in the error box.
        type(page->emailField(), QString());
        // The social buttons can arrive after the page itself. Measuring before that would check
        // the sign-in button alone.
        ASSERT_TRUE(spinUntil([&] { return !page->socialButtons().isEmpty(); }));
        QTest::qWait(300);  // the page settles at its size: nothing but the error box moves after this
        // The state before the error has to be good, or a squeeze found afterwards could not be
        // put down to the error box.
        ASSERT_EQ(squeezed(), QString()) << "before the error, at " << size.width();
        page->handleSignIn();
        ASSERT_TRUE(spinUntil([&] { return page->errorBox()->isVisible(); }));
        // The layout may need a few rounds of the event loop after the box appears, so a short
        // squeeze in between is tolerated, but not one that lasts.
        EXPECT_TRUE(spinUntil([&] { return squeezed().isEmpty(); }, 2000))
            << "at " << size.width() << ": " << squeezed().toStdString();
    }
}

TEST_F(AuthScreensIntegrationTest, TheAppsIconStandsAboveTheFormOrInTheBrandPanel) {
    SignInScreen* page = signIn();
    // Counts visible icons only, because the form's mark and the panel's icon can both exist while
    // just one is shown.
    const auto shownIcons = [&] {
        QList<AppIconImage*> shown;
        for (AppIconImage* icon : page->findChildren<AppIconImage*>()) {
            if (icon->isVisible()) {
                shown.append(icon);
            }
        }
        return shown;
    };
    // Narrow: no brand panel, so the form's own mark is the app's icon.
    ASSERT_FALSE(page->splitLayout()->showsBrandPanel());
    ASSERT_EQ(shownIcons().size(), 1);
    EXPECT_EQ(shownIcons().first()->objectName(), QStringLiteral("sign-in-app-icon"));
    // geometry() is relative to the icon's parent, so the top of the field is mapped into that
    // same parent before the two are compared. mapTo() needs that parent to be an ancestor of the
    // field.
    EXPECT_LT(shownIcons().first()->geometry().bottom(),
              page->emailField()->mapTo(shownIcons().first()->parentWidget(), QPoint()).y());

    // Large: the panel's icon, and the form's mark gives way to it.
    root_.resize(1300, 900);
    navigator_->resize(root_.size());
    ASSERT_TRUE(spinUntil([&] { return page->splitLayout()->showsBrandPanel(); }));
    // Exactly one again: together with the next check this shows that the form's mark is hidden,
    // not merely joined by a second icon.
    ASSERT_EQ(shownIcons().size(), 1);
    EXPECT_TRUE(page->splitLayout()->brandPanel()->isAncestorOf(shownIcons().first()));
}

}  // namespace
}  // namespace zt
