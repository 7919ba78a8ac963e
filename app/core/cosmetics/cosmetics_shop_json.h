#pragma once
// Reading helpers the shop's value readers and its service share (cosmetics_shop_values.cpp).

#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace zt::shop_json {

// Throws FormatException naming `what`.
[[noreturn]] void wrongType(const char* what);
std::optional<QString> optionalText(const QJsonValue& value);
// A count or price (a whole number from 0 up within 32 bits), `fallback` when absent; anything else
// throws FormatException.
int number(const QJsonValue& value, int fallback, const char* what);
// The texts of a list, other elements dropped.
QStringList texts(const QJsonValue& value);
QStringList sorted(const QSet<QString>& ids);

}  // namespace zt::shop_json
