// AuthService over the real user-pool client and plain HTTP client against the stand-in: password-proof
// sign-in, tokens, the social session and its refresh route, account deletion, and sign-outs that stay
// signed out across a restart.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "core/app_update/app_version.h"
#include "core/errors/auth_exceptions.h"
#include "core/moderation/account_ban.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "features/auth/data/auth_repository.h"
#include "libs/async/fake_clock.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/cognito/jwt.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/dotenv/dotenv.h"
#include "libs/secure_storage/testing/file_secure_storage.h"
#include "libs/secure_storage/testing/held_secure_storage.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profile_auth_state.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;

// One "process": the client, the HTTP client and the service over a secrets file that outlives it, seen
// through a keyring that answers at once unless a test holds it.
struct Process {
    // Wires the members by pointer, which works because each one that auth needs is declared, and
    // so constructed, before it. http is missing from the list but is still built in its place,
    // ahead of auth. freshInstall is captured by value, since the callback may be asked after the
    // constructor has returned.
    Process(const QString& secretsPath, async::Clock& clock, const dotenv::DotEnv& env,
            bool freshInstall = false)
        : secrets(secretsPath),
          keyring(secrets),
          client(keyring, std::make_unique<cognito::NetworkUserPoolTransport>(), clock),
          auth([&] {
              AuthService::Dependencies deps;
              deps.client = &client;
              deps.secrets = &keyring;
              deps.http = &http;
              deps.clock = &clock;
              deps.env = &env;
              deps.isFreshInstall = [freshInstall] { return freshInstall; };
              return deps;
          }()) {}

    // The order of these members is the order of construction, and the reverse of destruction:
    // auth goes first, while the client, the keyring and the file behind them are still there.
    secure_storage::testing::FileSecureStorage secrets;
    secure_storage::testing::HeldSecureStorage keyring;
    cognito::UserPoolClient client;
    NetworkAuthHttp http;
    AuthService auth;
};

// Runs AuthService without any pages against a local fake service. A restart is played by building
// a new Process over the same secrets file: whatever the next one knows has to come from that
// file, while the pool and the clock live on in the fixture. The tests then compare what the
// service reports with the fake's own records and request log.
class AuthServiceIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.start()) << service_.errorString().toStdString();
        env_.loadFromString(QString::fromUtf8(fake::envFileText(service_.httpPort(), service_.wsPort())));
        // Both sides start from the same time, before the first process makes a request.
        service_.state<fake::ServiceClock>().set(clock_.nowUtc());
        process_ = start();
    }

    // Used as process_ = start(), it builds and initialises the new process while the old one
    // still exists, since the assignment comes last. Where the old one must be gone first, reset
    // it beforehand.
    std::unique_ptr<Process> start() {
        auto process = std::make_unique<Process>(dir_.filePath(QStringLiteral("secrets.json")), clock_, env_);
        await(process->auth.initialize());
        return process;
    }

    // Whether getIdToken says nobody is signed in.
    bool tokenRefused(AuthService& auth) {
        // Only SignedOutException counts as a refusal. Any other exception passes through and
        // fails the test, so a network error is not mistaken for being signed out.
        try {
            await(auth.getIdToken());
        } catch (const SignedOutException&) {
            return true;
        }
        return false;
    }

    // What "/auth/social" answers for a provider token (the social sign-in's exchange).
    QJsonObject socialSignIn(const QString& email) {
        // The subject is always the same and only the address varies, so calls with different
        // addresses still present one provider identity.
        const QString providerToken = fake::unsignedJwt(
            {{QStringLiteral("sub"), QStringLiteral("p-1")}, {QStringLiteral("email"), email}});
        AuthHttpRequest request{
            "POST",
            service_.url(QStringLiteral("/profile/auth/social")),
            {{"Content-Type", "application/json"}},
            QJsonDocument(QJsonObject{{QStringLiteral("provider"), QStringLiteral("google")},
                                      {QStringLiteral("idToken"), providerToken}})
                .toJson()};
        // Goes straight through the HTTP client, so AuthService learns nothing of this session
        // until the test stores the answer.
        const AuthHttpReply reply = await(process_->http.send(request));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object();
    }

    // Declared first so that it is destroyed last, after the process that works on a file inside
    // it.
    QTemporaryDir dir_;
    fake::FakeService service_;
    async::FakeClock clock_;
    dotenv::DotEnv env_;
    std::unique_ptr<Process> process_;
};

