// AuthBloc over the real AuthService, AuthRepository and SocialAuthService, with a scripted sign-in
// client, HTTP client and push registration: the start-up check, the sign-in paths, verification,
// sign-out with its clean-up, account deletion, and the guards between concurrent requests.

#include "features/auth/presentation/bloc/auth_bloc.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/analytics/analytics.h"
#include "core/moderation/account_ban.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/social_auth_service.h"
#include "core/services/auth/testing/browser_test_client.h"
#include "core/services/auth/testing/fake_auth_http.h"
#include "core/services/auth/testing/fake_cognito_client.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/domain/current_user.h"
#include "features/notifications/data/push_notification_repository.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/memory_secure_storage.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using cognito::CognitoException;
using testing::await;
using testing::spinUntil;

// The texts go through fromLatin1, so they have to stay within Latin-1. The status is fixed at 400
// because the cases here differ by type and message alone.
CognitoException poolError(const char* type, const char* message) {
    return CognitoException::fromService(400, QString::fromLatin1(type), QString::fromLatin1(message));
}

// The scripted client with a failure per account call and a sign-in the test can hold.
class ScriptedClient : public testing::FakeCognitoClient {
public:
    QCoro::Task<cognito::SignUpResult> signUp(QString username, QString password,
                                              QList<cognito::UserAttribute> a, QMap<QString, QString> m,
                                              QMap<QString, QString> v) override {
        if (signUpThrows) {
            throw *signUpThrows;
        }
        cognito::SignUpResult result = co_await FakeCognitoClient::signUp(username, password, a, m, v);
        co_return result;
    }
    // Counts the call before it can fail, so confirmCount tells whether the bloc asked at all,
    // even when the code is then refused.
    QCoro::Task<cognito::SignUpResult> confirmSignUp(QString username, QString code) override {
        ++confirmCount;
        if (confirmThrows) {
            throw *confirmThrows;
        }
        cognito::SignUpResult result = co_await FakeCognitoClient::confirmSignUp(username, code);
        co_return result;
    }
    QCoro::Task<cognito::CodeDeliveryDetails> resendSignUpCode(QString username,
                                                               QMap<QString, QString> m) override {
        // Counted ahead of the throw, so a refused re-send is still visible as an attempt.
        ++resendCount;
        if (resendThrows) {
            throw *resendThrows;
        }
        cognito::CodeDeliveryDetails details = co_await FakeCognitoClient::resendSignUpCode(username, m);
        co_return details;
    }
    // Notes the password before it may wait, so a test can read it while the call is held.
    // holdSignIn is read once on entry: clearing the flag lets later calls through, but a call
    // that is already waiting goes on only when signInGate is completed.
    QCoro::Task<cognito::SignInResult> signIn(QString username, QString password) override {
        lastPassword = password;
        if (holdSignIn) {
            const async::SharedResult<void> open = signInGate.result();
            co_await open;
        }
        cognito::SignInResult result = co_await FakeCognitoClient::signIn(username, password);
        co_return result;
    }

    // An empty value lets the call through to the base fake. A set one is thrown on each call
    // until the test resets it, also across a makeBloc(), because the client outlives the bloc.
    std::optional<CognitoException> signUpThrows;
    std::optional<CognitoException> confirmThrows;
    std::optional<CognitoException> resendThrows;
    bool holdSignIn = false;
    async::Completer<void> signInGate;
    int confirmCount = 0;
    int resendCount = 0;
    QString lastPassword;
};

// Both calls finish without suspending, so push adds no waiting of its own to a sign-in or
// sign-out. The ids and the count are kept for the tests to compare.
class FakePush : public PushNotificationRepository {
public:
    QCoro::Task<void> registerDevice(QString userId) override {
        registered.append(userId);
        co_return;
    }
    QCoro::Task<void> unregisterDevice() override {
        ++unregistered;
        co_return;
    }
    QStringList registered;
    int unregistered = 0;
};

const QString kEmail = QStringLiteral("ann@example.com");
const QString kPassword = QStringLiteral("password1");

