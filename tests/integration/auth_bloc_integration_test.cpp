// AuthBloc over the real clients against the stand-in: sign-up and its verification (by code and by
// link), sign-in with a wrong password, an unverified or a banned account, sign-out across a restart,
// the end of a session, and the Google sign-in through the browser hand-off, where the test plays the
// browser on the stand-in's web sign-in page.

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/moderation/account_ban.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/social_auth_service.h"
#include "core/services/auth/testing/browser_test_client.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/notifications/data/push_notification_repository.h"
#include "libs/async/fake_clock.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/testing/file_secure_storage.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profile_auth_state.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/fake_service/web_sign_in.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::await;
using testing::spinUntil;

// One run of the app's account layer; the secrets and preferences files outlive it.
struct Process {
    // Members are built in the order they are declared below, not in the order of this list, and
    // the dependency structs hold addresses of earlier members. The lambdas also store the
    // addresses of the caller's clock and env, so both must outlive this object. Because of those
    // addresses, and the connection that captures this, a Process has to stay where it was built;
    // the fixture keeps it behind a unique_ptr.
    Process(const QString& dir, async::Clock& clock, const dotenv::DotEnv& env, const UrlLauncher& launcher)
        : secrets(dir + QStringLiteral("/secrets.json")),
          client(secrets, std::make_unique<cognito::NetworkUserPoolTransport>(), clock),
          auth([&] {
              AuthService::Dependencies deps;
              deps.client = &client;
              deps.secrets = &secrets;
              deps.http = &http;
              deps.clock = &clock;
              deps.env = &env;
              return deps;
          }()),
          repository(auth),
          social([&] {
              SocialAuthService::Dependencies deps;
              deps.http = &http;
              deps.client = &client;
              deps.clock = &clock;
              deps.env = &env;
              deps.launcher = launcher;
              return deps;
          }()),
          preferences(dir + QStringLiteral("/preferences.json")),
          bloc([&] {
              AuthBloc::Dependencies deps;
              deps.repository = &repository;
              deps.push = &push;
              deps.preferences = &preferences;
              deps.social = &social;
              deps.clock = &clock;
              return deps;
          }()) {
        // What the root does when the session ends for good.
        QObject::connect(&auth, &AuthService::onSessionExpired, &bloc,
                         [this] { bloc.add(AuthSignOutRequested{}); });
    }

    // The order of these members matters: each one comes after those whose address it is given.
    // Moving http below auth, for example, would hand AuthService the address of an object that is
    // not yet built.
    secure_storage::testing::FileSecureStorage secrets;
    cognito::UserPoolClient client;
    NetworkAuthHttp http;
    AuthService auth;
    AuthRepository repository;
    SocialAuthService social;
    // Missing from the constructor's list and so default-built, but still needed before bloc,
    // which takes its address.
    PushNotificationRepositoryImpl push;
    prefs::Preferences preferences;
    // Being last, it is destroyed first, while the repository, social service and preferences it
    // points to still exist. It is also the context object of the onSessionExpired connection,
    // which therefore ends with it.
    AuthBloc bloc;
};

const QString kEmail = QStringLiteral("ann@example.com");
const QString kPassword = QStringLiteral("Password1!");

// The folder, the service and the clock last for a whole test, while the Process can be replaced
// in the middle of it. What a new Process knows of the old one comes from the two files in the
// folder and from the service.
class AuthBlocIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.start()) << service_.errorString().toStdString();
        // The ports are known once the service has started, so the environment text is made after
        // that and before start() hands env_ to a Process.
        env_.loadFromString(QString::fromUtf8(fake::envFileText(service_.httpPort(), service_.wsPort())));
        // Service and app have separate clocks. They are set to the same instant here, and a test
        // that advances clock_ has to set the service's clock again.
        service_.state<fake::ServiceClock>().set(clock_.nowUtc());
        // The notice is reached through a static call and does not belong to a Process, so one
        // left by another test could be taken for this test's result. TearDown takes it for the
        // same reason.
        AccountBanNotice::take();
        process_ = start();
    }
    void TearDown() override { AccountBanNotice::take(); }

    // Plays a restart. The old Process is destroyed before the new one opens the same secrets and
    // preferences files; otherwise both would be alive until the caller's assignment. The caller
    // must store the result in process_, which is null until then, and references obtained earlier
    // from bloc() or state() no longer hold.
    std::unique_ptr<Process> start() {
        process_.reset();
        auto process = std::make_unique<Process>(dir_.path(), clock_, env_, launcher_.launcher());
        await(process->auth.initialize());
        return process;
    }

    AuthBloc& bloc() { return process_->bloc; }
    const AuthState& state() { return process_->bloc.state(); }
    // Looks at the current status alone, so it cannot tell a new result from one that already
    // held. When an event is expected to end in the status it began with, wait on something else,
    // as the verification check below does.
    bool settledOn(AuthStatus status) {
        return spinUntil([&] { return state().status == status; }, 10000);
    }
    fake::UserPoolState& pool() { return service_.state<fake::UserPoolState>(); }

    QTemporaryDir dir_;
    fake::FakeService service_;
    async::FakeClock clock_;
    dotenv::DotEnv env_;
    testing::RecordingLauncher launcher_;
    // Declared last so that it is destroyed first: it holds addresses of clock_ and env_ and uses
    // files in dir_.
    std::unique_ptr<Process> process_;
};