TEST_F(AuthServiceIntegrationTest, APasswordSignInGivesTokensAndASignOutSurvivesARestart) {
    fake::PoolUser& user = service_.state<fake::UserPoolState>().addUser(QStringLiteral("ann@example.com"),
                                                                         QStringLiteral("password1"));
    // The account's name comes from this attribute; getCurrentUser() must give it back as the
    // username below.
    user.attributes.append({QStringLiteral("preferred_username"), QStringLiteral("ann")});
    // Bound to the service of the first process, so it must not be used once process_ has been
    // replaced.
    AuthRepository repository(process_->auth);
    EXPECT_TRUE(
        await(repository.signIn(QStringLiteral("ann@example.com"), QStringLiteral("password1"))).isSignedIn);

    const QString token = await(process_->auth.getIdToken());
    EXPECT_EQ(cognito::jwtClaims(token)->value(QStringLiteral("sub")).toString(), user.sub);
    const std::optional<UserModel> current = await(repository.getCurrentUser());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->id, user.sub);
    EXPECT_EQ(current->username, QStringLiteral("ann"));

    // A restart finds the session; a forced refresh renews the token.
    process_ = start();
    EXPECT_TRUE(await(process_->auth.isSignedIn()));
    process_->auth.markSignedIn();
    // Without the cached token the service has to fetch a new one, which is what the comparison
    // below tells apart from the old.
    process_->auth.clearIdTokenCache();
    // The clocks of the client and of the service move on together, so the renewal happens at a
    // later time for both.
    clock_.advance(1000);
    service_.state<fake::ServiceClock>().set(clock_.nowUtc());
    EXPECT_NE(await(process_->auth.getIdToken()), token);

    await(process_->auth.signOut());
    // Refused in the same process first; the restart then shows that the stored session is gone as
    // well, and not just the one in memory.
    EXPECT_TRUE(tokenRefused(process_->auth));
    process_ = start();
    // Both kinds of stored session are asked for, the social and the password one, as either could
    // bring the user back.
    EXPECT_FALSE(await(process_->auth.loadPersistedSocialTokens()));
    EXPECT_FALSE(await(process_->auth.isSignedIn()));
    EXPECT_TRUE(tokenRefused(process_->auth));
}

