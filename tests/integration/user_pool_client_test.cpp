// The user-pool client against the stand-in's user pool over real connections: sign-up and
// confirmation, sign-in by password proof, refresh, attributes and sign-out, and the challenges a
// client must refuse.

#include "libs/cognito/user_pool_client.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include "libs/async/fake_clock.h"
#include "libs/cognito/jwt.h"
#include "libs/cognito/srp.h"
#include "libs/secure_storage/memory_secure_storage.h"
#include "libs/secure_storage/testing/file_secure_storage.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/support/test_support.h"

namespace zt::cognito {
namespace {

using zt::testing::await;

// Drives UserPoolClient over its network transport against a FakeService, whose pool state the
// tests open to prepare users and to read what arrived. The JSON built here and the service's
// address configure each client that makeClient() creates. Client and pool read separate clocks,
// so a test that moves time has to set both. The session lives in the storage and not in the
// client object, so a later client on the same storage can take it over. Expected failures come
// back through failureOf(), and poolCalls() counts requests in the log to show whether a call was
// made at all.
QString configDocument() {
    const QJsonObject pool{{QStringLiteral("PoolId"), QString(fake::kUserPoolId)},
                           {QStringLiteral("AppClientId"), QString(fake::kUserPoolClientId)},
                           {QStringLiteral("Region"), QStringLiteral("us-east-1")}};
    const QJsonObject document{
        {QStringLiteral("auth"),
         QJsonObject{{QStringLiteral("plugins"),
                      QJsonObject{{QStringLiteral("awsCognitoAuthPlugin"),
                                   QJsonObject{{QStringLiteral("CognitoUserPool"),
                                                QJsonObject{{QStringLiteral("Default"), pool}}}}}}}}}};
    return QString::fromUtf8(QJsonDocument(document).toJson());
}

class UserPoolClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.start()) << service_.errorString().toStdString();
        // Both clocks agree, as a device with a correct clock and the pool do.
        serviceClock().set(clock_.nowUtc());
        // Comes after start(), because makeClient() asks the service for its address.
        client_ = makeClient(storage_);
    }

    // Storage and clock are passed by reference and have to outlive the client. Each client gets a
    // transport of its own, so two clients share nothing but what the caller gives to both.
    std::unique_ptr<UserPoolClient> makeClient(secure_storage::SecureStorage& storage) {
        auto client =
            std::make_unique<UserPoolClient>(storage, std::make_unique<NetworkUserPoolTransport>(), clock_);
        client->configure(configDocument(), service_.url(QString(fake::kUserPoolPath)).toString());
        return client;
    }

    fake::UserPoolState& pool() { return service_.state<fake::UserPoolState>(); }
    fake::ServiceClock& serviceClock() { return service_.state<fake::ServiceClock>(); }
    // Counts from the start of the fixture, so a sign-in earlier in the test is included. Compare
    // with an earlier count where that matters.
    int poolCalls(const char* operation) const {
        int n = 0;
        for (const fake::Request& request : const_cast<fake::FakeService&>(service_).log().requests()) {
            // The header ends in a dot and the operation's name. Matching the dot as well keeps an
            // operation from being counted for another one whose name merely ends in the same
            // letters.
            if (request.header("X-Amz-Target").endsWith(QByteArray(QByteArray(".") + operation))) {
                ++n;
            }
        }
        return n;
    }

    // Runs a call that must fail and gives its failure.
    template <typename T>
    CognitoException failureOf(QCoro::Task<T> task) {
        // Only CognitoException is expected. Anything else passes through and fails the test.
        try {
            await(std::move(task));
        } catch (const CognitoException& e) {
            return e;
        }
        ADD_FAILURE() << "the call succeeded";
        // The test is already marked as failed here. The value only lets the caller go on to read
        // kind() or toString().
        return CognitoException::invalidState(QStringLiteral("no failure"));
    }

    fake::FakeService service_;
    // A day below ten, so the sign-ins in these tests use a timestamp with a one-digit day unless
    // they move the clock.
    async::FakeClock clock_{QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC)};
    secure_storage::MemorySecureStorage storage_;
    // Declared last and so destroyed first, while the storage and the clock it was given still
    // exist.
    std::unique_ptr<UserPoolClient> client_;
};