// Wires the real services around one set of fakes. The services and the bloc hold raw pointers to
// members declared above them, and members are destroyed in reverse order, so the fakes outlive
// their users. New fakes belong above auth_. The recording lists stand below bloc_ and would go
// before it, which is why TearDown resets the bloc by hand.
class AuthBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Adjacent literals are joined by the compiler, so the value split over two of them
        // reaches the parser as one line.
        env_.loadFromString(
            QStringLiteral("PROFILE_API_URL=https://profile.test\nWEB_APP_URL=https://"
                           "web.test\nUSER_POOL_ID=us-east-1_pool\n"
                           "USER_POOL_CLIENT_ID=client\n"));
        // The account the pool knows in these tests. Its id, sub-ann, is what they expect in the
        // state, in the cached user id and in the push registration.
        client_.currentUser = cognito::AuthUser{QStringLiteral("sub-ann"), QStringLiteral("ann")};
        client_.attributes = {{QStringLiteral("email"), kEmail},
                              {QStringLiteral("name"), QStringLiteral("Ann")},
                              {QStringLiteral("preferred_username"), QStringLiteral("ann")}};
        AuthService::Dependencies deps;
        deps.client = &client_;
        deps.secrets = &secrets_;
        deps.http = &http_;
        deps.clock = &clock_;
        deps.env = &env_;
        deps.appHeaders = [] { return HttpHeaders{{"X-App-Platform", "windows"}}; };
        auth_ = std::make_unique<AuthService>(deps);
        repository_ = std::make_unique<AuthRepository>(*auth_);
        // Shares the client, the HTTP fake and the clock with AuthService, so one scripted answer
        // or one advance of the clock acts on both services.
        SocialAuthService::Dependencies socialDeps;
        socialDeps.http = &http_;
        socialDeps.client = &client_;
        socialDeps.clock = &clock_;
        socialDeps.env = &env_;
        socialDeps.appHeaders = deps.appHeaders;
        socialDeps.launcher = launcher_.launcher();
        social_ = std::make_unique<SocialAuthService>(socialDeps);
        // The file lies in this fixture's own temporary directory, and the test framework builds a
        // new fixture for each test, so a user id cached by one test cannot reach the next.
        preferences_ = std::make_unique<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        // Flattens each event to its name, a space and compact JSON, so a test can compare plain
        // text: a sign-in by e-mail gives login {"method":"email"}, and an event without
        // parameters gives sign_out {}. QJsonObject writes its keys in sorted order, so method
        // stands before reason however the parameters were built.
        Analytics::setSink([this](const QString& event, const QJsonObject& parameters) {
            events_.append(event + QLatin1Char(' ') +
                           QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact)));
        });
        // The notice is static and outlives a fixture. Taking it here removes one that an earlier
        // test may have left.
        AccountBanNotice::take();
        makeBloc();
    }

    // The bloc has to go first: its listener and its terms callback write into states_ and
    // termsGate_, which are declared after bloc_ and would otherwise be destroyed before it.
    void TearDown() override {
        bloc_.reset();
        // The sink captures this and is held statically, so it must not stay installed once the
        // fixture is gone.
        Analytics::setSink({});
        AccountBanNotice::take();
    }

    // Replaces the bloc while the services, the preferences, the secure storage and the scripted
    // failures stay as they are, much like a restart of the application. The old bloc is destroyed
    // before the new one is built, so the two do not work on the shared fakes at once. Recorded
    // states start afresh, but events_ and termsGate_ keep their entries.
    void makeBloc(bool withSocial = true) {
        bloc_.reset();
        AuthBloc::Dependencies deps;
        deps.repository = repository_.get();
        deps.signedIn = [this](const QString& userId) {
            // Reads the bloc's state at the moment of the call, so the entry holds the status in
            // force before the sign-in is published. An entry sub-ann@loading shows that the gate
            // was told first; sub-ann@authenticated would mean it was told too late.
            termsGate_.append(userId + QLatin1Char('@') + toString(bloc_->state().status));
        };
        deps.push = &push_;
        deps.preferences = preferences_.get();
        deps.social = withSocial ? social_.get() : nullptr;
        deps.clock = &clock_;
        bloc_ = std::make_unique<AuthBloc>(deps);
        states_.clear();
        bloc_->listen([this](const AuthState& state) { states_.append(state); });
    }

    QList<AuthStatus> statuses() const {
        QList<AuthStatus> out;
        for (const AuthState& state : states_) {
            out.append(state.status);
        }
        return out;
    }

    const AuthState& state() const { return bloc_->state(); }
    // The state already reached counts as well. A test that expects the same status twice in a row
    // therefore waits on another field, as the repeated unverified sign-in does with
    // verificationFailure.
    bool settledOn(AuthStatus status) {
        return spinUntil([&] { return state().status == status; });
    }

    // Goes through AuthService's own cache call, so the storage holds the copy in the form the
    // service reads back. Passing no name leaves a copy that is not complete enough for the
    // start-up check to do without the pool.
    void storeProfileCopy(const QString& id, const std::optional<QString>& name = QStringLiteral("Ann")) {
        await(auth_->cacheUserProfile(kEmail, true, name, std::nullopt, id, std::nullopt));
    }
    bool holdsProfileCopy() const { return secrets_.values().contains(AuthService::kCachedUserProfile); }

    // Signed in by e-mail and password.
    void signIn() {
        // Sends the real event instead of setting a state, so the cached id, the profile copy and
        // the push registration are in place as well. A failed ASSERT_TRUE leaves only this
        // helper: the test is marked as failed, but its body runs on.
        bloc_->add(AuthSignInRequested{kEmail, kPassword});
        ASSERT_TRUE(settledOn(AuthStatus::authenticated));
        // Drops the events of the preparation, so that the expectations which follow see those of
        // the step under test. states_ and termsGate_ are not cleared.
        events_.clear();
    }

    // An unverified sign-up waiting for its e-mail.
    void signUp() {
        // Leaves the e-mail and the typed password in the state, which the link check needs later.
        // Like signIn(), it clears the events when it is done.
        bloc_->add(AuthSignUpRequested{kEmail, QStringLiteral("ann"), kPassword});
        ASSERT_TRUE(settledOn(AuthStatus::unverified));
        events_.clear();
    }

    QTemporaryDir dir_;
    dotenv::DotEnv env_;
    // Time moves when a test advances it, so the 15 s limits can be crossed without real waiting.
    async::FakeClock clock_;
    secure_storage::MemorySecureStorage secrets_;
    ScriptedClient client_;
    testing::FakeAuthHttp http_;
    testing::RecordingLauncher launcher_;
    FakePush push_;
    std::unique_ptr<AuthService> auth_;
    std::unique_ptr<AuthRepository> repository_;
    std::unique_ptr<SocialAuthService> social_;
    std::unique_ptr<prefs::Preferences> preferences_;
    std::unique_ptr<AuthBloc> bloc_;
    QList<AuthState> states_;
    QStringList events_;
    QStringList termsGate_;
};

// ---- The state's own rules ----

TEST(AuthStateTest, CopyWithKeepsTheSessionFieldsAndForgetsTheLastFailure) {
    // Session fields and failure fields are filled alike before a single copyWith, so the
    // expectations show how it splits them. User, e-mail, temporary password, linked providers and
    // loading provider survive; the error text, the three failure kinds and the two flags fall
    // back to their defaults.
    AuthState state;
    state.status = AuthStatus::error;
    state.user = User{QStringLiteral("u1"), kEmail, {}, {}, {}, false};
    state.errorMessage = QStringLiteral("boom");
    state.socialFailure = SocialSignInFailure::deviceClock;
    state.deletionFailure = AccountDeletionFailure::other;
    state.verificationFailure = VerificationFailure::network;
    state.verificationResumed = true;
    state.passwordResetRequired = true;
    state.email = kEmail;
    state.tempPassword = kPassword;
    state.linkedProviders = {{SocialProvider::google}};
    state.socialLoadingProvider = SocialProvider::apple;

    const AuthState next = state.copyWith({.status = AuthStatus::loading});
    EXPECT_EQ(next.status, AuthStatus::loading);
    EXPECT_EQ(next.user, state.user);
    EXPECT_EQ(next.email, kEmail);
    EXPECT_EQ(next.tempPassword, kPassword);
    EXPECT_EQ(next.linkedProviders, state.linkedProviders);
    EXPECT_EQ(next.socialLoadingProvider, SocialProvider::apple);
    EXPECT_EQ(next.errorMessage, std::nullopt);
    EXPECT_EQ(next.socialFailure, std::nullopt);
    EXPECT_EQ(next.deletionFailure, std::nullopt);
    EXPECT_EQ(next.verificationFailure, std::nullopt);
    EXPECT_FALSE(next.verificationResumed);
    EXPECT_FALSE(next.passwordResetRequired);

    // An empty value in the changes means "leave as it is", so it cannot also mean "drop".
    // Dropping a field therefore has flags of its own, clearTempPassword and clearUser.
    EXPECT_EQ(state.copyWith({.clearTempPassword = true}).tempPassword, std::nullopt);
    EXPECT_EQ(state.copyWith({.tempPassword = QStringLiteral("new")}).tempPassword, QStringLiteral("new"));
    EXPECT_EQ(state.copyWith({.clearUser = true}).user, std::nullopt);
    EXPECT_EQ(state.copyWith({.user = std::nullopt}).user,
              state.user);  // copyWith alone cannot drop the user
    // The signed-out state is a default state with nothing but the status set. The sign-out tests
    // rely on this: comparing with signedOut() also checks that no user, e-mail or password was
    // left behind.
    EXPECT_EQ(AuthState::signedOut(), AuthState{}.copyWith({.status = AuthStatus::unauthenticated}));
}

