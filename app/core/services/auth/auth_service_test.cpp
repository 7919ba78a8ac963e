#include "core/services/auth/auth_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/moderation/account_ban.h"
#include "core/services/auth/testing/auth_service_fixture.h"
#include "libs/secure_storage/testing/held_secure_storage.h"

namespace zt {
namespace {

using cognito::CognitoException;
using testing::FakeCognitoClient;
using testing::Outcome;
using zt::testing::await;

class AuthServiceTest : public testing::AuthServiceFixture {};

// Runs `task` to its end while `keyring` holds its answers: nothing when it needed the keyring for that
// (the keyring is then let go so that it ends). A failure of the task counts as an end without a value.
template <typename T>
std::optional<T> endedWhileHeld(QCoro::Task<T> task, secure_storage::testing::HeldSecureStorage& keyring) {
    auto result = std::make_shared<std::optional<std::optional<T>>>();
    [](QCoro::Task<T> running, std::shared_ptr<std::optional<std::optional<T>>> out) -> QCoro::Task<void> {
        try {
            *out = co_await std::move(running);
        } catch (...) {
            *out = std::optional<T>();
        }
    }(std::move(task), result);
    if (zt::testing::spinUntil([&] { return result->has_value(); }, 1000)) {
        return **result;
    }
    keyring.release();
    zt::testing::spinUntil([&] { return result->has_value(); });
    return std::nullopt;
}

QCoro::Task<bool> ended(QCoro::Task<void> task) {
    co_await std::move(task);
    co_return true;
}

QString jwtExpiringAt(qint64 expSeconds) {
    const QByteArray payload = QJsonDocument(QJsonObject{{QStringLiteral("exp"), expSeconds}})
                                   .toJson(QJsonDocument::Compact)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("eyJhbGciOiJub25lIn0.") + QString::fromLatin1(payload) + QStringLiteral(".");
}

TEST_F(AuthServiceTest, ACognitoTokenIsReusedUntilFiveMinutesBeforeItsLocalEnd) {
    EXPECT_EQ(token(), ok(QStringLiteral("token-1")));
    ASSERT_EQ(client_.fetchForceFlags, std::vector<bool>{false});  // no expiry yet: no forced refresh

    clock_.advance(3'300'000 - 301'000);  // 301 s left
    client_.session = FakeCognitoClient::signedIn(QStringLiteral("token-2"));
    EXPECT_EQ(token(), ok(QStringLiteral("token-1")));
    EXPECT_EQ(client_.fetchForceFlags.size(), 1u);

    clock_.advance(2'000);  // 299 s left
    EXPECT_EQ(token(), ok(QStringLiteral("token-2")));
    EXPECT_EQ(client_.fetchForceFlags, (std::vector<bool>{false, true}));
}

TEST_F(AuthServiceTest, TheLocalEndIsNeverLaterThanTheTokensOwnExpiry) {
    const qint64 nowSeconds = clock_.nowMs() / 1000;
    client_.session = FakeCognitoClient::signedIn(jwtExpiringAt(nowSeconds + 600));
    ASSERT_TRUE(token().failureType.isEmpty());
    EXPECT_EQ(auth_->tokenExpiryMs(), (nowSeconds + 600) * 1000);
    clock_.advance(301'000);  // 299 s before the token's own end
    token();
    EXPECT_EQ(client_.fetchForceFlags, (std::vector<bool>{false, true}));
}

TEST_F(AuthServiceTest, TenConcurrentCallersShareOneFetchAndItsOutcome) {
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failure" : "token");
        client_.fetchForceFlags.clear();
        auth_->clearIdTokenCache();
        client_.holdFetches = true;
        if (fail) {
            client_.session = FakeCognitoClient::signedOut();
        }
        std::vector<Outcome> outcomes(10);
        for (Outcome& out : outcomes) {
            testing::collect(auth_->getIdToken(), out);
        }
        EXPECT_EQ(client_.fetchForceFlags.size(), 1u);
        client_.release();
        ASSERT_TRUE(zt::testing::spinUntil([&] { return outcomes.back().done; }));
        for (const Outcome& out : outcomes) {
            EXPECT_EQ(out, fail ? signedOut(QStringLiteral("User is not signed in"))
                                : ok(QStringLiteral("token-1")));
        }
        client_.holdFetches = false;
    }
}

// The start-up hold's waiters go on at the turn after the session is known. When that turn never comes
// (the event loop ended first), the queued release is destroyed with the application's event queue, under
// that queue's lock: a waiter let go from there would go on to a request that waits for the same lock.
TEST_F(AuthServiceTest, HeldTokenCallersGoOnAtTheNextTurnAndNotFromADroppedRelease) {
    auth_->holdTokensUntilSessionKnown();
    Outcome held;
    testing::collect(auth_->getIdToken(), held);
    auth_->sessionKnown();
    EXPECT_FALSE(held.done);  // not before the next turn
    // What the application's end does with the calls still queued.
    QCoreApplication::removePostedEvents(auth_.get());
    QCoreApplication::removePostedEvents(QCoreApplication::instance());
    EXPECT_FALSE(held.done);
    EXPECT_FALSE(auth_->tokensHeld());  // new callers go on at once
    EXPECT_EQ(token(), ok(QStringLiteral("token-1")));

    // The next release that runs lets the earlier waiter go on too.
    auth_->holdTokensUntilSessionKnown();
    Outcome next;
    testing::collect(auth_->getIdToken(), next);
    auth_->sessionKnown();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return held.done && next.done; }));
    EXPECT_EQ(held, ok(QStringLiteral("token-1")));
    EXPECT_EQ(next, ok(QStringLiteral("token-1")));
}

TEST_F(AuthServiceTest, ClearIdTokenCacheForcesARefresh) {
    token();
    auth_->clearIdTokenCache();
    client_.session = FakeCognitoClient::signedIn(QStringLiteral("token-2"));
    EXPECT_EQ(token(), ok(QStringLiteral("token-2")));
    EXPECT_EQ(client_.fetchForceFlags, (std::vector<bool>{false, true}));
}

TEST_F(AuthServiceTest, FetchFailuresAreSortedByWhatTheyAre) {
    const QString banMarker = QStringLiteral("ZANTU_ACCOUNT_BANNED:eyJyZWFzb24iOiJzcGFtIn0");
    const struct {
        const char* name;
        CognitoException failure;
        Outcome expected;
        int expiredEvents;
        int clientSignOuts;
    } cases[] = {
        {"refresh token refused",
         CognitoException::fromService(400, QStringLiteral("NotAuthorizedException"),
                                       QStringLiteral("Refresh Token has been revoked")),
         signedOut(QStringLiteral("Your session has expired. Please sign in again.")), 1, 1},
        {"user deleted",
         CognitoException::fromService(400, QStringLiteral("UserNotFoundException"),
                                       QStringLiteral("User does not exist.")),
         signedOut(QStringLiteral("Your session has expired. Please sign in again.")), 1, 1},
        // A bad parameter says "Invalid" but says nothing about the session: it is passed on.
        {"bad parameter",
         CognitoException::fromService(400, QStringLiteral("InvalidParameterException"),
                                       QStringLiteral("Invalid parameter: ClientMetadata")),
         Outcome{true,
                 {},
                 QStringLiteral("InvalidParameterException"),
                 QStringLiteral("Invalid parameter: ClientMetadata")},
         0, 0},
        {"throttled",
         CognitoException::fromService(400, QStringLiteral("TooManyRequestsException"),
                                       QStringLiteral("Rate exceeded, refresh later")),
         Outcome{true,
                 {},
                 QStringLiteral("TooManyRequestsException"),
                 QStringLiteral("Rate exceeded, refresh later")},
         0, 0},
        // A type this code does not know is judged by its wording.
        {"unknown type, expired",
         CognitoException::fromService(400, QStringLiteral("SomethingNewException"),
                                       QStringLiteral("Token expired")),
         signedOut(QStringLiteral("Your session has expired. Please sign in again.")), 1, 1},
        {"offline", CognitoException::network(QStringLiteral("no route")),
         transient(QStringLiteral("Could not reach authentication: NetworkException: no route")), 0, 0},
        {"banned",
         CognitoException::fromService(
             400, QStringLiteral("UserLambdaValidationException"),
             QStringLiteral("PreTokenGeneration failed with error ") + banMarker + "."),
         signedOut(QStringLiteral("This account is banned.")), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expired_ = 0;
        client_.signOutCount = 0;
        client_.fetchThrows = c.failure;
        auth_->clearIdTokenCache();
        EXPECT_EQ(token(), c.expected);
        EXPECT_EQ(expired_, c.expiredEvents);
        EXPECT_EQ(client_.signOutCount, c.clientSignOuts);
        client_.session = FakeCognitoClient::signedIn(QStringLiteral("token-1"));
    }
    EXPECT_EQ(AccountBanNotice::take()->reason, AccountBanReason::spam);
}

TEST_F(AuthServiceTest, ASessionCarryingAFailureEndsOnlyForSessionEndingFailures) {
    client_.session = FakeCognitoClient::failed(
        CognitoException::sessionExpired(QStringLiteral("Refresh Token has expired")));
    EXPECT_EQ(token(), signedOut(QStringLiteral("Your session has expired. Please sign in again.")));
    EXPECT_EQ(expired_, 1);

    // Offline: the client still says signed in; the caller is told to try later.
    client_.session = FakeCognitoClient::failed(CognitoException::network(QStringLiteral("offline")));
    EXPECT_EQ(token(),
              transient(QStringLiteral("Could not reach authentication: NetworkException: offline")));
    EXPECT_EQ(expired_, 1);
}

TEST_F(AuthServiceTest, AStuckClientIsRestartedOnceAndTheFetchRunsAgain) {
    int calls = 0;
    client_.fetchThrowsOther = [&] {
        if (++calls == 1) {
            throw CognitoException::invalidState(
                QStringLiteral("FetchAuthSession on a closed state machine"));
        }
    };
    await(auth_->initialize());
    EXPECT_EQ(token(), ok(QStringLiteral("token-1")));
    EXPECT_EQ(client_.resetCount, 1);
    EXPECT_EQ(client_.configureCount, 2);
}

TEST_F(AuthServiceTest, SignOutWhileAFetchWaitsFailsTheFetchAndKeepsNothing) {
    client_.holdFetches = true;
    Outcome waiting;
    testing::collect(auth_->getIdToken(), waiting);
    bool signedOutDone = false;
    [](AuthService& auth, bool& done) -> QCoro::Task<void> {
        co_await auth.signOut();
        done = true;
    }(*auth_, signedOutDone);
    // During the sign-out: at once, without asking the client.
    const size_t fetches = client_.fetchForceFlags.size();
    EXPECT_EQ(token(), signedOut(QStringLiteral("User is not signed in")));
    EXPECT_EQ(client_.fetchForceFlags.size(), fetches);
    client_.release();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return waiting.done && signedOutDone; }));
    EXPECT_EQ(waiting, signedOut(QStringLiteral("Signed out while fetching a token")));
    EXPECT_FALSE(auth_->tokenExpiryMs().has_value());
    EXPECT_TRUE(auth_->isKnownSignedOut());
}