TEST_F(AuthBlocIntegrationTest, SignUpThenTheEMailedCodeSignsTheUserIn) {
    bloc().add(AuthSignUpRequested{kEmail, QStringLiteral("ann"), kPassword});
    ASSERT_TRUE(settledOn(AuthStatus::unverified));
    EXPECT_EQ(state().email, kEmail);
    const fake::PoolUser* user = pool().find(kEmail);
    ASSERT_TRUE(user);
    EXPECT_FALSE(user->confirmed);

    // This step counts on the issued code being something other than 000000. The failed attempt
    // must leave the issued code usable, since the next event confirms with it.
    bloc().add(AuthConfirmSignUpRequested{kEmail, QStringLiteral("000000"), state().tempPassword});
    ASSERT_TRUE(settledOn(AuthStatus::error));
    EXPECT_EQ(state().verificationFailure, VerificationFailure::codeMismatch);

    bloc().add(AuthConfirmSignUpRequested{kEmail, user->confirmationCode, kPassword});
    ASSERT_TRUE(settledOn(AuthStatus::authenticated));
    EXPECT_EQ(state().user->id, user->sub);
    EXPECT_EQ(state().user->email, kEmail);
    // The password is kept in the state just to bridge the gap between sign-up and the sign-in
    // that follows verification.
    EXPECT_EQ(state().tempPassword, std::nullopt);
    EXPECT_FALSE(await(process_->auth.getIdToken()).isEmpty());
    EXPECT_EQ(AuthBloc::getCachedUserId(process_->preferences), user->sub);
}

TEST_F(AuthBlocIntegrationTest, OpeningTheLinkIsNoticedByTheNextCheck) {
    bloc().add(AuthSignUpRequested{kEmail, QStringLiteral("ann"), kPassword});
    ASSERT_TRUE(settledOn(AuthStatus::unverified));
    bloc().add(AuthVerificationCheckRequested{kEmail});
    // The status is unverified both before and after this check, so the wait is for the check
    // itself to end.
    ASSERT_TRUE(spinUntil([&] { return !bloc().verificationCheckInFlight(); }));
    EXPECT_EQ(state().status, AuthStatus::unverified);
    // The check event carries the e-mail alone. A check that finds the account still unconfirmed
    // must therefore leave the password in the state for the later one that signs in.
    EXPECT_EQ(state().tempPassword, kPassword);

    pool().find(kEmail)->confirmed = true;  // the link in the e-mail was opened
    bloc().add(AuthVerificationCheckRequested{kEmail});
    ASSERT_TRUE(settledOn(AuthStatus::authenticated));
    EXPECT_EQ(state().user->id, pool().find(kEmail)->sub);
}

TEST_F(AuthBlocIntegrationTest, AWrongPasswordAnUnverifiedAndABannedAccount) {
    pool().addUser(kEmail, kPassword);
    bloc().add(AuthSignInRequested{kEmail, QStringLiteral("Wrong-pass1")});
    ASSERT_TRUE(settledOn(AuthStatus::error));
    EXPECT_EQ(state().errorMessage, QStringLiteral("Incorrect email/username or password."));

    // The third argument leaves the account unconfirmed, so the right password leads to
    // unverified. The verificationResumed flag then marks a verification picked up by a sign-in.
    pool().addUser(QStringLiteral("new@example.com"), kPassword, false);
    bloc().add(AuthSignInRequested{QStringLiteral("new@example.com"), kPassword});
    ASSERT_TRUE(settledOn(AuthStatus::unverified));
    EXPECT_TRUE(state().verificationResumed);
    EXPECT_EQ(state().email, QStringLiteral("new@example.com"));

    // The same account as in the first step, now with its right password, so the ban is what stops
    // it. The state carries no error message; the reason travels through AccountBanNotice.
    pool().find(kEmail)->ban = QJsonObject{{QStringLiteral("reason"), QStringLiteral("harassment")}};
    bloc().add(AuthSignInRequested{kEmail, kPassword});
    ASSERT_TRUE(settledOn(AuthStatus::unauthenticated));
    EXPECT_EQ(state().errorMessage, std::nullopt);
    const std::optional<AccountBan> ban = AccountBanNotice::take();
    ASSERT_TRUE(ban);
    EXPECT_EQ(ban->reason, AccountBanReason::harassment);
}