// The kind is found by the exception name inside the text. Three different limit exceptions share
// one kind, and a text that names both a code mismatch and a network failure counts as the
// mismatch, so the order of the comparisons matters.
TEST(AuthStateTest, VerificationFailuresAreReadFromTheFailureText) {
    const struct {
        const char* text;
        VerificationFailure kind;
        const char* reason;
    } cases[] = {
        {"CodeMismatchException: Invalid code", VerificationFailure::codeMismatch, "code_mismatch"},
        {"ExpiredCodeException: too old", VerificationFailure::codeExpired, "code_expired"},
        {"LimitExceededException", VerificationFailure::tooManyAttempts, "too_many_attempts"},
        {"TooManyFailedAttemptsException", VerificationFailure::tooManyAttempts, "too_many_attempts"},
        {"TooManyRequestsException", VerificationFailure::tooManyAttempts, "too_many_attempts"},
        {"NetworkException: offline", VerificationFailure::network, "network"},
        {"CodeMismatchException after NetworkException", VerificationFailure::codeMismatch, "code_mismatch"},
        {"something else", VerificationFailure::other, "other"},
    };
    for (const auto& c : cases) {
        const VerificationFailure kind = verificationFailureFrom(QString::fromLatin1(c.text));
        EXPECT_EQ(kind, c.kind) << c.text;
        // The reason sent to analytics is the kind's own name in snake case, codeMismatch becoming
        // code_mismatch, so renaming a kind also changes the reports.
        EXPECT_EQ(snakeCase(toString(kind)), QString::fromLatin1(c.reason)) << c.text;
    }
}

// ---- The start-up check ----

TEST_F(AuthBlocTest, AStartWithAProfileCopyShowsTheRememberedUserBeforeAnySessionCall) {
    storeProfileCopy(QStringLiteral("sub-ann"));
    // With the fetches held, the session check cannot finish, so a signed-in state at this point
    // can only come from the stored copy.
    client_.holdFetches = true;
    bloc_->add(AuthCheckRequested{});
    // Nothing spins the event loop between add() and this line, so the handler has to show the
    // copy within the call itself.
    ASSERT_EQ(state().status, AuthStatus::authenticated);
    EXPECT_EQ(state().user->id, QStringLiteral("sub-ann"));
    EXPECT_EQ(state().user->name, QStringLiteral("Ann"));
    EXPECT_TRUE(client_.fetchForceFlags.size() <= 1);  // the session check is still waiting

    client_.holdFetches = false;
    client_.release();
    await(bloc_->waitForAuthCheck());
    EXPECT_EQ(state().status, AuthStatus::authenticated);
    // A single entry: the finished check neither passed through loading nor published the same
    // user a second time.
    EXPECT_EQ(statuses(), QList<AuthStatus>{AuthStatus::authenticated});
    EXPECT_EQ(AuthBloc::getCachedUserId(*preferences_), QStringLiteral("sub-ann"));
    // The push registration is not part of what waitForAuthCheck() promises, so the test waits for
    // it separately.
    EXPECT_TRUE(spinUntil([&] { return push_.registered == QStringList{QStringLiteral("sub-ann")}; }));
}

TEST_F(AuthBlocTest, AProfileCopyOfAnotherUserIsDroppedAndTheStartGoesThroughLoading) {
    // The copy names a different id from the pool's user, sub-ann. That loading is the first
    // status recorded shows that the foreign copy was not displayed, not even for a moment.
    storeProfileCopy(QStringLiteral("sub-someone-else"));
    bloc_->add(AuthCheckRequested{});
    await(bloc_->waitForAuthCheck());
    EXPECT_EQ(statuses(), (QList<AuthStatus>{AuthStatus::loading, AuthStatus::authenticated}));
    EXPECT_EQ(state().user->id, QStringLiteral("sub-ann"));
    EXPECT_EQ(state().user->username, QStringLiteral("ann"));
}

TEST_F(AuthBlocTest, AStartWithoutASessionEndsSignedOutEvenAfterTheCopyWasShown) {
    storeProfileCopy(QStringLiteral("sub-ann"));
    // The copy is shown before the session is known, and the check then corrects it, which is why
    // both statuses are recorded in this order. The copy has to be deleted as well, or the next
    // start would show the same user again.
    client_.session = testing::FakeCognitoClient::signedOut();
    bloc_->add(AuthCheckRequested{});
    await(bloc_->waitForAuthCheck());
    EXPECT_EQ(statuses(), (QList<AuthStatus>{AuthStatus::authenticated, AuthStatus::unauthenticated}));
    EXPECT_EQ(state().user, std::nullopt);
    EXPECT_FALSE(holdsProfileCopy());
}

TEST_F(AuthBlocTest, AFailedSessionCheckKeepsTheRememberedUserAndWithoutOneIsAnError) {
    // The remembered user has no name, so the check asks the pool for the user, which is offline.
    storeProfileCopy(QStringLiteral("sub-ann"), std::nullopt);
    client_.callThrows = CognitoException::network(QStringLiteral("offline"));
    bloc_->add(AuthCheckRequested{});
    await(bloc_->waitForAuthCheck());
    EXPECT_EQ(state().status, AuthStatus::authenticated);
    EXPECT_EQ(state().user->id, QStringLiteral("sub-ann"));

    // The pool is still offline, but now there is no copy to fall back on. The new bloc reads the
    // same storage, so the removal must be finished before it starts its check.
    await(auth_->clearCachedUserProfile());
    makeBloc();
    bloc_->add(AuthCheckRequested{});
    await(bloc_->waitForAuthCheck());
    EXPECT_EQ(state().status, AuthStatus::error);
    EXPECT_EQ(state().errorMessage, QStringLiteral("Network error. Please check your connection."));
}

