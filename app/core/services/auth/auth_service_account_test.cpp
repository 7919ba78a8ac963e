// The account operations: sign-up and its metadata, account deletion, the profile copy and the social
// user info updates.

#include <gtest/gtest.h>

#include "core/services/auth/account_deletion.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/testing/auth_service_fixture.h"

namespace zt {
namespace {

using cognito::CognitoException;
using zt::testing::await;

// The tests run sign-up, account deletion, the profile copy and the social user updates through
// auth_ and then read what reached the fakes around it. client_ records the attributes and
// metadata of a call, http_ takes the next answer and collects the requests, and storage_ shows
// which keys remain. Answers and failures have to be set up before the call they are meant for.
// deletionFailure turns a failed deletion into a value, so its kind and detail can be compared
// outside a catch block.
class AccountOperationsTest : public testing::AuthServiceFixture {
protected:
    // Only AccountDeletionException is turned into a value. A deletion that succeeds gives
    // nullopt, and any other exception type leaves the helper and fails the test that called it.
    std::optional<AccountDeletionException> deletionFailure() {
        try {
            await(auth_->deleteAccount(QStringLiteral("id-token")));
        } catch (const AccountDeletionException& e) {
            return e;
        }
        return std::nullopt;
    }
};

TEST_F(AccountOperationsTest, SignUpSendsExactlyThreeAttributesAndTheLanguageWhenThereIsOne) {
    await(auth_->signUp(QStringLiteral("ann@x.test"), QStringLiteral("password1"), QStringLiteral("ann")));
    // The whole list is compared, so a fourth attribute, a missing one or a different order fails
    // here. custom:password_set is the text "true", not a boolean.
    EXPECT_EQ(
        client_.lastSignUpAttributes,
        (QList<cognito::UserAttribute>{{QStringLiteral("email"), QStringLiteral("ann@x.test")},
                                       {QStringLiteral("preferred_username"), QStringLiteral("ann")},
                                       {QStringLiteral("custom:password_set"), QStringLiteral("true")}}));
    EXPECT_TRUE(client_.lastClientMetadata.isEmpty());
    EXPECT_TRUE(client_.lastValidationData.isEmpty());

    // A new service is made after language_ changes, so the second sign-up runs with a language of
    // "de", while the first one had none to send.
    language_ = [] { return QStringLiteral("de"); };
    auth_ = make(storage_);
    await(auth_->signUp(QStringLiteral("ann@x.test"), QStringLiteral("password1"), QStringLiteral("ann")));
    EXPECT_EQ(client_.lastClientMetadata,
              (QMap<QString, QString>{{QStringLiteral("lang"), QStringLiteral("de")}}));
    await(auth_->resendVerificationCode(QStringLiteral("ann@x.test")));
    EXPECT_EQ(client_.lastClientMetadata,
              (QMap<QString, QString>{{QStringLiteral("lang"), QStringLiteral("de")}}));
}

TEST_F(AccountOperationsTest, AccountOperationFailuresArePassedOnUnchanged) {
    // The failure is set on the fake client itself, so the test shows what auth_ does with an
    // error that comes from below it.
    client_.callThrows =
        CognitoException::fromService(400, QStringLiteral("UsernameExistsException"),
                                      QStringLiteral("An account with the given email already exists."));
    try {
        await(auth_->signUp(QStringLiteral("a@x.test"), QStringLiteral("password1"), QStringLiteral("a")));
        // Reached only if signUp returns normally, which would otherwise let the test pass without
        // checking the exception.
        ADD_FAILURE();
    } catch (const CognitoException& e) {
        // Catching CognitoException is part of the check: a failure wrapped in another type would
        // miss this handler and fail the test.
        EXPECT_EQ(e.typeName(), QStringLiteral("UsernameExistsException"));
    }
    EXPECT_EQ(auth_->sessionGeneration(), 0u);  // no session was started
}

TEST_F(AccountOperationsTest, DeletionAnswersAreSortedByStatusAndErrorCode) {
    // Each row pairs one answer with the expected kind and detail. Status and error code count
    // together: 403 with apple_account_mismatch gets its own kind, while 403 whose error is an
    // object falls back to other. The first row is the one whose detail is a sentence; the rest
    // expect the bare status, such as "HTTP 500" for an HTML body.
    const struct {
        const char* name;
        int status;
        QByteArray body;
        AccountDeletionFailure kind;
        const char* detail;
    } cases[] = {
        {"428 asking for Apple", 428, R"({"error":"apple_reauthorization_required"})",
         AccountDeletionFailure::other, "Sign in with Apple is not available on this device"},
        {"428 otherwise", 428, R"({"error":"something_else"})", AccountDeletionFailure::other, "HTTP 428"},
        {"403 Apple mismatch", 403, R"({"error":"apple_account_mismatch"})",
         AccountDeletionFailure::appleAccountMismatch, "HTTP 403"},
        {"400 Apple code", 400, R"({"error":"apple_code_invalid"})", AccountDeletionFailure::appleCodeInvalid,
         "HTTP 400"},
        {"500 HTML", 500, "<html>oops</html>", AccountDeletionFailure::other, "HTTP 500"},
        {"error not a text", 403, R"({"error":{"code":1}})", AccountDeletionFailure::other, "HTTP 403"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // http_ keeps the requests of earlier rows, so the check below compares against this count
        // instead of a fixed number.
        const size_t before = http_.requests.size();
        http_.answer(c.status, c.body);
        const std::optional<AccountDeletionException> failure = deletionFailure();
        // Stops the test when the deletion did not fail, because the lines below dereference the
        // optional.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), c.kind);
        EXPECT_EQ(failure->detail(), QString::fromLatin1(c.detail));
        EXPECT_EQ(http_.requests.size(), before + 1);  // never retried
    }
    // With no answer there is no status to name, so the detail is the text of the network
    // exception, and toString puts the kind in front of it.
    http_.answerNetworkFailure();
    const std::optional<AccountDeletionException> offline = deletionFailure();
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->kind(), AccountDeletionFailure::other);
    EXPECT_EQ(offline->toString(),
              QStringLiteral("AccountDeletionException(other: NetworkException: Connection refused)"));
}

TEST_F(AccountOperationsTest, DeletionWithoutAProfileBaseFailsAndSendsNothing) {
    // The variable is present but empty, which is a different case from an environment that was
    // never loaded, tested further down.
    env_.loadFromString(QStringLiteral("PROFILE_API_URL="));
    const std::optional<AccountDeletionException> failure = deletionFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), AccountDeletionFailure::other);
    EXPECT_TRUE(http_.requests.empty());

