/*
 * Runs the three text tests over one table of failures, most of them built as the client would
 * raise them and then wrapped with a prefix. Every row is put to all three tests, so a phrase that
 * matches too widely shows up as an unexpected true.
 */
#include "features/auth/domain/auth_errors.h"

#include <gtest/gtest.h>

#include "core/errors/app_exception.h"
#include "libs/cognito/cognito_exception.h"

namespace zt {
namespace {

TEST(AuthErrors, TheThreeTestsFindTheirNamesInsideWrappedFailures) {
    using cognito::CognitoException;
    // Puts the same kind of prefix before the cause's text as a failed sign-in gets, so the names
    // have to be found in the middle of a text.
    const auto wrapped = [](const CognitoException& cause) {
        return Exception(QStringLiteral("Failed to sign in: ") + cause.toString());
    };
    // The flags are not exclusive: the "confirmed" row is both a refused password and an already
    // confirmed account, because its text carries the name and the phrase. Code that treats the
    // two differently must choose which test to ask first.
    const struct {
        const char* name;
        Exception failure;
        bool passwordRefused;
        bool alreadyConfirmed;
        bool usernameExists;
    } cases[] = {
        {"wrong password",
         wrapped(CognitoException::fromService(400, QStringLiteral("NotAuthorizedException"),
                                               QStringLiteral("Incorrect username or password."))),
         true, false, false},
        {"no such user",
         wrapped(CognitoException::fromService(400, QStringLiteral("UserNotFoundException"),
                                               QStringLiteral("x"))),
         true, false, false},
        {"reset required",
         wrapped(CognitoException::fromService(400, QStringLiteral("PasswordResetRequiredException"),
                                               QStringLiteral("x"))),
         true, false, false},
        {"confirmed",
         wrapped(CognitoException::fromService(
             400, QStringLiteral("NotAuthorizedException"),
             QStringLiteral("User cannot be confirmed. Current status is CONFIRMED"))),
         true, true, false},
        {"already confirmed", Exception(QStringLiteral("User is already confirmed.")), false, true, false},
        {"exists",
         wrapped(CognitoException::fromService(400, QStringLiteral("UsernameExistsException"),
                                               QStringLiteral("x"))),
         false, false, true},
        {"other", Exception(QStringLiteral("LimitExceededException: slow down")), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPasswordRefusedError(c.failure), c.passwordRefused);
        EXPECT_EQ(isAlreadyConfirmedError(c.failure), c.alreadyConfirmed);
        EXPECT_EQ(isUsernameExistsError(c.failure), c.usernameExists);
    }
}

}  // namespace
}  // namespace zt
