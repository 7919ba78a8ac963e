// The small readers of the user-pool client: error answers, endpoints, token claims and the stored
// session.

#include <gtest/gtest.h>

#include "libs/cognito/cognito_exception.h"
#include "libs/cognito/jwt.h"
#include "libs/cognito/token_store.h"
#include "libs/cognito/user_pool_config.h"
#include "libs/cognito/user_pool_transport.h"
#include "libs/secure_storage/memory_secure_storage.h"
#include "testing/support/test_support.h"

namespace zt::cognito {
namespace {

using zt::testing::await;

// Turns the exception thrown by `readAnswer` into a value, so a test can check several of its
// fields. If nothing is thrown, `ADD_FAILURE` marks the test as failed but lets it run on, and the
// last return only satisfies the return type.
CognitoException failureOf(int status, const QByteArray& body, const QByteArray& header = {}) {
    try {
        readAnswer(status, body, header);
    } catch (const CognitoException& e) {
        return e;
    }
    ADD_FAILURE() << "no failure for " << status;
    return CognitoException::invalidState(QString());
}

TEST(UserPoolAnswers, ErrorAnswersKeepThePoolsNameAndMessage) {
    const struct {
        int status;
        QByteArray body;
        // Names the error when the body is empty, as in the third row; the other rows leave it
        // empty.
        QByteArray header;
        const char* type;
        // Differs from `type` only for NotAuthorizedException, which the client calls
        // NotAuthorizedServiceException.
        const char* clientType;
        const char* message;
    } cases[] = {
        {400,
         R"({"__type":"NotAuthorizedException","message":"Incorrect username or password."})",
         {},
         "NotAuthorizedException",
         "NotAuthorizedServiceException",
         "Incorrect username or password."},
        {400,
         R"({"__type":"com.amazonaws.cognito#UserNotFoundException","Message":"User does not exist."})",
         {},
         "UserNotFoundException",
         "UserNotFoundException",
         "User does not exist."},
        {400, "", "CodeMismatchException:http://internal", "CodeMismatchException", "CodeMismatchException",
         "The user pool answered 400"},
        {503,
         "<html>busy</html>",
         {},
         "InternalErrorException",
         "InternalErrorException",
         "The user pool answered 503"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const CognitoException e = failureOf(c.status, c.body, c.header);
        EXPECT_EQ(e.kind(), CognitoException::Kind::service);
        EXPECT_EQ(e.serviceType(), QLatin1String(c.type));
        EXPECT_EQ(e.typeName(), QLatin1String(c.clientType));
        EXPECT_EQ(e.message(), QLatin1String(c.message));
        EXPECT_EQ(e.httpStatus(), c.status);
    }
    // A success status does not excuse a wrong shape: "[1]" is valid JSON but no object, so it
    // fails, and not as a service error. An empty success body is accepted and reads as an empty
    // object.
    EXPECT_EQ(failureOf(200, "[1]").kind(), CognitoException::Kind::unknown);
    EXPECT_EQ(readAnswer(200, "", {}), QJsonObject());
}

TEST(UserPoolAnswers, TheTextFormNamesTheClientTypeThePoolTypeAndTheCause) {
    const CognitoException e(CognitoException::Kind::service, QStringLiteral("NotAuthorizedServiceException"),
                             QStringLiteral("Refresh Token has expired"), {}, QStringLiteral("cause"),
                             QStringLiteral("NotAuthorizedException"), 400);
    EXPECT_EQ(
        e.toString(),
        QStringLiteral("NotAuthorizedServiceException: Refresh Token has expired [NotAuthorizedException] "
                       "(caused by: cause)"));
    EXPECT_STREQ(e.what(), e.toString().toUtf8().constData());
}

// The host has to match as a whole: 127.0.0.1.example.com begins like the loopback address but is
// another machine. Plain http passes for loopback hosts only, and https alone is not enough, since
// a URL with user info or without a host is refused.
TEST(UserPoolConfig, SecretsGoOnlyToHttpsOrToThisMachine) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://cognito-idp.us-east-1.amazonaws.com/", true},
        {"http://127.0.0.1:4100/cognito-idp", true},
        {"http://localhost:9/x", true},
        {"http://[::1]:9/", true},
        {"http://cognito.example.com/", false},
        {"http://127.0.0.1.example.com/", false},
        {"ftp://127.0.0.1/", false},
        {"https://user:pw@example.com/", false},
        {"https:///nohost", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSecureEndpoint(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
    }
}

// With no endpoint given, the address is built from the region, and the pool name is the part of
// the id after the underscore: "eu-west-1_AbC" gives "AbC".
TEST(UserPoolConfig, ReadsThePoolFromTheDocumentAndRefusesAPlainEndpoint) {
    const QString document =
        QStringLiteral(R"({"auth":{"plugins":{"awsCognitoAuthPlugin":{"CognitoUserPool":{"Default":)"
                       R"({"PoolId":"eu-west-1_AbC","AppClientId":"client","Region":"eu-west-1"}}}}}})");
    const UserPoolConfig config = UserPoolConfig::fromDocument(document);
    EXPECT_EQ(config.poolName(), QStringLiteral("AbC"));
    EXPECT_EQ(config.endpoint, QUrl(QStringLiteral("https://cognito-idp.eu-west-1.amazonaws.com/")));
    // The second argument replaces the derived endpoint, and plain http to another machine makes
    // the whole read fail.
    EXPECT_THROW(UserPoolConfig::fromDocument(document, QStringLiteral("http://pool.example.com/")),
                 CognitoException);
    EXPECT_THROW(UserPoolConfig::fromDocument(QStringLiteral("{}")), CognitoException);
    EXPECT_THROW(UserPoolConfig::fromDocument(QStringLiteral("not json")), CognitoException);
}

// Builds a token whose middle part is the payload in unpadded base64url, the form `jwtClaims`
// decodes. The outer parts only have to be there, because `jwtClaims` counts three parts and reads
// the second.
QString jwtWith(const QByteArray& payloadJson) {
    return QStringLiteral("e30.") +
           QString::fromLatin1(
               payloadJson.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".sig");
}

// The fraction is cut, not rounded: 1700000000.9 gives 1700000000 s, so 1700000000000 ms. 1e300
// lies above the upper bound and -1 below zero; a number in quotes is a JSON string and is not
// converted.
TEST(Jwt, AnExpiryIsReadOnlyWithinTheRepresentableYears) {
    const struct {
        QByteArray payload;
        std::optional<qint64> expiryMs;
    } cases[] = {
        {R"({"exp":1700000000})", 1700000000000LL}, {R"({"exp":1700000000.9})", 1700000000000LL},
        {R"({"exp":1e300})", std::nullopt},         {R"({"exp":-1})", std::nullopt},
        {R"({"exp":"1700000000"})", std::nullopt},  {R"({})", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jwtExpiryMs(jwtWith(c.payload)), c.expiryMs) << c.payload.constData();
    }
    // The first text has no dots and fails the count of parts. The second has three parts but a
    // payload outside the base64url alphabet, so it fails in the strict decoding.
    EXPECT_FALSE(jwtClaims(QStringLiteral("not-a-token")).has_value());
    EXPECT_FALSE(jwtClaims(QStringLiteral("a.***.c")).has_value());
}

// An in-memory storage whose deletes and writes can be made to fail separately, while reads keep
// working.
class FlakyStorage : public secure_storage::MemorySecureStorage {
public:
    // This is a coroutine, so the exception is kept in the task and reaches the caller when the
    // task is awaited. The key is taken by value so that it lives in the coroutine's own frame.
    QCoro::Task<void> remove(QString key) override {
        if (refuseRemove) {
            throw secure_storage::SecureStorageError(secure_storage::SecureStorageError::Kind::failed,
                                                     QStringLiteral("remove refused"));
        }
        co_await MemorySecureStorage::remove(key);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        if (refuseWrite) {
            throw secure_storage::SecureStorageError(secure_storage::SecureStorageError::Kind::failed,
                                                     QStringLiteral("write refused"));
        }
        co_await MemorySecureStorage::write(key, value);
    }
    bool refuseRemove = false;
    bool refuseWrite = false;
};

// Walks `clear` through its fallbacks in order: first only the delete is refused, then the write
// as well. The flags stay set between the steps, so `refuseRemove` still holds when `refuseWrite`
// is added.
TEST(TokenStore, ClearingStaysClearedEvenWhenTheStorageRefusesTheDelete) {
    FlakyStorage storage;
    TokenStore store(storage, QStringLiteral("client"));
    const StoredSession session{{QStringLiteral("id"), QStringLiteral("access"), QStringLiteral("refresh")},
                                QStringLiteral("user"),
                                QStringLiteral("sub"),
                                1700000000000LL};
    await(store.save(session));
    EXPECT_EQ(await(store.load()), session);

    storage.refuseRemove = true;
    await(store.clear());  // a tombstone takes the session's place
    EXPECT_FALSE(await(store.load()).has_value());
    // Looks at the raw stored text, because an empty `load` alone would not show whether the
    // refresh token is still lying in the storage.
    EXPECT_FALSE(storage.values().value(store.key()).contains(QStringLiteral("refresh")));

    // The session has to be saved again, as the tombstone replaced it, and before writes are
    // refused, or the save itself would fail.
    await(store.save(session));
    storage.refuseWrite = true;
    // With neither a delete nor a write possible the session cannot be dropped, so `clear` has to
    // report the failure instead of returning as if it had worked.
    EXPECT_THROW(await(store.clear()), secure_storage::SecureStorageError);

    storage.refuseWrite = false;
    // The last text has a refresh token and is spoiled only by its expiry, 1e300, which no
    // `qint64` can hold.
    for (const char* broken :
         {"not json", R"({"idToken":""})", R"({"refreshToken":"r","expiresAtMs":1e300})"}) {
        // The qualified call runs the base class's `write` directly, past the override, and plants
        // the raw text under the store's own key.
        await(storage.MemorySecureStorage::write(store.key(), QLatin1String(broken)));
        // Must not throw for any of these texts. Whether a session comes back is left open; if one
        // does, its expiry has to be 0.
        const std::optional<StoredSession> loaded = await(store.load());
        if (loaded) {
            EXPECT_EQ(loaded->expiresAtMs, 0) << broken;  // an absurd expiry reads as "refresh first"
        }
    }
}

}  // namespace
}  // namespace zt::cognito
