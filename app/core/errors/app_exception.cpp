/*
 * Builds the typed failures and turns any thrown object into text. The exception_ptr overloads
 * rethrow to learn the type, then hand standard exceptions to the overload that tells our own
 * failures from the rest. The two caught… functions work on the exception being handled.
 */
#include "core/errors/app_exception.h"

#include <stdexcept>

namespace zt {

Exception::Exception(QString message, FailureKind kind) : Exception(std::move(message), kind, std::nullopt) {}

Exception::Exception(QString message, FailureKind kind, std::optional<int> status)
    : message_(std::move(message)), kind_(kind), status_(status) {}

Exception Exception::fromService(QString message) {
    return Exception(std::move(message), FailureKind::service);
}

Exception Exception::http(int status, QString message) {
    return Exception(std::move(message), FailureKind::http, status);
}

QString Exception::toString() const {
    return typeName() + QStringLiteral(": ") + message_;
}

// Built at the first call and kept, so the returned pointer lasts as long as the exception. By
// then typeName() resolves to the derived type, which it wouldn't inside the base constructor.
const char* Exception::what() const noexcept {
    if (what_.isEmpty()) {
        what_ = toString().toUtf8();
    }
    return what_.constData();
}

NetworkException::NetworkException(QString message, bool timedOut)
    : Exception(std::move(message), FailureKind::network), timedOut_(timedOut) {}

QString failureText(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const Exception*>(&failure)) {
        return own->toString();
    }
    return QString::fromUtf8(failure.what());
}

QString failureText(const std::exception_ptr& failure) {
    return failureText(failure, QString());
}

QString failureText(const std::exception_ptr& failure, const QString& whenUnknown) {
    // A null pointer means no failure and gives "", even when whenUnknown has text.
    if (!failure) {
        return {};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureText(e);
    } catch (...) {
        return whenUnknown;
    }
}

const std::exception& caughtException() {
    // Static, because a reference to it is returned.
    static const std::runtime_error unknown("Unknown error");
    try {
        // Needs an exception in flight: a bare throw without one ends the process through
        // std::terminate.
        throw;
    } catch (const std::exception& e) {
        // The handler that called this still holds the exception, so it outlives this frame.
        return e;
    } catch (...) {
        return unknown;
    }
}

QString caughtFailureText() {
    const QString text = failureText(std::current_exception());
    return text.isEmpty() ? QStringLiteral("Unknown error") : text;
}

}  // namespace zt
