/*
 * Maps the text of an account failure to a fixed sentence by looking for known markers in it. The
 * tests run from top to bottom and the first match decides, so a new rule must be placed with
 * regard to those above it. No part of the incoming text reaches the result.
 */
#include "core/utils/error_messages.h"

#include <QRegularExpression>

namespace zt {

QString getUserFriendlyErrorMessage(const QString& text) {
    // The prefixes are dropped only for matching; the sentence shown is always one of ours.
    // Only a bare "Exception: " goes: in "CodeMismatchException: …" it ends the failure's name, which
    // the rows below look for (our failures print as "<Type>: <message>").
    static const QRegularExpression barePrefix(QStringLiteral("(?<![A-Za-z0-9_])Exception: "));
    QString plain = text;
    plain.remove(barePrefix);
    plain.remove(QStringLiteral("Failed to "));
    // Matching is case-sensitive, which is why some rules list two spellings of one cause.
    auto has = [&](const char* marker) { return plain.contains(QLatin1String(marker)); };

    if (has("SignUp is not permitted")) {
        return QStringLiteral("Sign up is currently disabled. Please contact support.");
    }
    if (has("User already exists") || has("UsernameExistsException")) {
        return QStringLiteral("An account with this email already exists.");
    }
    if (has("Invalid email") || has("InvalidParameterException")) {
        return QStringLiteral("Please check your email address and try again.");
    }
    // Both words are required, so "Incorrect username or password" cannot match here and goes on
    // to its own rule.
    if (has("Password") && has("requirements")) {
        return QStringLiteral("Password does not meet requirements. Please use at least 8 characters.");
    }
    if (has("CodeMismatchException") || has("code is invalid")) {
        return QStringLiteral("Invalid verification code. Please try again.");
    }
    if (has("ExpiredCodeException") || has("code has expired")) {
        return QStringLiteral("Verification code has expired. Please request a new one.");
    }
    if (has("NotAuthorizedException") || has("Incorrect username or password")) {
        return QStringLiteral("Incorrect email/username or password.");
    }
    if (has("UserNotFoundException")) {
        return QStringLiteral("Account not found. Please check your credentials.");
    }
    if (has("UserNotConfirmedException")) {
        return QStringLiteral("Please verify your email before signing in.");
    }
    if (has("LimitExceededException") || has("Attempt limit exceeded")) {
        return QStringLiteral("Too many attempts. Please try again later.");
    }
    // Tested before the timeout rule: "network timeout" gives the connection sentence.
    if (has("NetworkException") || has("network")) {
        return QStringLiteral("Network error. Please check your connection.");
    }
    if (has("TimeoutException") || has("timeout")) {
        return QStringLiteral("Request timed out. Please try again.");
    }
    // Empty text contains no marker and ends here too.
    return QStringLiteral("Something went wrong. Please try again.");
}

}  // namespace zt