TEST_F(AuthBlocTest, ATokenThatCannotBeHadNowStillSignsTheUserIn) {
    // The signed-in check finds the session; the token fetch after it cannot renew (offline).
    client_.nextSessions.push_back([] { return testing::FakeCognitoClient::signedIn(QStringLiteral("t")); });
    client_.nextSessions.push_back([] {
        return testing::FakeCognitoClient::failed(CognitoException::network(QStringLiteral("offline")));
    });
    // Answers the fetches that come after the two queued ones, so further tries at the token fail
    // in the same way, however many the service makes.
    client_.session =
        testing::FakeCognitoClient::failed(CognitoException::network(QStringLiteral("offline")));
    bloc_->add(AuthCheckRequested{});
    await(bloc_->waitForAuthCheck());
    // A network failure is no proof that nobody is signed in, so it must not cost the user the
    // session. A SignedOutException is the answer that would.
    EXPECT_EQ(state().status, AuthStatus::authenticated);
    EXPECT_EQ(state().user->id, QStringLiteral("sub-ann"));
}

TEST_F(AuthBlocTest, WaitingForTheCheckReturnsAtOnceWhenNoneWasAsked) {
    bool done = false;
    // The lambda captures nothing and takes pointers as parameters. Parameters are copied into the
    // coroutine frame, whereas captures stay in the closure object and would be lost if that
    // object went before the coroutine ended.
    const auto wait = [](AuthBloc* bloc, bool* out) -> QCoro::Task<void> {
        co_await bloc->waitForAuthCheck();
        *out = true;
    };
    // The task is not awaited on purpose. A QCoro task starts running when it is called, so done
    // can be true on the next line only if nothing in it had to wait.
    wait(bloc_.get(), &done);
    EXPECT_TRUE(done);
}

// ---- E-mail sign-in ----

TEST_F(AuthBlocTest, ASignInRemembersTheUserAndTellsTheTermsGateFirst) {
    bloc_->add(AuthSignInRequested{kEmail, kPassword});
    ASSERT_TRUE(settledOn(AuthStatus::authenticated));
    EXPECT_EQ(statuses(), (QList<AuthStatus>{AuthStatus::loading, AuthStatus::authenticated}));
    EXPECT_EQ(state().user->email, kEmail);
    // The list has exactly one entry, so the gate is told once per sign-in and not again when the
    // state is published.
    EXPECT_EQ(termsGate_, QStringList{QStringLiteral("sub-ann@loading")});
    EXPECT_EQ(AuthBloc::getCachedUserId(*preferences_), QStringLiteral("sub-ann"));
    EXPECT_TRUE(holdsProfileCopy());
    EXPECT_TRUE(spinUntil([&] { return push_.registered.size() == 1; }));
    EXPECT_TRUE(events_.contains(QStringLiteral(R"(login {"method":"email"})")));
}

TEST_F(AuthBlocTest, SignInFailuresBecomeTheirStates) {
    // Builds the message in which a ban arrives: a fixed marker followed by the JSON detail in
    // URL-safe Base64. The 17 bytes of the detail become 24 characters, the last of them an equals
    // sign as padding, so the reader has to accept padded text.
    const QString banMarker =
        QStringLiteral("ZANTU_ACCOUNT_BANNED:") +
        QString::fromLatin1(QByteArray(R"({"reason":"spam"})").toBase64(QByteArray::Base64UrlEncoding));
    const struct {
        const char* label;
        CognitoException failure;
        AuthStatus status;
        std::optional<QString> message;
        const char* reason;
        bool banned;
    } cases[] = {
        {"wrong password", poolError("NotAuthorizedException", "Incorrect username or password."),
         AuthStatus::error, QStringLiteral("Incorrect email/username or password."), "wrong_password", false},
        {"no account", poolError("UserNotFoundException", "User does not exist."), AuthStatus::error,
         QStringLiteral("Account not found. Please check your credentials."), "no_account", false},
        {"offline", CognitoException::network(QStringLiteral("offline")), AuthStatus::error,
         QStringLiteral("Network error. Please check your connection."), "network", false},
        {"banned", poolError("UserLambdaValidationException", banMarker.toLatin1().constData()),
         AuthStatus::unauthenticated, std::nullopt, "account_banned", true},
    };
    for (const auto& c : cases) {
        // Replaces the failure of the round before. The cases share one bloc, so each also starts
        // from the state its predecessor left, be it an error or signed out.
        client_.callThrows = c.failure;
        events_.clear();
        bloc_->add(AuthSignInRequested{kEmail, QStringLiteral("wrong")});
        // Relies on add() running the handler at least as far as loading. Otherwise the state left
        // by the previous case would end this wait at once.
        ASSERT_TRUE(spinUntil([&] { return state().status != AuthStatus::loading; })) << c.label;
        EXPECT_EQ(state().status, c.status) << c.label;
        EXPECT_EQ(state().errorMessage, c.message) << c.label;
        EXPECT_TRUE(events_.contains(
            QStringLiteral(R"(login_failed {"method":"email","reason":"%1"})").arg(QLatin1String(c.reason))))
            << c.label << " " << events_.join(QLatin1Char('|')).toStdString();
        // Taking the notice checks it and clears it for the next round. A ban has no error message
        // in the state, because the notice is what tells the user; the other failures must not
        // raise one.
        EXPECT_EQ(AccountBanNotice::take().has_value(), c.banned) << c.label;
        EXPECT_EQ(state().user, std::nullopt) << c.label;
    }
}

TEST_F(AuthBlocTest, AnUnverifiedAccountIsSentANewEMailAndWaitsForIt) {
    // An incomplete sign-in whose next step is confirmSignUp is how the pool answers for an
    // account that still waits for its verification.
    client_.signInResult = cognito::SignInResult{false, cognito::SignInStep::confirmSignUp, {}};
    bloc_->add(AuthSignInRequested{kEmail, kPassword});
    ASSERT_TRUE(settledOn(AuthStatus::unverified));
    EXPECT_EQ(state().email, kEmail);
    EXPECT_EQ(state().tempPassword, kPassword);
    // Tells this path from a new sign-up, which reaches the same status with the flag false.
    EXPECT_TRUE(state().verificationResumed);
    EXPECT_EQ(state().verificationFailure, std::nullopt);
    // No re-send event was added, so this one request was made by the sign-in handler itself.
    EXPECT_EQ(client_.resendCount, 1);

    client_.resendThrows = poolError("LimitExceededException", "Attempt limit exceeded");
    // The failed re-send does not turn the status into an error. The account is still waiting for
    // its code, so the screen stays and the limit shows up as verificationFailure alone. The wait
    // is on that field, since the status was unverified before this event too.
    bloc_->add(AuthSignInRequested{kEmail, kPassword});
    ASSERT_TRUE(spinUntil([&] { return state().verificationFailure.has_value(); }));
    EXPECT_EQ(state().status, AuthStatus::unverified);
    EXPECT_EQ(state().verificationFailure, VerificationFailure::tooManyAttempts);
}

