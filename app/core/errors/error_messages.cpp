/*
 * Sorts failures for the app: lost connection, expected sign-in state or fault worth reporting,
 * and the sentence the user reads. A typed failure is found by a cast and judged by kind or status
 * first; a foreign exception has only its text to go by, and the markers of a lost connection are
 * not tried on it. The `exception_ptr` forms rethrow the failure to reach the object and then use
 * the `std::exception` forms. Nothing changes between calls: the marker lists are built once and
 * only read.
 */
#include "core/errors/error_messages.h"

#include "core/errors/app_exception.h"

namespace zt {

namespace {

// Used by the text rules and by the typed rules below, so both paths word the same failure
// identically. The tests spell these sentences out again, so a new wording has to be made there
// too.
const QString kNoInternet =
    QStringLiteral("No internet connection. Please check your network and try again.");
const QString kTimedOut = QStringLiteral("Request timed out. Please try again.");
const QString kInvalid = QStringLiteral("Invalid request. Please check your input and try again.");
const QString kUnauthorized = QStringLiteral("You are not authorized. Please log in again.");
const QString kForbidden = QStringLiteral("Access denied. You don't have permission to perform this action.");
const QString kNotFound = QStringLiteral("Resource not found. It may have been deleted.");
const QString kConflict =
    QStringLiteral("This action conflicts with existing data. Please refresh and try again.");
const QString kServer = QStringLiteral("Server error. Please try again later.");
const QString kUnavailable = QStringLiteral("Service temporarily unavailable. Please try again later.");
const QString kSessionExpired = QStringLiteral("Session expired. Please log in again.");
const QString kGeneric = QStringLiteral("Something went wrong. Please try again.");

// Case-sensitive substring search, so a marker also counts in the middle of a longer text. An
// empty text contains no marker and gives false.
bool containsAny(const QString& text, const QStringList& markers) {
    for (const QString& marker : markers) {
        if (text.contains(marker)) {
            return true;
        }
    }
    return false;
}

// Null when the failure does not derive from our `Exception`. The result points into `failure` and
// must not outlive it.
const Exception* own(const std::exception& failure) {
    return dynamic_cast<const Exception*>(&failure);
}

// An `exception_ptr` cannot be looked into directly, so the failure is thrown again and caught by
// reference. `otherwise` is the answer where there is no `std::exception` to judge: a null
// pointer, or a thrown value such as the int 42.
template <typename Rule>
bool onThrown(const std::exception_ptr& failure, bool otherwise, Rule rule) {
    // Rethrowing a null pointer is undefined behaviour, so it has to be answered before the `try`.
    if (!failure) {
        return otherwise;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // The rule runs inside the handler, while the caught object is certain to be alive. Should
        // the rule itself throw, that goes to the caller; the `catch (...)` below does not take
        // it.
        return rule(e);
    } catch (...) {
        return otherwise;
    }
}

// The sentence of a status the text table knows by number; empty for other statuses.
QString sentenceOfStatus(int status) {
    switch (status) {
        case 400:
            return kInvalid;
        case 401:
            return kUnauthorized;
        case 403:
            return kForbidden;
        case 404:
            return kNotFound;
        case 409:
            return kConflict;
        case 500:
            return kServer;
        case 502:
        case 503:
            return kUnavailable;
        // A failure without a status arrives here as 0. The empty sentence tells `getErrorMessage`
        // to go on with the text rules, as for 418.
        default:
            return {};
    }
}

}  // namespace

// Built on the first call and kept until the process ends, so callers may hold the reference.
// Spelling and case count, since `containsAny` compares exactly. "TransientAuthException" is
// listed for failures that reach us as plain text, with their type lost.
const QStringList& ErrorMessages::networkMarkers() {
    static const QStringList markers{
        QStringLiteral("SocketException"),
        QStringLiteral("HttpException"),
        QStringLiteral("ClientException"),
        QStringLiteral("HandshakeException"),
        QStringLiteral("WebSocketException"),
        QStringLiteral("TimeoutException"),
        QStringLiteral("Connection closed"),
        QStringLiteral("Connection reset by peer"),
        QStringLiteral("Connection terminated during handshake"),
        QStringLiteral("Failed host lookup"),
        QStringLiteral("No address associated with hostname"),
        QStringLiteral("Connection refused"),
        QStringLiteral("Network is unreachable"),
        QStringLiteral("Software caused connection abort"),
        QStringLiteral("Broken pipe"),
        QStringLiteral("Bad file descriptor"),
        QStringLiteral("Operation timed out"),
        QStringLiteral("SERVICE_NOT_AVAILABLE"),
        QStringLiteral("The Internet connection appears to be offline"),
        QStringLiteral("The network connection was lost"),
        QStringLiteral("The request timed out"),
        QStringLiteral("A server with the specified hostname could not be found"),
        QStringLiteral("Could not connect to the server"),
        QStringLiteral("An SSL error has occurred"),
        QStringLiteral("cannot parse response"),
        QStringLiteral("NetworkException"),
        QStringLiteral("TransientAuthException"),
        QStringLiteral("TypeError: Failed to fetch"),
        QStringLiteral("TypeError: NetworkError when attempting to fetch resource"),
        QStringLiteral("TypeError: Load failed"),
    };
    return markers;
}

// "ZANTU_ACCOUNT_BANNED:" is a prefix: whatever follows the colon does not matter for the match.
const QStringList& ErrorMessages::expectedAuthMarkers() {
    static const QStringList markers{
        QStringLiteral("SignedOutException"),    QStringLiteral("SessionExpiredException"),
        QStringLiteral("User is not signed in"), QStringLiteral("No current user"),
        QStringLiteral("ZANTU_ACCOUNT_BANNED:"), QStringLiteral("AccountBannedException"),
    };
    return markers;
}

bool ErrorMessages::isNetworkError(const QString& serviceText) {
    return containsAny(serviceText, networkMarkers());
}

bool ErrorMessages::isNetworkError(const std::exception& failure) {
    const Exception* typed = own(failure);
    if (!typed) {
        return false;  // a failure of our own code or a library: never hidden as a lost connection
    }
    // The kind decides, and there is no default case, so a compiler that warns about unhandled
    // enumerators points here when a kind is added.
    switch (typed->kind()) {
        case FailureKind::network:
        case FailureKind::transientAuth:
            return true;
        case FailureKind::service:
            // Only this kind has its text searched for network markers.
            return isNetworkError(typed->toString());
        case FailureKind::local:
        // An HTTP status means that a server answered, so a 503 whose text says "SocketException
        // upstream" is still no lost connection.
        case FailureKind::http:
        case FailureKind::signedOut:
            return false;
    }
    return false;
}

bool ErrorMessages::isNetworkError(const std::exception_ptr& failure) {
    return onThrown(failure, false, [](const std::exception& e) { return isNetworkError(e); });
}

bool ErrorMessages::isExpectedAuthError(const QString& text) {
    return containsAny(text, expectedAuthMarkers());
}

bool ErrorMessages::isExpectedAuthError(const std::exception& failure) {
    // The kind settles it without the text. Other failures go on to the text, which is how an HTTP
    // 403 carrying the ban marker counts as expected.
    if (const Exception* typed = own(failure); typed && typed->kind() == FailureKind::signedOut) {
        return true;
    }
    return isExpectedAuthError(failureText(failure));
}

bool ErrorMessages::isExpectedAuthError(const std::exception_ptr& failure) {
    return onThrown(failure, false, [](const std::exception& e) { return isExpectedAuthError(e); });
}

bool ErrorMessages::shouldReportToSentry(const QString& serviceText) {
    return !isNetworkError(serviceText) && !isExpectedAuthError(serviceText);
}

bool ErrorMessages::shouldReportToSentry(const std::exception& failure) {
    return !isNetworkError(failure) && !isExpectedAuthError(failure);
}

// The fallback is true here, unlike in the two checks above: a null pointer or a thrown
// non-exception matches neither group and is therefore reported.
bool ErrorMessages::shouldReportToSentry(const std::exception_ptr& failure) {
    return onThrown(failure, true, [](const std::exception& e) { return shouldReportToSentry(e); });
}

// The order of the rows is part of the result: "SocketException: 500" stops at the first row and
// never reaches the one for 500. Numbers are plain substrings, so "item 4040 gone" contains "404"
// and reads as not found.
QString ErrorMessages::getErrorMessage(const QString& text) {
    const QString lower = text.toLower();
    auto has = [&](const char* marker) { return text.contains(QLatin1String(marker)); };
    // Searches the lowercased text, so a marker given to `low` must be all lowercase or it can
    // never match.
    auto low = [&](const char* marker) { return lower.contains(QLatin1String(marker)); };
    // "WebSocketException" contains the first marker and takes this row too.
    if (has("SocketException") || has("Failed host lookup")) {
        return kNoInternet;
    }
    if (has("TimeoutException") || has("timed out")) {
        return kTimedOut;
    }
    if (has("400") || low("bad request")) {
        return kInvalid;
    }
    if (has("401") || low("unauthorized")) {
        return kUnauthorized;
    }
    if (has("403") || low("forbidden")) {
        return kForbidden;
    }
    if (has("404") || low("not found")) {
        return kNotFound;
    }
    if (has("409") || low("conflict")) {
        return kConflict;
    }
    if (has("500") || low("internal server error")) {
        return kServer;
    }
    if (has("502") || low("bad gateway") || has("503") || low("service unavailable")) {
        return kUnavailable;
    }
    // The words may stand in either order and anywhere in the text. The status rows come earlier,
    // so "Chat Not Found" never gets here.
    if (low("chat") && low("create")) {
        return QStringLiteral("Failed to create chat. Please try again.");
    }
    if (low("chat") && low("update")) {
        return QStringLiteral("Failed to update chat. Please try again.");
    }
    if (low("chat") && low("delete")) {
        return QStringLiteral("Failed to delete chat. Please try again.");
    }
    // Must stay ahead of the size row: a failed image upload that also mentions a size gets the
    // upload sentence.
    if (low("image") && low("upload")) {
        return QStringLiteral("Failed to upload images. Please check your connection and try again.");
    }
    if (low("file too large") || low("size")) {
        return QStringLiteral("File is too large. Please select a smaller image.");
    }
    // Ahead of the "required" row, so "token required" asks for a new login and not for a form
    // field.
    if (low("token") || low("authentication")) {
        return kSessionExpired;
    }
    if (low("validation")) {
        return QStringLiteral("Please check your input and try again.");
    }
    if (low("required")) {
        return QStringLiteral("Please fill in all required fields.");
    }
    return kGeneric;
}

QString ErrorMessages::getErrorMessage(const std::exception& failure) {
    if (const Exception* typed = own(failure)) {
        switch (typed->kind()) {
            case FailureKind::network: {
                const auto* network = dynamic_cast<const NetworkException*>(typed);
                // A failure of this kind that is not a `NetworkException` gives a null pointer and
                // is worded as no connection.
                return network && network->timedOut() ? kTimedOut : kNoInternet;
            }
            case FailureKind::transientAuth:
                return kNoInternet;
            case FailureKind::signedOut:
                return kSessionExpired;
            case FailureKind::http:
                // The status outranks digits in the text: 404 with "chat 500 missing" is not
                // found. A status without a sentence, such as 418 with "Name is required", leaves
                // the switch and is worded by its text.
                if (const QString sentence = sentenceOfStatus(typed->httpStatus().value_or(0));
                    !sentence.isEmpty()) {
                    return sentence;
                }
                break;
            case FailureKind::local:
            case FailureKind::service:
                break;
        }
    }
    return getErrorMessage(failureText(failure));
}

QString ErrorMessages::getImageUploadError(const QString& text) {
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("presigned url"))) {
        return QStringLiteral("Failed to prepare image upload. Please try again.");
    }
    if (lower.contains(QLatin1String("s3"))) {
        return QStringLiteral("Failed to upload images to storage. Please try again.");
    }
    if (lower.contains(QLatin1String("format")) || lower.contains(QLatin1String("type"))) {
        return QStringLiteral("Unsupported image format. Please use JPEG, PNG, or WebP.");
    }
    // Passes the original text, not `lower`, because some of the general rows are case-sensitive.
    return getErrorMessage(text);
}

QString ErrorMessages::getChatCreationError(const QString& text) {
    const QString lower = text.toLower();
    // These rows run before the general ones, so "Title is required" names the title and not "all
    // required fields". A text naming both title and description takes the title row.
    if (lower.contains(QLatin1String("title"))) {
        return QStringLiteral("Please enter a valid chat title.");
    }
    if (lower.contains(QLatin1String("character"))) {
        return QStringLiteral("Please select at least one character.");
    }
    if (lower.contains(QLatin1String("description"))) {
        return QStringLiteral("Please enter a valid description.");
    }
    return getErrorMessage(text);
}

}  // namespace zt