TEST_F(AuthBlocIntegrationTest, ASignOutStaysSignedOutAcrossARestart) {
    pool().addUser(kEmail, kPassword);
    bloc().add(AuthSignInRequested{kEmail, kPassword});
    ASSERT_TRUE(settledOn(AuthStatus::authenticated));

    // A restart opens with the remembered user, then confirms the session.
    process_ = start();
    bloc().add(AuthCheckRequested{});
    // Waits for the first state after initial, whichever it is. It must already be authenticated,
    // from the remembered user, before waitForAuthCheck() brings the confirmed answer.
    ASSERT_TRUE(spinUntil([&] { return state().status != AuthStatus::initial; }));
    EXPECT_EQ(state().status, AuthStatus::authenticated);
    await(bloc().waitForAuthCheck());
    EXPECT_EQ(state().status, AuthStatus::authenticated);

    bloc().add(AuthSignOutRequested{});
    // Compares the whole state, so a leftover user or message would fail too. What the sign-out
    // stores must be in place by the time this state is published, because the Process is
    // destroyed next.
    ASSERT_TRUE(spinUntil([&] { return state() == AuthState::signedOut(); }));
    process_ = start();  // quit right after "signed out"
    bloc().add(AuthCheckRequested{});
    await(bloc().waitForAuthCheck());
    EXPECT_EQ(state().status, AuthStatus::unauthenticated);
    EXPECT_EQ(state().user, std::nullopt);
}

TEST_F(AuthBlocIntegrationTest, ASessionThatCanNoLongerBeRenewedEndsInASignOut) {
    const QString sub = pool().addUser(kEmail, kPassword).sub;
    bloc().add(AuthSignInRequested{kEmail, kPassword});
    ASSERT_TRUE(settledOn(AuthStatus::authenticated));
    // Revoked on the service's side only, so the app learns of it when it next tries to renew.
    for (fake::IssuedRefresh& refresh : pool().refreshTokens) {
        if (refresh.sub == sub) {
            refresh.revoked = true;
        }
    }
    // Two hours, 7,200,000 milliseconds, make the held token too old to hand out again.
    // getIdToken() then has to renew it and meets the revoked refresh token.
    clock_.advance(2 * 3600 * 1000);
    service_.state<fake::ServiceClock>().set(clock_.nowUtc());
    EXPECT_THROW(await(process_->auth.getIdToken()), std::exception);
    // The test adds no sign-out event here: the failed renewal raises onSessionExpired, and the
    // connection made in Process turns that into AuthSignOutRequested.
    ASSERT_TRUE(spinUntil([&] { return state() == AuthState::signedOut(); }));
    EXPECT_EQ(AuthBloc::getCachedUserId(process_->preferences), std::nullopt);
}

