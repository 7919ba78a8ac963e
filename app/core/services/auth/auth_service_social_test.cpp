// The social session: its renewal through the profile interface's refresh route, its storage and its
// end.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/moderation/account_ban.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/testing/auth_service_fixture.h"
#include "libs/secure_storage/testing/file_secure_storage.h"

namespace zt {
namespace {

using testing::FakeCognitoClient;
using testing::Outcome;
using zt::testing::await;

// These tests store a social session, move the clock, set the next HTTP answer and then ask for a
// token, which shows whether the session was renewed, kept or ended. A stored session has
// 3,300,000 ms to run, and the clock steps are chosen against that number. Making another service
// over the same storage plays the part of a restart. expired_ counts the announced session ends,
// and holdsSocialKeys tells whether the stored keys are still there.
class SocialSessionTest : public testing::AuthServiceFixture {};

TEST_F(SocialSessionTest, ASocialTokenIsRenewedOnlyInItsLastTwoMinutes) {
    storeSocialSession();
    // The 200,000 ms that remain are more than the two-minute margin of 120,000 ms, while the
    // 100,000 ms after the next step are less. The two steps thus land on either side of it.
    clock_.advance(3'300'000 - 200'000);  // 200 s left: a fetch runs but answers the cached token
    EXPECT_EQ(token(), ok(QStringLiteral("social-id-1")));
    EXPECT_EQ(refreshCalls(), 0);

    clock_.advance(100'000);  // 100 s left: the refresh route is called
    http_.answer(200, refreshAnswer(QStringLiteral("social-id-2")));
    EXPECT_EQ(token(), ok(QStringLiteral("social-id-2")));
    // Has to hold before back() is used below, since back() on an empty list is undefined.
    ASSERT_EQ(refreshCalls(), 1);
    const AuthHttpRequest& request = http_.requests.back();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.url, QUrl(QStringLiteral("https://profile.test/auth/refresh")));
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object(),
              (QJsonObject{{QStringLiteral("refreshToken"), QStringLiteral("r1")}}));
    EXPECT_TRUE(
        request.headers.contains(qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))));
    EXPECT_TRUE(request.headers.contains(qMakePair(QByteArray("X-App-Platform"), QByteArray("windows"))));
    // The header must be absent altogether: the refresh token in the body is the only credential
    // this request carries.
    for (const auto& header : request.headers) {
        EXPECT_NE(header.first, QByteArray("Authorization"));
    }
}

TEST_F(SocialSessionTest, ClearIdTokenCacheMakesTheNextCallUseTheRefreshRoute) {
    storeSocialSession();
    // The token has nearly its whole life left, so only the cleared cache can explain the refresh.
    // The refresh token survives the clearing, or the next call could not renew.
    auth_->clearIdTokenCache();
    http_.answer(200, refreshAnswer(QStringLiteral("social-id-2")));
    EXPECT_EQ(token(), ok(QStringLiteral("social-id-2")));
    EXPECT_EQ(refreshCalls(), 1);
    EXPECT_TRUE(client_.fetchForceFlags.empty());  // a social session never asks the sign-in client
}