TEST_F(AuthBlocTest, ASignInThatNeedsAPasswordResetOrFindsNoUserSaysSo) {
    client_.signInResult = cognito::SignInResult{false, cognito::SignInStep::resetPassword, {}};
    bloc_->add(AuthSignInRequested{kEmail, kPassword});
    // A required reset ends signed out and not in an error. The flag and the e-mail carry what the
    // next screen needs to start the reset.
    ASSERT_TRUE(settledOn(AuthStatus::unauthenticated));
    EXPECT_TRUE(state().passwordResetRequired);
    EXPECT_EQ(state().email, kEmail);

    client_.signInResult = cognito::SignInResult{true, cognito::SignInStep::done, {}};
    // The pool reports a completed sign-in but then names no current user. Without one there is no
    // id to publish or cache, so the sign-in has to end as an error although no call reported a
    // wrong password.
    client_.currentUser.reset();
    bloc_->add(AuthSignInRequested{kEmail, kPassword});
    ASSERT_TRUE(settledOn(AuthStatus::error));
    EXPECT_EQ(state().errorMessage, QStringLiteral("Unable to complete sign in. Please try again."));
}

// ---- Sign-up and verification ----

TEST_F(AuthBlocTest, ASignUpOfAnExistingEMailResumesOrFailsByWhetherItWasVerified) {
    signUp();
    EXPECT_EQ(state().tempPassword, kPassword);
    EXPECT_FALSE(state().verificationResumed);

    // This refusal does not say whether the existing account was ever verified, so the outcome of
    // a re-send decides. When the re-send goes through, the account was still waiting and the
    // sign-up resumes.
    client_.signUpThrows =
        poolError("UsernameExistsException", "An account with the given email already exists.");
    bloc_->add(AuthSignUpRequested{kEmail, QStringLiteral("ann"), kPassword});
    ASSERT_TRUE(spinUntil([&] { return state().verificationResumed; }));
    EXPECT_EQ(state().status, AuthStatus::unverified);

    // signUpThrows is still set, so this sign-up is refused like the one before and the re-send
    // alone differs. "Already confirmed" means that the e-mail belongs to a finished account, and
    // the sign-up fails as a duplicate.
    client_.resendThrows = poolError("InvalidParameterException", "User is already confirmed.");
    bloc_->add(AuthSignUpRequested{kEmail, QStringLiteral("ann"), kPassword});
    ASSERT_TRUE(settledOn(AuthStatus::error));
    EXPECT_EQ(state().errorMessage, QStringLiteral("An account with this email already exists."));
    EXPECT_TRUE(events_.contains(QStringLiteral(R"(sign_up_failed {"reason":"exists"})")));
}

TEST_F(AuthBlocTest, ConfirmingTheCodeSignsInWithTheTypedPasswordEvenWhenAlreadyConfirmed) {
    signUp();
    // Passes the password back out of the state, as it was kept from the sign-up. Confirming a
    // code does not sign anybody in by itself, so the bloc needs it for the sign-in that follows.
    bloc_->add(AuthConfirmSignUpRequested{kEmail, QStringLiteral("123456"), state().tempPassword});
    ASSERT_TRUE(settledOn(AuthStatus::authenticated));
    // Once it has served for the sign-in, the password must not remain in the state.
    EXPECT_EQ(state().tempPassword, std::nullopt);
    EXPECT_EQ(client_.lastPassword, kPassword);
    EXPECT_TRUE(events_.contains(QStringLiteral(R"(sign_up {"method":"email"})")));

    makeBloc();
    signUp();
    // The refusal for an account that is confirmed already, for example because the link was
    // opened first. It is no wrong code, so the bloc goes on to sign in, but it does not report a
    // second completed sign-up.
    client_.confirmThrows =
        poolError("NotAuthorizedException", "User cannot be confirmed. Current status is CONFIRMED");
    bloc_->add(AuthConfirmSignUpRequested{kEmail, QStringLiteral("123456"), state().tempPassword});
    ASSERT_TRUE(settledOn(AuthStatus::authenticated));
    // The helper signUp() has emptied the events since the first half, so an entry found here
    // could only come from this second confirmation.
    EXPECT_FALSE(events_.contains(QStringLiteral(R"(sign_up {"method":"email"})")));

    // Without the password the user is asked to sign in.
    makeBloc();
    signUp();
    // confirmThrows is still set, so this also covers the already confirmed account. With no
    // password to sign in with, the handler stops at signed out and keeps the e-mail in the state.
    bloc_->add(AuthConfirmSignUpRequested{kEmail, QStringLiteral("123456"), std::nullopt});
    ASSERT_TRUE(settledOn(AuthStatus::unauthenticated));
    EXPECT_EQ(state().email, kEmail);
}

TEST_F(AuthBlocTest, AWrongCodeIsAnErrorWithItsKind) {
    signUp();
    client_.confirmThrows = poolError("CodeMismatchException", "Invalid verification code provided.");
    // Although the status becomes an error, the password stays in the state. The steps after this
    // one depend on it, since a right code entered later still has to lead to a sign-in.
    bloc_->add(AuthConfirmSignUpRequested{kEmail, QStringLiteral("000000"), state().tempPassword});
    ASSERT_TRUE(settledOn(AuthStatus::error));
    EXPECT_EQ(state().verificationFailure, VerificationFailure::codeMismatch);
    EXPECT_EQ(state().errorMessage, QStringLiteral("Invalid verification code. Please try again."));
    EXPECT_TRUE(events_.contains(QStringLiteral(R"(verification_failed {"reason":"code_mismatch"})")));

    // A re-send brings the screen back to waiting, with the password still in hand.
    bloc_->add(AuthResendVerificationCodeRequested{kEmail});
    // The password has now passed through two changes of state, unverified to error and back,
    // because copyWith keeps what it is not told to drop.
    ASSERT_TRUE(settledOn(AuthStatus::unverified));
    EXPECT_EQ(state().tempPassword, kPassword);
    EXPECT_TRUE(events_.contains(QStringLiteral("verification_resent {}")));
}

