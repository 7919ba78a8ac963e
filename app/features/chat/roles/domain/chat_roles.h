#pragma once
// Colours of chat roles on the wire. The ranked roles of a chat and their permissions come with the
// roles feature.

#include <QJsonValue>
#include <QString>
#include <optional>

namespace zt {

// A number gives its low 24 bits; a text, trimmed and without one leading "#", of exactly six
// hexadecimal digits gives that colour; both fully opaque (0xAARRGGBB). Anything else gives none.
std::optional<quint32> parseRoleColor(const QJsonValue& value);

// "#" and the colour's low 24 bits as six upper-case hexadecimal digits (the alpha is dropped).
QString roleColorToWire(quint32 argb);

}  // namespace zt