TEST_F(UserPoolClientTest, SignsUpConfirmsSignsInAndReadsTheUser) {
    // The first map holds the user's attributes, the second the client metadata, which the service
    // keeps apart and which is read back below.
    const SignUpResult signedUp =
        await(client_->signUp(QStringLiteral("ann@example.com"), QStringLiteral("hunter2hunter2"),
                              {{QStringLiteral("email"), QStringLiteral("ann@example.com")},
                               {QStringLiteral("preferred_username"), QStringLiteral("ann")},
                               {QStringLiteral("custom:password_set"), QStringLiteral("true")}},
                              {{QStringLiteral("lang"), QStringLiteral("de")}}, {}));
    EXPECT_FALSE(signedUp.isSignUpComplete);
    EXPECT_EQ(signedUp.nextStep, SignUpStep::confirmSignUp);
    ASSERT_TRUE(signedUp.codeDeliveryDetails);
    EXPECT_EQ(signedUp.codeDeliveryDetails->deliveryMedium, QStringLiteral("EMAIL"));
    // A pointer into the pool's own state, from which the test later takes the confirmation code
    // that a real user would receive by mail.
    fake::PoolUser* user = pool().find(QStringLiteral("ann@example.com"));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(signedUp.userId, user->sub);
    EXPECT_EQ(user->lastClientMetadata.value(QStringLiteral("lang")).toString(), QStringLiteral("de"));

    // Not confirmed yet: the sign-in says what comes next instead of failing.
    const SignInResult early =
        await(client_->signIn(QStringLiteral("ann@example.com"), QStringLiteral("hunter2hunter2")));
    EXPECT_EQ(early, (SignInResult{false, SignInStep::confirmSignUp, {}}));

    // A wrong code does not end the sign-up: the right one is accepted directly afterwards.
    EXPECT_EQ(failureOf(client_->confirmSignUp(QStringLiteral("ann@example.com"), QStringLiteral("000000x")))
                  .typeName(),
              QStringLiteral("CodeMismatchException"));
    EXPECT_TRUE(await(client_->confirmSignUp(QStringLiteral("ann@example.com"), user->confirmationCode))
                    .isSignUpComplete);
    // The user is confirmed by now, so the refusal speaks of the status and not of the code.
    const CognitoException again =
        failureOf(client_->confirmSignUp(QStringLiteral("ann@example.com"), QStringLiteral("123456")));
    EXPECT_TRUE(again.toString().contains(QStringLiteral("Current status is CONFIRMED")));

    // The address is written in another case than at sign-up and still finds the same user.
    const SignInResult signedIn =
        await(client_->signIn(QStringLiteral("ANN@example.com"), QStringLiteral("hunter2hunter2")));
    EXPECT_EQ(signedIn, (SignInResult{true, SignInStep::done, {}}));
    const AuthSession session = await(client_->fetchAuthSession(false));
    EXPECT_TRUE(session.isSignedIn);
    ASSERT_TRUE(session.userPoolTokens);
    EXPECT_EQ(jwtClaims(session.userPoolTokens->idToken)->value(QStringLiteral("sub")).toString(), user->sub);
    // Both fields hold the sub, although the user signed in with an e-mail address.
    EXPECT_EQ(await(client_->getCurrentUser()), (AuthUser{user->sub, user->sub}));

    const QList<UserAttribute> attributes = await(client_->fetchUserAttributes());
    EXPECT_TRUE(
        attributes.contains(UserAttribute{QStringLiteral("preferred_username"), QStringLiteral("ann")}));
    EXPECT_TRUE(
        attributes.contains(UserAttribute{QStringLiteral("custom:password_set"), QStringLiteral("true")}));
}

