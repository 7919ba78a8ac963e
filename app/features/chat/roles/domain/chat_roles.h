#pragma once
// The ranked roles of a chat: the permission vocabulary and its groups, the colours of roles on the
// wire, and the value that answers every permission and rank question of one chat.

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "features/chat/domain/chat.h"

namespace zt {

// A number gives its low 24 bits; a text, trimmed and without one leading "#", of exactly six
// hexadecimal digits gives that colour; both fully opaque (0xAARRGGBB). Anything else gives none.
std::optional<quint32> parseRoleColor(const QJsonValue& value);

// "#" and the colour's low 24 bits as six upper-case hexadecimal digits (the alpha is dropped).
QString roleColorToWire(quint32 argb);

// What a role may let its holders do, in the order the labels and hints are looked up by.
enum class RolePermission {
    deleteMessages,
    kick,
    ban,
    requests,
    characters,
    narrate,
    editInfo,
    backgrounds,
    channels,
    roles,
};

// Every permission, in declaration order.
const QList<RolePermission>& allRolePermissions();
// The text the service uses in a role's permission set ("delete_messages", "kick", ...).
QString rolePermissionWireName(RolePermission permission);
// The permission of a wire name; none for a text the client does not know.
std::optional<RolePermission> rolePermissionOfWire(const QString& wire);

// The headings the role editor groups the permissions under, in the editor's order.
enum class RolePermissionGroup { people, messages, chat };

const QList<RolePermissionGroup>& allRolePermissionGroups();
// The group's permissions in the editor's order; every permission is in exactly one group.
const QList<RolePermission>& rolePermissionsOf(RolePermissionGroup group);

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

    // The owner may do everything; anyone else what one of their known roles allows. None for nobody.
    bool can(const QString& user, RolePermission permission) const;
    // Strictly higher rank; nobody outranks the owner or themself, the owner outranks everyone else.
    bool outranks(const QString& user, const QString& target) const;
    bool canOn(const QString& user, RolePermission permission, const QString& target) const;
    // -1 for the owner, the index of the top role, or the number of roles for everybody else.
    int rankOf(const QString& user) const;
    std::optional<ChatRole> topRoleOf(const QString& user) const;
    // The known roles the user holds, in rank order.
    QList<ChatRole> rolesOf(const QString& user) const;
    // The users holding the role, in the member map's order.
    QStringList holdersOf(const QString& roleId) const;
    // May change, delete, give or take the role: manages roles and ranks strictly above it.
    bool mayEditRole(const QString& user, const QString& roleId) const;
    // The first position a role may be moved to by the user: just below their own top role.
    int firstMovableIndex(const QString& user) const;
    // `to` is the final position in the list.
    bool mayMove(const QString& user, int from, int to) const;

    // New values; this one never changes. `moved` expects valid positions.
    ChatRoles moved(int from, int to) const;
    // Replaced in place when the id is known, else appended (a new role ranks lowest).
    ChatRoles withRole(const ChatRole& role) const;
    // Without the role and without its id in any member's list.
    ChatRoles withoutRole(const QString& roleId) const;
    // The user holds exactly `roleIds`; each role's member count follows.
    ChatRoles withMemberRoles(const QString& user, const QStringList& roleIds) const;

    // Owner, roles in order and member lists; the derived lookups do not count.
    bool operator==(const ChatRoles& other) const;

private:
    struct Lookups {
        QHash<QString, int> rank;  // role id to its index
        QHash<QString, int> top;   // user id to the index of their top role
    };
    // Built on the first question that needs them and shared by the copies of this value.
    const Lookups& lookups() const;

    QMap<QString, QStringList> memberRoles_;
    QString createdBy_;
    QList<ChatRole> roles_;
    mutable std::shared_ptr<const Lookups> lookups_;
};

// The roles answer of the service: "roles" (role objects in rank order; other items and roles that
// cannot be read are skipped), "member_roles" (user id to a list of role ids; ids taken as texts,
// values that are not lists skipped), and the owner given by the caller. Never throws.
ChatRoles rolesFromJson(const QJsonObject& json, const QString& ownerId);

// The roles a chat row carries: none when its "roles" is not a list (the row says nothing about
// roles), else the whole row read by rolesFromJson ("roles": [] gives an empty value).
std::optional<ChatRoles> rolesFromChatJson(const QJsonObject& row, const QString& ownerId);

}  // namespace zt
