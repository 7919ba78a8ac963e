/*
 * Fixed texts for sign-in and token failures: some are whole sentences, others end in a colon and
 * a blank so that a cause can be appended. Being inline, each constant is a single object however
 * many sources include it.
 */
#pragma once
// The failure messages of the session, shared by the parts of AuthService.

#include <QString>

namespace zt::auth_texts {

inline const QString kNotSignedIn = QStringLiteral("User is not signed in");
inline const QString kSignedOutWhileFetching = QStringLiteral("Signed out while fetching a token");
inline const QString kSessionExpired = QStringLiteral("Your session has expired. Please sign in again.");
inline const QString kBanned = QStringLiteral("This account is banned.");
inline const QString kTokenFailed = QStringLiteral("Failed to get authentication token: ");
inline const QString kRefreshUnavailable =
    QStringLiteral("Unable to refresh session. Please check your connection.");
// Joined with its cause this reads, for example, "Could not reach authentication:
// NetworkException: no route".
inline const QString kUnreachable = QStringLiteral("Could not reach authentication: ");
inline const QString kRestarting = QStringLiteral("Sign-in is starting again: ");

}  // namespace zt::auth_texts
