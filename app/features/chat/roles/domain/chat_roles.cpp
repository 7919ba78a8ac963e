/*
 * Holds the rules of who may do what in a chat and the reading and writing of roles as JSON. A
 * role's rank is its index in the list, so a smaller number stands higher; the owner ranks -1 and
 * a user without a known role ranks at the list's size. Permission and rank questions go through
 * lookup tables built on first use. Edits do not change a value in place: they build a new one
 * through the constructor, which drops members left without roles.
 */
#include "features/chat/roles/domain/chat_roles.h"

#include <QJsonArray>
#include <algorithm>
#include <limits>

#include "features/chat/domain/json_values.h"

namespace zt {

// Accepts a JSON number or a string of six hex digits with an optional "#", and returns an opaque
// ARGB colour; anything else gives none. "#1a2B3c" becomes 0xFF1A2B3C.
std::optional<quint32> parseRoleColor(const QJsonValue& value) {
    if (value.isDouble()) {
        // A colour number is whole and within 32 bits (ARGB or RGB); only its low 24 bits are the colour.
        const std::optional<qint64> n = wire::wholeNumberIn(value, std::numeric_limits<qint32>::min(),
                                                            std::numeric_limits<quint32>::max());
        if (!n) {
            return std::nullopt;
        }
        // Going through unsigned types keeps the low bits of a negative number: -1 becomes
        // 0xFFFFFFFF, is cut to 0xFFFFFF and ends as opaque white. A given alpha is replaced, so
        // 0x80FF0000 becomes 0xFFFF0000.
        return (quint32(quint64(*n)) & 0xFFFFFFu) | 0xFF000000u;
    }
    if (!value.isString()) {
        return std::nullopt;
    }
    QString text = value.toString().trimmed();
    if (text.startsWith(QLatin1Char('#'))) {
        text.remove(0, 1);
    }
    // Exactly six digits are taken, so neither a short form such as "#abc" nor eight digits with
    // alpha gets through; the sum below thus stays within 24 bits.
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

namespace {

struct PermissionName {
    RolePermission permission;
    const char* wire;
};

// The rows must follow the order of the RolePermission values, counted from zero, because
// rolePermissionWireName uses the value as an index. This order is also the one allRolePermissions
// returns.
constexpr PermissionName kPermissionNames[] = {
    {RolePermission::deleteMessages, "delete_messages"},
    {RolePermission::kick, "kick"},
    {RolePermission::ban, "ban"},
    {RolePermission::requests, "requests"},
    {RolePermission::characters, "characters"},
    {RolePermission::narrate, "narrate"},
    {RolePermission::editInfo, "edit_info"},
    {RolePermission::backgrounds, "backgrounds"},
    {RolePermission::channels, "channels"},
    {RolePermission::roles, "roles"},
};

}  // namespace

const QList<RolePermission>& allRolePermissions() {
    static const QList<RolePermission> all = [] {
        QList<RolePermission> list;
        for (const auto& name : kPermissionNames) {
            list.append(name.permission);
        }
        return list;
    }();
    return all;
}

QString rolePermissionWireName(RolePermission permission) {
    return QLatin1String(kPermissionNames[int(permission)].wire);
}

// An unknown name gives none, so the caller decides what a permission this table does not list
// means.
std::optional<RolePermission> rolePermissionOfWire(const QString& wire) {
    for (const auto& name : kPermissionNames) {
        if (wire == QLatin1String(name.wire)) {
            return name.permission;
        }
    }
    return std::nullopt;
}

const QList<RolePermissionGroup>& allRolePermissionGroups() {
    static const QList<RolePermissionGroup> all = {RolePermissionGroup::people, RolePermissionGroup::messages,
                                                   RolePermissionGroup::chat};
    return all;
}

const QList<RolePermission>& rolePermissionsOf(RolePermissionGroup group) {
    static const QList<RolePermission> people = {RolePermission::requests, RolePermission::kick,
                                                 RolePermission::ban};
    static const QList<RolePermission> messages = {RolePermission::deleteMessages, RolePermission::narrate,
                                                   RolePermission::characters};
    static const QList<RolePermission> chat = {RolePermission::editInfo, RolePermission::backgrounds,
                                               RolePermission::channels, RolePermission::roles};
    switch (group) {
        case RolePermissionGroup::people:
            return people;
        case RolePermissionGroup::messages:
            return messages;
        case RolePermissionGroup::chat:
            // Leaves the switch for the return below, so that every path returns a list.
            break;
    }
    return chat;
}

ChatRoles::ChatRoles(QMap<QString, QStringList> memberRoles, QString createdBy, QList<ChatRole> roles)
    : createdBy_(std::move(createdBy)), roles_(std::move(roles)) {
    // Values built from another value share its map; reading through const iterators keeps it shared
    // unless a member with no roles has to go.
    bool anyEmpty = false;
    // Stops at the first member without roles, since one is enough to need the filtered copy
    // below.
    for (auto it = memberRoles.cbegin(); it != memberRoles.cend() && !anyEmpty; ++it) {
        anyEmpty = it.value().isEmpty();
    }
    if (!anyEmpty) {
        memberRoles_ = std::move(memberRoles);
        return;
    }
    for (auto it = memberRoles.cbegin(); it != memberRoles.cend(); ++it) {
        if (!it.value().isEmpty()) {
            memberRoles_.insert(it.key(), it.value());
        }
    }
}

// Builds the rank of each role id and the best rank of each member once, then reuses them. The
// tables are not refreshed, so code that changed `roles_` or `memberRoles_` in place after the
// first call would leave them stale.
const ChatRoles::Lookups& ChatRoles::lookups() const {
    if (!lookups_) {
        auto built = std::make_shared<Lookups>();
        for (int i = 0; i < roles_.size(); ++i) {
            // The first of two equal ids keeps its rank, as the list's own order says.
            built->rank.insert(roles_[i].id, i);
        }
        for (auto it = memberRoles_.begin(); it != memberRoles_.end(); ++it) {
            int top = -1;
            for (const QString& id : it.value()) {
                const auto found = built->rank.constFind(id);
                // The smallest index wins: with the list r0, r1, r2, a member holding r2 and r0
                // gets 0. Ids missing from the list are passed over.
                if (found != built->rank.cend() && (top < 0 || *found < top)) {
                    top = *found;
                }
            }
            // A member holding only unknown ids gets no entry, and so ranks like someone without
            // roles.
            if (top >= 0) {
                built->top.insert(it.key(), top);
            }
        }
        lookups_ = std::move(built);
    }
    return *lookups_;
}

// The lookup tables are left out: they follow from the compared fields, and whether they are built
// yet must not make equal values differ.
bool ChatRoles::operator==(const ChatRoles& other) const {
    return createdBy_ == other.createdBy_ && roles_ == other.roles_ && memberRoles_ == other.memberRoles_;
}

bool ChatRoles::can(const QString& user, RolePermission permission) const {
    // Checked before the owner, because `createdBy_` may be empty when the owner is not known, and
    // an empty user would then pass as the owner.
    if (user.isEmpty()) {
        return false;
    }
    if (user == createdBy_) {
        return true;
    }
    const auto held = memberRoles_.constFind(user);
    if (held == memberRoles_.cend()) {
        return false;
    }
    const QString wire = rolePermissionWireName(permission);
    const Lookups& look = lookups();
    for (const QString& id : *held) {
        const auto found = look.rank.constFind(id);
        // One held role with the permission is enough, whatever its rank; ids missing from the
        // list grant nothing.
        if (found != look.rank.cend() && roles_[*found].perms.contains(wire)) {
            return true;
        }
    }
    return false;
}

// In a list of three roles the owner gets -1, a holder of the second role 1, and a user without a
// known role 3, which is below every role.
int ChatRoles::rankOf(const QString& user) const {
    if (user.isEmpty()) {
        return int(roles_.size());
    }
    if (user == createdBy_) {
        return -1;
    }
    const Lookups& look = lookups();
    return look.top.value(user, int(roles_.size()));
}

bool ChatRoles::outranks(const QString& user, const QString& target) const {
    if (user.isEmpty() || user == target || target == createdBy_) {
        return false;
    }
    // Strictly smaller, so two users with the same top role, or two without roles, do not outrank
    // each other.
    return rankOf(user) < rankOf(target);
}

bool ChatRoles::canOn(const QString& user, RolePermission permission, const QString& target) const {
    return can(user, permission) && outranks(user, target);
}

// The owner gets no special answer here: without a role of their own the result is none, although
// rankOf puts them above everyone.
std::optional<ChatRole> ChatRoles::topRoleOf(const QString& user) const {
    if (user.isEmpty()) {
        return std::nullopt;
    }
    const Lookups& look = lookups();
    const auto found = look.top.constFind(user);
    if (found == look.top.cend()) {
        return std::nullopt;
    }
    return roles_[*found];
}

QList<ChatRole> ChatRoles::rolesOf(const QString& user) const {
    const auto held = memberRoles_.constFind(user);
    if (held == memberRoles_.cend()) {
        return {};
    }
    QList<int> indices;
    const Lookups& look = lookups();
    for (const QString& id : *held) {
        const auto found = look.rank.constFind(id);
        // An id held twice is taken once, and ids missing from the list are left out.
        if (found != look.rank.cend() && !indices.contains(*found)) {
            indices.append(*found);
        }
    }
    // Members may hold ids in any order; sorting the indices returns the roles from highest to
    // lowest.
    std::sort(indices.begin(), indices.end());
    QList<ChatRole> result;
    for (int i : indices) {
        result.append(roles_[i]);
    }
    return result;
}

QStringList ChatRoles::holdersOf(const QString& roleId) const {
    QStringList users;
    for (auto it = memberRoles_.begin(); it != memberRoles_.end(); ++it) {
        if (it.value().contains(roleId)) {
            users.append(it.key());
        }
    }
    return users;
}

// A user may edit only roles below their own top role. With top rank 1, the role at 2 is allowed
// but those at 1 and 0 are not; the owner, at -1, may edit each listed role.
bool ChatRoles::mayEditRole(const QString& user, const QString& roleId) const {
    if (!can(user, RolePermission::roles)) {
        return false;
    }
    const Lookups& look = lookups();
    const auto found = look.rank.constFind(roleId);
    return found != look.rank.cend() && rankOf(user) < *found;
}

// The place just below the user's top role: 0 for the owner. For a user without a known role it
// lies past the end of the list, so no target fits.
int ChatRoles::firstMovableIndex(const QString& user) const {
    return rankOf(user) + 1;
}

bool ChatRoles::mayMove(const QString& user, int from, int to) const {
    const int count = int(roles_.size());
    // The range check must come first, since `roles_[from]` is read in the same condition.
    if (from < 0 || from >= count || !mayEditRole(user, roles_[from].id)) {
        return false;
    }
    // Both ends have to lie below the user's top role: with top rank 1, a move from 3 to 2 passes
    // and one from 3 to 1 does not.
    return to >= firstMovableIndex(user) && to < count;
}

// `to` is the index after the role has been taken out: moving 0 to 2 in a, b, c gives b, c, a.
// Both indices must be valid in the list; mayMove checks that.
ChatRoles ChatRoles::moved(int from, int to) const {
    QList<ChatRole> list = roles_;
    const ChatRole role = list.takeAt(from);
    list.insert(to, role);
    return ChatRoles(memberRoles_, createdBy_, std::move(list));
}

// A known id is replaced in place and keeps its rank; a new one goes to the end, as the lowest
// role.
ChatRoles ChatRoles::withRole(const ChatRole& role) const {
    QList<ChatRole> list = roles_;
    const Lookups& look = lookups();
    const auto found = look.rank.constFind(role.id);
    if (found != look.rank.cend()) {
        list[*found] = role;
    } else {
        list.append(role);
    }
    return ChatRoles(memberRoles_, createdBy_, std::move(list));
}

ChatRoles ChatRoles::withoutRole(const QString& roleId) const {
    QList<ChatRole> list;
    for (const ChatRole& role : roles_) {
        if (role.id != roleId) {
            list.append(role);
        }
    }
    QMap<QString, QStringList> members;
    for (auto it = memberRoles_.begin(); it != memberRoles_.end(); ++it) {
        QStringList ids = it.value();
        ids.removeAll(roleId);
        // A member whose last role was removed goes in with an empty list here, and the
        // constructor drops them.
        members.insert(it.key(), ids);
    }
    return ChatRoles(std::move(members), createdBy_, std::move(list));
}

// Replaces the member's whole set of roles and adjusts the counts to match. Going from r0 to r1
// takes one from r0 and adds one to r1, while a role held before and after gains and loses one and
// so stays the same. An empty list removes the member.
ChatRoles ChatRoles::withMemberRoles(const QString& user, const QStringList& roleIds) const {
    const QStringList before = memberRoles_.value(user);
    QMap<QString, QStringList> members = memberRoles_;
    members.insert(user, roleIds);
    QList<ChatRole> list;
    for (ChatRole role : roles_) {
        // Counted in 64 bits: a count read at the 32-bit limit gains one without overflowing, and the
        // result stays a count the reader would take.
        const qint64 count = qint64(role.memberCount) + (roleIds.contains(role.id) ? 1 : 0) -
                             (before.contains(role.id) ? 1 : 0);
        role.memberCount = int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
        list.append(role);
    }
    return ChatRoles(std::move(members), createdBy_, std::move(list));
}

std::optional<ChatRoles> rolesFromChatJson(const QJsonObject& row, const QString& ownerId) {
    // Tells a row that says nothing about roles from a chat that has none: without an array the
    // result is none, while an empty array gives a known value with no roles.
    if (!row.value(QLatin1String("roles")).isArray()) {
        return std::nullopt;
    }
    return rolesFromJson(row, ownerId);
}

// Reads leniently: a missing or mistyped list counts as empty, and a bad entry is skipped on its
// own. The owner comes from the caller, not from the JSON.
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
            // Ids are not checked against the role list; unknown ones stay in the map, and the
            // lookups ignore them.
            ids.append(wire::textForm(id));
        }
        members.insert(it.key(), ids);
    }
    return ChatRoles(std::move(members), ownerId, std::move(roles));
}

// Drops the alpha and pads to six digits, so 0xFF00A1B2 becomes "#00A1B2", which parseRoleColor
// reads back to the same colour.
QString roleColorToWire(quint32 argb) {
    return QLatin1Char('#') + QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace zt