    // Nothing is ever loaded into this environment. Its NotInitializedError is expected to come
    // through as it is, not as an AccountDeletionException, so deletionFailure would not catch it.
    dotenv::DotEnv unloaded;
    // The dependencies are filled in by hand to swap in the unloaded environment. They are passed
    // by address, and unloaded is declared before early, so it is destroyed after the service that
    // uses it.
    AuthService::Dependencies deps;
    deps.client = &client_;
    deps.secrets = &storage_;
    deps.http = &http_;
    deps.clock = &clock_;
    deps.env = &unloaded;
    AuthService early(deps);
    EXPECT_THROW(await(early.deleteAccount(QStringLiteral("t"))), dotenv::NotInitializedError);
}

TEST_F(AccountOperationsTest, ASuccessfulDeletionClearsEveryLocalTraceOfTheSession) {
    storeSocialSession();
    // Written before the deletion so that the last check has a copy to find. The arguments are the
    // email, the password flag, the name, the picture and the user id.
    await(auth_->cacheUserProfile(QStringLiteral("s@x.test"), false, std::nullopt, std::nullopt,
                                  QStringLiteral("u")));
    http_.answer(200, R"({"success":true})");
    await(auth_->deleteAccount(QStringLiteral("id-token")));
    // Taken before token() is called below, so back() is the deletion request itself.
    const AuthHttpRequest& request = http_.requests.back();
    EXPECT_EQ(request.method, QByteArray("DELETE"));
    EXPECT_EQ(request.url, QUrl(QStringLiteral("https://profile.test/account")));
    EXPECT_TRUE(
        request.headers.contains(qMakePair(QByteArray("Authorization"), QByteArray("Bearer id-token"))));
    EXPECT_TRUE(request.body.isEmpty());

    EXPECT_FALSE(holdsSocialKeys());
    EXPECT_EQ(client_.signOutCount, 1);  // the client's stored session goes too
    EXPECT_TRUE(auth_->isKnownSignedOut());
    // A deleted account must read as signed out, not as a failure worth trying again.
    EXPECT_EQ(token(), signedOut(QStringLiteral("User is not signed in")));
    // The profile copy stays until the sign-in state clears it.
    EXPECT_TRUE(storage_.values().contains(AuthService::kCachedUserProfile));
}