// A first start does not wait for a slow keyring to forget what an earlier install left: nobody is
// signed in meanwhile, and a sign-in made before the forget has ended keeps its session, which the next
// start finds, while the earlier install's session is gone.
TEST_F(AuthServiceIntegrationTest, AFirstStartKeepsASignInMadeWhileItForgetsTheEarlierInstall) {
    fake::UserPoolState& pool = service_.state<fake::UserPoolState>();
    // Takes a copy of the id at once, so nothing depends on the returned reference after another
    // user is added.
    const QString annSub = pool.addUser(QStringLiteral("ann@example.com"), QStringLiteral("password1")).sub;
    const QString bobSub = pool.addUser(QStringLiteral("bob@example.com"), QStringLiteral("password2")).sub;
    // Leaves a real session in the secrets file, to play the part of the earlier install.
    ASSERT_TRUE(await(process_->auth.signInWithEmailAndPassword(QStringLiteral("ann@example.com"),
                                                                QStringLiteral("password1")))
                    .isSignedIn);
    // The earlier process has to end before the fresh one opens the same file.
    process_.reset();

    // Not made by start(), because the keyring has to be held before initialize() is called, and
    // because this process must report a fresh install.
    auto fresh = std::make_unique<Process>(dir_.filePath(QStringLiteral("secrets.json")), clock_, env_, true);
    fresh->keyring.hold();
    // That this returns at all is part of the test: the keyring answers nothing yet, so a start
    // that waited for it would hang here.
    await(fresh->auth.initialize());
    EXPECT_GT(fresh->keyring.waiting(), 0);  // the forget waits for the keyring, the start does not
    // The earlier session is still in the file at this point, and must not be taken for a sign-in.
    EXPECT_FALSE(await(fresh->auth.isSignedIn()));
    EXPECT_TRUE(tokenRefused(fresh->auth));

    std::optional<cognito::SignInResult> signedIn;
    // The lambda captures nothing and takes references as parameters. It is a temporary, so
    // captures would be gone when the coroutine resumes, while the parameters live in its frame
    // and refer to objects that outlast it. The returned task is dropped on purpose: a QCoro task
    // starts at once and keeps running without its handle.
    [](AuthService& auth, std::optional<cognito::SignInResult>& out) -> QCoro::Task<void> {
        out = co_await auth.signInWithEmailAndPassword(QStringLiteral("bob@example.com"),
                                                       QStringLiteral("password2"));
    }(fresh->auth, signedIn);
    // The service answers while the keyring still holds the forget: a sign-in that stored its session
    // at once would have it queued before the forget's deletion of the earlier one.
    zt::testing::spinUntil([&] { return fresh->keyring.waiting() > 1; }, 500);
    // The wait above may use up its 500 ms with nothing more queued, so its result is not checked.
    // In either case the session of the new sign-in must survive the release.
    fresh->keyring.release();
    // Waits for both ends: the sign-in is done, and nothing is left in the keyring. A restart
    // before that could read a file with deletions or writes still to come.
    ASSERT_TRUE(
        zt::testing::spinUntil([&] { return signedIn.has_value() && fresh->keyring.waiting() == 0; }));
    EXPECT_TRUE(signedIn->isSignedIn);
    EXPECT_EQ(cognito::jwtClaims(await(fresh->auth.getIdToken()))->value(QStringLiteral("sub")).toString(),
              bobSub);

    fresh.reset();
    // An ordinary start, not a fresh install, so it looks for a stored session instead of
    // forgetting it.
    process_ = start();
    ASSERT_TRUE(await(process_->auth.isSignedIn()));
    process_->auth.markSignedIn();
    const QString sub =
        cognito::jwtClaims(await(process_->auth.getIdToken()))->value(QStringLiteral("sub")).toString();
    EXPECT_EQ(sub, bobSub);
    EXPECT_NE(sub, annSub);
}

TEST_F(AuthServiceIntegrationTest, TheSocialSessionRenewsThroughTheRefreshRouteAndEndsOnABan) {
    const QJsonObject answer = socialSignIn(QStringLiteral("sam@example.com"));
    // Does by hand what follows the exchange, since socialSignIn() went past the service: the
    // parts of the answer become the stored session.
    await(process_->auth.storeSocialSignInTokens(answer.value(QStringLiteral("accessToken")).toString(),
                                                 answer.value(QStringLiteral("email")).toString(), false,
                                                 answer.value(QStringLiteral("idToken")).toString(),
                                                 std::nullopt, std::nullopt,
                                                 answer.value(QStringLiteral("refreshToken")).toString(),
                                                 answer.value(QStringLiteral("userId")).toString()));
    const QString first = await(process_->auth.getIdToken());
    // The first token is the very one that was stored; the refresh route is not needed yet.
    EXPECT_EQ(first, answer.value(QStringLiteral("idToken")).toString());

    process_->auth.clearIdTokenCache();
    const QString renewed = await(process_->auth.getIdToken());
    EXPECT_NE(renewed, first);
    // Exactly one request: clearing the cache once must lead to one renewal, with no repeats.
    EXPECT_EQ(service_.log().count(QStringLiteral("POST"), QStringLiteral("/profile/auth/refresh")), 1);
    const fake::Request refresh =
        service_.log().requests(QStringLiteral("POST"), QStringLiteral("/profile/auth/refresh")).back();
    EXPECT_EQ(QString::fromLatin1(refresh.header("X-App-Version")), AppVersion::current().versionHeader());
    // The renewal sends no Authorization header, though it does name the app's version.
    EXPECT_TRUE(refresh.header("Authorization").isEmpty());

    // A restart loads the stored session without asking the service.
    process_ = start();
    EXPECT_TRUE(await(process_->auth.loadPersistedSocialTokens()));
    // The restart gives the renewed token and not the first one, so the renewal must have been
    // written back to the secrets.
    EXPECT_EQ(await(process_->auth.getIdToken()), renewed);

    // Empties the notice, which is shared by the whole program, so that the one read below can
    // only come from this ban.
    AccountBanNotice::take();
    service_.state<fake::ProfileAuthState>().accounts[answer.value(QStringLiteral("userId")).toString()].ban =
        QJsonObject{{QStringLiteral("reason"), QStringLiteral("scam")}};
    // The ban is noticed when the token is next renewed. With the cached token still in place the
    // service would not be asked.
    process_->auth.clearIdTokenCache();
    EXPECT_TRUE(tokenRefused(process_->auth));
    EXPECT_EQ(AccountBanNotice::take()->reason, AccountBanReason::scam);
    process_ = start();
    // The ban also removed the stored session, so a restart does not bring it back.
    EXPECT_FALSE(await(process_->auth.loadPersistedSocialTokens()));
}

