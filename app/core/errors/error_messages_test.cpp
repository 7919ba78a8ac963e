/*
 * Pins down the wording and the classification of failures. Tables of input text and expected
 * sentence run through the general rules, the upload and chat rules and the separate sign-in
 * helper `getUserFriendlyErrorMessage`. Later tests check the marker lists on plain texts, then
 * typed failures, where kind and status must win over the text, and last the text forms that the
 * markers rely on. The tests share only constants, so they can run in any order.
 */
#include "core/errors/error_messages.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/errors/app_exception.h"
#include "core/errors/auth_exceptions.h"
#include "core/utils/error_messages.h"

namespace zt {
namespace {

// Written out again because the originals are local to their source file. A changed sentence
// therefore fails here until both places agree.
const QString kNoInternet =
    QStringLiteral("No internet connection. Please check your network and try again.");
const QString kTimedOut = QStringLiteral("Request timed out. Please try again.");
const QString kNotFound = QStringLiteral("Resource not found. It may have been deleted.");
const QString kGeneric = QStringLiteral("Something went wrong. Please try again.");

// `text` is a plain C string so that a failed check can print it and show which row broke.
struct Case {
    const char* text;
    QString expected;
};

// Brings up each sentence of the general table at least once, along with rows that fix its order
// and its treatment of upper and lower case.
TEST(ErrorMessagesTest, GetErrorMessageTable) {
    // Several rows depend on what they leave out. "Image too big (size 12 MB)" names an image but
    // no upload, so it passes the upload row and stops at the size row. "Timed Out" misses the
    // exact "timed out" and matches nothing later, which leaves the generic sentence.
    const Case cases[] = {
        {"", kGeneric},
        {"SocketException: 500", kNoInternet},  // the first matching row wins
        {"Failed host lookup: api", kNoInternet},
        {"TimeoutException after 0:00:10", kTimedOut},
        {"Connection timed out", kTimedOut},
        {"Timed Out", kGeneric},  // row 4 is case-sensitive
        {"Bad Request", QStringLiteral("Invalid request. Please check your input and try again.")},
        {"status 401", QStringLiteral("You are not authorized. Please log in again.")},
        {"FORBIDDEN", QStringLiteral("Access denied. You don't have permission to perform this action.")},
        {"item 4040 gone", kNotFound},  // status numbers are plain substrings
        {"Chat Not Found", kNotFound},
        {"Conflict",
         QStringLiteral("This action conflicts with existing data. Please refresh and try again.")},
        {"Internal Server Error", QStringLiteral("Server error. Please try again later.")},
        {"bad gateway", QStringLiteral("Service temporarily unavailable. Please try again later.")},
        {"503", QStringLiteral("Service temporarily unavailable. Please try again later.")},
        {"could not CREATE chat", QStringLiteral("Failed to create chat. Please try again.")},
        {"chat update refused", QStringLiteral("Failed to update chat. Please try again.")},
        {"chat delete refused", QStringLiteral("Failed to delete chat. Please try again.")},
        {"Error: image upload failed",
         QStringLiteral("Failed to upload images. Please check your connection and try again.")},
        {"Image too big (size 12 MB)", QStringLiteral("File is too large. Please select a smaller image.")},
        {"Token rejected", QStringLiteral("Session expired. Please log in again.")},
        {"Authentication failed", QStringLiteral("Session expired. Please log in again.")},
        {"Validation error", QStringLiteral("Please check your input and try again.")},
        {"Name is required", QStringLiteral("Please fill in all required fields.")},
        {"weird", kGeneric},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorMessages::getErrorMessage(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

// The special rules are tried first and the general table takes the rest. "status 404" and the
// empty text show that fallback for uploads, "SocketException" shows it for chat creation.
TEST(ErrorMessagesTest, ImageUploadAndChatCreationRulesComeFirst) {
    const Case upload[] = {
        {"Presigned URL expired", QStringLiteral("Failed to prepare image upload. Please try again.")},
        {"S3 PutObject denied", QStringLiteral("Failed to upload images to storage. Please try again.")},
        {"bad content TYPE", QStringLiteral("Unsupported image format. Please use JPEG, PNG, or WebP.")},
        {"status 404", kNotFound},
        {"", kGeneric},
    };
    for (const Case& c : upload) {
        EXPECT_EQ(ErrorMessages::getImageUploadError(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
    // "Title is required" would match the general "required" row as well; the expected sentence
    // proves that the title rule is asked first.
    const Case creation[] = {
        {"Title is required", QStringLiteral("Please enter a valid chat title.")},
        {"no Character chosen", QStringLiteral("Please select at least one character.")},
        {"Description too long", QStringLiteral("Please enter a valid description.")},
        {"SocketException", kNoInternet},
    };
    for (const Case& c : creation) {
        EXPECT_EQ(ErrorMessages::getChatCreationError(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

// The function under test is a free one from core/utils with rules of its own. "Exception:
// timeout" shows the difference: it must give the timed-out sentence here, while
// `ErrorMessages::getErrorMessage` finds none of its markers in it and would answer with the
// generic one.
TEST(ErrorMessagesTest, UserFriendlySignInMessages) {
    const Case cases[] = {
        {"Exception: SignUp is not permitted",
         QStringLiteral("Sign up is currently disabled. Please contact support.")},
        {"Exception: User already exists", QStringLiteral("An account with this email already exists.")},
        {"UsernameExistsException", QStringLiteral("An account with this email already exists.")},
        {"InvalidParameterException", QStringLiteral("Please check your email address and try again.")},
        {"Password did not conform with requirements",
         QStringLiteral("Password does not meet requirements. Please use at least 8 characters.")},
        {"Password wrong", kGeneric},  // "Password" without "requirements" goes on to the later rows
        {"CodeMismatchException", QStringLiteral("Invalid verification code. Please try again.")},
        {"Your code has expired", QStringLiteral("Verification code has expired. Please request a new one.")},
        {"Incorrect username or password.", QStringLiteral("Incorrect email/username or password.")},
        {"UserNotFoundException", QStringLiteral("Account not found. Please check your credentials.")},
        {"UserNotConfirmedException", QStringLiteral("Please verify your email before signing in.")},
        {"Attempt limit exceeded", QStringLiteral("Too many attempts. Please try again later.")},
        {"a network problem", QStringLiteral("Network error. Please check your connection.")},
        {"Exception: timeout", kTimedOut},
        // Wrapped failures keep the name that ends in "Exception: ".
        {"Exception: Failed to reset password: CodeMismatchException: Invalid verification code provided",
         QStringLiteral("Invalid verification code. Please try again.")},
        {"Exception: Failed to sign up: UsernameExistsException: An account with the given email already "
         "exists.",
         QStringLiteral("An account with this email already exists.")},
        {"Exception: Failed to request password reset: UserNotFoundException: Username/client id combination "
         "not "
         "found.",
         QStringLiteral("Account not found. Please check your credentials.")},
        {"", kGeneric},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getUserFriendlyErrorMessage(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

// These calls take the `QString` overloads, which treat the text as coming from the service, so
// the network markers apply to it directly.
TEST(ErrorMessagesTest, ServiceTextsUseTheMarkers) {
    EXPECT_TRUE(ErrorMessages::isNetworkError(QStringLiteral("SocketException: Connection refused")));
    EXPECT_TRUE(ErrorMessages::isNetworkError(QStringLiteral("TransientAuthException: x")));
    // A null string contains no marker. It is thus neither a lost connection nor a sign-in state,
    // and the check on it below expects a report.
    EXPECT_FALSE(ErrorMessages::isNetworkError(QString()));
    EXPECT_FALSE(ErrorMessages::shouldReportToSentry(QStringLiteral("SocketException")));
    // Only the prefix up to the colon is a marker; the rest stands for any payload.
    EXPECT_FALSE(ErrorMessages::shouldReportToSentry(QStringLiteral("ZANTU_ACCOUNT_BANNED:eyJ9")));
    EXPECT_FALSE(ErrorMessages::shouldReportToSentry(QStringLiteral("User is not signed in")));
    // "FormatException" is in neither list, so such a text stays reportable.
    EXPECT_TRUE(ErrorMessages::shouldReportToSentry(QStringLiteral("FormatException: bad")));
    EXPECT_TRUE(ErrorMessages::shouldReportToSentry(QString()));
    // Fixes the sizes of both lists, so an entry added or dropped by accident fails here. A
    // deliberate change must adjust the number.
    EXPECT_EQ(ErrorMessages::networkMarkers().size(), 30);
    EXPECT_EQ(ErrorMessages::expectedAuthMarkers().size(), 6);
}

// Sends failures through the `exception_ptr` overloads, which also covers the rethrow step and its
// two fallbacks.
TEST(ErrorMessagesTest, TypedFailuresAreClassifiedByKindBeforeText) {
    // Holding the failures as `exception_ptr` lets unrelated types, a thrown int and no failure at
    // all share one table.
    struct Typed {
        const char* name;
        std::exception_ptr failure;
        bool network;
        bool expectedAuth;
    };
    // The pairs to compare share a kind of text but not a source. "Connection reset by peer" from
    // the service is a lost connection, while "Broken pipe", also a network marker, is not when it
    // comes from a local `Exception` or a `std::runtime_error`. The 503 row has "SocketException"
    // in its text and still counts as an answer from a server. The int and the null pointer use
    // the fallback values: false for both checks, true for reporting.
    const Typed cases[] = {
        {"network", std::make_exception_ptr(NetworkException(QStringLiteral("host unreachable"))), true,
         false},
        {"transient", std::make_exception_ptr(TransientAuthException(QStringLiteral("later"))), true, false},
        {"signed out", std::make_exception_ptr(SignedOutException(QStringLiteral("User is not signed in"))),
         false, true},
        {"banned text from the service",
         std::make_exception_ptr(Exception::http(403, QStringLiteral("ZANTU_ACCOUNT_BANNED:abc"))), false,
         true},
        {"service text",
         std::make_exception_ptr(Exception::fromService(QStringLiteral("Connection reset by peer"))), true,
         false},
        // A local pipe or file fault is reported, whatever its text says.
        {"local broken pipe", std::make_exception_ptr(Exception(QStringLiteral("write: Broken pipe"))), false,
         false},
        {"std broken pipe", std::make_exception_ptr(std::runtime_error("Broken pipe")), false, false},
        {"http 503",
         std::make_exception_ptr(Exception::http(503, QStringLiteral("SocketException upstream"))), false,
         false},
        {"format", std::make_exception_ptr(std::invalid_argument("FormatException: x")), false, false},
        {"not an exception", std::make_exception_ptr(42), false, false},
        {"nothing", std::exception_ptr(), false, false},
    };
    for (const Typed& c : cases) {
        EXPECT_EQ(ErrorMessages::isNetworkError(c.failure), c.network) << c.name;
        EXPECT_EQ(ErrorMessages::isExpectedAuthError(c.failure), c.expectedAuth) << c.name;
        // The expected report follows from the two flags, so a new row needs no third value: one
        // flag set is enough to keep the failure out of the reports.
        EXPECT_EQ(ErrorMessages::shouldReportToSentry(c.failure), !c.network && !c.expectedAuth) << c.name;
    }
}

TEST(ErrorMessagesTest, TypedFailuresPickTheirSentenceByKindAndStatus) {
    EXPECT_EQ(ErrorMessages::getErrorMessage(NetworkException(QStringLiteral("x"))), kNoInternet);
    // The second argument marks the failure as a timeout, which is all that separates this
    // sentence from the one above.
    EXPECT_EQ(ErrorMessages::getErrorMessage(NetworkException(QStringLiteral("x"), true)), kTimedOut);
    // The status decides, not a number that happens to be in the text.
    EXPECT_EQ(ErrorMessages::getErrorMessage(Exception::http(404, QStringLiteral("chat 500 missing"))),
              kNotFound);
    // 418 has no sentence of its own, so the text decides and its "required" picks the form-field
    // sentence.
    EXPECT_EQ(ErrorMessages::getErrorMessage(Exception::http(418, QStringLiteral("Name is required"))),
              QStringLiteral("Please fill in all required fields."));
    // Not one of our types, so there is no kind to ask and only the text is judged.
    EXPECT_EQ(ErrorMessages::getErrorMessage(std::runtime_error("weird")), kGeneric);
}

// The type name at the front of the text is what the markers "SignedOutException" and
// "TransientAuthException" look for once a failure has been turned into a string. A renamed type
// would slip past them, and this test guards the names.
TEST(ErrorMessagesTest, TextFormsNameTheType) {
    EXPECT_EQ(SignedOutException(QStringLiteral("User is not signed in")).toString(),
              QStringLiteral("SignedOutException: User is not signed in"));
    // `what()` must carry the type name too, since code that knows only `std::exception` sees
    // nothing else.
    EXPECT_EQ(QString::fromUtf8(TransientAuthException(QStringLiteral("later")).what()),
              QStringLiteral("TransientAuthException: later"));
    EXPECT_EQ(failureText(std::make_exception_ptr(Exception(QStringLiteral("plain")))),
              QStringLiteral("Exception: plain"));
    // The status is optional; an empty one compares unequal to 409, so this also proves that it
    // was set.
    EXPECT_EQ(Exception::http(409, QStringLiteral("x")).httpStatus(), 409);
}

}  // namespace
}  // namespace zt
