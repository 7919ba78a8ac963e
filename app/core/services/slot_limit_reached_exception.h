#pragma once
// The failure with which slot-bound creations (duplicating a chat or a character among them)
// report that the account has no free slot: the service answered 402 or 409. It carries the
// service's message, or a default text when the answer had none.

#include "core/errors/app_exception.h"

namespace zt {

class SlotLimitReachedException : public Exception {
public:
    explicit SlotLimitReachedException(QString message)
        : Exception(std::move(message), FailureKind::service) {}
    QString typeName() const override { return QStringLiteral("SlotLimitReachedException"); }
};

}  // namespace zt
