#pragma once
// Failures of reading data whose shape is wrong (a theme file, a cosmetic record), and of a state
// that the code requires but does not find. Both are local failures: they never count as a lost
// connection.

#include "core/errors/app_exception.h"

namespace zt {

// Data that does not have the expected form. Text form "FormatException: <message>".
class FormatException : public Exception {
public:
    explicit FormatException(QString message) : Exception(std::move(message)) {}
    QString typeName() const override { return QStringLiteral("FormatException"); }
};

// A state the code relies on does not hold. Text form "StateException: <message>".
class StateException : public Exception {
public:
    explicit StateException(QString message) : Exception(std::move(message)) {}
    QString typeName() const override { return QStringLiteral("StateException"); }
};

}  // namespace zt
