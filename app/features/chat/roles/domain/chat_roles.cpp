#include "features/chat/roles/domain/chat_roles.h"

#include "features/chat/domain/json_values.h"

namespace zt {

std::optional<quint32> parseRoleColor(const QJsonValue& value) {
    if (value.isDouble()) {
        const qint64 n = *wire::truncated(value);
        return (quint32(quint64(n)) & 0xFFFFFFu) | 0xFF000000u;
    }
    if (!value.isString()) {
        return std::nullopt;
    }
    QString text = value.toString().trimmed();
    if (text.startsWith(QLatin1Char('#'))) {
        text.remove(0, 1);
    }
    if (text.size() != 6) {
        return std::nullopt;
    }
    quint32 rgb = 0;
    for (QChar c : text) {
        // Hexadecimal digits only: no sign, "0x" or blank slips through as it would with toUInt.
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= '0' && u <= '9') {
            digit = u - '0';
        } else if (u >= 'a' && u <= 'f') {
            digit = u - 'a' + 10;
        } else if (u >= 'A' && u <= 'F') {
            digit = u - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        rgb = rgb * 16 + quint32(digit);
    }
    return rgb | 0xFF000000u;
}

ChatRoles::ChatRoles(QMap<QString, QStringList> memberRoles, QString createdBy, QList<ChatRole> roles)
    : createdBy_(std::move(createdBy)), roles_(std::move(roles)) {
    for (auto it = memberRoles.begin(); it != memberRoles.end(); ++it) {
        if (!it.value().isEmpty()) {
            memberRoles_.insert(it.key(), it.value());
        }
    }
}

ChatRoles rolesFromJson(const QJsonObject& json, const QString& ownerId) {
    QList<ChatRole> roles;
    const QJsonValue list = json.value(QLatin1String("roles"));
    for (const QJsonValue& item : list.toArray()) {
        if (!item.isObject()) {
            continue;
        }
        try {
            roles.append(ChatRole::fromJson(item.toObject()));
        } catch (const JsonTypeError&) {
            // One unreadable role does not hide the others.
        }
    }
    QMap<QString, QStringList> members;
    const QJsonObject held = json.value(QLatin1String("member_roles")).toObject();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (!it.value().isArray()) {
            continue;
        }
        QStringList ids;
        for (const QJsonValue& id : it.value().toArray()) {
            ids.append(wire::textForm(id));
        }
        members.insert(it.key(), ids);
    }
    return ChatRoles(std::move(members), ownerId, std::move(roles));
}

QString roleColorToWire(quint32 argb) {
    return QLatin1Char('#') + QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace zt