// The browser: opens the page the app asked for, fills in the provider's form, and sends what the page
// would post to the app's loopback address.
testing::BrowserAnswer playTheBrowser(NetworkAuthHttp& http, const QUrl& page, const QString& email) {
    // The form's answers are added to a copy of the page's address, keeping the query items the
    // app put there.
    QUrl filled = page;
    QUrlQuery query(page.query());
    query.addQueryItem(QStringLiteral("email"), email);
    query.addQueryItem(QStringLiteral("name"), QStringLiteral("Sam Desktop"));
    filled.setQuery(query);
    const AuthHttpReply reply = await(http.send(AuthHttpRequest{"GET", filled, {}, {}}));
    // The checks here are EXPECT, since ASSERT needs a function that returns void. A failure
    // therefore does not stop the function: without a matching form action the port text is empty
    // and becomes 0.
    EXPECT_EQ(reply.status, 200);
    const QString html = QString::fromUtf8(reply.body);
    const QRegularExpressionMatch action =
        QRegularExpression(QStringLiteral(R"(action="http://127\.0\.0\.1:(\d+)/callback")")).match(html);
    EXPECT_TRUE(action.hasMatch()) << html.toStdString();
    QByteArray form;
    // The re delimiter is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string. A field with name="note" value="a b" is sent as
    // note=a%20b.
    const QRegularExpression field(QStringLiteral(R"re(name="(\w+)" value="([^"]*)")re"));
    for (auto it = field.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!form.isEmpty()) {
            form += '&';
        }
        // Values in the page are HTML-escaped; the hidden fields here hold none of & < > ".
        form += m.captured(1).toUtf8() + '=' + QUrl::toPercentEncoding(m.captured(2));
    }
    const auto port = static_cast<quint16>(action.captured(1).toUInt());
    return testing::exchange(port, testing::rawRequest(port, "POST", "/callback", form));
}

TEST_F(AuthBlocIntegrationTest, GoogleSignInThroughTheBrowserHandOff) {
    // Debug output is switched on before the capture starts, so that the search for secrets at the
    // end covers the most detailed messages as well.
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=true"));
    async::testing::LogCapture log;
    bloc().add(AuthSocialSignInRequested{SocialProvider::google});
    ASSERT_TRUE(spinUntil([&] { return launcher_.opened(); }));
    EXPECT_EQ(state().status, AuthStatus::socialLoading);
    EXPECT_EQ(launcher_.page().path(), QStringLiteral("/web/desktop-sign-in.html"));

    const testing::BrowserAnswer answer = playTheBrowser(process_->http, launcher_.page(), "sam@example.com");
    EXPECT_EQ(answer.status, 303);
    EXPECT_EQ(answer.result(), QStringLiteral("done"));
    ASSERT_TRUE(settledOn(AuthStatus::authenticated));
    EXPECT_EQ(state().user->id, QStringLiteral("google_sam@example.com"));
    EXPECT_EQ(state().user->name, QStringLiteral("Sam Desktop"));
    EXPECT_TRUE(process_->auth.isSocialSignInUser());
    const QString token = await(process_->auth.getIdToken());
    // The token must be one the service issued, not merely a non-empty string.
    EXPECT_TRUE(service_.state<fake::ProfileAuthState>().idTokens.contains(token));

    // The result page answers.
    const AuthHttpReply result = await(process_->http.send(
        AuthHttpRequest{"GET", QUrl(QString::fromUtf8(answer.header("location"))), {}, {}}));
    EXPECT_EQ(result.status, 200);
    EXPECT_TRUE(result.body.contains("data-result=\"done\""));

    // A restart restores the social session.
    process_ = start();
    bloc().add(AuthCheckRequested{});
    await(bloc().waitForAuthCheck());
    EXPECT_EQ(state().status, AuthStatus::authenticated);
    EXPECT_EQ(state().user->id, QStringLiteral("google_sam@example.com"));

    QLoggingCategory::setFilterRules(QString());
    // Runs after the restart, so the messages of both runs are searched.
    for (const auto& message : log.messages()) {
        EXPECT_FALSE(message.text.contains(token)) << message.text.toStdString();
        EXPECT_FALSE(message.text.contains(launcher_.state())) << message.text.toStdString();
        EXPECT_FALSE(message.text.contains(QStringLiteral("eyJ"))) << message.text.toStdString();
    }
}

TEST_F(AuthBlocIntegrationTest, ABannedSocialAccountEndsSignedOutWithTheNotice) {
    // The id has to be the one the service forms for this e-mail, google_ followed by the address;
    // under another id the sign-in would not meet the ban.
    const QString userId = QStringLiteral("google_ban@example.com");
    fake::SocialAccount& account = service_.state<fake::ProfileAuthState>().accounts[userId];
    account.userId = userId;
    account.email = QStringLiteral("ban@example.com");
    account.ban = QJsonObject{{QStringLiteral("reason"), QStringLiteral("spam")}};
    bloc().add(AuthSocialSignInRequested{SocialProvider::google});
    ASSERT_TRUE(spinUntil([&] { return launcher_.opened(); }));
    // The browser learns only that the sign-in failed; the reason reaches the app through the
    // notice.
    EXPECT_EQ(playTheBrowser(process_->http, launcher_.page(), "ban@example.com").result(),
              QStringLiteral("failed"));
    ASSERT_TRUE(settledOn(AuthStatus::unauthenticated));
    EXPECT_EQ(AccountBanNotice::take()->reason, AccountBanReason::spam);
    EXPECT_FALSE(process_->auth.isSocialSignInUser());
}

}  // namespace
}  // namespace zt