TEST_F(AuthBlocTest, TheLinkCheckRunsOnlyWhileWaitingForThisEMailWithAPassword) {
    signUp();
    // Starts the count afresh, so that it covers the link checks alone.
    client_.signInCount = 0;
    // Neither of the two checks may reach the client. This one names another e-mail than the
    // state, and the one after AuthSetError finds a status that is no longer unverified.
    bloc_->add(AuthVerificationCheckRequested{QStringLiteral("other@example.com")});
    bloc_->add(AuthSetError{QStringLiteral("x")});
    bloc_->add(AuthVerificationCheckRequested{kEmail});
    EXPECT_EQ(client_.signInCount, 0);
    EXPECT_EQ(state().status, AuthStatus::error);

    makeBloc();
    client_.signUpThrows.reset();
    signUp();
    client_.signInCount = 0;
    // Still unconfirmed: nothing changes and the screen checks again.
    client_.signInResult = cognito::SignInResult{false, cognito::SignInStep::confirmSignUp, {}};
    bloc_->add(AuthVerificationCheckRequested{kEmail});
    // Read without spinning the event loop: nothing is held in the fake, so the handler has ended
    // by the time add() returns.
    EXPECT_EQ(client_.signInCount, 1);
    EXPECT_EQ(state().status, AuthStatus::unverified);
    // An answer of "not yet" must leave the password alone, because the next check signs in with
    // it again.
    EXPECT_EQ(state().tempPassword, kPassword);

    // Verified by the link: signed in.
    client_.signInResult = cognito::SignInResult{true, cognito::SignInStep::done, {}};
    bloc_->add(AuthVerificationCheckRequested{kEmail});
    ASSERT_TRUE(settledOn(AuthStatus::authenticated));
    EXPECT_EQ(state().tempPassword, std::nullopt);
    EXPECT_TRUE(events_.contains(QStringLiteral("verified_by_link {}")));
}

TEST_F(AuthBlocTest, OneLinkCheckAtATimeAndAConfirmationWaitsForIt) {
    signUp();
    client_.signInCount = 0;
    // Keeps the first check inside the client's signIn, so that the events added next arrive while
    // it is in flight.
    client_.holdSignIn = true;
    bloc_->add(AuthVerificationCheckRequested{kEmail});
    // This one is dropped and not queued. The count of one sign-in at the end of the test shows
    // that it did not run later either.
    bloc_->add(AuthVerificationCheckRequested{kEmail});
    EXPECT_TRUE(bloc_->verificationCheckInFlight());
    bloc_->add(AuthConfirmSignUpRequested{kEmail, QStringLiteral("123456"), kPassword});
    EXPECT_EQ(client_.confirmCount, 0);  // waiting for the check

    // The check finishes first and publishes the signed-in user, then the waiting confirmation
    // wakes up. It has to look at the state again at that point, or it would send a code for an
    // account that needs none.
    client_.holdSignIn = false;
    client_.signInGate.complete();
    ASSERT_TRUE(settledOn(AuthStatus::authenticated));
    EXPECT_EQ(client_.signInCount, 1);
    EXPECT_EQ(client_.confirmCount, 0);  // the check signed the user in: nothing left to confirm
    EXPECT_FALSE(bloc_->verificationCheckInFlight());
}

TEST_F(AuthBlocTest, ALinkCheckWhosePasswordNoLongerWorksStopsAndABanSignsOut) {
    signUp();
    // The password in hand is refused, so repeating the check would be pointless. Dropping it is
    // what stops further checks, since they need one, while the status stays unverified so that
    // the user can still enter a code.
    client_.callThrows = poolError("NotAuthorizedException", "Incorrect username or password.");
    bloc_->add(AuthVerificationCheckRequested{kEmail});
    EXPECT_EQ(state().status, AuthStatus::unverified);
    EXPECT_EQ(state().tempPassword, std::nullopt);

    makeBloc();
    // The failure is set in the shared client and not in the bloc, so a new bloc does not remove
    // it. It has to be cleared before the next sign-up.
    client_.callThrows.reset();
    signUp();
    client_.callThrows = CognitoException::network(QStringLiteral("offline"));
    bloc_->add(AuthVerificationCheckRequested{kEmail});
    // Being offline says nothing about the password, so unlike the refusal above it must not drop
    // it.
    EXPECT_EQ(state().tempPassword, kPassword);  // tried again next time

    const QString banMarker =
        QStringLiteral("ZANTU_ACCOUNT_BANNED:") +
        QString::fromLatin1(QByteArray(R"({"reason":"scam"})").toBase64(QByteArray::Base64UrlEncoding));
    client_.callThrows = poolError("UserLambdaValidationException", banMarker.toLatin1().constData());
    // A ban ends the waiting altogether: the status leaves unverified, the password goes and the
    // notice is raised. The two failures before it left the status as it was.
    bloc_->add(AuthVerificationCheckRequested{kEmail});
    EXPECT_EQ(state().status, AuthStatus::unauthenticated);
    EXPECT_EQ(state().tempPassword, std::nullopt);
    EXPECT_TRUE(AccountBanNotice::take());
}

// ---- Social sign-in ----

class SocialSignIn {
public:
    // Plays the browser for the sign-in the bloc started; answers the exchange with `answer`.
    static testing::BrowserAnswer handOff(testing::RecordingLauncher& launcher, const QString& name = {}) {
        // Port and state value both come from the page the sign-in launched, so a test has to wait
        // for the launch before it calls this. An empty name plays a provider that sends none.
        const quint16 port = launcher.port();
        return testing::exchange(
            port, testing::rawRequest(port, "POST", "/callback",
                                      testing::handOffForm(launcher.state(), QStringLiteral("ptok"), name)));
    }
};

// The service's reply to a successful exchange. Its user id, google_42, differs from the pool's
// sub-ann, so a mix-up of the two sources shows in the expectations. isNew set to true makes the
// bloc report the sign-in as a sign_up.
QByteArray socialAnswer(bool isNew) {
    return QJsonDocument(QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("access-1")},
                                     {QStringLiteral("idToken"), QStringLiteral("social-id-1")},
                                     {QStringLiteral("refreshToken"), QStringLiteral("refresh-1")},
                                     {QStringLiteral("userId"), QStringLiteral("google_42")},
                                     {QStringLiteral("email"), QStringLiteral("sam@example.com")},
                                     {QStringLiteral("name"), QStringLiteral("Sam")},
                                     {QStringLiteral("isNewUser"), isNew}})
        .toJson();
}

TEST_F(AuthBlocTest, ASocialSignInStoresTheServicesTokensAndSignsIn) {
    // The answer is scripted before the request exists, because the exchange with the service
    // follows the hand-off without another step of the test.
    http_.answer(200, socialAnswer(true));
    bloc_->add(AuthSocialSignInRequested{SocialProvider::google});
    // Status and provider are in place as soon as add() returns, before the test has waited for
    // the page to open.
    EXPECT_EQ(state().status, AuthStatus::socialLoading);
    EXPECT_EQ(state().socialLoadingProvider, SocialProvider::google);
    ASSERT_TRUE(spinUntil([&] { return launcher_.opened(); }));
    EXPECT_EQ(SocialSignIn::handOff(launcher_, QStringLiteral("Sam")).result(), QStringLiteral("done"));
    ASSERT_TRUE(settledOn(AuthStatus::authenticated));
    EXPECT_EQ(state().user->id, QStringLiteral("google_42"));
    EXPECT_EQ(state().user->username, std::nullopt);
    EXPECT_TRUE(auth_->isSocialSignInUser());
    // The token is the one from the scripted answer, which shows that the service's tokens were
    // stored and are used in place of a session of the pool client.
    EXPECT_EQ(await(auth_->getIdToken()), QStringLiteral("social-id-1"));
    EXPECT_EQ(AuthBloc::getCachedUserId(*preferences_), QStringLiteral("google_42"));
    EXPECT_TRUE(holdsProfileCopy());
    EXPECT_EQ(termsGate_, QStringList{QStringLiteral("google_42@socialLoading")});
    EXPECT_TRUE(events_.contains(QStringLiteral(R"(social_sign_in_started {"method":"google"})")));
    EXPECT_TRUE(events_.contains(QStringLiteral(R"(sign_up {"method":"google"})")));
}