TEST_F(UserPoolClientTest, ThePasswordProofHoldsOnEveryDayOfTheMonthAndAWrongPasswordIsRefused) {
    // addUser() gives a user who can sign in at once, so the confirmation steps are not needed
    // here.
    pool().addUser(QStringLiteral("bo@example.com"), QStringLiteral("correct horse"));
    // The proof signs a timestamp whose day has no leading zero, so days of one and of two digits
    // are both tried: 9 is written "Jan 9" and 10 is written "Jan 10".
    for (int day : {1, 5, 9, 10, 31}) {
        const QDateTime when(QDate(2024, 1, day), QTime(23, 59, 58), Qt::UTC);
        clock_.setNow(when);
        // Without this the pool would still stand at its old time and refuse the proof as stale.
        serviceClock().set(when);
        EXPECT_TRUE(await(client_->signIn(QStringLiteral("bo@example.com"), QStringLiteral("correct horse")))
                        .isSignedIn)
            << day;
    }
    // Only the last letter differs. The password itself is never sent; the pool sees a signature
    // that does not match its own.
    const CognitoException wrong =
        failureOf(client_->signIn(QStringLiteral("bo@example.com"), QStringLiteral("correct horsf")));
    // typeName() is the client's name for the failure and serviceType() the one the service sent.
    // They can differ, so code that compares names must pick the right one.
    EXPECT_EQ(wrong.typeName(), QStringLiteral("NotAuthorizedServiceException"));
    EXPECT_EQ(wrong.serviceType(), QStringLiteral("NotAuthorizedException"));
    EXPECT_TRUE(wrong.toString().contains(QStringLiteral("Incorrect username or password.")));
    // An unknown user is told apart from a wrong password by its type.
    EXPECT_EQ(
        failureOf(client_->signIn(QStringLiteral("nobody@example.com"), QStringLiteral("x"))).typeName(),
        QStringLiteral("UserNotFoundException"));
}

TEST_F(UserPoolClientTest, TheStandInRefusesAZeroPaddedDayAndAStaleTimestamp) {
    // The stand-in's own check, driven by hand with the client's maths: the timestamp must be the
    // canonical text and within five minutes of the pool's clock.
    fake::PoolUser& user = pool().addUser(QStringLiteral("cy@example.com"), QStringLiteral("password1"));
    // The same object has to supply the public value A and the session key, because the key
    // depends on the secret number behind that A.
    const srp::SrpClient srp;
    QNetworkAccessManager nam;
    // Sends a request without the client, which would always write the timestamp in its own form
    // and leave no way to try a wrong one.
    const auto post = [&](const QByteArray& operation, const QJsonObject& body) {
        QNetworkRequest request(service_.url(QString(fake::kUserPoolPath)));
        request.setRawHeader("X-Amz-Target", "AWSCognitoIdentityProviderService." + operation);
        QNetworkReply* reply = nam.post(request, QJsonDocument(body).toJson());
        zt::testing::spinUntil([reply] { return reply->isFinished(); });
        // The deletion waits until the event loop runs again, so the reply can still be read in
        // the next line.
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object();
    };
    // One whole sign-in by hand: send A, take salt, B and secret block from the challenge, derive
    // the key, sign and answer. The stamp is signed and also sent, so the signature fits whatever
    // text is passed in, and a refusal can only come from the stamp itself.
    const auto attempt = [&](const QString& stamp) {
        const QJsonObject challenge =
            post("InitiateAuth",
                 {{QStringLiteral("AuthFlow"), QStringLiteral("USER_SRP_AUTH")},
                  {QStringLiteral("ClientId"), QString(fake::kUserPoolClientId)},
                  {QStringLiteral("AuthParameters"),
                   QJsonObject{{QStringLiteral("USERNAME"), user.email},
                               {QStringLiteral("SRP_A"), QString::fromLatin1(srp.publicAHex())}}}})
                .value(QStringLiteral("ChallengeParameters"))
                .toObject();
        const QString block = challenge.value(QStringLiteral("SECRET_BLOCK")).toString();
        const QByteArray key =
            srp.sessionKey(QStringLiteral("zantulocal"), user.sub, QStringLiteral("password1"),
                           challenge.value(QStringLiteral("SALT")).toString(),
                           challenge.value(QStringLiteral("SRP_B")).toString());
        // The signature covers the decoded block, while the answer returns the block as it was
        // received. The user is named by sub in both the key and the signature, although the first
        // request named the e-mail address.
        const QByteArray signature = srp::claimSignature(key, QStringLiteral("zantulocal"), user.sub,
                                                         QByteArray::fromBase64(block.toLatin1()), stamp);
        return post(
            "RespondToAuthChallenge",
            {{QStringLiteral("ChallengeName"), QStringLiteral("PASSWORD_VERIFIER")},
             {QStringLiteral("ClientId"), QString(fake::kUserPoolClientId)},
             {QStringLiteral("ChallengeResponses"),
              QJsonObject{{QStringLiteral("USERNAME"), user.sub},
                          {QStringLiteral("PASSWORD_CLAIM_SECRET_BLOCK"), block},
                          {QStringLiteral("TIMESTAMP"), stamp},
                          {QStringLiteral("PASSWORD_CLAIM_SIGNATURE"), QString::fromLatin1(signature)}}}});
    };
    // Fixes the pool at the moment the first stamp names, so the stamps below differ from it in a
    // known way.
    serviceClock().set(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC));
    EXPECT_TRUE(attempt(QStringLiteral("Tue Mar 5 07:08:09 UTC 2024"))
                    .contains(QStringLiteral("AuthenticationResult")));
    // The same moment with the day written as 05. Only the text is wrong, so the answer is a
    // parameter error.
    EXPECT_EQ(
        attempt(QStringLiteral("Tue Mar 05 07:08:09 UTC 2024")).value(QStringLiteral("__type")).toString(),
        QStringLiteral("InvalidParameterException"));
    // 5 March 2024 was a Tuesday, so this weekday contradicts the date.
    EXPECT_EQ(
        attempt(QStringLiteral("Wed Mar 5 07:08:09 UTC 2024")).value(QStringLiteral("__type")).toString(),
        QStringLiteral("InvalidParameterException"));
    // A well-formed text, but ten minutes behind the pool, which is outside the five that are
    // allowed. The type of the failure changes with it.
    EXPECT_EQ(
        attempt(QStringLiteral("Tue Mar 5 06:58:09 UTC 2024")).value(QStringLiteral("__type")).toString(),
        QStringLiteral("NotAuthorizedException"));
}

