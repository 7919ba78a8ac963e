/*
 * Turns a failed account deletion into an exception whose text names the kind of failure and its
 * detail, as in "AccountDeletionException(other: detail)".
 */
#include "core/services/auth/account_deletion.h"

namespace zt {

QString toString(AccountDeletionFailure kind) {
    switch (kind) {
        case AccountDeletionFailure::appleCancelled:
            return QStringLiteral("appleCancelled");
        case AccountDeletionFailure::appleAccountMismatch:
            return QStringLiteral("appleAccountMismatch");
        case AccountDeletionFailure::appleCodeInvalid:
            return QStringLiteral("appleCodeInvalid");
        case AccountDeletionFailure::other:
            break;
    }
    return QStringLiteral("other");
}

// what_ is built by toString(), which reads kind_ and detail_, so the class must declare those two
// before it.
AccountDeletionException::AccountDeletionException(AccountDeletionFailure kind, QString detail)
    : kind_(kind), detail_(std::move(detail)), what_(toString().toUtf8()) {}

QString AccountDeletionException::toString() const {
    return QStringLiteral("AccountDeletionException(") + zt::toString(kind_) + QStringLiteral(": ") +
           detail_ + QLatin1Char(')');
}

}  // namespace zt