TEST_F(AuthServiceTest, ASignInDuringASignOutKeepsItsSession) {
    client_.holdSignOut = true;
    bool signedOutDone = false;
    [](AuthService& auth, bool& done) -> QCoro::Task<void> {
        co_await auth.signOut();
        done = true;
    }(*auth_, signedOutDone);
    client_.holdSignOut = false;
    EXPECT_TRUE(await(auth_->signInWithEmailAndPassword(QStringLiteral("a@b.test"), QStringLiteral("pw")))
                    .isSignedIn);
    client_.release();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return signedOutDone; }));
    EXPECT_FALSE(auth_->isKnownSignedOut());
}

TEST_F(AuthServiceTest, IsSignedInAsksTheClientOnceAndRemembersASignedOutAnswer) {
    client_.session = FakeCognitoClient::signedOut();
    EXPECT_FALSE(await(auth_->isSignedIn()));
    EXPECT_FALSE(await(auth_->isSignedIn()));
    EXPECT_EQ(client_.fetchForceFlags.size(), 1u);
    auth_->markSignedIn();
    client_.session = FakeCognitoClient::signedIn(QStringLiteral("t"));
    EXPECT_TRUE(await(auth_->isSignedIn()));
}

TEST_F(AuthServiceTest, AFreshInstallForgetsWhatAnEarlierInstallLeft) {
    storeSocialSession();
    await(auth_->cacheUserProfile(QStringLiteral("s@x.test"), false, std::nullopt, std::nullopt,
                                  QStringLiteral("u")));
    ASSERT_TRUE(holdsSocialKeys());
    freshInstall_ = true;
    auto fresh = make(storage_);
    await(fresh->initialize());
    EXPECT_FALSE(holdsSocialKeys());
    EXPECT_FALSE(storage_.values().contains(AuthService::kCachedUserProfile));
    EXPECT_EQ(client_.signOutCount, 1);
    EXPECT_TRUE(fresh->isInitialized());
}