TEST_F(AuthBlocTest, SocialFailuresBecomeTheirStates) {
    // Cancelled: back to the sign-in screen without an error.
    bloc_->add(AuthSocialSignInRequested{SocialProvider::apple});
    ASSERT_TRUE(spinUntil([&] { return launcher_.opened(); }));
    // The cancellation goes to the service and not to the bloc as an event. The bloc learns of it
    // from the result of the sign-in it is waiting for.
    social_->cancelBrowserSignIn();
    ASSERT_TRUE(settledOn(AuthStatus::unauthenticated));
    EXPECT_EQ(state().errorMessage, std::nullopt);
    EXPECT_TRUE(events_.contains(QStringLiteral(R"(social_sign_in_cancelled {"method":"apple"})")));
    // A cancellation has an event of its own and must not be counted as a failed sign-in for any
    // provider or reason, so the name is searched for in all events joined together.
    EXPECT_FALSE(events_.join(QLatin1Char('|')).contains(QLatin1String("login_failed")));

    // The service names the device clock: the kind reaches the state and the report.
    http_.answer(401, R"({"error":"device_clock","message":"Token used too early"})");
    bloc_->add(AuthSocialSignInRequested{SocialProvider::google});
    // Pages from earlier launches stay recorded, so a count of 2 means that this sign-in, and not
    // the cancelled one, has opened its page.
    ASSERT_TRUE(spinUntil([&] { return launcher_.record->pages.size() == 2; }));
    EXPECT_EQ(SocialSignIn::handOff(launcher_).result(), QStringLiteral("failed"));
    ASSERT_TRUE(settledOn(AuthStatus::error));
    EXPECT_EQ(state().socialFailure, SocialSignInFailure::deviceClock);
    // The text sent by the service reaches the state unchanged; the kind beside it lets a screen
    // react without reading that text.
    EXPECT_EQ(state().errorMessage, QStringLiteral("Token used too early"));
    EXPECT_TRUE(
        events_.contains(QStringLiteral(R"(login_failed {"method":"google","reason":"device_clock"})")));

    // Any other refusal is kind `other`.
    http_.answer(500, "<html>down</html>");
    bloc_->add(AuthSocialSignInRequested{SocialProvider::google});
    ASSERT_TRUE(spinUntil([&] { return launcher_.record->pages.size() == 3; }));
    SocialSignIn::handOff(launcher_);
    // The status alone would not tell this failure from the clock failure before it, so the wait
    // also asks for the new message. A reply that is not JSON is shown as it came.
    ASSERT_TRUE(spinUntil(
        [&] { return state().status == AuthStatus::error && state().errorMessage == "<html>down</html>"; }));
    EXPECT_EQ(state().socialFailure, SocialSignInFailure::other);

    // A ban shows the notice and ends signed out.
    http_.answer(403, R"({"error":"account_banned","ban":{"reason":"spam"}})");
    bloc_->add(AuthSocialSignInRequested{SocialProvider::google});
    ASSERT_TRUE(spinUntil([&] { return launcher_.record->pages.size() == 4; }));
    SocialSignIn::handOff(launcher_);
    ASSERT_TRUE(settledOn(AuthStatus::unauthenticated));
    EXPECT_TRUE(AccountBanNotice::take());
    // A refused exchange must leave no social session behind, or the next start would take the
    // banned user for signed in.
    EXPECT_FALSE(auth_->isSocialSignInUser());

    // HUAWEI ID never works on the desktop.
    bloc_->add(AuthSocialSignInRequested{SocialProvider::huawei});
    ASSERT_TRUE(settledOn(AuthStatus::error));
    EXPECT_EQ(state().errorMessage, QStringLiteral("Failed to sign in with HUAWEI ID"));
}

// ---- Sign-out ----

TEST_F(AuthBlocTest, ASignOutEndsTheSessionBeforeItSaysSignedOutAndForgetsEverything) {
    signIn();
    bloc_->add(AuthSocialSignInRequested{SocialProvider::google});  // a provider left in the state
    ASSERT_TRUE(spinUntil([&] { return launcher_.opened(); }));
    social_->cancelBrowserSignIn();
    bloc_->add(AuthSignUpRequested{kEmail, QStringLiteral("ann"), kPassword});
    ASSERT_TRUE(settledOn(AuthStatus::unverified));

    // Starts at -1 so that the three outcomes differ: -1 when the signed-out state was not seen, 0
    // when it was published before the account sign-out was called, and 1 when it came after.
    int signOutsWhenPublished = -1;
    bloc_->listen([&](const AuthState& s) {
        if (s == AuthState::signedOut()) {
            signOutsWhenPublished = client_.signOutCount;
        }
    });
    bloc_->add(AuthSignOutRequested{});
    // Compares the whole state and not the status alone, so the user, the e-mail, the password and
    // the provider gathered by the steps above must be gone as well.
    ASSERT_TRUE(spinUntil([&] { return state() == AuthState::signedOut(); }));
    EXPECT_EQ(signOutsWhenPublished, 1);
    EXPECT_EQ(AuthBloc::getCachedUserId(*preferences_), std::nullopt);
    EXPECT_FALSE(holdsProfileCopy());
    EXPECT_EQ(push_.unregistered, 1);
    EXPECT_TRUE(events_.contains(QStringLiteral("sign_out {}")));
    EXPECT_FALSE(await(auth_->isSignedIn()));
}

