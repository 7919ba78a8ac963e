/*
 * Runs AuthRepository over the fixture's service, with the client, the HTTP answers and the stored
 * social session set by hand so that each case meets a chosen success or failure. `await` turns a
 * coroutine into a plain result or a thrown exception. The cases settle which failures are
 * wrapped, which one passes as it is, and which user wins when two are at hand. The last test
 * needs no repository: it checks the id lookup of current_user against a preferences file in a
 * temporary directory.
 */
#include "features/auth/data/auth_repository.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/errors/app_exception.h"
#include "core/services/auth/account_deletion.h"
#include "core/services/auth/testing/auth_service_fixture.h"
#include "features/auth/domain/current_user.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

using cognito::CognitoException;
using zt::testing::await;

class AuthRepositoryTest : public testing::AuthServiceFixture {
protected:
    void SetUp() override {
        // The base's set-up runs before `*auth_` is dereferenced. The repository keeps only a
        // reference to that service, so replacing auth_ later would call for a new repository.
        AuthServiceFixture::SetUp();
        repository_ = std::make_unique<AuthRepository>(*auth_);
    }
    std::unique_ptr<AuthRepository> repository_;
};

TEST_F(AuthRepositoryTest, FailuresAreWrappedWithTheirCauseStillReadable) {
    // The failure stays set, so it serves both the sign-in here and the password reset below.
    client_.callThrows = CognitoException::fromService(400, QStringLiteral("UserNotFoundException"),
                                                       QStringLiteral("User does not exist."));
    try {
        await(repository_->signIn(QStringLiteral("a@x.test"), QStringLiteral("pw")));
        // Reached only when nothing was thrown; without it a call that wrongly succeeds would pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(
            e.toString(),
            QStringLiteral("Exception: Failed to sign in: UserNotFoundException: User does not exist."));
    }
    try {
        await(repository_->resetPassword(QStringLiteral("a@x.test")));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Failed to request password reset: UserNotFoundException")));
    }
}

TEST_F(AuthRepositoryTest, AnAccountDeletionFailurePassesUnwrapped) {
    // The exact type is asked for: a wrapped plain Exception would not match it.
    http_.answer(403, R"({"error":"apple_account_mismatch"})");
    EXPECT_THROW(await(repository_->deleteAccount(QStringLiteral("t"))), AccountDeletionException);
}

TEST_F(AuthRepositoryTest, TheCurrentUserIsTheSocialOneWhenItsInfoReadsElseTheClientsUser) {
    EXPECT_FALSE(await(repository_->getCurrentUser()).has_value());

    client_.currentUser = cognito::AuthUser{QStringLiteral("pool-user"), QStringLiteral("name")};
    client_.attributes = {{QStringLiteral("email"), QStringLiteral("p@x.test")}};
    EXPECT_EQ(await(repository_->getCurrentUser())->email, QStringLiteral("p@x.test"));
    EXPECT_EQ(await(repository_->signedInUserId()), QStringLiteral("pool-user"));

    // The client's user is still set, so getting "google_1" shows that the social session takes
    // precedence.
    storeSocialSession();
    EXPECT_EQ(await(repository_->getCurrentUser())->id, QStringLiteral("google_1"));

    // A social session whose info went missing falls back to the client's user.
    await(storage_.remove(AuthService::kSocialUserInfo));
    EXPECT_EQ(await(repository_->getCurrentUser())->id, QStringLiteral("pool-user"));

    // With the social info gone the answer depends on the client, so its failure comes out as an
    // exception instead of reading as "no user".
    client_.callThrows = CognitoException::network(QStringLiteral("offline"));
    EXPECT_THROW(await(repository_->getCurrentUser()), Exception);
}

TEST_F(AuthRepositoryTest, IsSignedInNeverFails) {
    client_.fetchThrows = CognitoException::network(QStringLiteral("offline"));
    EXPECT_FALSE(await(repository_->isSignedIn()));
}

TEST(CurrentUser, TheStateUserElseTheLastSignedInIdElseNone) {
    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(QStringLiteral("p.json")));
    EXPECT_FALSE(getCurrentUserId(std::nullopt, prefs).has_value());
    EXPECT_EQ(getCurrentUserIdOrEmpty(std::nullopt, prefs), QString());
    prefs.setString(kCachedUserIdKey, QStringLiteral("last"));
    EXPECT_EQ(getCurrentUserId(std::nullopt, prefs), QStringLiteral("last"));
    // The cached id "last" is still stored, so "now" proves that the state's user goes first.
    User user;
    user.id = QStringLiteral("now");
    EXPECT_EQ(getCurrentUserId(user, prefs), QStringLiteral("now"));
}

}  // namespace
}  // namespace zt
