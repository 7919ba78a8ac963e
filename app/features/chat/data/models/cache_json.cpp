/*
 * Turns JSON values into compact text for cache columns and back. The text() functions are the
 * UTF-8 decoding of what bytes() writes, and the text form of decode() converts to bytes and hands
 * over to the other, so each direction has one real implementation.
 */
#include "features/chat/data/models/cache_json.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include "core/storage/cache_log.h"

namespace zt::cache_json {

QByteArray bytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray bytes(const QJsonArray& array) {
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray bytes(const QJsonValue& value) {
    if (value.isObject()) {
        return bytes(value.toObject());
    }
    if (value.isArray()) {
        return bytes(value.toArray());
    }
    // A bare value: write it through a one-element array and strip the brackets.
    const QByteArray wrapped = bytes(QJsonArray{value});
    // Compact output has no spaces or line end, so exactly one bracket goes from each side: [5]
    // becomes 5.
    return wrapped.mid(1, wrapped.size() - 2);
}

QString text(const QJsonObject& object) {
    return QString::fromUtf8(bytes(object));
}

QString text(const QJsonArray& array) {
    return QString::fromUtf8(bytes(array));
}

QString text(const QJsonValue& value) {
    return QString::fromUtf8(bytes(value));
}

std::optional<QJsonValue> decode(const std::optional<QString>& column, const char* diagnostic) {
    if (!column) {
        return std::nullopt;
    }
    // The explicit optional type selects the byte overload below.
    return decode(std::optional<QByteArray>(column->toUtf8()), diagnostic);
}

std::optional<QJsonValue> decode(const std::optional<QByteArray>& column, const char* diagnostic) {
    // A missing or empty column is no error and is not logged.
    if (!column || column->isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*column, &error);
    if (error.error != QJsonParseError::NoError) {
        // Broken JSON is logged and then looks like a missing column to the caller. `diagnostic`
        // is the start of the log line and must not be null.
        qCDebug(lcCache).noquote() << diagnostic + error.errorString();
        return std::nullopt;
    }
    if (document.isArray()) {
        return QJsonValue(document.array());
    }
    // A document that parsed without error is either an array or an object, so no third case is
    // left.
    return QJsonValue(document.object());
}

}  // namespace zt::cache_json