TEST_F(AccountOperationsTest, TheProfileCopyKeepsItsMemberOrderAndAnUnreadableCopyReadsAsNone) {
    await(auth_->cacheUserProfile(QStringLiteral("a@x.test"), true, QStringLiteral("Ann"), std::nullopt,
                                  QStringLiteral("u1"), QStringLiteral("ann")));
    const QString stored = storage_.values().value(AuthService::kCachedUserProfile);
    // Only the start of the text is compared, up to the opening quote of cachedAt, whose value
    // depends on the time of writing. The missing picture is still written, as null.
    EXPECT_TRUE(stored.startsWith(QStringLiteral(
        R"({"userId":"u1","email":"a@x.test","name":"Ann","username":"ann","picture":null,"hasPasswordSet":true,"cachedAt":")")))
        << stored.toStdString();
    EXPECT_EQ(await(auth_->getCachedUserProfile())->value(QStringLiteral("username")).toString(),
              QStringLiteral("ann"));

    // The first text does not parse at all. The second is valid JSON but an array, not an object,
    // and must read as no copy too.
    for (const char* broken : {"not json", "[1,2]"}) {
        await(storage_.write(AuthService::kCachedUserProfile, QLatin1String(broken)));
        EXPECT_FALSE(await(auth_->getCachedUserProfile()).has_value()) << broken;
    }
    await(auth_->clearCachedUserProfile());
    EXPECT_FALSE(storage_.values().contains(AuthService::kCachedUserProfile));
}

TEST_F(AccountOperationsTest, SocialUserUpdatesRewriteTheInfoAndTheProfileCopyOnlyForSocialUsers) {
    await(auth_->updateSocialUserName(QStringLiteral("New")));
    EXPECT_TRUE(storage_.values().isEmpty());  // a user-pool user has no social info: nothing changes

    storeSocialSession();
    await(auth_->updateSocialUserName(QStringLiteral("New")));
    EXPECT_EQ(await(auth_->getSocialUserInfo())->value(QStringLiteral("name")).toString(),
              QStringLiteral("New"));
    // The rename has to reach the profile copy as well as the social info. The copy's userId
    // matches the social user, and its username is null because the social info has no such
    // member.
    const std::optional<QJsonObject> profile = await(auth_->getCachedUserProfile());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->value(QStringLiteral("name")).toString(), QStringLiteral("New"));
    EXPECT_TRUE(profile->value(QStringLiteral("username")).isNull());
    EXPECT_EQ(profile->value(QStringLiteral("userId")).toString(), QStringLiteral("google_1"));

    // The copy is removed first, so one found after the password update could only have been
    // written by that update.
    await(auth_->clearCachedUserProfile());
    await(auth_->updateSocialUserPasswordSet());
    EXPECT_TRUE(await(auth_->getSocialUserInfo())->value(QStringLiteral("hasPasswordSet")).toBool());
    EXPECT_FALSE(
        await(auth_->getCachedUserProfile()).has_value());  // the password flag leaves the copy alone
}

}  // namespace
}  // namespace zt