// A first start waits for no keyring answer to know that nobody is signed in; what this run stores while
// the forget still waits on the keyring comes after it, so a social sign-in made meanwhile is kept and
// a later start finds it.
TEST_F(AuthServiceTest, AFreshInstallKnowsNobodyIsSignedInAtOnceAndKeepsWhatItStoresWhileForgetting) {
    storeSocialSession();  // the earlier install's
    await(auth_->cacheUserProfile(QStringLiteral("s@x.test"), false, std::nullopt, std::nullopt,
                                  QStringLiteral("u")));
    freshInstall_ = true;
    secure_storage::testing::HeldSecureStorage keyring(storage_);
    keyring.hold();
    auto fresh = make(keyring);
    await(fresh->initialize());
    EXPECT_GT(keyring.waiting(), 0);
    // The start-up check's steps, all answered without the keyring.
    const std::optional<std::optional<QJsonObject>> profile =
        endedWhileHeld(fresh->getCachedUserProfile(), keyring);
    ASSERT_TRUE(profile);
    EXPECT_FALSE(*profile);
    EXPECT_EQ(endedWhileHeld(fresh->loadPersistedSocialTokens(), keyring), false);
    EXPECT_EQ(endedWhileHeld(fresh->isSignedIn(), keyring), false);
    EXPECT_EQ(endedWhileHeld(ended(fresh->clearCachedUserProfile()), keyring), true);
    Outcome refused;
    testing::collect(fresh->getIdToken(), refused);
    EXPECT_TRUE(zt::testing::spinUntil([&] { return refused.done; }, 1000));
    EXPECT_EQ(refused.failureType, QStringLiteral("SignedOutException"));
    ASSERT_GT(keyring.waiting(), 0);  // the forget still waits

    // A profile copy and a social session stored while the forget waits (the forget deletes the copy's
    // key last: written at once, it would be gone).
    bool stored = false;
    [](AuthService& auth, bool& done) -> QCoro::Task<void> {
        co_await auth.cacheUserProfile(QStringLiteral("t@x.test"), false, QStringLiteral("Tam"), std::nullopt,
                                       QStringLiteral("google_2"));
        co_await auth.storeSocialSignInTokens(QStringLiteral("social-access-2"), QStringLiteral("t@x.test"),
                                              false, QStringLiteral("social-id-2"), QStringLiteral("Tam"),
                                              std::nullopt, QStringLiteral("r2"), QStringLiteral("google_2"));
        done = true;
    }(*fresh, stored);
    keyring.release();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return stored && keyring.waiting() == 0; }));
    EXPECT_EQ(storage_.values().value(AuthService::kSocialIdToken), QStringLiteral("social-id-2"));
    EXPECT_EQ(storage_.values().value(AuthService::kSocialRefreshToken), QStringLiteral("r2"));
    EXPECT_EQ(QJsonDocument::fromJson(storage_.values().value(AuthService::kCachedUserProfile).toUtf8())
                  .object()
                  .value(QStringLiteral("userId")),
              QStringLiteral("google_2"));
    EXPECT_EQ(client_.signOutCount, 1);

    freshInstall_ = false;
    auto later = make(storage_);
    await(later->initialize());
    Outcome laterToken;
    testing::collect(later->getIdToken(), laterToken);
    EXPECT_TRUE(zt::testing::spinUntil([&] { return laterToken.done; }));
    EXPECT_EQ(laterToken, ok(QStringLiteral("social-id-2")));
}

TEST_F(AuthServiceTest, AConfigurationFailureLeavesTheServiceUninitialisedForALaterTry) {
    client_.configureThrows = true;
    EXPECT_THROW(await(auth_->initialize()), CognitoException);
    EXPECT_FALSE(auth_->isInitialized());
    client_.configureThrows = false;
    await(auth_->initialize());
    EXPECT_TRUE(auth_->isInitialized());
}

}  // namespace
}  // namespace zt
