#pragma once
// The two failures of identity-token access. Callers treat `SignedOutException` as "nobody is
// signed in" and `TransientAuthException` as "no token right now, try again later".

#include "core/errors/app_exception.h"

namespace zt {

// No usable session exists (signed out, session ended, account banned).
class SignedOutException : public Exception {
public:
    explicit SignedOutException(QString message) : Exception(std::move(message), FailureKind::signedOut) {}
    QString typeName() const override { return QStringLiteral("SignedOutException"); }
};

// The session stands but its token cannot be had now (no network, service unreachable).
class TransientAuthException : public Exception {
public:
    explicit TransientAuthException(QString message)
        : Exception(std::move(message), FailureKind::transientAuth) {}
    QString typeName() const override { return QStringLiteral("TransientAuthException"); }
};

}  // namespace zt