TEST_F(SocialSessionTest, TheRefreshRouteAnswersAreSortedIntoRenewedEndedOrTryLater) {
    const QByteArray banBody =
        R"({"error":"account_banned","ban":{"reason":"harassment","until":1893456000,"note":" Be kind "}})";
    // One row for each kind of answer. A usual hour gives 3,600,000 ms less the 300,000 ms margin,
    // so 3,300,000. An "expiresIn" of 100 gives half its life, 50,000, and 2,000,000,000 is over
    // the limit of 366 days and counts as an hour. The two 503 rows differ only in whether a
    // cached token is there to fall back on.
    const struct {
        const char* name;
        int status;
        QByteArray body;
        bool tokenStillCached;
        Outcome expected;
        std::optional<qint64> expiryFromNowMs;  // checked when the token was renewed
        bool sessionEnds;
    } cases[] = {
        {"renewed", 200, refreshAnswer(QStringLiteral("new")), true, ok(QStringLiteral("new")), 3'300'000,
         false},
        {"200 without expiresIn", 200, refreshAnswer(QStringLiteral("new"), std::nullopt), true,
         ok(QStringLiteral("new")), 3'300'000, false},
        // A token shorter-lived than the margin is neither stored as run out nor used past its end.
        {"expiresIn 100", 200, refreshAnswer(QStringLiteral("new"), 100), true, ok(QStringLiteral("new")),
         50'000, false},
        {"expiresIn absurd", 200, refreshAnswer(QStringLiteral("new"), 2'000'000'000), true,
         ok(QStringLiteral("new")), 3'300'000, false},
        {"200 without accessToken", 200, R"({"idToken":"new"})", true, ok(QStringLiteral("social-id-1")),
         std::nullopt, false},
        {"401", 401, R"({"error":"invalid_refresh_token"})", true,
         signedOut(QStringLiteral("Your session has expired. Please sign in again.")), std::nullopt, true},
        {"403 ban", 403, banBody, true,
         signedOut(QStringLiteral("Your session has expired. Please sign in again.")), std::nullopt, true},
        {"503 with a cached token", 503, "{}", true, ok(QStringLiteral("social-id-1")), std::nullopt, false},
        {"503 without a cached token", 503, "{}", false,
         transient(QStringLiteral("Unable to refresh session. Please check your connection.")), std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Some rows end the session, so each starts with a new service and a counter at zero. The
        // clock runs on from row to row, which does no harm because the session is stored relative
        // to the current time.
        auth_ = make(storage_);
        expired_ = 0;
        storeSocialSession();
        // Leaves 100,000 ms: renewal is due, yet the old token has not run out. That is why a 503
        // can still be answered with social-id-1.
        clock_.advance(3'300'000 - 100'000);  // inside the renewal window
        if (!c.tokenStillCached) {
            auth_->clearIdTokenCache();
        }
        http_.answer(c.status, c.body);
        EXPECT_EQ(token(), c.expected);
        if (c.expiryFromNowMs) {
            // The comparison can be exact because the clock moves only when a test advances it.
            EXPECT_EQ(auth_->tokenExpiryMs(), clock_.nowMs() + *c.expiryFromNowMs);
            EXPECT_GT(*auth_->tokenExpiryMs(), clock_.nowMs());
        }
        EXPECT_EQ(expired_, c.sessionEnds ? 1 : 0);
        if (c.sessionEnds) {
            // The keys may still be there when token() answers, so the test waits for the deletion
            // instead of checking once.
            EXPECT_TRUE(zt::testing::spinUntil([&] { return !holdsSocialKeys(); }));
            EXPECT_FALSE(auth_->isSocialSignInUser());
        } else {
            EXPECT_TRUE(holdsSocialKeys());
        }
    }
    // Only the 403 row carries a ban, and the notice stays until it is taken, so it can be read
    // after the loop. The note arrives as " Be kind " and is expected without its outer spaces.
    const std::optional<AccountBan> ban = AccountBanNotice::take();
    ASSERT_TRUE(ban);
    EXPECT_EQ(ban->reason, AccountBanReason::harassment);
    EXPECT_EQ(ban->note, QStringLiteral("Be kind"));
}

TEST_F(SocialSessionTest, ARotatedRefreshTokenReplacesTheStoredOne) {
    storeSocialSession();
    auth_->clearIdTokenCache();
    http_.answer(200, R"({"idToken":"new","accessToken":"a","expiresIn":3600,"refreshToken":"r2"})");
    // The returned token does not matter here; the call is made for what it does to the refresh
    // token.
    token();
    EXPECT_EQ(storage_.values().value(AuthService::kSocialRefreshToken), QStringLiteral("r2"));
    auth_->clearIdTokenCache();
    http_.answer(200, refreshAnswer(QStringLiteral("newer")));
    token();
    // The storage check above covers the written copy. This one shows that the running service
    // sends the new token too, instead of the r1 it started with.
    EXPECT_EQ(
        QJsonDocument::fromJson(http_.requests.back().body).object().value(QStringLiteral("refreshToken")),
        QStringLiteral("r2"));
}

TEST_F(SocialSessionTest, WithoutASecureProfileBaseTheRefreshTokenIsNeverSentAndTheSessionEnds) {
    // The two cases are refused at different points: an empty base before a URL is built, and a
    // plain http one by the check on that URL.
    for (const char* base : {"", "http://profile.example.com"}) {
        SCOPED_TRACE(base);
        env_.loadFromString(QStringLiteral("PROFILE_API_URL=") + QLatin1String(base));
        auth_ = make(storage_);
        expired_ = 0;
        http_.requests.clear();
        storeSocialSession();
        // Without a cached token the call has to attempt a renewal, which is where the base is
        // examined.
        auth_->clearIdTokenCache();
        EXPECT_EQ(token(), signedOut(QStringLiteral("Your session has expired. Please sign in again.")));
        EXPECT_TRUE(http_.requests.empty());
        EXPECT_EQ(expired_, 1);
    }
    // Loopback stays allowed (the local stand-in).
    env_.loadFromString(QStringLiteral("PROFILE_API_URL=http://127.0.0.1:4100/profile"));
    // The steps are the same as in the loop, and the scheme is plain http again, so it is the
    // loopback host that makes the difference.
    auth_ = make(storage_);
    storeSocialSession();
    auth_->clearIdTokenCache();
    http_.answer(200, refreshAnswer(QStringLiteral("local")));
    EXPECT_EQ(token(), ok(QStringLiteral("local")));
}

TEST_F(SocialSessionTest, AMissingRefreshTokenEndsTheSessionAtItsFirstRenewal) {
    storeSocialSession(std::nullopt);
    // The old token still has 100,000 ms left, but a renewal that cannot succeed ends the session
    // at once instead of using up that time.
    clock_.advance(3'300'000 - 100'000);
    EXPECT_EQ(token(), signedOut(QStringLiteral("Your session has expired. Please sign in again.")));
    EXPECT_EQ(expired_, 1);
    // refreshSocialTokens gives up before it builds a request when it holds no refresh token.
    EXPECT_TRUE(http_.requests.empty());
}

TEST_F(SocialSessionTest, TheStoredSessionIsLoadedOnceAndItsExpiryIsStoredInUtc) {
    storeSocialSession();
    const QString stored = storage_.values().value(AuthService::kSocialTokenExpiry);
    EXPECT_TRUE(stored.endsWith(QLatin1Char('Z'))) << stored.toStdString();
    // Reading the text back must give the exact millisecond, so neither the fraction nor the zone
    // may get lost on the way.
    EXPECT_EQ(QDateTime::fromString(stored, Qt::ISODateWithMs).toMSecsSinceEpoch(),
              clock_.nowMs() + 3'300'000);

    auto next = make(storage_);
    EXPECT_TRUE(await(next->loadPersistedSocialTokens()));
    EXPECT_TRUE(next->isSocialSignInUser());
    // token() asks auth_, so the reloaded service has to take its place before the next check.
    auth_ = std::move(next);
    EXPECT_EQ(token(), ok(QStringLiteral("social-id-1")));
    EXPECT_TRUE(http_.requests.empty());
}

TEST_F(SocialSessionTest, ALegacyLocalExpiryIsStillReadAndABrokenOneDeletesTheSession) {
    storeSocialSession();
    // The format has no zone designator, so the text can only be read correctly as local time. It
    // keeps the milliseconds, which makes the exact comparison below possible.
    const QString local = QDateTime::fromMSecsSinceEpoch(clock_.nowMs() + 3'000'000)
                              .toLocalTime()
                              .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    await(storage_.write(AuthService::kSocialTokenExpiry, local));
    auto legacy = make(storage_);
    EXPECT_TRUE(await(legacy->loadPersistedSocialTokens()));
    EXPECT_EQ(legacy->tokenExpiryMs(), clock_.nowMs() + 3'000'000);

    // Only the expiry is spoiled; both tokens are still stored. An unreadable expiry alone must be
    // enough to delete the whole session.
    await(storage_.write(AuthService::kSocialTokenExpiry, QStringLiteral("not a date")));
    auto broken = make(storage_);
    EXPECT_FALSE(await(broken->loadPersistedSocialTokens()));
    EXPECT_FALSE(broken->isSocialSignInUser());
    EXPECT_FALSE(holdsSocialKeys());
}

TEST_F(SocialSessionTest, ASessionThatRanOutWhileClosedIsRenewedDuringTheLoad) {
    storeSocialSession();
    // The session ends after 3,300,000 ms, so it is now 700,000 ms past its end and the load has
    // to try a renewal.
    clock_.advance(4'000'000);  // past its end
    auto next = make(storage_);
    http_.answerNetworkFailure();
    EXPECT_TRUE(await(next->loadPersistedSocialTokens()));  // unreachable: the stored token stands
    auth_ = std::move(next);
    // The failure set above was for the renewal during the load. The network now stays down, so
    // this call cannot renew either and still answers with the old token.
    http_.networkDown = true;
    EXPECT_EQ(token(), ok(QStringLiteral("social-id-1")));

    http_.networkDown = false;
    // The failed renewals wrote nothing, so this service finds the same expired session in storage
    // and renews it during its own load.
    auto renewed = make(storage_);
    http_.answer(200, refreshAnswer(QStringLiteral("renewed")));
    EXPECT_TRUE(await(renewed->loadPersistedSocialTokens()));
    auth_ = std::move(renewed);
    EXPECT_EQ(token(), ok(QStringLiteral("renewed")));

    auto revoked = make(storage_);
    // Moves past the end of the renewed session as well, because its stored expiry was 3,300,000
    // ms after the renewal.
    clock_.advance(4'000'000);
    // The body names no error, so the status alone has to end the session.
    http_.answer(401, "{}");
    EXPECT_FALSE(await(revoked->loadPersistedSocialTokens()));
    // No waiting is needed here, because the load itself awaits the deletion of the keys before it
    // answers.
    EXPECT_FALSE(holdsSocialKeys());
}

TEST_F(SocialSessionTest, SignOutIsDurableAcrossARestart) {
    QTemporaryDir dir;
    secure_storage::testing::FileSecureStorage file(dir.filePath(QStringLiteral("secrets.json")));
    auth_ = make(file);
    storeSocialSession();
    await(auth_->signOut());
    EXPECT_TRUE(auth_->isKnownSignedOut());
    // The first service must be gone before the restart is played. It also uses the local file
    // storage, which is destroyed at the end of this test, before the fixture's members are.
    auth_.reset();

    auto restarted = make(file);
    EXPECT_FALSE(await(restarted->loadPersistedSocialTokens()));
    // Each key is read back from the file, so a single one left behind by the sign-out is reported
    // by name.
    for (const QString& key : AuthService::socialKeys()) {
        EXPECT_FALSE(await(file.read(key)).has_value()) << key.toStdString();
    }
}

// A store whose deletes fail: sign-out must still leave nothing that loads as a session.
class UndeletableStorage : public secure_storage::MemorySecureStorage {
public:
    QCoro::Task<void> remove(QString) override {
        throw secure_storage::SecureStorageError(secure_storage::SecureStorageError::Kind::failed,
                                                 QStringLiteral("the keyring refused the delete"));
        // Never reached, but it makes this function a coroutine. The exception is therefore
        // carried by the task and appears when the delete is awaited, not at the call itself.
        co_return;
    }
};

TEST_F(SocialSessionTest, AFailedDeleteAtSignOutLeavesATombstoneThatNoRestartReadsAsASession) {
    UndeletableStorage storage;
    auth_ = make(storage);
    storeSocialSession();
    await(auth_->signOut());  // the tombstone stands in for the deletes: no failure to report
    // The deletes were refused, so the marker is overwritten instead. loadSocial accepts only
    // "true" and looks at no other key after reading this value.
    EXPECT_EQ(storage.values().value(AuthService::kIsSocialUser), QStringLiteral("false"));
    // The service uses the local storage and must not outlive it, so it is destroyed before the
    // test ends and before the restart is played.
    auth_.reset();
    auto restarted = make(storage);
    EXPECT_FALSE(await(restarted->loadPersistedSocialTokens()));
    EXPECT_FALSE(restarted->isSocialSignInUser());
}

TEST_F(SocialSessionTest, StoringTheSocialSessionWritesTheUserInfoInItsOrder) {
    storeSocialSession();
    // The text is compared as a whole because the order of the members is part of the check: a
    // QJsonObject would sort them and put "email" first.
    EXPECT_EQ(
        storage_.values().value(AuthService::kSocialUserInfo),
        QStringLiteral(
            R"({"userId":"google_1","email":"s@x.test","name":"Sam","picture":null,"hasPasswordSet":false})"));
    EXPECT_EQ(storage_.values().value(AuthService::kIsSocialUser), QStringLiteral("true"));
    const std::optional<QJsonObject> info = await(auth_->getSocialUserInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value(QStringLiteral("name")).toString(), QStringLiteral("Sam"));
}

}  // namespace
}  // namespace zt