TEST_F(AuthServiceIntegrationTest, DeletingTheAccountDeletesItOnTheServiceAndLeavesNoLocalSession) {
    // The id is copied now, since the record it comes from is to be deleted.
    const QString sub = service_.state<fake::UserPoolState>()
                            .addUser(QStringLiteral("del@example.com"), QStringLiteral("password1"))
                            .sub;
    ASSERT_TRUE(await(process_->auth.signInWithEmailAndPassword(QStringLiteral("del@example.com"),
                                                                QStringLiteral("password1")))
                    .isSignedIn);
    // The inner call runs first and gives the current token, which the deletion takes as its
    // argument.
    await(process_->auth.deleteAccount(await(process_->auth.getIdToken())));
    EXPECT_FALSE(service_.state<fake::UserPoolState>().users.contains(sub));
    EXPECT_TRUE(tokenRefused(process_->auth));
    // A restart has only the secrets file to go by, so it shows that the deletion cleared that
    // too.
    process_ = start();
    EXPECT_FALSE(await(process_->auth.isSignedIn()));
}

TEST_F(AuthServiceIntegrationTest, NoLogLineEverCarriesAPasswordOrAToken) {
    // Turns on the debug lines of the app's own categories, so that the most talkative level is
    // searched as well.
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=true"));
    async::testing::LogCapture log;
    service_.state<fake::UserPoolState>().addUser(QStringLiteral("log@example.com"),
                                                  QStringLiteral("s3cret-Passw0rd"));
    await(process_->auth.signInWithEmailAndPassword(QStringLiteral("log@example.com"),
                                                    QStringLiteral("s3cret-Passw0rd")));
    // Both tokens are kept, the first and the renewed one, so that each can be searched for word
    // for word.
    const QString token = await(process_->auth.getIdToken());
    process_->auth.clearIdTokenCache();
    const QString renewed = await(process_->auth.getIdToken());
    await(process_->auth.signOut());
    // A failed sign-in takes other paths through the code and may log other lines. How it fails
    // does not matter here, so the exception is swallowed.
    try {
        await(process_->auth.signInWithEmailAndPassword(QStringLiteral("log@example.com"),
                                                        QStringLiteral("wrong-Passw0rd")));
    } catch (const std::exception&) {
    }
    // The filter rules hold for the whole program and would otherwise stay on for the tests that
    // follow.
    QLoggingCategory::setFilterRules(QString());
    // Without a single captured line the loop below would pass while checking nothing.
    ASSERT_FALSE(log.messages().isEmpty());
    for (const auto& message : log.messages()) {
        for (const QString& secret :
             {QStringLiteral("s3cret-Passw0rd"), QStringLiteral("wrong-Passw0rd"), token, renewed}) {
            EXPECT_FALSE(message.text.contains(secret)) << message.text.toStdString();
        }
        // A JWT begins with a JSON object, and a brace, a quote and a letter turn into "eyJ" in
        // base64. This also catches tokens that the test never held itself.
        EXPECT_FALSE(message.text.contains(QStringLiteral("eyJ"))) << message.text.toStdString();
    }
}

}  // namespace
}  // namespace zt
