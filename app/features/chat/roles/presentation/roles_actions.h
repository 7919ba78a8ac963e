#pragma once
// Every role edit of one chat: sent through the roles interface and, once the service accepted it,
// written into the store so that every screen showing the chat updates at once. A refused edit leaves
// the store as it was; only a reorder shows its result before the answer (and puts the old order back
// when refused). Also the texts of role failures and of permissions.
//
//     RolesActions actions(chat.id);                 // the app store and its roles interface
//     try { co_await actions.addModerator(texts); } catch (const std::exception& e) {
//         showTopErrorSnackBar(this, roleErrorText(texts, e));
//     }

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

#include "features/chat/roles/domain/chat_roles.h"

namespace zt {

class AppLocalizations;
class ChatRolesStore;
class RolesApi;

class RolesActions {
public:
    static constexpr int kRoleLimit = 25;
    static constexpr quint32 kModeratorColor = 0xFF2EAD6Bu;

    // With the app store and that store's own roles interface.
    explicit RolesActions(QString chatId);
    RolesActions(QString chatId, ChatRolesStore& store, std::shared_ptr<RolesApi> api);

    const QString& chatId() const { return chatId_; }
    std::optional<ChatRoles> current() const;
    QCoro::Task<std::optional<ChatRoles>> reload(std::optional<QString> ownerId = std::nullopt) const;

    // The new role goes to the end of the list.
    QCoro::Task<ChatRole> create(std::optional<quint32> color, QString name, QSet<QString> perms,
                                 QString requestId) const;
    QCoro::Task<ChatRole> update(QString roleId, bool clearColor, std::optional<quint32> color,
                                 std::optional<QString> name, std::optional<QSet<QString>> perms) const;
    QCoro::Task<void> remove(QString roleId) const;
    // The store takes the role ids the service answers with.
    QCoro::Task<void> setMemberRoles(QString userId, QStringList roleIds) const;
    // `after` shows at once; the service's order follows, or `before` comes back on failure.
    QCoro::Task<void> reorder(ChatRoles before, ChatRoles after) const;
    // The Moderator preset, with a fresh request id.
    QCoro::Task<ChatRole> addModerator(const AppLocalizations& texts) const;

private:
    QString chatId_;
    ChatRolesStore* store_;
    std::shared_ptr<RolesApi> api_;
};

// The Moderator preset's permissions.
QSet<QString> moderatorPermissions();

// The text of a role failure; anything but a RoleException is the general text.
QString roleErrorText(const AppLocalizations& texts, const std::exception& failure);
QString permissionLabel(const AppLocalizations& texts, RolePermission permission);
QString permissionHint(const AppLocalizations& texts, RolePermission permission);
QString permissionGroupHeading(const AppLocalizations& texts, RolePermissionGroup group);

}  // namespace zt
