#pragma once
// Failures of the AI requests carried over the realtime socket.

#include "core/errors/app_exception.h"

namespace zt {

// The AI answer needs more credits than the account has; carries the service's error text.
class InsufficientCreditsException : public Exception {
public:
    explicit InsufficientCreditsException(QString error)
        : Exception(std::move(error), FailureKind::service) {}
    QString typeName() const override { return QStringLiteral("InsufficientCreditsException"); }
};

// The user's own AI provider key failed; carries the service's `ownKey` text (which names the problem,
// never the key itself).
class ModelKeyException : public Exception {
public:
    explicit ModelKeyException(QString ownKey) : Exception(std::move(ownKey), FailureKind::service) {}
    QString typeName() const override { return QStringLiteral("ModelKeyException"); }
    const QString& ownKey() const { return message(); }
};

}  // namespace zt