TEST_F(UserPoolClientTest, AServerBThatIsZeroModNIsRefusedWithoutAnsweringTheChallenge) {
    pool().addUser(QStringLiteral("dee@example.com"), QStringLiteral("password1"));
    const QString n = QString::fromLatin1(srp::groupN().toHex());
    // All three are multiples of N: zero, N itself, and N with a hex zero appended, which is 16
    // times N. SRP requires the client to stop at such a B, since the key would no longer be tied
    // to the password. Comparing with zero alone would miss the other two.
    for (const QString& badB : QStringList{QStringLiteral("0"), n, n + QStringLiteral("0")}) {
        pool().nextSrpBHex = badB;
        const CognitoException refused =
            failureOf(client_->signIn(QStringLiteral("dee@example.com"), QStringLiteral("password1")));
        EXPECT_EQ(refused.kind(), CognitoException::Kind::invalidParameter);
    }
    // No sign-in in this test got as far as the proof, so the total for the whole fixture has to
    // be zero.
    EXPECT_EQ(poolCalls("RespondToAuthChallenge"), 0);
    // A sign-in that was broken off leaves no session behind.
    EXPECT_FALSE(await(client_->fetchAuthSession(false)).isSignedIn);
}

TEST_F(UserPoolClientTest, RefreshKeepsOrReplacesTheRefreshTokenAndAnEndedOneExpiresTheSession) {
    pool().addUser(QStringLiteral("eve@example.com"), QStringLiteral("password1"));
    ASSERT_TRUE(
        await(client_->signIn(QStringLiteral("eve@example.com"), QStringLiteral("password1"))).isSignedIn);
    const UserPoolTokens first = *await(client_->fetchAuthSession(false)).userPoolTokens;

    // Not forced and still fresh: no request.
    const int before = poolCalls("InitiateAuth");
    EXPECT_EQ(await(client_->fetchAuthSession(false)).userPoolTokens, first);
    // The sign-in has already used this operation, so the count is compared with the earlier one
    // and not with zero.
    EXPECT_EQ(poolCalls("InitiateAuth"), before);

    // true forces a refresh although the tokens are fresh. Without rotation the answer brings new
    // tokens but no new refresh token, and the client has to keep the one it has.
    const UserPoolTokens kept = *await(client_->fetchAuthSession(true)).userPoolTokens;
    EXPECT_NE(kept.idToken, first.idToken);
    EXPECT_EQ(kept.refreshToken, first.refreshToken);

    // From here each refresh brings a new refresh token, which the client must store in place of
    // the old one.
    pool().rotateRefreshTokens = true;
    const UserPoolTokens rotated = *await(client_->fetchAuthSession(true)).userPoolTokens;
    EXPECT_NE(rotated.refreshToken, first.refreshToken);
    // The rotated token is the one kept: the next refresh works although the first one is revoked now.
    EXPECT_TRUE(await(client_->fetchAuthSession(true)).userPoolTokens.has_value());

    // Revokes all tokens issued so far, so whichever one the client holds is refused.
    for (fake::IssuedRefresh& refresh : pool().refreshTokens) {
        refresh.revoked = true;
    }
    const AuthSession ended = await(client_->fetchAuthSession(true));
    // An expired session still says signed in. A caller has to look at the failure or at the
    // missing tokens to learn that the user must sign in again.
    EXPECT_TRUE(ended.isSignedIn);
    EXPECT_FALSE(ended.userPoolTokens);
    ASSERT_TRUE(ended.failure);
    EXPECT_EQ(ended.failure->kind(), CognitoException::Kind::sessionExpired);
    EXPECT_TRUE(ended.failure->toString().contains(QStringLiteral("Refresh Token has been revoked")));
}