// A build that wires no social sign-in service: a social sign-in fails as a provider that could
// not sign in, and sign-out goes on without the providers.
TEST_F(AuthBlocTest, WithoutTheSocialServiceSocialSignInFailsAndTheRestStillWorks) {
    makeBloc(false);
    bloc_->add(AuthSocialSignInRequested{SocialProvider::google});
    ASSERT_TRUE(settledOn(AuthStatus::error));
    // The message names the provider in its display form, Google, where the analytics events use
    // the lower-case google.
    EXPECT_EQ(state().errorMessage, QStringLiteral("Unable to sign in with Google"));
    EXPECT_FALSE(launcher_.opened());

    // Uses the same bloc after the failure, so the error state must not stand in the way of a
    // sign-in by e-mail.
    signIn();
    bloc_->add(AuthSignOutRequested{});
    ASSERT_TRUE(spinUntil([&] { return state() == AuthState::signedOut(); }));
    EXPECT_EQ(client_.signOutCount, 1);
    EXPECT_EQ(push_.unregistered, 1);
}

TEST_F(AuthBlocTest, AHangingSignOutHoldsTheStateBack15SAndTheNextSignInWaitsForIt) {
    signIn();
    client_.holdSignOut = true;
    bloc_->add(AuthSignOutRequested{});
    EXPECT_EQ(AuthBloc::getCachedUserId(*preferences_), std::nullopt);  // forgotten at once
    // The id is gone, but the state must not say so yet: the client's sign-out is still held, so
    // the stored session may still exist.
    EXPECT_EQ(state().status, AuthStatus::authenticated);
    // Stops at 14,999 ms, where nothing may have changed; the single millisecond that follows
    // reaches 15,000 and publishes. Together the two steps pin the limit from both sides.
    clock_.advance(AuthBloc::kSignOutCleanupWaitMs - 1);
    EXPECT_EQ(state().status, AuthStatus::authenticated);
    clock_.advance(1);
    EXPECT_EQ(state(), AuthState::signedOut());
    // Reaching the limit ends the waiting, not the clean-up, which goes on in the background and
    // can still hold back a later sign-in.
    EXPECT_TRUE(bloc_->signOutCleanupPending());

    client_.signInCount = 0;
    bloc_->add(AuthSignInRequested{kEmail, kPassword});
    // The screen shows loading while the client has not been asked yet. If the sign-in overtook
    // the old sign-out, the late sign-out could delete the session just created.
    EXPECT_EQ(state().status, AuthStatus::loading);
    EXPECT_EQ(client_.signInCount, 0);
    client_.release();  // the sign-out finishes; the sign-in goes on
    ASSERT_TRUE(settledOn(AuthStatus::authenticated));
    EXPECT_EQ(client_.signInCount, 1);
    EXPECT_FALSE(bloc_->signOutCleanupPending());

    // A clean-up that never ends is waited for 15 s at most.
    client_.holdSignOut = true;
    bloc_->add(AuthSignOutRequested{});
    // Uses up the wait of the sign-out itself. The sign-up added next starts its own 15 s, which
    // the second advance uses up, so the clock moves 30 s in all before the sign-up goes on.
    clock_.advance(AuthBloc::kSignOutCleanupWaitMs);
    bloc_->add(AuthSignUpRequested{kEmail, QStringLiteral("ann"), kPassword});
    EXPECT_EQ(state().status, AuthStatus::loading);
    clock_.advance(AuthBloc::kSignOutCleanupWaitMs);
    ASSERT_TRUE(settledOn(AuthStatus::unverified));
    // Lets the held sign-out run to its end before the fixture is taken down.
    client_.release();
}

// ---- Account deletion and the small events ----

TEST_F(AuthBlocTest, AnAccountDeletionWithdrawsPushFirstAndEndsSignedOut) {
    signIn();
    // Holds the reply, so the test can look at the moment when the deletion request has been sent
    // but not answered.
    http_.hold = true;
    http_.answer(200, R"({"success":true})");
    bloc_->add(AuthDeleteAccountRequested{});
    ASSERT_TRUE(spinUntil([&] { return http_.requests.size() == 1; }));
    // The request is still open here, so the push registration was withdrawn before the service
    // could confirm the deletion.
    EXPECT_EQ(push_.unregistered, 1);
    EXPECT_EQ(state().status, AuthStatus::loading);
    http_.release();
    ASSERT_TRUE(settledOn(AuthStatus::unauthenticated));
    EXPECT_EQ(state().user, std::nullopt);
    EXPECT_EQ(AuthBloc::getCachedUserId(*preferences_), std::nullopt);
    EXPECT_FALSE(holdsProfileCopy());
    EXPECT_TRUE(events_.contains(QStringLiteral("account_deleted {}")));
    EXPECT_EQ(http_.requests[0].method, QByteArray("DELETE"));
}

TEST_F(AuthBlocTest, AFailedDeletionKeepsTheUserWithTheKindUntilTheNextState) {
    signIn();
    http_.answer(409, R"({"error":"apple_account_mismatch"})");
    bloc_->add(AuthDeleteAccountRequested{});
    ASSERT_TRUE(spinUntil([&] { return state().deletionFailure.has_value(); }));
    // The state was loading during the request. A failed deletion has to lead back to signed in
    // with the user untouched, because the account still exists.
    EXPECT_EQ(state().status, AuthStatus::authenticated);
    EXPECT_EQ(state().deletionFailure, AccountDeletionFailure::appleAccountMismatch);
    EXPECT_EQ(state().user->id, QStringLiteral("sub-ann"));

    // Adds a second name entry behind the first and does not replace it. The expected Ann Lee
    // shows that the later entry wins when the attributes are read.
    client_.attributes.append({QStringLiteral("name"), QStringLiteral("Ann Lee")});
    bloc_->add(AuthUserRefreshRequested{});
    ASSERT_TRUE(spinUntil([&] { return state().user->name == QStringLiteral("Ann Lee"); }));
    // No step clears the failure kind explicitly: it is absent because a state made by copyWith
    // does not inherit it, so a screen has to react to it when it is published.
    EXPECT_EQ(state().deletionFailure, std::nullopt);
    EXPECT_EQ(state().status, AuthStatus::authenticated);
}

TEST_F(AuthBlocTest, SetAndClearError) {
    // A check made by a screen, such as an empty field, uses the same error state as a failed
    // request, and the text is taken over word for word.
    bloc_->add(AuthSetError{QStringLiteral("Please enter your e-mail.")});
    EXPECT_EQ(state().status, AuthStatus::error);
    EXPECT_EQ(state().errorMessage, QStringLiteral("Please enter your e-mail."));
    bloc_->add(AuthClearError{});
    EXPECT_EQ(state().status, AuthStatus::unauthenticated);
    EXPECT_EQ(state().errorMessage, std::nullopt);

    signIn();
    bloc_->add(AuthClearError{});
    // The event does not depend on an error being shown: from authenticated it leads to
    // unauthenticated as well.
    EXPECT_EQ(state().status, AuthStatus::unauthenticated);
}

}  // namespace
}  // namespace zt
