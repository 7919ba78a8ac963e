#pragma once
// Colours of chat roles on the wire. The ranked roles of a chat and their permissions come with the
// roles feature.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/chat/domain/chat.h"

namespace zt {

// A number gives its low 24 bits; a text, trimmed and without one leading "#", of exactly six
// hexadecimal digits gives that colour; both fully opaque (0xAARRGGBB). Anything else gives none.
std::optional<quint32> parseRoleColor(const QJsonValue& value);

// "#" and the colour's low 24 bits as six upper-case hexadecimal digits (the alpha is dropped).
QString roleColorToWire(quint32 argb);

// One chat's roles: who holds which role (members with no role are dropped), the owner, and the
// roles in rank order (index 0 is the highest). A value; equal when all three are equal.
class ChatRoles {
public:
    ChatRoles() = default;
    ChatRoles(QMap<QString, QStringList> memberRoles, QString createdBy, QList<ChatRole> roles);

    const QMap<QString, QStringList>& memberRoles() const { return memberRoles_; }
    const QString& createdBy() const { return createdBy_; }
    const QList<ChatRole>& roles() const { return roles_; }
    bool isEmpty() const { return roles_.isEmpty(); }

    bool operator==(const ChatRoles&) const = default;

private:
    QMap<QString, QStringList> memberRoles_;
    QString createdBy_;
    QList<ChatRole> roles_;
};

// The roles answer of the service: "roles" (role objects in rank order; other items and roles that
// cannot be read are skipped), "member_roles" (user id to a list of role ids; ids taken as texts,
// values that are not lists skipped), and the owner given by the caller. Never throws.
ChatRoles rolesFromJson(const QJsonObject& json, const QString& ownerId);

}  // namespace zt
