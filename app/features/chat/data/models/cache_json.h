#pragma once
// JSON text helpers of the cached rows: nested parts are kept as compact JSON text (UTF-8, handed to and
// from SQLite as it is), and read back one column at a time so that a broken column loses only its own
// part.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace zt::cache_json {

QString text(const QJsonObject& object);
QString text(const QJsonArray& array);
// Objects and arrays as text; anything else as the text of a one-element array's content.
QString text(const QJsonValue& value);

QByteArray bytes(const QJsonObject& object);
QByteArray bytes(const QJsonArray& array);
QByteArray bytes(const QJsonValue& value);

// The decoded object or array of a column. Absent or empty text gives none quietly; text that is not
// JSON gives none and writes `diagnostic` followed by the parser's error to the debug log.
std::optional<QJsonValue> decode(const std::optional<QByteArray>& column, const char* diagnostic);
std::optional<QJsonValue> decode(const std::optional<QString>& column, const char* diagnostic);

}  // namespace zt::cache_json
