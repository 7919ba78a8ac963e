#pragma once
// Reading answers and shaping failures for the chat service's source files (not a public header).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

#include "core/errors/app_exception.h"
#include "core/services/http_response.h"

namespace zt::chatwire {

// The body as a JSON object; throws zt::Exception when it is no JSON object.
QJsonObject decodeObject(const HttpResponse& response);
// The body as a JSON object, or none.
std::optional<QJsonObject> tryObject(const HttpResponse& response);
// The objects of the list under `key` (missing or not a list: none); other elements are skipped.
QList<QJsonObject> objectsUnder(const QJsonObject& object, const QString& key);
// The answer's "error" text, trimmed, when it is a text that is not blank; else
// "<fallback> (<status>)", also for a body that is no JSON.
QString errorMessage(const HttpResponse& response, const QString& fallback);

// The call's own failure for a bad status: "<text><status>".
[[noreturn]] void failStatus(const QString& text, int status);

// Whether the failure is one of the types.
template <typename T>
bool isA(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const T&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The kind a wrapped failure keeps, so a lost connection still reads as one.
FailureKind kindOf(const std::exception_ptr& failure);

// Called inside a catch handler: the failure is thrown again unchanged when it is one of `Pass`,
// else as zt::Exception(prefix + its text form).
template <typename... Pass>
[[noreturn]] void rethrowGuarded(const QString& prefix) {
    const std::exception_ptr failure = std::current_exception();
    if ((isA<Pass>(failure) || ...)) {
        std::rethrow_exception(failure);
    }
    throw Exception(prefix + failureText(failure), kindOf(failure));
}

}  // namespace zt::chatwire