TEST_F(UserPoolClientTest, OfflineTheSessionStillSaysSignedInAndCarriesTheNetworkFailure) {
    pool().addUser(QStringLiteral("fay@example.com"), QStringLiteral("password1"));
    ASSERT_TRUE(
        await(client_->signIn(QStringLiteral("fay@example.com"), QStringLiteral("password1"))).isSignedIn);
    // Set only after the sign-in, so that a stored session exists when the connection goes.
    service_.scriptAlways(QStringLiteral("POST"), QString(fake::kUserPoolPath), fake::Step::drop());
    // Has to be forced: with fresh tokens the client would answer without a request and never
    // notice the broken network.
    const AuthSession offline = await(client_->fetchAuthSession(true));
    EXPECT_TRUE(offline.isSignedIn);
    // The failure is carried in the result and not thrown, so the caller can keep the user signed
    // in and try again later. Its kind separates this case from an expired session.
    ASSERT_TRUE(offline.failure);
    EXPECT_EQ(offline.failure->kind(), CognitoException::Kind::network);
    EXPECT_EQ(offline.failure->typeName(), QStringLiteral("NetworkException"));
}

TEST_F(UserPoolClientTest, ABanReachesTheCallerAsTheMarkerInTheFailureText) {
    fake::PoolUser& user = pool().addUser(QStringLiteral("gus@example.com"), QStringLiteral("password1"));
    user.ban = QJsonObject{{QStringLiteral("reason"), QStringLiteral("spam")}};
    const CognitoException banned =
        failureOf(client_->signIn(QStringLiteral("gus@example.com"), QStringLiteral("password1")));
    // The service type does not mention a ban. What identifies one is the marker in the message,
    // which the client therefore has to pass on.
    EXPECT_EQ(banned.serviceType(), QStringLiteral("UserLambdaValidationException"));
    EXPECT_TRUE(banned.message().contains(QStringLiteral("ZANTU_ACCOUNT_BANNED:")));
}

TEST_F(UserPoolClientTest, SignOutIsDurableAndRevokesTheRefreshToken) {
    QTemporaryDir dir;
    // Kept in a file, so a session can outlast the client that made it. Each block below destroys
    // its client, and the next one knows only what the file holds.
    secure_storage::testing::FileSecureStorage file(dir.filePath(QStringLiteral("secrets.json")));
    pool().addUser(QStringLiteral("hal@example.com"), QStringLiteral("password1"));
    {
        auto client = makeClient(file);
        ASSERT_TRUE(
            await(client->signIn(QStringLiteral("hal@example.com"), QStringLiteral("password1"))).isSignedIn);
    }
    {
        // A new process finds the session.
        auto client = makeClient(file);
        EXPECT_TRUE(await(client->fetchAuthSession(false)).isSignedIn);
        await(client->signOut());
        EXPECT_FALSE(await(client->fetchAuthSession(false)).isSignedIn);
        // signOut() may return before the revocation has arrived, so the test waits for it while
        // the client, which owns the connection, is still alive.
        EXPECT_TRUE(zt::testing::spinUntil([&] { return poolCalls("RevokeToken") == 1; }));
    }
    auto client = makeClient(file);
    EXPECT_FALSE(await(client->fetchAuthSession(false)).isSignedIn);
    // Asking for the session only reports that nobody is signed in, but asking for the user
    // throws.
    EXPECT_EQ(failureOf(client->getCurrentUser()).kind(), CognitoException::Kind::signedOut);
    for (const fake::IssuedRefresh& refresh : pool().refreshTokens) {
        EXPECT_TRUE(refresh.revoked);
    }
}

}  // namespace
}  // namespace zt::cognito
